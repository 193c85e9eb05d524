/*
 * Multiplies the channels of an image by factors, pixel by pixel; the colour form only derives the
 * factors and calls the other form.
 */
#include "tl/image/image_tint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Negative and huge products end at the ends of the byte range instead of
// wrapping.
std::uint8_t scaled(std::uint8_t v, float f)
{
    float const product = float(v) * f;
    // Written as a negation so that a product that is not a number also gives 0.
    if (!(product > 0.f))
        return 0;
    // The inner limit keeps lroundf within the range of long.
    return std::uint8_t(std::min(255L, lroundf(std::min(product, 1000.f))));
}

} // namespace

QImage operator*(QImage image, tl::pixel_argb_float const& f)
{
    if (image.isNull())
        return image;
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<tl::pixel_argb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            px[x].b = scaled(px[x].b, f.b);
            px[x].g = scaled(px[x].g, f.g);
            px[x].r = scaled(px[x].r, f.r);
            px[x].a = scaled(px[x].a, f.a);
        }
    }
    return image;
}

QImage operator*(QImage image, QColor const& colour)
{
    tl::pixel_argb_float const f{colour.red() / 255.f, colour.green() / 255.f, colour.blue() / 255.f,
                                 colour.alpha() / 255.f};
    // Moving passes on this function's reference, so scanLine need not copy pixels that nobody
    // else shares.
    return std::move(image) * f;
}
