// How far a bright structure leans from the vertical: the centre of its bright
// pixels on every 15th row, the slopes between them, the mean of their middle
// half.

#include "tl/image/image_raster.h"
#include "tl/image/image_unified.h"
#include "tl/core/exception.h"

#include <algorithm>
#include <cmath>

namespace tl {

float median_average(std::vector<float> values)
{
    // The vector arrives by value, so sorting it leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    // Eight values give q = 2: indices 2 to 5 are summed and divided by 4, so the two lowest and
    // two highest have no influence.
    std::size_t const q = values.size() / 4;
    if (q == 0)
        return 0.f;
    float sum = 0.f;
    for (std::size_t i = q; i < 3 * q; ++i)
        sum += values[i];
    return sum / float(2 * q);
}

namespace {

// Rounding differs by type and matters at the threshold of 128: a channel sum of 386 rounds to 129
// in the 4-byte image_simple and counts as bright, but truncates to 128 in the last branch and
// does not.
template <typename Impl>
int brightness(std::uint8_t const* p)
{
    if constexpr (std::is_same<Impl, image_simple<1, unsigned char>>::value)
        return p[0];
    else if constexpr (std::is_same<Impl, image_simple<4, unsigned char>>::value)
        return int(std::lround(float(p[0] + p[1] + p[2]) / 3.f));
    else
        return (p[0] + p[1] + p[2]) / 3;
}

constexpr int row_step = 15;

} // namespace

// Returns degrees, positive when the centres move right going down; a null rect means the whole
// image.
template <typename Impl>
float image_unified<Impl>::correct_rotation(QRect rect) const
{
    raster const r = raster_of(static_cast<Impl const&>(*this));
    if (r.empty())
        return 0.f;
    if constexpr (std::is_same<Impl, image_freeimage>::value || std::is_same<Impl, image_crossbreed>::value) {
        // The brightness reads three bytes of 4-byte pixels.
        int const bytes_per_pixel = r.bpp;
        TL_ASSERT(bytes_per_pixel==4);
    }
    int const w = r.width, h = r.height;
    if (rect.isNull())
        rect = QRect(0, 0, w, h);
    int const xs = std::clamp(rect.left(), 0, w - 1), xe = std::clamp(rect.right(), 0, w - 1);
    // For a full image 100 rows high, first is 1 and end is 98, so rows 1, 16, ... 91 are read.
    int const first = std::clamp(rect.top(), 0, h - 1) + 1, end = std::clamp(rect.bottom(), 0, h - 1) - 1;

    std::vector<int> centres, rows;
    for (int y = first; y < end; y += row_step) {
        std::uint8_t const* row = r.row(y);
        int left = -1, right = -1;
        for (int x = xs; x < xe; ++x)
            if (brightness<Impl>(row + std::int64_t(x) * r.bpp) > 128) {
                left = x;
                break;
            }
        if (left < 0)
            continue;
        // This scan needs no failure check: it stops at left at the latest.
        for (int x = xe - 1; x >= xs; --x)
            if (brightness<Impl>(row + std::int64_t(x) * r.bpp) > 128) {
                right = x;
                break;
            }
        centres.push_back((left + right) / 2);
        rows.push_back(y);
    }
    std::vector<float> slopes;
    // Skipped rows widen the divisor to a multiple of 15; rows strictly increase, so it is never
    // zero.
    for (std::size_t k = 0; k + 1 < centres.size(); ++k)
        slopes.push_back(float(centres[k + 1] - centres[k]) / float(rows[k + 1] - rows[k]));
    // Too few slopes leave no middle half to average.
    if (slopes.size() < 4)
        return 0.f;
    float const mean = median_average(slopes);
    // The slope is columns per row, hence the angle is from the vertical: 3 columns over 15 rows
    // give about 11.3 degrees.
    return float(double(std::atan(mean)) / 3.141592653589793 * 180.0);
}

// The template body is visible only here, so each image type that calls it needs its own
// instantiation.
template float image_unified<image_freeimage>::correct_rotation(QRect) const;
template float image_unified<image_crossbreed>::correct_rotation(QRect) const;
template float image_unified<image_simple<1, unsigned char>>::correct_rotation(QRect) const;
template float image_unified<image_simple<3, unsigned char>>::correct_rotation(QRect) const;
template float image_unified<image_simple<4, unsigned char>>::correct_rotation(QRect) const;

} // namespace tl
