/*
 * Draws on small images and reads the bytes back, covering clipping, blending, lines, paths,
 * polygons and rectangles. Each test builds its own images, so no state passes between tests and
 * their order does not matter. The usual path is blank() for a zero background, one or more draw
 * calls, then byte_at() or grid() to fetch raw bytes. On such a background a byte of a 1-byte
 * image shows directly how much of the stroke's grey arrived there. A draw_line call with just a
 * colour writes exact pixels, while one with radius and hardness makes a soft stroke that mixes
 * with what is already there.
 */
#include "tl_toolkit/image_test_support.h"

#include <cmath>
#include <limits>

using fi_image = tl::image_unified<tl::image_freeimage>;
using cb_image = tl::image_unified<tl::image_crossbreed>;
using s1_image = tl::image_simple_1;
using s3_image = tl::image_simple_3;
using s4_image = tl::image_simple_4;

namespace image_drawing_test {
using namespace image_test;

// A cleared image of any kind (every byte 0).
template <typename Image>
Image blank(int w, int h)
{
    Image image(w, h, true);
    image.fill(typename Image::pixel_type());
    return image;
}

template <typename Image>
int bytes_per_pixel(Image const& image)
{
    // The crossbreed image is asked for its depth in bits, so 32 becomes 4 bytes. With if
    // constexpr the other branch is not instantiated, so an image kind needs to offer just one of
    // the two members.
    if constexpr (std::is_same<Image, cb_image>::value)
        return image.depth() / 8;
    else
        return image.bytes_per_pixel();
}

// Here c is a byte offset in memory order, not a named colour channel, and the offset is not
// checked against the row.
template <typename Image>
std::uint8_t byte_at(Image& image, int x, int y, int c)
{
    return row_of(image, y)[x * bytes_per_pixel(image) + c];
}

// The 1-byte value of every pixel, row by row.
std::vector<std::vector<int>> grid(s1_image& image)
{
    // Starts with one empty row per image line, so push_back in x order makes out[y][x] the pixel
    // at (x, y).
    std::vector<std::vector<int>> out(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out[std::size_t(y)].push_back(byte_at(image, x, y, 0));
    return out;
}

tl::pixel<1, unsigned char> grey(int v) { return tl::pixel<1, unsigned char>(v); }

TEST(image_drawing, clip_line_cases)
{
    // The field rejected is the expected return value; cx0 to cy1 are compared only when the
    // segment survives, so rejected rows just hold zeros there.
    struct clip_case
    {
        int x0, y0, x1, y1, margin;
        bool rejected;
        int cx0, cy0, cx1, cy1;
    };
    // Window 0..9 x 0..9.
    clip_case const cases[] = {
        {2, 3, 7, 8, 0, false, 2, 3, 7, 8},       // inside: unchanged
        {-5, 5, 15, 5, 0, false, 0, 5, 9, 5},     // crosses left and right
        {5, -10, 5, 20, 2, false, 5, -2, 5, 11},  // margin widens the window
        {-5, -5, -1, 20, 0, true, 0, 0, 0, 0},    // wholly left
        {12, 12, 30, 40, 0, true, 0, 0, 0, 0},    // wholly below right
        {-4, 6, 6, -4, 0, false, 0, 2, 2, 0},     // cuts the corner
    };
    for (auto const& c : cases) {
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        // clip_line moves the end points in place, hence the copies. The arguments 9, 9 are the
        // largest coordinates, not the sizes. With margin 2 the window becomes -2..11, so y runs
        // from -2 to 11 instead of -10 to 20. The corner case lies on x + y = 2, which meets the
        // window at (0, 2) and (2, 0).
        EXPECT_EQ(tl::clip_line(x0, y0, x1, y1, 9, 9, c.margin), c.rejected) << c.x0 << "," << c.y0;
        if (!c.rejected) {
            EXPECT_EQ(x0, c.cx0);
            EXPECT_EQ(y0, c.cy0);
            EXPECT_EQ(x1, c.cx1);
            EXPECT_EQ(y1, c.cy1);
        }
    }
}

template <typename Image>
class plain_line : public ::testing::Test
{
};
using drawing_kinds = ::testing::Types<fi_image, cb_image, s1_image, s3_image, s4_image>;
// Compiles and runs the test body once per image kind, so the body may use only what all the
// listed kinds offer.
TYPED_TEST_SUITE(plain_line, drawing_kinds);

TYPED_TEST(plain_line, both_end_points_only_inside_and_nothing_for_outside_segments)
{
    using pixel_type = typename TypeParam::pixel_type;
    // Every byte of the colour is non-zero, so a drawn byte can't be mistaken for background. The
    // four argb bytes also differ from each other, which makes a swapped byte order show up.
    pixel_type colour;
    if constexpr (std::is_same<pixel_type, tl::pixel_argb>::value)
        colour = tl::pixel_argb(0x80402010u);
    else
        for (auto& v : colour.v)
            v = 0x77;
    TypeParam image = blank<TypeParam>(8, 6);
    // Drawn from right to left, so the result must not depend on direction: both x = 1 and x = 5
    // belong to the line.
    image.draw_line(5, 3, 1, 3, colour);
    image.draw_line(-20, 50, 40, 50, colour); // wholly outside
    int const bpp = bytes_per_pixel(image);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            bool const on = y == 3 && x >= 1 && x <= 5;
            for (int c = 0; c < bpp; ++c) {
                // Expected bytes come from the colour's own memory, so the image must store a
                // pixel in the same byte order as its pixel type.
                std::uint8_t const want = on ? reinterpret_cast<std::uint8_t const*>(&colour)[c] : 0;
                EXPECT_EQ(byte_at(image, x, y, c), want) << x << "," << y;
            }
        }
    // A diagonal crossing the image is drawn only where it lies inside.
    TypeParam diagonal = blank<TypeParam>(4, 4);
    diagonal.draw_line(-2, -2, 10, 10, colour);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(byte_at(diagonal, i, i, 0), 0);
}

TEST(image_drawing, plain_freeimage_line_asserts_the_pixel_size_only_when_it_draws)
{
    fi_image eight = freeimage_8(10, 10, 1);
    // The match is on the assertion text itself, so rewording the condition or changing the
    // signature of get breaks this test even if drawing behaves the same.
    std::string const text = assertion_of([&] { eight.draw_line(1, 1, 5, 1, tl::pixel_argb(0xffffffffu)); });
    EXPECT_NE(text.find("\"bpp_==4\""), std::string::npos) << text;
    EXPECT_NE(text.find("pixel_argb &tl::image_freeimage::get(int, int) const"), std::string::npos) << text;
    // A segment that lies wholly outside touches no pixel, so the size check is not reached and no
    // assertion text comes back.
    EXPECT_EQ(assertion_of([&] { eight.draw_line(-9, -9, -5, -5, tl::pixel_argb(0xffffffffu)); }), "");
}

TEST(image_drawing, soft_dot_falls_off_with_distance)
{
    // Radius 5, hardness 0: linear falloff, no core line (radius >= 4).
    s1_image image = blank<s1_image>(21, 21);
    // Equal end points shrink the segment to a dot, so a pixel's value depends only on its
    // distance from (10, 10).
    image.draw_line(10, 10, 10, 10, grey(255), 5.f, 0.f, 0, 0, -1.f, -1.f, true);
    struct sample
    {
        int x, y, value;
    };
    // Value = 255 x (1024 - trunc(d / 5 x 1024)) / 1024, truncated.
    sample const samples[] = {{10, 10, 255}, {13, 10, 102}, {10, 7, 102}, {11, 10, 204}, {15, 10, 0}, {2, 2, 0}};
    for (auto const& s : samples)
        EXPECT_EQ(byte_at(image, s.x, s.y, 0), s.value) << s.x << "," << s.y;
    // Round: the same value at the same distance in every direction.
    EXPECT_EQ(byte_at(image, 12, 12, 0), byte_at(image, 8, 8, 0));
    EXPECT_EQ(byte_at(image, 12, 12, 0), byte_at(image, 8, 12, 0));
    EXPECT_GT(byte_at(image, 12, 12, 0), 0);
}

TEST(image_drawing, hardness_one_is_almost_hard)
{
    s1_image image = blank<s1_image>(21, 21);
    image.draw_line(10, 10, 10, 10, grey(200), 5.f, 1.f, 0, 0, -1.f, -1.f, true);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            // Distances from 4.9 to 5.1 go unchecked because the edge may fall either way there:
            // offsets such as (3, 4) at exactly 5, and (5, 1) at about 5.099.
            float const d = std::hypot(float(x - 10), float(y - 10));
            if (d < 4.9f) {
                EXPECT_EQ(byte_at(image, x, y, 0), 200) << x << "," << y;
            } else if (d > 5.1f) {
                EXPECT_EQ(byte_at(image, x, y, 0), 0) << x << "," << y;
            }
        }
}

TEST(image_drawing, radius_chooses_soft_stroke_and_core_line)
{
    // Hardness 0 covers fully only on the segment itself, so a column of the
    // line (2, 2)-(25, 11) holds the exact colour only where the unblended
    // one-pixel core was written.
    struct radius_case
    {
        float radius;
        bool core;        // every column 2..25 holds the exact colour
        bool soft_stroke; // pixels off the core change
    };
    radius_case const cases[] = {{0.5f, true, false}, {1.f, true, false}, {2.f, true, true}, {4.f, false, true}};
    for (auto const& c : cases) {
        s1_image image = blank<s1_image>(30, 20);
        image.draw_line(2, 2, 25, 11, grey(255), c.radius, 0.f, 0, 0, -1.f, -1.f, true);
        // The line spans 23 columns and 9 rows, which share no factor, so its two ends are the
        // only pixel centres exactly on it. Without the core the other columns stay below 255, and
        // full_columns can't reach 24.
        int full_columns = 0, full = 0, partial = 0;
        for (int x = 0; x < 30; ++x) {
            bool any_full = false;
            for (int y = 0; y < 20; ++y) {
                int const v = byte_at(image, x, y, 0);
                any_full = any_full || v == 255;
                full += v == 255;
                partial += v != 0 && v != 255;
            }
            full_columns += any_full;
        }
        EXPECT_EQ(full_columns == 24, c.core) << c.radius;
        EXPECT_EQ(partial > 0, c.soft_stroke) << c.radius;
        if (!c.soft_stroke) {
            // With no soft stroke, 24 full pixels over 24 columns also rule out doubled pixels at
            // the steps of the line.
            EXPECT_EQ(full, 24) << "one pixel per column";
        }
    }
}

TEST(image_drawing, joint_is_not_darker_than_either_segment)
{
    auto draw = [](bool first, bool second, bool joint) {
        s1_image image = blank<s1_image>(50, 50);
        if (first)
            image.draw_line(10, 20, 30, 20, grey(200), 6.f, 0.5f, 0, 0, -1.f, -1.f, true);
        // The joint hands over (10, 20), the far end of the first segment, so the second one can
        // tell which pixels that segment already covered. Otherwise it gets 0, 0 like the single
        // strokes.
        if (second)
            image.draw_line(30, 20, 30, 40, grey(200), 6.f, 0.5f, joint ? 10 : 0, joint ? 20 : 0, 6.f, -1.f, true);
        return grid(image);
    };
    auto const a = draw(true, false, false), b = draw(false, true, false);
    auto const joined = draw(true, true, true), knotted = draw(true, true, false);
    int darker_without_joint = 0;
    for (std::size_t y = 0; y < a.size(); ++y)
        for (std::size_t x = 0; x < a[y].size(); ++x) {
            // Where the segments overlap, the stronger coverage should win rather than add up.
            // Blending half coverage of 200 twice would give 100 and then 150, whereas the maximum
            // stays at 100. The tolerance of 2 absorbs rounding.
            int const expected = std::max(a[y][x], b[y][x]);
            EXPECT_NEAR(joined[y][x], expected, 2) << x << "," << y;
            if (knotted[y][x] > expected + 2)
                ++darker_without_joint;
        }
    EXPECT_GT(darker_without_joint, 0) << "the case must show the knot the joint prevents";
}

TEST(image_drawing, eraser_lowers_alpha_or_fades_all_bytes)
{
    for (bool linear : {false, true}) {
        s4_image image(9, 9, tl::pixel<4, unsigned char>(10, 20, 200, 255));
        // A stroke colour of all zero bytes acts as the eraser, and the last argument picks
        // between lowering alpha alone and fading every byte.
        image.draw_line(4, 4, 4, 4, tl::pixel<4, unsigned char>(0, 0, 0, 0), 4.f, 0.5f, 0, 0, -1.f, -1.f, linear);
        // The centre is fully covered (radius 4: no unblended core line).
        EXPECT_EQ(byte_at(image, 4, 4, 3), 0);
        EXPECT_EQ(byte_at(image, 4, 4, 2), linear ? 0 : 200);
        // Partly covered: alpha between, colour kept or faded alike.
        std::uint8_t const a = byte_at(image, 7, 4, 3);
        EXPECT_GT(a, 0);
        EXPECT_LT(a, 255);
        // Fading all bytes scales them by one share, so colour follows alpha: with a = 128 the
        // byte that was 200 should be near 100.
        if (linear)
            EXPECT_NEAR(byte_at(image, 7, 4, 2), 200 * a / 255.0, 1.5);
        else
            EXPECT_EQ(byte_at(image, 7, 4, 2), 200);
        // The corner is about 5.66 pixels from the centre, beyond the radius of 4.
        EXPECT_EQ(byte_at(image, 0, 0, 3), 255) << "outside the radius";
    }
}

TEST(image_drawing, blend_over_thresholds_and_mix)
{
    tl::pixel_argb const red = tl::pixel_argb::from_rgba(255, 0, 0, 255);
    tl::pixel_argb const blue = tl::pixel_argb::from_rgba(0, 0, 255, 255);
    EXPECT_EQ(tl::blend_over(blue, red, 1.f), red);
    // a = 255 x 0.9999 truncates to 254: c = 0.996, still a blend.
    EXPECT_NE(tl::blend_over(blue, red, 0.9999f), red);
    // The step is 1 / 255 of alpha: 255 x 0.0001 truncates to 0, so the destination returns
    // unchanged. Below, alpha 100 x 0.005 is 0.5 and truncates to 0 as well.
    EXPECT_EQ(tl::blend_over(blue, red, 0.0001f), blue);
    // Opacity below one step of alpha leaves the pixel.
    EXPECT_EQ(tl::blend_over(blue, tl::pixel_argb::from_rgba(255, 0, 0, 100), 0.005f), blue);
    // Alpha 127.5 truncates to 127, a share of about 0.498, which is why red lands near 127 and
    // blue near 128.
    tl::pixel_argb const half = tl::blend_over(blue, red, 0.5f);
    EXPECT_NEAR(half.r, 127, 1);
    EXPECT_NEAR(half.b, 128, 1);
    EXPECT_NEAR(half.a, 255, 1);
    // Over a transparent destination the colour keeps its hue at its own alpha.
    tl::pixel_argb const over_clear = tl::blend_over(tl::pixel_argb(0u), red, 0.5f);
    EXPECT_NEAR(over_clear.r, 255, 1);
    EXPECT_EQ(over_clear.a, 127);
}

TEST(image_drawing, soft_stroke_over_image_blends_over)
{
    fi_image image(12, 12, tl::pixel_argb::from_rgba(0, 0, 255, 255));
    image.draw_line(2, 6, 9, 6, tl::pixel_argb::from_rgba(255, 0, 0, 255), 3.f, 0.f, 0, 0, -1.f, -1.f, false);
    tl::pixel_argb const centre(word_at(image, 5, 6));
    EXPECT_EQ(centre, tl::pixel_argb::from_rgba(255, 0, 0, 255));
    // Two pixels off the line with radius 3, so both colours must remain visible; row 11 is five
    // pixels away and must keep its exact value.
    tl::pixel_argb const edge(word_at(image, 5, 8));
    EXPECT_GT(edge.r, 0);
    EXPECT_GT(edge.b, 0);
    EXPECT_EQ(word_at(image, 5, 11), tl::pixel_argb::from_rgba(0, 0, 255, 255).value());
}

TEST(image_drawing, soft_stroke_outside_image_and_only_stroke_rows)
{
    s1_image image = blank<s1_image>(40, 400);
    image.draw_line(-100, -100, -50, -60, grey(255), 8.f, 0.5f, 0, 0, -1.f, -1.f, true);
    for (auto const& row : grid(image))
        for (int v : row)
            ASSERT_EQ(v, 0);
    // A stroke near the top of a tall image paints only rows near it.
    image.draw_line(5, 10, 30, 12, grey(255), 6.f, 0.5f, 0, 0, -1.f, -1.f, true);
    auto const g = grid(image);
    for (int y = 0; y < 400; ++y) {
        bool any = false;
        for (int v : g[std::size_t(y)])
            any = any || v != 0;
        // The line covers rows 10 to 12 and reaches 6 further each way. Rows 3 to 7 and 15 to 20
        // are left unchecked, as the stroke fades out somewhere among them.
        if (y >= 8 && y <= 14) {
            EXPECT_TRUE(any) << y;
        } else if (y < 3 || y > 20) {
            EXPECT_FALSE(any) << y;
        }
    }
}

TEST(image_drawing, three_byte_stroke_blends_each_byte)
{
    s3_image image(9, 9, tl::pixel<3, unsigned char>(0, 100, 200));
    image.draw_line(4, 4, 4, 4, tl::pixel<3, unsigned char>(255, 100, 0), 3.f, 0.f, 0, 0, -1.f, -1.f, false);
    EXPECT_EQ(byte_at(image, 4, 4, 0), 255);
    EXPECT_EQ(byte_at(image, 4, 4, 2), 0);
    // At distance 2 of radius 3 about a third of the stroke arrives: byte 0 rises from 0 to about
    // 85 and byte 2 drops from 200 to about 133, and 85 / 255 + 133 / 200 is close to 1. Byte 1 is
    // 100 in both colours, so mixing must not move it.
    std::uint8_t const b0 = byte_at(image, 6, 4, 0), b2 = byte_at(image, 6, 4, 2);
    EXPECT_GT(b0, 0);
    EXPECT_LT(b0, 255);
    EXPECT_EQ(byte_at(image, 6, 4, 1), 100);
    EXPECT_NEAR(b0 / 255.0 + b2 / 200.0, 1.0, 0.02) << "both bytes moved by the same share";
}

TEST(image_drawing, paths)
{
    auto painted = [](s1_image const& image) {
        int n = 0;
        for (int v : pixels_of(image))
            n += v != 0;
        return n;
    };
    s1_image one = blank<s1_image>(30, 30);
    // A single point has no segment, so nothing is painted even though the path is closed.
    one.draw_path({{5, 5}}, grey(200), 3.f, 0.3f, true);
    EXPECT_EQ(painted(one), 0);

    // A closed path of two points is the segment drawn there and back.
    s1_image closed = blank<s1_image>(30, 30), twice = blank<s1_image>(30, 30), once = blank<s1_image>(30, 30);
    closed.draw_path({{5, 5}, {20, 12}}, grey(200), 5.f, 0.2f, true);
    twice.draw_line(5, 5, 20, 12, grey(200), 5.f, 0.2f, 0, 0, -1.f, -1.f, false);
    twice.draw_line(20, 12, 5, 5, grey(200), 5.f, 0.2f, 0, 0, -1.f, -1.f, false);
    once.draw_path({{5, 5}, {20, 12}}, grey(200), 5.f, 0.2f, false);
    EXPECT_EQ(pixels_of(closed), pixels_of(twice));
    // Going back over the segment blends its partly covered pixels a second time, which sets the
    // closed path apart from the open one.
    EXPECT_NE(pixels_of(closed), pixels_of(once));
}

TEST(image_drawing, polygons)
{
    auto count_set = [](s1_image& image) {
        int n = 0;
        for (int v : pixels_of(image))
            n += v == 9;
        return n;
    };
    // A square given both ways round; its left part lies outside the image.
    std::vector<tl::point_2d> square = {{-5, 2}, {6, 2}, {6, 8}, {-5, 8}};
    std::vector<tl::point_2d> reversed(square.rbegin(), square.rend());
    s1_image a = blank<s1_image>(10, 10), b = blank<s1_image>(10, 10);
    int const written = a.draw_polygon(square, grey(9), false);
    b.draw_polygon(reversed, grey(9), false);
    EXPECT_EQ(pixels_of(a), pixels_of(b));
    EXPECT_EQ(written, count_set(a));
    // The edges are half open: row 2 and column 6 stay empty while row 8 is filled. Columns -5 to
    // -1 are cut off and not counted in the return value.
    EXPECT_EQ(written, 6 * 6) << "rows 3..8, columns 0..5";
    EXPECT_EQ(byte_at(a, 0, 5, 0), 9);
    EXPECT_EQ(byte_at(a, 6, 5, 0), 0);

    // Reaching past the right edge is cut there; rows beyond the image never come.
    s1_image wide = blank<s1_image>(10, 10);
    // Columns 4 to 9 remain after the cut, six pixels in each of the ten rows.
    EXPECT_EQ(wide.draw_polygon({{4, -5}, {40, -5}, {40, 30}, {4, 30}}, grey(9), false), 6 * 10);

    // A pentagram leaves its inner pentagon empty (even-odd).
    std::vector<tl::point_2d> star;
    for (int k = 0; k < 5; ++k) {
        // Each step turns 144 degrees, visiting every second corner of a regular pentagon so that
        // the edges cross. The start at -90 degrees puts the first point at the top, (50, 10),
        // since y grows downwards.
        double const angle = -M_PI / 2 + k * 4 * M_PI / 5;
        star.push_back({int(std::lround(50 + 40 * std::cos(angle))), int(std::lround(50 + 40 * std::sin(angle)))});
    }
    s1_image pentagram = blank<s1_image>(100, 100);
    pentagram.draw_polygon(star, grey(9), false);
    EXPECT_EQ(byte_at(pentagram, 50, 50, 0), 0) << "centre unfilled";
    EXPECT_EQ(byte_at(pentagram, 50, 20, 0), 9) << "top point filled";

    // Degenerate polygons draw nothing.
    s1_image flat = blank<s1_image>(10, 10);
    // All three points share row 4, so the shape has no height; the next call has only two points
    // and encloses no area.
    EXPECT_EQ(flat.draw_polygon({{1, 4}, {8, 4}, {5, 4}}, grey(9), false), 0);
    EXPECT_EQ(flat.draw_polygon({{1, 4}, {8, 8}}, grey(9), false), 0);

    // alpha_only changes only the fourth byte of 4-byte pixels.
    s4_image rgba(10, 10, tl::pixel<4, unsigned char>(1, 2, 3, 4));
    // The count is still 36, as it tells pixels covered and not bytes changed.
    int const n = rgba.draw_polygon(square, tl::pixel<4, unsigned char>(50, 60, 70, 200), true);
    EXPECT_EQ(n, 36);
    EXPECT_EQ(byte_at(rgba, 2, 5, 0), 1);
    EXPECT_EQ(byte_at(rgba, 2, 5, 3), 200);
    EXPECT_EQ(byte_at(rgba, 8, 5, 3), 4);
}

TEST(image_drawing, rectangles)
{
    tl::pixel_argb const c(0xff112233u);
    fi_image image(10, 10, tl::pixel_argb(0u));
    // QRect takes left, top, width and height, so this covers columns 2 to 5 and rows 3 to 7, 20
    // pixels.
    image.draw_rect(QRect(2, 3, 4, 5), c);
    int set = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool const inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
            EXPECT_EQ(word_at(image, x, y) == c.value(), inside) << x << "," << y;
            set += inside;
        }
    EXPECT_EQ(set, 20);
    fi_image edge(10, 10, tl::pixel_argb(0u));
    // Spans rows -3 to 1 and columns 7 to 26, of which rows 0 to 1 and columns 7 to 9 lie in the
    // image.
    edge.draw_rect(QRect(7, -3, 20, 5), c);
    EXPECT_EQ(word_at(edge, 9, 0), c.value());
    EXPECT_EQ(word_at(edge, 9, 1), c.value());
    EXPECT_EQ(word_at(edge, 9, 2), 0u);
    EXPECT_EQ(word_at(edge, 6, 0), 0u);
    fi_image untouched(10, 10, tl::pixel_argb(0u));
    untouched.draw_rect(QRect(20, 20, 3, 3), c);
    EXPECT_EQ(pixels_of(untouched), pixels_of(fi_image(10, 10, tl::pixel_argb(0u))));
}

TEST(image_drawing, radii_and_hardness_that_are_not_numbers_or_huge)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    s1_image image = blank<s1_image>(12, 12);
    // NaN fails every ordered comparison, so range checks on radius and hardness must be written
    // with that in mind. The expected outcome is the plain line from x = 2 to 9, eight pixels.
    image.draw_line(2, 2, 9, 2, grey(200), nan, nan, 0, 0, nan, nan, true);
    int painted = 0;
    for (int v : pixels_of(image))
        painted += v != 0;
    EXPECT_EQ(painted, 8) << "no radius: the one-pixel core only";
    s1_image wide = blank<s1_image>(12, 12);
    // A radius of 1e30 does not fit an int, and converting it to one is undefined in C++, so pixel
    // bounds must be limited before any such conversion.
    wide.draw_line(5, 5, 6, 6, grey(200), 1e30f, 0.5f, 0, 0, -1.f, -1.f, true);
    for (int v : pixels_of(wide))
        ASSERT_EQ(v, 200) << "the whole image lies in the stroke's core";
}

} // namespace image_drawing_test
