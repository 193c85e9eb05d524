/*
 * Checks the artificial shadow, which builds a mask from an image's alpha, strengthens and blurs
 * it, cuts a raised copy of the content out of it and lays the rest under the image. The call
 * changes the image in place and hands back the mask, so the tests look at both. Small block
 * images make the expected values countable by hand, and a noisy image is used to compare the SSE2
 * and AVX2 kernels, first through the whole call and then row body by row body. The tests run once
 * for each worker parameter given at the end.
 */
#include "tl_toolkit/image_test_support.h"

#include "tl/core/simd_availability.h"
#include "tl/filters/filter_planes.h"
#include "tl/filters/image_filters.h"
#include "tl/filters/image_shadow.h"

using s1_image = tl::image_simple_1;
using s4_image = tl::image_simple_4;

namespace image_shadow_test {
using namespace image_test;

// Gives these tests a suite name of their own on top of the Workers fixture, so they are
// instantiated separately from other tests using it.
class shadow : public Workers
{
};

// The destructor goes back to automatic rather than to an earlier forced set, so these objects
// must not be nested.
struct forced_filters
{
    explicit forced_filters(tl::filter_instruction_set s) { tl::force_filter_instruction_set(s); }
    ~forced_filters() { tl::force_filter_instruction_set(tl::filter_instruction_set::automatic); }
};

// A transparent image with an opaque grey block in the middle.
s4_image block_image(int w, int h, int x0, int y0, int x1, int y1, std::uint8_t alpha = 255)
{
    s4_image image(w, h, tl::pixel<4, unsigned char>(0, 0, 0, 0));
    // The end bounds are exclusive: 15 to 25 fills columns 15 to 24.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            *image.pixel_ptr(x, y) = tl::pixel<4, unsigned char>(100, 150, 200, alpha);
    return image;
}

// The colours stay noisy under an alpha of 0, so a test can tell whether colour bytes were cleared
// or just left invisible.
s4_image noisy_transparent(int w, int h)
{
    s4_image image(w, h, false);
    noise(image, 9, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixel_ptr(x, y)->v[3] = 0;
    return image;
}

std::uint8_t at(s1_image const& mask, int x, int y) { return mask.data_row(y)[x]; }

TEST_P(shadow, opaque_and_transparent_images)
{
    s4_image opaque(30, 20, tl::pixel<4, unsigned char>(10, 20, 30, 255));
    s4_image const before = opaque;
    s1_image mask;
    // The first argument is the strength, the second the blur size and the fourth the rise of the
    // cut-out, with sizes given as shares of the longer side. An opaque image keeps its pixels,
    // yet the empty mask still gets the image's size.
    opaque.shadow_artificial(1.f, 0.05f, 0.02f, 0.1f, 0.02f, mask);
    EXPECT_EQ(pixels_of(opaque), pixels_of(before));
    EXPECT_EQ(mask.width(), 30);
    EXPECT_EQ(mask.height(), 20);

    s4_image clear = noisy_transparent(30, 20);
    clear.shadow_artificial(1.5f, 0.05f, 0.02f, 0.1f, 0.02f, mask);
    // No alpha means no shadow, and colours are multiplied by their alpha, so the noisy colour
    // bytes must become 0 too.
    for (std::uint8_t v : pixels_of(clear))
        ASSERT_EQ(v, 0);
}

TEST_P(shadow, cut_out_removes_the_content_and_offset_leaves_the_shadow_below)
{
    // No offset, spread or cut-out blur: the cut-out is the thresholded
    // alpha, so only the glow outside the content remains.
    s4_image image = block_image(40, 40, 15, 15, 25, 25);
    s1_image mask;
    image.shadow_artificial(1.f, 0.1f, 0.f, 0.f, 0.f, mask);
    // The block covers 15 to 24 both ways, so (20, 20) is cut away. The points at 13 lie two
    // pixels outside it, within the blur radius of 0.1 * 40 = 4.
    EXPECT_EQ(at(mask, 20, 20), 0);
    EXPECT_GT(at(mask, 20, 13), 0);
    EXPECT_GT(at(mask, 13, 20), 0);
    // Outside the content the pixel turns black with the shadow as alpha.
    EXPECT_EQ(image.pixel_ptr(20, 13)->v[0], 0);
    EXPECT_EQ(image.pixel_ptr(20, 13)->v[3], at(mask, 20, 13));
    // Inside it keeps its colour.
    EXPECT_EQ(image.pixel_ptr(20, 20)->v[2], 200);

    // Raised cut-out: the glow above the content is cut away, below it stays.
    s4_image raised = block_image(40, 40, 15, 10, 25, 20);
    raised.shadow_artificial(1.f, 0.1f, 0.f, 0.1f, 0.f, mask); // dy = 4
    // The content covers rows 10 to 19, and the cut-out raised by 4 covers rows 6 to 15. Row 8 is
    // therefore cut, while row 22 lies below both and keeps its glow.
    EXPECT_EQ(at(mask, 20, 8), 0);
    EXPECT_GT(at(mask, 20, 22), 0);
}

TEST_P(shadow, strength_and_relative_sizes)
{
    // A rise of the whole height leaves an empty cut-out; a blur share below
    // one pixel skips the blurs, so the mask is the strengthened alpha.
    s4_image image = block_image(20, 10, 2, 2, 6, 6, 100);
    for (int x = 10; x < 14; ++x)
        image.pixel_ptr(x, 4)->v[3] = 200;
    s1_image mask;
    // The blur is 0.04 * 20 = 0.8 pixels, less than one. The rise of 1.0 is 20 rows, more than the
    // height of 10, so nothing is cut out.
    image.shadow_artificial(2.f, 0.04f, 0.f, 1.f, 0.f, mask);
    // A strength of 2 turns alpha 100 into 200, and 200 into 400, which saturates at 255.
    EXPECT_EQ(at(mask, 3, 3), 200);
    EXPECT_EQ(at(mask, 11, 4), 255);
    EXPECT_EQ(at(mask, 0, 0), 0);
    // The image's own alpha of 100 and the mask's 200 add up to 300, which saturates.
    EXPECT_EQ(image.pixel_ptr(3, 3)->v[3], 255);

    // Sizes are shares of the longer side: 0.01 of 1000 is a radius of 10.
    s4_image wide = block_image(1000, 50, 400, 10, 600, 40);
    // The expected mask must be taken from the alpha before the shadow call, because that call
    // changes the alpha of the same image.
    s1_image expected(1000, 50, false);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 1000; ++x)
            expected.data_row(y)[x] = wide.pixel_ptr(x, y)->v[3];
    // The two blurs must run in this order with these last arguments to match the mask byte for
    // byte. The rise of 1000 rows below keeps the cut-out from removing anything.
    tl::blur_box_bpp1(expected, 10, true, true, 2);
    tl::blur_box_bpp1(expected, 10, true, true, 1);
    wide.shadow_artificial(1.f, 0.01f, 0.f, 1.f, 0.f, mask);
    EXPECT_EQ(pixels_of(mask), pixels_of(expected));
}

TEST_P(shadow, mask_size_and_refusals)
{
    s4_image image = block_image(12, 8, 3, 3, 6, 6);
    s1_image mask(5, 5, tl::pixel<1, unsigned char>(7));
    image.shadow_artificial(0.f, 0.1f, 0.f, 0.f, 0.f, mask);
    EXPECT_EQ(mask.width(), 5) << "no strength: nothing happens, not even the resize";
    image.shadow_artificial(1.f, 0.1f, 0.f, 0.f, 0.f, mask);
    EXPECT_EQ(mask.width(), 12);
    EXPECT_EQ(mask.height(), 8);

    s1_image grey(6, 6, tl::pixel<1, unsigned char>(9));
    std::string text = assertion_of([&] { grey.shadow_artificial(1.f, 0.1f, 0.f, 0.f, 0.f, mask); });
    EXPECT_NE(text.find("\"bytes_per_pixel()==4\""), std::string::npos) << text;
    tl::image_unified<tl::image_freeimage> eight = freeimage_8(6, 6, 1);
    auto const eight_before = pixels_of(eight);
    text = assertion_of([&] { eight.shadow_artificial(1.f, 0.1f, 0.f, 0.f, 0.f, mask); });
    EXPECT_NE(text.find("\"bytes_per_pixel()==4\""), std::string::npos) << text;
    EXPECT_EQ(pixels_of(eight), eight_before);
    // The refused images are 6 wide, so a mask still 12 wide shows that the pixel size is checked
    // before the mask is resized.
    EXPECT_EQ(mask.width(), 12);

    // FreeImage and display images take the same path.
    tl::image_unified<tl::image_freeimage> fi(12, 8, tl::pixel_argb(0u));
    fi.shadow_artificial(1.f, 0.1f, 0.f, 0.f, 0.f, mask);
    tl::image_unified<tl::image_crossbreed> cb(12, 8, tl::pixel_argb(0u));
    cb.shadow_artificial(1.f, 0.1f, 0.f, 0.f, 0.f, mask);
    EXPECT_EQ(pixels_of(fi), pixels_of(cb));
}

TEST_P(shadow, sse2_and_avx2_kernels_agree)
{
    if (!tl::simd_availability::instance().avx2)
        GTEST_SKIP() << "no AVX2 on this processor";
    s4_image source(67, 45, false);
    noise(source, 3, 4);
    std::vector<std::uint8_t> image_bytes[2], mask_bytes[2];
    int i = 0;
    for (auto set : {tl::filter_instruction_set::sse2, tl::filter_instruction_set::avx2}) {
        forced_filters forced(set);
        s4_image image = source;
        s1_image mask;
        // With a longer side of 67 the four shares come to about 3.4, 2.0, 2.7 and 1.3 pixels, so
        // none falls below one pixel and the kernels of those steps are compared as well.
        image.shadow_artificial(1.7f, 0.05f, 0.03f, 0.04f, 0.02f, mask);
        image_bytes[i] = pixels_of(image);
        mask_bytes[i] = pixels_of(mask);
        ++i;
    }
    EXPECT_EQ(image_bytes[0], image_bytes[1]);
    EXPECT_EQ(mask_bytes[0], mask_bytes[1]);

    // Each row body on its own, over lengths that leave every kind of tail.
    std::mt19937 gen(5);
    for (int n : {1, 7, 8, 15, 16, 33, 100}) {
        std::vector<tl::pixel_argb> pixels(static_cast<std::size_t>(n));
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n)), cut(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            pixels[std::size_t(k)] = tl::pixel_argb(std::uint32_t(gen()));
            bytes[std::size_t(k)] = std::uint8_t(gen());
            cut[std::size_t(k)] = std::uint8_t(gen());
        }
        std::vector<std::uint8_t> out[2];
        int j = 0;
        for (auto const* bodies : {&tl::shadow_bodies_sse2(), &tl::shadow_bodies_avx2()}) {
            // Strength, combine and apply write into their buffers, so each kernel set needs fresh
            // copies of the same input.
            std::vector<tl::pixel_argb> p = pixels;
            std::vector<std::uint8_t> b = bytes, alpha(static_cast<std::size_t>(n));
            bodies->alpha(p.data(), alpha.data(), n);
            // The mask goes through these three steps in turn, so a difference in an early one
            // also reaches the pixels written by apply.
            bodies->strength(b.data(), n, 1.37f);
            bodies->combine(b.data(), cut.data(), n);
            bodies->apply(p.data(), b.data(), n);
            out[j] = alpha;
            // Alpha, mask and pixel bytes are joined into one block of 6 * n bytes, so a single
            // comparison covers the results of the four bodies.
            out[j].insert(out[j].end(), b.begin(), b.end());
            auto const* raw = reinterpret_cast<std::uint8_t const*>(p.data());
            out[j].insert(out[j].end(), raw, raw + 4 * n);
            ++j;
        }
        EXPECT_EQ(out[0], out[1]) << n;
    }
    // The apply rule itself: colour x alpha / 255 truncated, alpha saturating.
    tl::pixel_argb p[1] = {tl::pixel_argb::from_rgba(200, 101, 255, 128)};
    std::uint8_t const m[1] = {200};
    tl::shadow_bodies_avx2().apply(p, m, 1);
    // The colours are 200 * 128 / 255 = 100.4, 101 * 128 / 255 = 50.7 and 255 * 128 / 255 = 128,
    // cut to 100, 50 and 128. The alpha 128 + 200 = 328 saturates at 255.
    EXPECT_EQ(p[0], tl::pixel_argb::from_rgba(100, 50, 128, 255));
}

INSTANTIATE_TEST_SUITE_P(Images, shadow, ::testing::Values(1, 8), worker_name);

} // namespace image_shadow_test
