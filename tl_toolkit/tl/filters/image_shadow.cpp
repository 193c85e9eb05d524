// The artificial shadow: the owners check the pixel size and pick the kernel;
// the kernel builds the shadow from the alpha channel, cuts a raised copy of
// the content out of it and adds it to the alpha.

#include "tl/filters/image_shadow.h"

#include "tl/core/exception.h"
#include "tl/core/thread_pool.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"
#include "tl/filters/filter_planes.h"
#include "tl/filters/image_filters.h"
#include "tl/filters/image_shadow_tails.h"
#include "tl/image/image_raster.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace tl {

namespace {

using plane_image = image_unified<image_simple<1, unsigned char>>;

// Rows of the mask in bands on the worker pool.
template <typename F>
void mask_rows(int w, int h, F body)
{
    // QRect::bottom() is the last row inside the band, not one past it, hence the <= in the loop.
    // Bodies run on several threads at once, so each may write only to the row it is given.
    image_threaded_process<0>(QRect(0, 0, w, h), [&body](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            body(y);
    }, false);
}

// The two chains (shadow and cut-out) run side by side on a pool of two
// workers of the calling thread, kept for its later calls.
thread_pool<void>& side_pool()
{
    // One pool per calling thread means that run() waits only for its own two tasks when it polls
    // idle(), not for those of another thread's shadow.
    thread_local std::unique_ptr<thread_pool<void>> pool;
    if (!pool)
        pool = std::make_unique<thread_pool<void>>(2);
    return *pool;
}

// An image without pixels passes: there is nothing to read.
template <typename Impl>
int shadow_pixel_size(image_unified<Impl> const& image)
{
    // A null image reports 4 so that the size assertion in shadow_artificial lets it through.
    // image_simple has its size fixed by type, so its one-byte form reports 1 even without pixels.
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        return image.isNull() ? 4 : image.depth() / 8;
    else if constexpr (std::is_same<Impl, image_freeimage>::value)
        return image.bitmap ? image.bytes_per_pixel() : 4;
    else
        return Impl::bytes_per_pixel();
}

// A share of the longer side in whole pixels, kept within reach of the image.
int whole_pixels(int longer_side, float fraction)
{
    // The limit is applied while the value is still a float, because converting an oversized float
    // to int is undefined. With a side of 1000, 0.0125 gives 12, -0.0125 gives -12 and 5.0 gives
    // 1001, which is already enough to shift everything out of the image.
    float const v = float(longer_side) * fraction;
    float const cap = float(longer_side) + 1.f;
    return v >= cap ? int(cap) : v <= -cap ? -int(cap) : int(v);
}

// Only the last step writes to the image; everything before it works on mask and cutout. The mask
// belongs to the caller, serves as working memory and holds the finished shadow on return.
void run(image_access<pixel_argb> image, float strength, float shadow_blur, float cutout_blur, float cutout_offset,
         float cutout_spread, plane_image& mask, shadow_bodies const& bodies)
{
    int const w = image.width, h = image.height;
    // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than an int holds.
    std::uint64_t const bytes4 = std::uint64_t(w) * std::uint64_t(h) * 4;
    timer t("shadow_artificial", timer_options::printed(bytes4));
    // A mask of the right size is reused as it is. Its old content does not matter, since the
    // alpha step overwrites every pixel.
    if (mask.width() != w || mask.height() != h) {
        mask = plane_image(w, h, false);
    }
    t.step("alloc");
    // Comes after the resize, so that even an empty image leaves a mask of matching size.
    if (w <= 0 || h <= 0)
        return;
    int const pixels_bytes = int(std::min<std::uint64_t>(bytes4, std::uint64_t(INT32_MAX)));

    mask_rows(w, h, [&](int y) { bodies.alpha(&image.at(0, y), mask.data_row(y), w); });
    t.step("copy alpha to create shadow image", pixels_bytes);

    int const T = std::max(w, h);
    // A positive offset raises the cut-out: with dy = 10, content at row 50 lands at row 40. The
    // copy has to be taken before the tasks start, because one of them blurs the mask.
    int const dy = whole_pixels(T, cutout_offset);
    // cut-out(x, y) = mask(x, y + dy), 0 where that lies outside.
    plane_image cutout =
        mask.copy<plane_image, policy_get_safe>(0, dy, w, h, pixel<1, unsigned char>(0));
    t.step("copy shifted mask", pixels_bytes);

    // One slot per task, so neither needs a lock. Exceptions are kept here and thrown again on the
    // calling thread.
    std::exception_ptr failures[2];
    thread_pool<void>& pool = side_pool();
    // Works on cutout alone while the other task works on mask alone. Both capture locals of run()
    // by reference, so run() must outlast them.
    pool.enqueue([&](tl::thread&) {
        try {
            timer_options sub_options;
            sub_options.print = true;
            sub_options.bytes = bytes4;
            sub_options.make_current = false;
            timer sub("artificial shadow sub timer mask", sub_options);
            // The row blur spreads coverage sideways, and the threshold then turns anything above
            // zero into 255, which widens the shape. Without a spread the threshold still makes
            // faint pixels fully opaque.
            int const spread = whole_pixels(T, cutout_spread);
            if (spread > 0)
                blur_box_bpp1(cutout, spread, true, false, 1);
            sub.step("blur mask rows only");
            mask_rows(w, h, [&](int y) {
                std::uint8_t* row = cutout.data_row(y);
                for (int x = 0; x < w; ++x)
                    row[x] = row[x] ? 255 : 0;
            });
            sub.step("mask threshold");
            int const blur = whole_pixels(T, cutout_blur);
            if (blur > 0)
                blur_box_bpp1(cutout, blur, true, true, 3);
            sub.step("blur mask");
        } catch (...) {
            failures[0] = std::current_exception();
        }
    });
    pool.enqueue([&](tl::thread&) {
        try {
            timer_options sub_options;
            sub_options.print = true;
            sub_options.bytes = bytes4;
            sub_options.make_current = false;
            timer sub("artificial shadow sub timer shadow", sub_options);
            // The three blur passes are split around the strength step: two before it, and one
            // after it to smooth the edges that clipping at 255 leaves.
            int const blur = whole_pixels(T, shadow_blur);
            if (blur > 0)
                blur_box_bpp1(mask, blur, true, true, 2);
            sub.step("blur shadow");
            mask_rows(w, h, [&](int y) { bodies.strength(mask.data_row(y), w, strength); });
            sub.step("shadow strength");
            if (blur > 0)
                blur_box_bpp1(mask, blur, true, true, 1);
            sub.step("blur shadow");
        } catch (...) {
            failures[1] = std::current_exception();
        }
    });
    // Both planes and both failure slots may be read only once the two tasks are done.
    while (!pool.idle())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // If both tasks failed, the cut-out's exception is the one reported. The image is still
    // unchanged here, but the mask is not.
    for (auto const& f : failures)
        if (f)
            std::rethrow_exception(f);
    t.step("blur shadow and mask");

    // Shadow 180 under cut-out 60 leaves 120; under cut-out 255 it leaves 0. The byte count below
    // is half of bytes4 because two one-byte planes are read.
    mask_rows(w, h, [&](int y) { bodies.combine(mask.data_row(y), cutout.data_row(y), w); });
    t.step("combine shadow image with the mask", int(std::min<std::uint64_t>(bytes4 / 2, INT32_MAX)));
    mask_rows(w, h, [&](int y) { bodies.apply(&image.at(0, y), mask.data_row(y), w); });
    t.step("apply shadow to image", pixels_bytes);
}

// Compares the addresses of the kernel tables, so the shadow follows the same processor choice as
// the other filters.
bool avx2_chosen() { return &filter_kernels() == &filter_kernels_avx2(); }

// The last field is the padding after each row in pixels: a pitch of 416 bytes and a width of 100
// give 104 - 100 = 4.
template <typename Impl>
image_access<pixel_argb> access_of(image_unified<Impl>& image)
{
    raster const r = writable_raster_of(static_cast<Impl&>(image));
    if (r.empty())
        return {};
    // Rows of 32-bit images lie a whole number of pixels apart.
    return {reinterpret_cast<pixel_argb*>(r.base), r.width, r.height, int(r.pitch / 4) - r.width};
}

} // namespace

#ifdef TL_NO_X86_KERNELS
// Without the x86 kernel files (other processors) the plain kernels serve.
shadow_bodies const& shadow_bodies_sse2()
{
    // Lambdas without captures convert to the plain function pointers of the table. Starting each
    // tail at index 0 makes it cover the whole row.
    static shadow_bodies const bodies = {
        [](pixel_argb const* src, std::uint8_t* dst, int n) { alpha_tail(src, dst, 0, n); },
        [](std::uint8_t* v, int n, float s) { strength_tail(v, 0, n, s); },
        [](std::uint8_t* m, std::uint8_t const* cut, int n) { combine_tail(m, cut, 0, n); },
        [](pixel_argb* p, std::uint8_t const* m, int n) { apply_tail(p, m, 0, n); }};
    return bodies;
}
shadow_bodies const& shadow_bodies_avx2() { return shadow_bodies_sse2(); }
#endif

// This entry point and the next differ only in their row bodies. Neither checks pixel size or
// strength; the member function below does that first.
void shadow_artificial_sse2(image_access<pixel_argb> image, float strength, float shadow_blur, float cutout_blur,
                            float cutout_offset, float cutout_spread, plane_image& mask)
{
    run(image, strength, shadow_blur, cutout_blur, cutout_offset, cutout_spread, mask, shadow_bodies_sse2());
}

void shadow_artificial_avx2(image_access<pixel_argb> image, float strength, float shadow_blur, float cutout_blur,
                            float cutout_offset, float cutout_spread, plane_image& mask)
{
    run(image, strength, shadow_blur, cutout_blur, cutout_offset, cutout_spread, mask, shadow_bodies_avx2());
}

template <typename Impl>
void image_unified<Impl>::shadow_artificial(float strength, float shadow_blur, float cutout_blur, float cutout_offset,
                                            float cutout_spread, plane& mask)
{
    // Checked before the strength, so a wrong pixel size is reported even when there would be
    // nothing to draw.
    check_assertion(shadow_pixel_size(*this) == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    // Not a number counts as no strength.
    if (!(strength > 0.f))
        return;
    image_access<pixel_argb> const view = access_of(*this);
    if (avx2_chosen())
        shadow_artificial_avx2(view, strength, shadow_blur, cutout_blur, cutout_offset, cutout_spread, mask);
    else
        shadow_artificial_sse2(view, strength, shadow_blur, cutout_blur, cutout_offset, cutout_spread, mask);
}

// The member template is defined in this file only, so each container that uses it has to be
// instantiated here.
template void image_unified<image_freeimage>::shadow_artificial(float, float, float, float, float, plane&);
template void image_unified<image_crossbreed>::shadow_artificial(float, float, float, float, float, plane&);
template void image_unified<image_simple<4, unsigned char>>::shadow_artificial(float, float, float, float, float,
                                                                                plane&);
template void image_unified<image_simple<1, unsigned char>>::shadow_artificial(float, float, float, float, float,
                                                                                plane&);

} // namespace tl
