#include "tl_toolkit/image_test_support.h"

#include <cmath>

namespace image_rotation_estimate_test {
using namespace image_test;

// A black image with a bright bar of the given width whose left edge is at
// x0 + shift(y).
template <typename Image>
Image bar(int w, int h, int x0, int bar_width, int bright, double lean_per_row)
{
    Image image(w, h, true);
    image.fill(typename Image::pixel_type());
    int const bpp = Image::bytes_per_pixel();
    for (int y = 0; y < h; ++y) {
        int const left = x0 + int(std::floor(y * lean_per_row));
        for (int x = std::max(left, 0); x < std::min(left + bar_width, w); ++x)
            std::memset(image.data_row(y) + x * bpp, bright, std::size_t(bpp));
    }
    return image;
}

TEST(rotation_estimate, median_average_examples)
{
    EXPECT_FLOAT_EQ(tl::median_average({1, 2, 3, 4, 100, -50, 5, 6}), 3.5f);
    EXPECT_FLOAT_EQ(tl::median_average({1, 2, 3, 4, 5}), 2.5f);
    EXPECT_EQ(tl::median_average({1, 2, 3}), 0.f);
    EXPECT_EQ(tl::median_average({}), 0.f);
}

TEST(rotation_estimate, leaning_and_upright_bars)
{
    double const tilt = std::atan(1.0 / 15.0) * 180.0 / M_PI; // about 3.814
    struct bar_case
    {
        double lean;
        double expected;
    };
    for (auto const& c : {bar_case{0.0, 0.0}, bar_case{1.0 / 15, tilt}, bar_case{-1.0 / 15, -tilt}}) {
        auto const grey = bar<tl::image_simple_1>(100, 120, 40, 10, 200, c.lean);
        auto const rgb = bar<tl::image_simple_3>(100, 120, 40, 10, 200, c.lean);
        auto const rgba = bar<tl::image_simple_4>(100, 120, 40, 10, 200, c.lean);
        EXPECT_NEAR(grey.correct_rotation(QRect()), c.expected, 1e-3) << c.lean;
        EXPECT_NEAR(rgb.correct_rotation(QRect()), c.expected, 1e-3) << c.lean;
        EXPECT_NEAR(rgba.correct_rotation(QRect(-50, -50, 500, 500)), c.expected, 1e-3) << "clamped rectangle";
        tl::image_unified<tl::image_freeimage> fi(100, 120, tl::pixel_argb(0xff000000u));
        for (int y = 0; y < 120; ++y)
            std::memcpy(fi.data_row(y), rgba.data_row(y), 400);
        EXPECT_NEAR(fi.correct_rotation(QRect()), c.expected, 1e-3);
        EXPECT_NEAR(fi.to_crossbreed().correct_rotation(QRect()), c.expected, 1e-3);
    }
}

TEST(rotation_estimate, nothing_to_measure_gives_zero)
{
    // Brightness 128 is not bright; an empty column range; too few rows.
    auto const dim = bar<tl::image_simple_1>(50, 120, 10, 5, 128, 1.0 / 15);
    EXPECT_EQ(dim.correct_rotation(QRect()), 0.f);
    auto const lean = bar<tl::image_simple_1>(50, 120, 10, 5, 255, 1.0 / 15);
    EXPECT_EQ(lean.correct_rotation(QRect(30, 0, 1, 120)), 0.f) << "x2 not right of x1";
    // Three sampled rows give two slopes: no middle half, 0 and not NaN.
    EXPECT_EQ(lean.correct_rotation(QRect(0, 0, 50, 40)), 0.f);
    // Column x2 is never examined: a bar only there is not seen.
    auto const edge = bar<tl::image_simple_1>(50, 120, 45, 1, 255, 0);
    EXPECT_EQ(edge.correct_rotation(QRect(0, 0, 46, 120)), 0.f);
    // The 4-byte plain brightness rounds: (128 + 128 + 129) / 3 = 128.33 -> 128, not bright.
    tl::image_simple_4 rgba(30, 100, tl::pixel<4, unsigned char>(128, 128, 129, 255));
    EXPECT_EQ(rgba.correct_rotation(QRect()), 0.f);
}

} // namespace image_rotation_estimate_test
