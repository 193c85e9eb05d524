/*
 * Encodes a bitmap to JPEG in memory: it picks the source or a 24-bit copy, flips it for the
 * encoder, writes it through a byte-array handle and flips it back.
 */
#include "reference_jpeg.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/freeimage_codec.h"

#include <memory>

namespace {

constexpr int kJpegFlags = JPEG_SUBSAMPLING_411 | 85; // 0x1055

struct bitmap_deleter
{
    void operator()(FIBITMAP* b) const { tl::freeimage_unload(b); }
};

} // namespace

QByteArray encodeReferenceJpeg(const tl::image_unified<tl::image_freeimage>& image)
{
    if (!image)
        return QByteArray();
    tl::freeimage_init();
    FIBITMAP* source = image.bitmap;
    std::unique_ptr<FIBITMAP, bitmap_deleter> converted;
    const unsigned bpp = FreeImage_GetBPP(source);
    // Palette, inverted grey and 32-bit images, among others, take the conversion.
    if (!(bpp == 24 || (bpp == 8 && FreeImage_GetColorType(source) == FIC_MINISBLACK))) {
        converted.reset(FreeImage_ConvertTo24Bits(source));
        if (!converted)
            return QByteArray();
        const FIICCPROFILE* icc = FreeImage_GetICCProfile(source);
        if (icc && icc->data && icc->size > 0)
            FreeImage_CreateICCProfile(converted.get(), icc->data, long(icc->size));
    }
    FIBITMAP* target = converted ? converted.get() : source;
    // FreeImage's encoders expect bottom-up rows; ours are top row first.
    FreeImage_FlipVertical(target);
    QByteArray bytes;
    FreeImageIO io;
    setQByteArrayIO(&io, true);
    QByteArrayIOHandle out{&bytes, 0};
    const bool saved = FreeImage_SaveToHandle(FIF_JPEG, target, &io, &out, kJpegFlags);
    // Without a conversion the target is the caller's own bitmap, so its row order must be
    // restored even when saving failed.
    FreeImage_FlipVertical(target);
    // Bytes from a failed save are discarded.
    return saved ? bytes : QByteArray();
}
