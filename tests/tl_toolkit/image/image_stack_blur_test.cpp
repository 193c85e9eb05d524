/*
 * Checks the stack blur on several image kinds: inputs it must leave alone, one row worked out by
 * hand, agreement between pixel sizes, and a pixel size it refuses. Expected bytes come from a
 * snapshot taken before the call, from fixed words, or from a second image blurred one channel at
 * a time. The Workers fixture sets the worker count before a test body and clears it afterwards,
 * so the same bytes must come out however many workers share the rows.
 */
#include "tl_toolkit/image_test_support.h"

#include "tl/core/exception.h"

using fi_image = tl::image_unified<tl::image_freeimage>;

namespace image_stack_blur_test {
using namespace image_test;

class stack_blur : public Workers
{
};

TEST_P(stack_blur, radius_below_one_and_flat_images_stay)
{
    fi_image image = freeimage_32(17, 9, 4);
    auto const before = pixels_of(image);
    image.blur(0);
    image.blur(-3);
    EXPECT_EQ(pixels_of(image), before);

    // A weighted average of equal bytes is that byte, so rounding must not drift even by one.
    // Radius 5000 reaches far beyond a 13x7 image, where nearly the whole window lies outside and
    // has to be filled from the edge.
    for (int radius : {1, 5, 40, 5000}) {
        tl::image_simple_4 flat(13, 7, tl::pixel<4, unsigned char>(10, 20, 30, 40));
        tl::image_simple_3 flat3(13, 7, tl::pixel<3, unsigned char>(200, 1, 99));
        tl::image_unified<tl::image_crossbreed> one(1, 1, tl::pixel_argb(0x80112233u));
        auto const a = pixels_of(flat), b = pixels_of(flat3), c = pixels_of(one);
        flat.blur(radius);
        flat3.blur(radius);
        one.blur(radius);
        EXPECT_EQ(pixels_of(flat), a) << radius;
        EXPECT_EQ(pixels_of(flat3), b) << radius;
        EXPECT_EQ(pixels_of(one), c) << radius;
    }
}

TEST_P(stack_blur, radius_one_tent_on_a_single_row)
{
    fi_image row = freeimage_from({{0xff000000u, 0xff000000u, 0xffffffffu, 0xff000000u, 0xff000000u}});
    row.blur(1);
    // Radius 1 weighs three neighbours 1, 2, 1 and divides by 4, cutting the fraction: 255 * 1 / 4
    // = 63 (0x3f) beside the white pixel and 255 * 2 / 4 = 127 (0x7f) on it. Alpha stays 0xff at
    // both ends, so the edge pixel is repeated rather than counted as zero.
    std::uint32_t const expected[] = {0xff000000u, 0xff3f3f3fu, 0xff7f7f7fu, 0xff3f3f3fu, 0xff000000u};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(word_at(row, x, 0), expected[x]) << x;
}

TEST_P(stack_blur, every_pixel_size_blurs_each_byte_alike_and_keeps_row_padding)
{
    // The 3- and 4-byte results are the 1-byte result of each channel.
    int const w = 11, h = 6;
    tl::image_simple_4 four(w, h, false);
    noise(four, 8, 4);
    tl::image_simple_3 three(w, h, false);
    std::vector<tl::image_simple_1> channels(4, tl::image_simple_1(w, h, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                std::uint8_t const v = four.pixel_ptr(x, y)->v[c];
                channels[std::size_t(c)].data_row(y)[x] = v;
                if (c < 3)
                    three.pixel_ptr(x, y)->v[c] = v;
            }
    four.blur(3);
    three.blur(3);
    for (auto& plane : channels)
        plane.blur(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                std::uint8_t const want = channels[std::size_t(c)].data_row(y)[x];
                ASSERT_EQ(four.pixel_ptr(x, y)->v[c], want) << x << "," << y << "," << c;
                if (c < 3) {
                    ASSERT_EQ(three.pixel_ptr(x, y)->v[c], want);
                }
            }

    // An 8-bit FreeImage image of width 5 has 3 padding bytes per row: the
    // blur reads rows through their pitch and leaves the padding alone.
    fi_image grey = freeimage_8(5, 4, 6);
    // Without padding the fill below would write nothing and the closing loop would check nothing.
    ASSERT_GT(grey.bytes_per_line(), 5);
    for (int y = 0; y < 4; ++y)
        std::memset(grey.data_row(y) + 5, 0xab, std::size_t(grey.bytes_per_line() - 5));
    tl::image_simple_1 same(5, 4, false);
    for (int y = 0; y < 4; ++y)
        std::memcpy(same.data_row(y), grey.data_row(y), 5);
    grey.blur(2);
    same.blur(2);
    // Rows are compared one by one because the two images may differ in pitch.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(0, std::memcmp(grey.data_row(y), same.data_row(y), 5)) << y;
        for (int i = 5; i < grey.bytes_per_line(); ++i)
            EXPECT_EQ(grey.data_row(y)[i], 0xab);
    }

    // Pixel sizes the blur has no rule for are refused, unchanged.
    fi_image wide = freeimage_32(4, 4, 2);
    wide.convert_to_64_bits();
    // The snapshot follows the conversion, so it holds the 8-byte pixels that the refused call
    // must leave as they were.
    auto const before = pixels_of(wide);
    EXPECT_THROW(wide.blur(2), tl::exception);
    EXPECT_EQ(pixels_of(wide), before);
}

// Eight workers outnumber the rows of the images that are 1, 4, 6 or 7 high, which covers bands
// that get no row.
INSTANTIATE_TEST_SUITE_P(Images, stack_blur, ::testing::Values(1, 8), worker_name);

} // namespace image_stack_blur_test
