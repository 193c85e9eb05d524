/*
 * Pins the colour space conversions to exact numbers in both directions, so a change of rounding
 * shows up as a failure. Tables of inputs and results run through the integer forms, and single
 * calls cover the float and 16-bit forms, which round or wrap differently. The scales are part of
 * the check: integer HSV is in degrees and percent, while integer HCL is in thousandths, with
 * 360000 for a full turn and 100000 for full chroma or luminance.
 */
#include "tl/colour/colour_spaces.h"
#include "tl/image/pixel.h"

#include <gtest/gtest.h>

using p3 = tl::pixel<3, unsigned char>;
using p4 = tl::pixel<4, unsigned char>;

TEST(colour_spaces, hsv_to_pixels)
{
    struct hsv_case
    {
        int h, s, v;
        int r, g, b;
    };
    // Hues outside one turn wrap: -90 is 270 and 720 is 0. At zero saturation the hue does not
    // matter, and half of 255 is truncated to 127, while the coloured 127.5 of hue 30 is rounded
    // up to 128.
    hsv_case const cases[] = {
        {0, 100, 100, 255, 0, 0},    {30, 100, 100, 255, 128, 0}, {120, 100, 100, 0, 255, 0},
        {-90, 100, 100, 128, 0, 255}, {200, 0, 50, 127, 127, 127}, {720, 100, 100, 255, 0, 0},
        {90, 100, 100, 128, 255, 0},  {330, 50, 100, 255, 128, 192},
    };
    for (auto const& c : cases) {
        p3 const p = tl::pixel_hsv<p3>(c.h, c.s, c.v);
        EXPECT_EQ(p, p3(c.r, c.g, c.b)) << c.h << " " << c.s << " " << c.v;
        EXPECT_EQ(tl::pixel_hsv<p4>(c.h, c.s, c.v), p4(c.b, c.g, c.r, 0)) << "B, G, R, 0";
    }
    // The float form rounds coloured channels but truncates a grey.
    EXPECT_EQ(tl::pixel_hsv_float<p3>(0.f, 0.f, 0.5f), p3(127, 127, 127));
    EXPECT_EQ(tl::pixel_hsv_float<p3>(0.f, 1.f, 0.5f), p3(128, 0, 0));
    EXPECT_EQ(tl::pixel_hsv_float<p3>(-90.f, 1.f, 1.f), p3(128, 0, 255));
    EXPECT_EQ(tl::pixel_hsv_float<p4>(120.f, 1.f, 1.f), p4(0, 255, 0, 0));
}

TEST(colour_spaces, hcl_to_rgb)
{
    struct hcl_case
    {
        int h, c, l;
        int r, g, b;
    };
    hcl_case const eight[] = {
        {0, 100000, 50000, 255, 0, 0},       // 256 capped
        {0, 100000, 75000, 255, 128, 128},   // chroma cut to 50000
        {120000, 0, 100000, 255, 255, 255},  // white
        {60000, 100000, 50000, 255, 255, 0}, // a boundary belongs to the lower sector
        {-240000, 100000, 50000, 0, 255, 0}, // negative hue wraps
    };
    for (auto const& c : eight) {
        int r, g, b;
        tl::hcl_to_rgb_8(c.h, c.c, c.l, r, g, b);
        EXPECT_EQ(r, c.r) << c.h << " " << c.l;
        EXPECT_EQ(g, c.g) << c.h << " " << c.l;
        EXPECT_EQ(b, c.b) << c.h << " " << c.l;
        // Byte outputs show that the cap comes before the narrowing: an uncapped 256 would be
        // stored as 0.
        unsigned char br, bg, bb;
        tl::hcl_to_rgb_8(c.h, c.c, c.l, br, bg, bb);
        EXPECT_EQ(br, c.r);
    }
    unsigned short r, g, b;
    tl::hcl_to_rgb_16(0, 100000, 75000, r, g, b);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 32768);
    // Here the luminance gives way instead of the chroma. Full chroma fits only at 50000, so the
    // same input gives pure red and not the pink above.
    tl::hcl_to_rgb_16_adapt_luminance(0, 100000, 75000, r, g, b);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    float fr, fg, fb;
    tl::hcl_to_rgb_16(240000, 100000, 50000, fr, fg, fb);
    EXPECT_EQ(fb, 65535.f);
    EXPECT_EQ(fr, 0.f);
}

TEST(colour_spaces, rgb_to_hsv_and_hcl)
{
    struct hsv_case
    {
        int r, g, b;
        int h, s, v;
    };
    // The integer hue lands one degree under the exact value: blue gives 239, and 60 x (64 - 32) /
    // (128 - 32) = 20 gives 19.
    hsv_case const hsv[] = {{0, 0, 255, 239, 100, 100}, {128, 64, 32, 19, 75, 50}, {128, 128, 128, 0, 0, 50}};
    for (auto const& c : hsv) {
        int h, s, v;
        tl::rgb_to_hsv(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), h, s, v);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
    }
    float fh, fs, fv;
    tl::rgb_to_hsv_float(0, 255, 0, fh, fs, fv);
    EXPECT_NEAR(fh, 120.f, 1e-3);
    EXPECT_NEAR(fs, 1.f, 1e-6);

    struct hcl_case
    {
        int r, g, b;
        int h, c, l;
    };
    // Red is reported as 360000 and not 0. The grey has no hue or chroma, and its luminance 10 /
    // 255 = 0.03921... is truncated to 3921.
    hcl_case const hcl[] = {{255, 0, 0, 360000, 100000, 50000}, {0, 255, 0, 120000, 100000, 50000},
                            {0, 0, 255, 240000, 100000, 50000}, {255, 0, 255, 300000, 100000, 50000},
                            {10, 10, 10, 0, 0, 3921}};
    for (auto const& c : hcl) {
        int h, ch, l;
        tl::rgb_to_hcl(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), h, ch, l);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(ch, c.c);
        EXPECT_EQ(l, c.l);
    }
    int h, ch, l;
    tl::rgb_to_hcl(std::uint16_t(65535), std::uint16_t(0), std::uint16_t(0), h, ch, l);
    EXPECT_EQ(h, 0) << "16-bit pure red wraps to 0";
    EXPECT_EQ(ch, 100000);
    EXPECT_EQ(l, 50000);
    float fhue, fc, fl;
    tl::rgb_to_hcl_float(1.f, 0.f, 0.f, fhue, fc, fl);
    EXPECT_EQ(fhue, 360.f);
    EXPECT_EQ(fc, 1.f);
    EXPECT_EQ(fl, 0.5f);
}
