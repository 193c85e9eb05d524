/*
 * Checks turning an image by a free angle within its own size. A result pixel is mapped back
 * around the centre (width / 2, height / 2) to a source position, which is read by nearest or
 * bilinear sampling; positions outside follow the wrap mode. The SSE2 and AVX2 bodies are compared
 * with each other and with plain_turn, a slow reference. forced_rotation_set picks the body
 * through a process-wide setting, so it is held in a narrow scope around the call it is meant for.
 */
#include "tl_toolkit/image_test_support.h"

#include "tl/core/simd_availability.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using fi_image = tl::image_unified<tl::image_freeimage>;
using cb_image = tl::image_unified<tl::image_crossbreed>;

namespace image_rotated_test {
using namespace image_test;

// Forces one body for the lifetime of the object. The destructor goes back to automatic and not to
// the earlier choice, so two of these must not be nested.
struct forced_rotation_set
{
    explicit forced_rotation_set(tl::rotation_instruction_set s) { tl::force_rotation_instruction_set(s); }
    ~forced_rotation_set() { tl::force_rotation_instruction_set(tl::rotation_instruction_set::automatic); }
};

class rotation : public Workers
{
};

// The crossbreed kind gives its depth in bits, the others give bytes per pixel.
template <typename Image>
int bpp_of(Image const& image)
{
    if constexpr (std::is_same<Image, cb_image>::value)
        return image.depth() / 8;
    else
        return image.bytes_per_pixel();
}

// The same seed and size give the same picture, so a failure can be repeated.
template <typename Image>
Image noisy(int w, int h, unsigned seed)
{
    Image image(w, h, false);
    noise(image, seed, bpp_of(image));
    return image;
}

// The pointer leads into the image's own memory, so the image has to outlive it.
template <typename Image>
std::uint8_t const* pixel_at(Image& image, int x, int y)
{
    return row_of(image, y) + x * bpp_of(image);
}

// Every kind, sampling, mode and an awkward angle: the two instruction sets
// give the same bytes.
template <typename Image>
void expect_sets_agree(int w, int h)
{
    Image const source = noisy<Image>(w, h, 7);
    // 1e-3 is close to zero but not zero, so it still takes the sampling path; an angle of exactly
    // zero is copied.
    for (float angle : {33.3f, -90.f, 181.f, 1e-3f})
        for (bool interpolate : {false, true})
            for (auto mode : {tl::wrap_mode::clamp, tl::wrap_mode::zero, tl::wrap_mode::white}) {
                Image a, b;
                {
                    // The inner scopes end the first forced set before the second begins, so each
                    // result comes from the body named beside it.
                    forced_rotation_set forced(tl::rotation_instruction_set::sse2);
                    a = source.rotated(angle, interpolate, mode);
                }
                {
                    forced_rotation_set forced(tl::rotation_instruction_set::avx2);
                    b = source.rotated(angle, interpolate, mode);
                }
                EXPECT_EQ(pixels_of(a), pixels_of(b)) << angle << " " << interpolate << " " << int(mode);
            }
}


// The turn of a 4-byte image computed the plain way: the bodies' position
// steps, each tap by itself, the bilinear blend in single precision.
std::vector<std::uint8_t> plain_turn(fi_image const& source, float angle, bool interpolate, tl::wrap_mode mode)
{
    int const w = source.width(), h = source.height();
    auto const radians = float(double(angle / 180.f) * 3.141592653589793);
    float const s = std::sin(radians), c = std::cos(radians), cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    std::vector<std::uint8_t> const in = pixels_of(source);
    // Reads one channel at whole coordinates. Clamping moves the position to the nearest edge
    // pixel; otherwise a position outside gives 255 for white and 0 for zero, in the alpha channel
    // too.
    auto tap = [&](int x, int y, int ch) -> float {
        if (mode == tl::wrap_mode::clamp) {
            x = std::clamp(x, 0, w - 1);
            y = std::clamp(y, 0, h - 1);
        } else if (x < 0 || y < 0 || x >= w || y >= h) {
            return mode == tl::wrap_mode::white ? 255.f : 0.f;
        }
        return in[(std::size_t(y) * w + x) * 4 + ch];
    };
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float const dx = float(x) - cx, dy = float(y) - cy;
            float const sx = (c * dx + s * dy) + cx, sy = ((-s) * dx + c * dy) + cy;
            for (int ch = 0; ch < 4; ++ch) {
                if (!interpolate) {
                    // nearbyint rounds halves to the even number in the default rounding mode, so
                    // 2.5 reads pixel 2 and 3.5 reads pixel 4.
                    out.push_back(std::uint8_t(tap(int(std::nearbyint(sx)), int(std::nearbyint(sy)), ch)));
                    continue;
                }
                // floor and not a cast: -0.5 has to become -1 with fraction 0.5, while a cast
                // would give 0 and a negative fraction.
                float const flx = std::floor(sx), fly = std::floor(sy);
                int const x0 = int(flx), y0 = int(fly);
                float const fx = sx - flx, fy = sy - fly, ofx = 1.f - fx, ofy = 1.f - fy;
                // Mixes the two rows within each column first, then the two columns; the four
                // weights add up to 1.
                float const v = (tap(x0, y0, ch) * ofy + tap(x0, y0 + 1, ch) * fy) * ofx +
                                (tap(x0 + 1, y0, ch) * ofy + tap(x0 + 1, y0 + 1, ch) * fy) * fx;
                out.push_back(std::uint8_t(std::clamp(int(std::nearbyint(v)), 0, 255)));
            }
        }
    return out;
}

TEST_P(rotation, sse2_and_avx2_bodies_agree_for_every_kind)
{
    if (!tl::simd_availability::instance().avx2)
        GTEST_SKIP() << "no AVX2 on this processor";
    // The odd widths cannot be split into whole groups of pixels, so the ends of rows are compared
    // as well.
    expect_sets_agree<fi_image>(37, 23);
    expect_sets_agree<cb_image>(16, 19);
    expect_sets_agree<tl::image_simple_1>(41, 17);
    expect_sets_agree<tl::image_simple_3>(21, 22);
    expect_sets_agree<tl::image_simple_4>(25, 30);
}

// The 4-byte bilinear blend works in fixed point: at most one level from the
// plain single-precision blend; nearest sampling gives the same bytes.
TEST_P(rotation, four_byte_turns_stay_within_one_level_of_the_plain_blend)
{
    // SSE2 is tested on each run, AVX2 only where the processor has it; forcing it elsewhere would
    // execute unknown instructions.
    std::vector<tl::rotation_instruction_set> sets{tl::rotation_instruction_set::sse2};
    if (tl::simd_availability::instance().avx2)
        sets.push_back(tl::rotation_instruction_set::avx2);
    struct size_case
    {
        int w, h;
    };
    // The smallest sizes have fewer pixels than a vector register holds, and in a 1 x 1 image a
    // bilinear read always needs neighbours that do not exist.
    for (auto const size : {size_case{1, 1}, size_case{2, 1}, size_case{1, 3}, size_case{3, 2}, size_case{9, 7},
                            size_case{37, 23}, size_case{67, 45}}) {
        fi_image const source = freeimage_32(size.w, size.h, 3);
        for (float angle : {0.f, 90.f, 17.3f, -45.f})
            for (bool interpolate : {false, true})
                for (auto mode : {tl::wrap_mode::clamp, tl::wrap_mode::zero, tl::wrap_mode::white}) {
                    std::vector<std::uint8_t> const want = plain_turn(source, angle, interpolate, mode);
                    for (auto set : sets) {
                        forced_rotation_set forced(set);
                        std::vector<std::uint8_t> const got = pixels_of(source.rotated(angle, interpolate, mode));
                        ASSERT_EQ(got.size(), want.size());
                        int largest = 0;
                        for (std::size_t i = 0; i < got.size(); ++i)
                            largest = std::max(largest, std::abs(int(got[i]) - int(want[i])));
                        EXPECT_LE(largest, interpolate ? 1 : 0) << size.w << "x" << size.h << " " << angle << " "
                                                                << int(mode) << " set " << int(set);
                    }
                }
    }
}

// The sine and cosine of NaN or infinity are NaN, which gives no usable position, so these angles
// have to return the source as it is.
TEST_P(rotation, zero_nan_and_infinite_angles_copy)
{
    fi_image source = freeimage_32(13, 9, 3);
    source.is_jpeg = true;
    source.tags["Orientation"] = "1";
    for (float angle : {0.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
        fi_image const copy = source.rotated(angle, true, tl::wrap_mode::zero);
        EXPECT_EQ(pixels_of(copy), pixels_of(source)) << angle;
        EXPECT_TRUE(copy.is_jpeg);
    }
    // A full turn goes through the sampling path and gives the source back.
    for (bool interpolate : {false, true}) {
        // 360 degrees in single precision has a sine slightly off zero, so positions land a hair
        // beside the pixels. Nearest sampling rounds that away; the blend may differ by one level.
        fi_image const turned = source.rotated(360.f, interpolate, tl::wrap_mode::clamp);
        std::vector<std::uint8_t> const a = pixels_of(turned), b = pixels_of(source);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], interpolate ? 1 : 0) << i;
        EXPECT_TRUE(turned.is_jpeg);
        EXPECT_EQ(turned.tags.size(), source.tags.size());
    }
}

// With W = 8 the centre is (4, 4), and at 90 degrees result (x, y) reads source (y, 8 - x). Column
// 0 would need row 8, one below the image: clamping gives row 7, the other modes give their fill.
TEST_P(rotation, quarter_turn_maps_pixels_and_fills_by_mode)
{
    int const W = 8;
    tl::image_simple_4 source = noisy<tl::image_simple_4>(W, W, 11);
    struct mode_case
    {
        tl::wrap_mode mode;
        int fill; // -1: the clamped edge pixel
    };
    for (auto const& c : {mode_case{tl::wrap_mode::clamp, -1}, mode_case{tl::wrap_mode::zero, 0},
                          mode_case{tl::wrap_mode::white, 255}}) {
        tl::image_simple_4 result = source.rotated(90.f, false, c.mode);
        for (int y = 0; y < W; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t const* got = pixel_at(result, x, y);
                if (x == 0) {
                    for (int i = 0; i < 4; ++i) {
                        int const want = c.fill < 0 ? pixel_at(source, y, W - 1)[i] : c.fill;
                        EXPECT_EQ(got[i], want) << "column 0 samples below the source, row " << y;
                    }
                } else {
                    EXPECT_EQ(0, std::memcmp(got, pixel_at(source, y, W - x), 4)) << x << "," << y;
                }
            }
    }
    // With interpolation, d pixels right of the centre shows the pixel d above it.
    tl::image_simple_4 smooth = source.rotated(90.f, true, tl::wrap_mode::zero);
    // The checks stay in the centre row and close to the centre: d = 2 reads result (6, 4) from
    // source (4, 2), where the bilinear weight falls on a single pixel.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(0, std::memcmp(pixel_at(smooth, W / 2 + d, W / 2), pixel_at(source, W / 2, W / 2 - d), 4)) << d;
}

TEST_P(rotation, uncovered_corners_follow_the_mode_and_centre_stays)
{
    tl::image_simple_4 flat(20, 10, tl::pixel<4, unsigned char>(10, 20, 30, 255));
    struct mode_case
    {
        tl::wrap_mode mode;
        std::uint32_t corner;
    };
    // 0xff1e140a is the flat colour's bytes 10, 20, 30, 255 read as one little-endian word.
    for (auto const& c : {mode_case{tl::wrap_mode::zero, 0u}, mode_case{tl::wrap_mode::white, 0xffffffffu},
                          mode_case{tl::wrap_mode::clamp, 0xff1e140au}}) {
        for (bool interpolate : {false, true}) {
            tl::image_simple_4 r = flat.rotated(45.f, interpolate, c.mode);
            ASSERT_EQ(r.width(), 20);
            ASSERT_EQ(r.height(), 10);
            std::uint32_t corner, centre;
            std::memcpy(&corner, pixel_at(r, 19, 0), 4); // reads (12.8, -4.9)
            std::memcpy(&centre, pixel_at(r, 10, 5), 4);
            EXPECT_EQ(corner, c.corner) << int(c.mode) << interpolate;
            EXPECT_EQ(centre, 0xff1e140au);
        }
    }
    // Even sizes: the centre pixel is the source's for every angle and sampling.
    tl::image_simple_1 grey = noisy<tl::image_simple_1>(16, 12, 5);
    // Pixel (8, 6) of a 16 x 12 image is exactly the centre, so its distance to the centre is (0,
    // 0) and the angle drops out.
    for (float angle : {17.f, 123.f, -75.f})
        for (bool interpolate : {false, true}) {
            tl::image_simple_1 r = grey.rotated(angle, interpolate, tl::wrap_mode::zero);
            EXPECT_EQ(pixel_at(r, 8, 6)[0], pixel_at(grey, 8, 6)[0]) << angle;
        }
}

TEST_P(rotation, bilinear_taps_outside_read_the_fill_and_alpha_blends_like_colour)
{
    // A 5 x 2 image turned by 90 degrees: result (2, 0) lies at (1.5, 1.5),
    // between source row 1 and the row below the image.
    tl::image_simple_4 const source(5, 2, tl::pixel<4, unsigned char>(0, 0, 255, 255));
    for (auto const mode : {tl::wrap_mode::zero, tl::wrap_mode::clamp}) {
        tl::image_simple_4 r = source.rotated(90.f, true, mode);
        std::uint8_t const* p = pixel_at(r, 2, 0);
        // Half of the weight falls on the row below the image. With zero fill that gives 255 * 0.5
        // = 127.5 for red and alpha alike; clamping reads row 1 twice and keeps 255.
        int const want = mode == tl::wrap_mode::zero ? 128 : 255; // 127.5: ties to even
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[2], want) << int(mode);
        EXPECT_EQ(p[3], want) << int(mode);
    }
    // Three-byte integer steps: four white taps stay white at any fraction.
    tl::image_simple_3 white(5, 5, tl::pixel<3, unsigned char>(255, 255, 255));
    // Weights that fell short of their full sum at some fraction would turn 255 into 254 here.
    for (std::uint8_t v : pixels_of(white.rotated(30.f, true, tl::wrap_mode::clamp)))
        ASSERT_EQ(v, 255);
}

// The check has to come first because a one-byte source holds too few bytes for a body that reads
// four per pixel. The test looks for the text of the assertion, so renaming bpp_ there breaks it.
TEST_P(rotation, freeimage_source_of_other_pixel_size_fails_before_any_body)
{
    fi_image eight = freeimage_8(9, 9, 2);
    std::string const text = assertion_of([&] { eight.rotated(10.f, true, tl::wrap_mode::clamp); });
    EXPECT_NE(text.find("\"bpp_==4\""), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Images, rotation, ::testing::Values(1, 8), worker_name);

} // namespace image_rotated_test
