/*
 * Recolours fully transparent pixels in place, first converting other formats to ARGB32 so that
 * each pixel can be read and written as one QRgb.
 */
#include "ref_image_host.h"

void ref_image_host::fixup_reference_image(tl::image_unified<tl::image_crossbreed>& image) const
{
    fixup_transparent_white(image);
}

void ref_image_host::fixup_transparent_white(tl::image_unified<tl::image_crossbreed>& image)
{
    if (image.isNull())
        return;
    // Only the QImage base is assigned.
    if (image.format() != QImage::Format_ARGB32)
        static_cast<QImage&>(image) = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) == 0)
                row[x] = 0x00ffffff;
    }
}
