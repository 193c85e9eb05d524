/*
 * Averages the blue, green and red bytes of a display image into one opaque colour. The divisor is
 * the whole image's pixel count, so the result is the mean when one band covers every row.
 */
#include "tl/core/threaded_process.h"
#include "tl/image/image_unified.h"

#include <cmath>
#include <cstdint>

namespace tl {

template <>
pixel_argb image_unified<image_crossbreed>::average_color() const
{
    std::uint32_t result = 0xFF000000u;
    image_crossbreed const* image = this;
    std::int64_t const count = std::int64_t(width()) * height();
    image_threaded_process<image_crossbreed, 1>(
        QRect(0, 0, width(), height()),
        [&result, image, count](QRect band) {
            std::uint64_t sum_b = 0, sum_g = 0, sum_r = 0;
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto const* row = image->constScanLine(y);
                for (int x = band.left(); x <= band.right(); ++x) {
                    sum_b += row[4 * x];
                    sum_g += row[4 * x + 1];
                    sum_r += row[4 * x + 2];
                }
            }
            // An empty image divides by 1 instead of 0, which leaves opaque black.
            float const n = count < 2 ? 1.f : float(count);
            auto mean = [n](std::uint64_t sum) { return std::uint32_t(lroundf(float(sum) / n)); };
            // Times 256 moves green to bits 8 to 15: a mean of 200 becomes 0xC800.
            result = 0xFF000000u | (mean(sum_r) << 16) | ((mean(sum_g) * 256) & 0xFFFF) | (mean(sum_b) & 0xFF);
        },
        false);
    return pixel_argb(result);
}

} // namespace tl
