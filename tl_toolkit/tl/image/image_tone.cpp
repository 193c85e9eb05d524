// gamma and adjust_black_white of the image containers: the owners that
// build the tables and levels and run the band bodies on the worker pool.

#include "tl/image/image_tone_bodies.h"
#include "tl/image/image_unified.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <cmath>
#include <iostream>

namespace tl {

namespace tone {

// Finds the black and white points by counting pixels in from both ends of the histogram until
// more than percent of pixel_count is passed, then divides the bin numbers by 3 to get back to one
// channel's range. With 1 percent of 1000 pixels, l is 10; if bin 30 passes it from below and bin
// 700 from above, black is 29 / 3 = 9.67, white is 701 / 3 = 233.67, and for max 255 the scale is
// 255 / 224 = 1.138.
void black_white_levels(const std::vector<std::uint32_t>& histogram, float percent, int pixel_count, int max,
                        float& black, float& scale)
{
    const int last = static_cast<int>(histogram.size()) - 1;
    const int l = static_cast<int>((percent / 100.f) * static_cast<float>(pixel_count));
    int m = last + 1;
    std::int64_t sum = 0;
    for (int i = 0; i <= last; ++i)
    {
        sum += histogram[static_cast<size_t>(i)];
        // The comparison is strict, so with percent 0 the search skips empty bins and stops at the
        // first one that holds a pixel.
        if (sum > l)
        {
            m = i;
            break;
        }
    }
    int t = -1;
    sum = 0;
    for (int i = last; i >= 0; --i)
    {
        sum += histogram[static_cast<size_t>(i)];
        if (sum > l)
        {
            t = i;
            break;
        }
    }
    // Both points move one bin outwards, which keeps the bin that stopped the search inside the
    // range; at either end of the histogram there is no further bin and the point stays.
    black = static_cast<float>(std::max(m - 1, 0)) / 3.f;
    const float white = t < last ? static_cast<float>(t + 1) / 3.f : static_cast<float>(t) / 3.f;
    scale = static_cast<float>(max) / (white - black);
}

} // namespace tone

namespace {

int bytes_per_pixel_of(image_freeimage const& image)
{
    // An image without a bitmap counts as 0 bytes, which matches no supported size, so the callers
    // print their message and leave it alone.
    return image.bitmap ? image.bytes_per_pixel() : 0;
}
int bytes_per_pixel_of(image_crossbreed const& image)
{
    return image.isNull() ? 0 : image.depth() / 8;
}
template <int N>
int bytes_per_pixel_of(image_simple<N, unsigned char> const&)
{
    return N;
}

template <typename Impl>
using range_band = std::function<void(image_unified<Impl>&, unified_pixel_iterator<Impl>, unified_pixel_iterator<Impl>,
                                      unsigned int)>;

// A display image may share its pixels with other QImages; detaching here, on
// the calling thread, makes the bands write this image's own copy.
template <typename Impl>
void detach_pixels(image_unified<Impl>& image)
{
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        if (!image.isNull())
            image.bits();
}

// Gives body plain byte pointers to the start and end of each band in place of the iterators. The
// closure holds a copy of body, but whatever body captures by pointer must outlive the bands.
template <typename Impl, typename F>
void run_bands(image_unified<Impl>& image, F body)
{
    detach_pixels(image);
    image_threaded_process<Impl, 0>(
        image, range_band<Impl>([body](image_unified<Impl>&, unified_pixel_iterator<Impl> b,
                                       unified_pixel_iterator<Impl> e, unsigned int) { body(b.element, e.element); }));
}

void unsupported(const char* what, int bytes, const char* supported)
{
    std::cout << what << " does not support images with " << bytes << " bytes per pixel. Only " << supported
              << " bytes per pixel are supported." << std::endl;
}

} // namespace

template <typename Impl>
void image_unified<Impl>::gamma(float g)
{
    timer t("gamma", timer_options::printed());
    const int bpp = bytes_per_pixel_of(static_cast<Impl const&>(*this));
    if (bpp == 8)
    {
        // One entry for every 16-bit value, so pow runs 65536 times however large the image is.
        std::vector<std::int32_t> table(65536);
        for (int v = 0; v < 65536; ++v)
            table[static_cast<size_t>(v)] =
                static_cast<std::int32_t>(std::llround(std::pow(v / 65535.0, static_cast<double>(g)) * 65535.0));
        t.step("calc gamma lut 16bit");
        const std::int32_t* lut = table.data();
        run_bands(*this, [lut](std::uint8_t* b, std::uint8_t* e) { tone::gamma_body_16(b, e, lut); });
        t.step("apply lut");
    }
    else if (bpp == 4 || bpp == 1)
    {
        std::uint8_t table[256];
        for (int v = 0; v < 256; ++v)
        {
            // With g = 2, 128 becomes 128 * 128 / 255 = 64.25 and is stored as 64; with g = 0.5,
            // 64 becomes 128. For a positive g, 0 and 255 keep their values.
            const long r = std::lround(std::pow(static_cast<float>(v) / 255.f, g) * 255.f);
            table[v] = static_cast<std::uint8_t>(std::min(255L, std::max(0L, r)));
        }
        t.step("calc gamma lut 8bit");
        const std::uint8_t* lut = table;
        if (bpp == 4)
            run_bands(*this, [lut](std::uint8_t* b, std::uint8_t* e) { tone::gamma_body_4(b, e, lut); });
        else
            run_bands(*this, [lut](std::uint8_t* b, std::uint8_t* e) { tone::gamma_body_1(b, e, lut); });
        t.step("apply lut");
    }
    else
        unsupported("gamma", bpp, "1, 4 or 8");
}

template <typename Impl>
void image_unified<Impl>::adjust_black_white(float percent)
{
    timer t("adjust_black_white", timer_options::printed());
    const int bpp = bytes_per_pixel_of(static_cast<Impl const&>(*this));
    const int w = this->width(), h = this->height();
    std::vector<std::uint32_t> histogram;
    if (bpp == 4)
    {
        // Bins for the sum of a pixel's first three bytes. The largest sum, 765, shares the last
        // bin with 764; the fourth byte is not counted.
        histogram.assign(765, 0);
        for (int y = 0; y < h; ++y)
        {
            // Each row starts from the pitch, so padding at the end of a row is not counted as
            // pixels.
            const std::uint8_t* p = first_byte(*this) + y * row_pitch(*this);
            for (int x = 0; x < w; ++x, p += 4)
                histogram[static_cast<size_t>(std::min(p[0] + p[1] + p[2], 764))]++;
        }
    }
    else if (bpp == 8)
    {
        histogram.assign(tone::histogram_limit_16 + 1, 0);
        // Bands on several threads add to one histogram, so the mutex travels with it. Both are
        // locals reached by pointer and must stay alive until the last band is done.
        std::mutex lock;
        std::vector<std::uint32_t>* shared = &histogram;
        std::mutex* guard = &lock;
        run_bands(*this, [shared, guard](std::uint8_t* b, std::uint8_t* e) {
            tone::histogram_body_16(b, e, tone::histogram_limit_16, *guard, *shared);
        });
    }
    else
    {
        unsupported("adjust_black_white", bpp, "4 or 8");
        return;
    }
    t.step("count pixel brightness");
    float black = 0, scale = 0;
    // The histogram is complete before a pixel changes, so the levels describe the picture as it
    // was. The maximum follows the channel width: 255 for 4-byte pixels, 65535 for 8-byte ones.
    tone::black_white_levels(histogram, percent, w * h, bpp == 4 ? 255 : 65535, black, scale);
    t.step("calculate black and white point");
    if (bpp == 4)
        run_bands(*this, [black, scale](std::uint8_t* b, std::uint8_t* e) { tone::level_body_8(b, e, black, scale); });
    else
        run_bands(*this, [black, scale](std::uint8_t* b, std::uint8_t* e) { tone::level_body_16(b, e, black, scale); });
    t.step("adjust image");
}

template void image_unified<image_freeimage>::gamma(float);
template void image_unified<image_crossbreed>::gamma(float);
template void image_unified<image_simple<1, unsigned char>>::gamma(float);
template void image_unified<image_simple<3, unsigned char>>::gamma(float);
template void image_unified<image_simple<4, unsigned char>>::gamma(float);
template void image_unified<image_freeimage>::adjust_black_white(float);
template void image_unified<image_crossbreed>::adjust_black_white(float);
template void image_unified<image_simple<1, unsigned char>>::adjust_black_white(float);
template void image_unified<image_simple<3, unsigned char>>::adjust_black_white(float);
template void image_unified<image_simple<4, unsigned char>>::adjust_black_white(float);

} // namespace tl
