/*
 * Checks gamma and black/white level adjustment on 8-bit and 16-bit images, and the helper
 * functions beneath the level adjustment. The level path is followed in steps: pixels are counted
 * in a histogram of B+G+R sums, the histogram yields a black point and a scale, and each channel
 * is mapped through these two. Small rows with a marker value in alpha feed the image methods,
 * while the helpers are called directly with edge values. Further tests cover pixel sizes that are
 * refused with a printed message and display images that share their pixels.
 */
#include "tl/image/image_tone_bodies.h"
#include "tl/image/image_unified.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace image_tone_test {

using fi_image = tl::image_unified<tl::image_freeimage>;
using cb_image = tl::image_unified<tl::image_crossbreed>;

// About 1 / 2.2. It is used directly as the exponent, so values below 1 brighten: 64 becomes 255 *
// (64 / 255)^0.4545 = 136.
const float kRawGamma = 0.45454544f;

// A one-row 32-bit image with the given grey values in B, G, R and alpha 77.
template <typename Image>
Image grey_row(const std::vector<int>& values)
{
    Image img(int(values.size()), 1, false);
    std::uint8_t* p = tl::first_byte(img);
    for (size_t i = 0; i < values.size(); ++i)
    {
        p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = std::uint8_t(values[i]);
        p[4 * i + 3] = 77;
    }
    return img;
}

// The 16-bit counterpart of grey_row: four 16-bit words per pixel, with 1234 in alpha so that a
// test can tell when alpha was touched. The image must be converted before the words are written,
// because a fresh one has 4 bytes per pixel.
fi_image rgba16_row(const std::vector<int>& values)
{
    fi_image img(int(values.size()), 1, false);
    img.convert_to_64_bits();
    auto* w = reinterpret_cast<std::uint16_t*>(img.data());
    for (size_t i = 0; i < values.size(); ++i)
    {
        w[4 * i] = w[4 * i + 1] = w[4 * i + 2] = std::uint16_t(values[i]);
        w[4 * i + 3] = 1234;
    }
    return img;
}

TEST(image_tone, gamma_examples_8_bit_for_every_kind)
{
    // Results are rounded to the nearest integer: input 1 gives about 20.5, stored as 21. The ends
    // 0 and 255 are fixed points of the curve.
    const std::vector<int> in = {0, 1, 64, 128, 255}, out = {0, 21, 136, 186, 255};
    auto check = [&](std::uint8_t* p) {
        for (size_t i = 0; i < in.size(); ++i)
        {
            EXPECT_EQ(p[4 * i], out[i]) << i;
            EXPECT_EQ(p[4 * i + 2], out[i]) << i;
            EXPECT_EQ(p[4 * i + 3], 77) << "alpha kept";
        }
    };
    fi_image a = grey_row<fi_image>(in);
    a.gamma(kRawGamma);
    check(a.data());
    cb_image b = grey_row<cb_image>(in);
    b.gamma(kRawGamma);
    check(tl::first_byte(b));
    tl::image_simple_4 c = grey_row<tl::image_simple_4>(in);
    c.gamma(kRawGamma);
    check(c.data());

    // With one byte per pixel there is no alpha to skip, so each byte goes through the curve.
    tl::image_simple_1 grey(5, 1, false);
    for (size_t i = 0; i < in.size(); ++i)
        grey.data()[i] = std::uint8_t(in[i]);
    grey.gamma(kRawGamma);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(grey.data()[i], out[i]);

    // An exponent of 1 must return the input exactly, without rounding loss.
    fi_image same = grey_row<fi_image>(in);
    same.gamma(1.f);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(same.data()[4 * i], in[i]);
}

TEST(image_tone, gamma_examples_16_bit)
{
    fi_image img = rgba16_row({0, 1, 32768, 65535});
    img.gamma(kRawGamma);
    const auto* w = reinterpret_cast<const std::uint16_t*>(img.data());
    // The curve is scaled to 65535 here, not to 255: input 1 gives 65535 * (1 / 65535)^0.4545,
    // about 423.8, stored as 424.
    const int expected[] = {0, 424, 47824, 65535};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(w[4 * i], expected[i]);
        EXPECT_EQ(w[4 * i + 1], expected[i]);
        EXPECT_EQ(w[4 * i + 2], expected[i]);
        EXPECT_EQ(w[4 * i + 3], 1234);
    }
}

TEST(image_tone, unsupported_pixel_sizes_only_print)
{
    tl::image_simple_3 rgb(2, 1, false);
    std::memset(rgb.data(), 50, 6);
    // The refusal goes to standard output rather than being thrown, so the text is captured to
    // compare it. The pixels must stay as they were.
    testing::internal::CaptureStdout();
    rgb.gamma(kRawGamma);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("gamma does not support images with 3 bytes per pixel. Only 1, 4 or 8 bytes per pixel are supported.\n"),
              std::string::npos);
    EXPECT_EQ(rgb.data()[0], 50);

    tl::image_simple_1 grey(2, 1, false);
    testing::internal::CaptureStdout();
    grey.adjust_black_white(0.1f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "adjust_black_white does not support images with 1 bytes per pixel. Only 4 or 8 bytes per pixel are supported.\n"),
              std::string::npos);

    // A default-constructed image reports 0 bytes per pixel and takes the same refusal path.
    fi_image empty;
    testing::internal::CaptureStdout();
    empty.gamma(kRawGamma);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("with 0 bytes per pixel"), std::string::npos);
}

TEST(image_tone, levels_of_a_flat_grey_image)
{
    fi_image img = grey_row<fi_image>(std::vector<int>(100, 100));
    img.adjust_black_white(0.1f);
    for (int i = 0; i < 100; ++i)
    {
        // Grey 100 has the sum 300. Black is one bin lower at 299 / 3 = 99.67 and white one bin
        // higher at 301 / 3 = 100.33, so the scale is 255 / 0.667, about 382.5. The pixel maps to
        // 0.333 * 382.5 = 127.5, cut to 127. Without the extra bin on each side, black and white
        // would coincide and the scale would be infinite.
        ASSERT_EQ(img.data()[4 * i], 127) << i;
        ASSERT_EQ(img.data()[4 * i + 3], 77);
    }
    std::vector<std::uint32_t> hist(765, 0);
    hist[300] = 100;
    float black, scale;
    tl::tone::black_white_levels(hist, 0.1f, 100, 255, black, scale);
    EXPECT_FLOAT_EQ(black, 299 / 3.f);
    EXPECT_NEAR(scale, 382.497, 0.01);
    EXPECT_EQ(tl::tone::level(99, black, scale, 255), 0);
    EXPECT_EQ(tl::tone::level(101, black, scale, 255), 255);

    // Fewer than 1000 pixels: one bin beyond the darkest and brightest, so
    // 200 maps just below white.
    cb_image two = grey_row<cb_image>({10, 200});
    // Black is 29 / 3 = 9.67 and white 601 / 3 = 200.33. 200 maps to 190.33 / 190.67 * 255 =
    // 254.55, cut to 254, and 10 maps to about 0.45, cut to 0.
    two.adjust_black_white(0.1f);
    EXPECT_EQ(tl::first_byte(two)[0], 0);
    EXPECT_EQ(tl::first_byte(two)[4], 254);
}

// A display image sharing its pixels with a QImage changes only itself; the
// bands used to write into the shared pixels.
TEST(image_tone, display_image_sharing_pixels_leaves_the_other_image)
{
    const struct
    {
        const char* name;
        std::function<void(cb_image&)> op;
    } cases[] = {
        {"gamma", [](cb_image& d) { d.gamma(2.f); }},
        {"adjust_black_white", [](cb_image& d) { d.adjust_black_white(0.1f); }},
    };
    for (const auto& c : cases)
    {
        QImage q(4, 1, QImage::Format_ARGB32);
        const QRgb before[4] = {qRgba(10, 20, 30, 255), qRgba(100, 110, 120, 255), qRgba(200, 150, 60, 255),
                                qRgba(240, 250, 230, 255)};
        for (int x = 0; x < 4; ++x)
            q.setPixel(x, 0, before[x]);
        cb_image d;
        d.assign_checked(q);
        c.op(d);
        // Guards against an operation that does nothing: the QImage would then stay unchanged for
        // the wrong reason.
        bool changed = false;
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(q.pixel(x, 0), before[x]) << c.name << " " << x;
            changed = changed || d.pixel(x, 0) != before[x];
        }
        EXPECT_TRUE(changed) << c.name;
    }
}

TEST(image_tone, level_mapping_cases)
{
    struct row
    {
        float v, black, scale;
        int expected;
    };
    // The result is (v - black) * scale, cut to an integer and held to the range: (137 - 10) * 2 =
    // 254, (138 - 10) * 2 = 256 becomes 255, and 0.5 * 1 becomes 0.
    const row rows[] = {
        {9, 10, 2, 0}, {10, 10, 2, 0}, {11, 10, 2, 2}, {138, 10, 2, 255}, {137, 10, 2, 254},
        {11, 10.5f, 1, 0}, {10, 10.5f, 1, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(tl::tone::level(r.v, r.black, r.scale, 255), r.expected) << r.v;

    // White at or below black: the scale is infinite, negative or not a
    // number, and the channels still end inside their range.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(tl::tone::level(100.f, 50.f, inf, 255), 255);
    // Zero times infinity is not a number, and that maps to 0 like the NaN scale further down.
    EXPECT_EQ(tl::tone::level(50.f, 50.f, inf, 255), 0);
    EXPECT_EQ(tl::tone::level(10.f, 50.f, inf, 255), 0);
    EXPECT_EQ(tl::tone::level(100.f, 50.f, -inf, 65535), 0);
    EXPECT_EQ(tl::tone::level(10.f, 50.f, -inf, 65535), 65535);
    EXPECT_EQ(tl::tone::level(10.f, 50.f, std::numeric_limits<float>::quiet_NaN(), 255), 0);
    // A value below black is not forced to 0 beforehand; the product decides: (10 - 50) * -3 =
    // 120.
    EXPECT_EQ(tl::tone::level(10.f, 50.f, -3.f, 255), 120);
}

TEST(image_tone, histogram_16_bit)
{
    // Four pixels of four words. Their sums without the fourth word are 196605, 196604, 0 and 12;
    // the 9 in the last pixel is not counted.
    std::vector<std::uint16_t> px = {65535, 65535, 65535, 0, 65535, 65535, 65534, 0, 0, 0, 0, 0, 3, 4, 5, 9};
    std::mutex lock;
    std::vector<std::uint32_t> whole(tl::tone::histogram_limit_16 + 1, 0), bands(whole.size(), 0);
    auto* b = reinterpret_cast<std::uint8_t*>(px.data());
    tl::tone::histogram_body_16(b, b + 32, tl::tone::histogram_limit_16, lock, whole);
    // The full-white sum 196605 is counted in the bin of 196604, which is why that bin holds 2.
    EXPECT_EQ(whole[196604], 2u);
    EXPECT_EQ(whole[0], 1u);
    EXPECT_EQ(whole[12], 1u);
    // One pixel is 8 bytes, so each call takes a band of one pixel. Calls add to the shared
    // histogram instead of replacing it, and the empty band that follows adds nothing; otherwise
    // the two histograms would differ.
    for (int i = 0; i < 4; ++i)
        tl::tone::histogram_body_16(b + 8 * i, b + 8 * (i + 1), tl::tone::histogram_limit_16, lock, bands);
    tl::tone::histogram_body_16(b, b, tl::tone::histogram_limit_16, lock, bands);
    EXPECT_EQ(bands, whole);

    fi_image img = rgba16_row({1000, 1000, 60000, 60000});
    img.adjust_black_white(0.1f);
    const auto* w = reinterpret_cast<const std::uint16_t*>(img.data());
    EXPECT_EQ(w[0], 0);
    EXPECT_GT(w[8], 65500);  // white sits one bin above the brightest pixels
    EXPECT_EQ(w[3], 1234);
}

} // namespace image_tone_test
