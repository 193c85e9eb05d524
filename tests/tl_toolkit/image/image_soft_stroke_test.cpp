// The soft stroke against the plain per-pixel stroke it replaced, which
// tested every pixel of the stroke's quadrilateral: the same bytes for every
// kind, blend, radius and hardness, for clipped, zero-length and continuing
// segments.
#include "tl/image/image_drawing_detail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace image_soft_stroke_test {

// Squared distance from (px, py) to the segment (ax, ay)-(bx, by),
// projection in single precision.
float segment_distance_squared(int px, int py, int ax, int ay, int bx, int by)
{
    // Products are taken in 64 bits, since the squared length of a long segment can exceed an int.
    std::int64_t const dx = bx - ax, dy = by - ay;
    std::int64_t const len2 = dx * dx + dy * dy;
    float qx = float(ax), qy = float(ay);
    // A zero-length segment keeps q at its start point, which also avoids dividing by zero.
    if (len2 != 0) {
        // The numerator stays an exact integer until the final division. For segment (0,0)-(10,0)
        // and pixel (4,3), t = 40/100 = 0.4, q = (4,0) and the squared distance is 9.
        float const t = float(std::int64_t(px - ax) * dx + std::int64_t(py - ay) * dy) / float(len2);
        if (t > 1.f) {
            qx = float(bx);
            qy = float(by);
        } else if (t >= 0.f) {
            qx = float(ax) + t * float(dx);
            qy = float(ay) + t * float(dy);
        }
    }
    float const ex = float(px) - qx, ey = float(py) - qy;
    return ex * ex + ey * ey;
}

float segment_distance(int px, int py, int ax, int ay, int bx, int by)
{
    return std::sqrt(segment_distance_squared(px, py, ax, ay, bx, by));
}

// Uncovered share of a pixel at distance d from a stroke of radius r and
// hardness h, in 1/1024 (0 fully covered). Without clamp the value may leave
// 0..1024 (the joint rule clamps it its own way).
float falloff(float d, float r, float h)
{
    // Only the part past the hard core is rescaled, so it runs from 0 at d = h * r to 1 at d = r.
    // With r = 8, h = 0.5 and d = 6 the result is (0.75 - 0.5) / 0.5 = 0.5. Inside the core the
    // value is negative and stays unscaled. Callers multiply by 1024 themselves.
    float v = std::clamp(d / r, 0.f, 1.f) - h;
    if (v > 0.f)
        v = v / (1.f - h);
    return v;
}

int rounded(float v) { return int(std::lround(v)); }

// Sorts a row's crossings and hands each span (first, end) they pair into,
// clipped to 0..width; a span starting at or right of the width ends the row.
template <typename F>
void visit_spans(std::vector<int>& crossings, int width, F span)
{
    // Pairing depends on ascending order. With width 80, the crossings 90, -5, 40, 20 become the
    // spans (0, 20) and (40, 80). An unpaired last crossing is ignored.
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) {
        int first = crossings[c], second = crossings[c + 1];
        if (first >= width)
            break;
        // The end is exclusive, so a span ending at 0 covers no column.
        if (second <= 0)
            continue;
        span(std::max(first, 0), std::min(second, width));
    }
}

tl::drawing::stroke sanitized(tl::drawing::stroke s)
{
    // NaN needs its own test because clamp would pass it through. The bound keeps the later
    // conversions of the radius and the corners to int in range, so a radius of 1e30 is drawn as
    // 1e7.
    auto tame = [](float v) { return std::isnan(v) ? 0.f : std::clamp(v, -1e7f, 1e7f); };
    s.radius = tame(s.radius);
    s.hardness = tame(s.hardness);
    s.previous_radius = tame(s.previous_radius);
    s.previous_hardness = tame(s.previous_hardness);
    return s;
}

void reference_stroke(tl::raster const& image, std::uint8_t const* colour, tl::drawing::soft_blend blend, tl::drawing::stroke const& given)
{
    tl::drawing::stroke const s = sanitized(given);
    int x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    int const w = image.width, h = image.height;
    if (image.empty())
        return;
    // From here on the segment is the local endpoints handed to this call, not the fields of s.
    // The previous point is used as given.
    if (tl::clip_line(x0, y0, x1, y1, w - 1, h - 1, int(s.radius)))
        return;
    int const dx = x1 - x0, dy = y1 - y0;
    auto const length = float(std::sqrt(double(dx) * dx + double(dy) * dy));
    // A zero-length stroke takes the direction (1, 0), so its quadrilateral is an upright square
    // around the point. At (30, 40) with radius 8 the corners span 21..39 by 31..49.
    float ux = 1.f, uy = 0.f;
    if (length != 0.f) {
        ux = float(dx) / length;
        uy = float(dy) / length;
    }
    // One pixel more than the radius, so that rounding the corners to whole pixels does not cut
    // into the painted area.
    float const r = 1.f + s.radius;
    float const M = ux * r, O = uy * r;
    int const px[4] = {rounded(float(x0) - M + O), rounded(float(x1) + M + O), rounded(float(x1) + M - O),
                       rounded(float(x0) - M - O)};
    int const py[4] = {rounded(float(y0) - O - M), rounded(float(y1) + O - M), rounded(float(y1) + O + M),
                       rounded(float(y0) - O + M)};

    int const bpp = image.bpp;
    // J is the painted share in 1/1024. The result depends on the byte already there, so a pixel
    // must be painted at most once per stroke; the sorted, disjoint spans ensure that. In the
    // linear case 100 under 200 with J = 256 gives (100 * 768 + 200 * 256) / 1024 = 125.
    auto paint = [&](std::uint8_t* p, int J) {
        if (blend == tl::drawing::soft_blend::linear || bpp != 4) {
            for (int c = 0; c < bpp; ++c)
                p[c] = std::uint8_t((int(p[c]) * (1024 - J) + int(colour[c]) * J) / 1024);
        } else if (colour[3] != 0) {
            tl::pixel_argb d;
            std::memcpy(&d, p, 4);
            tl::pixel_argb c;
            std::memcpy(&c, colour, 4);
            d = tl::blend_over(d, c, float(J) / 1024.f);
            std::memcpy(p, &d, 4);
        } else {
            // A colour with zero alpha erases: the fourth byte shrinks by the painted share and
            // the other three stay. An alpha of 200 with J = 512 becomes 100.
            p[3] = std::uint8_t((int(p[3]) * (1024 - J)) / 1024);
        }
    };

    if (s.radius > 1.f) {
        // Keeps 1 - hard above zero. With a hardness of exactly 1, a pixel at the radius would get
        // 0, fully covered, instead of 1, unpainted.
        float const hard = std::min(s.hardness, 0.9999f);
        // A previous point of (0, 0) means there is no segment to join. A negative previous radius
        // or hardness takes the current stroke's value.
        bool const joint = !(s.previous_x == 0 && s.previous_y == 0);
        float const r2 = s.previous_radius < 0.f ? s.radius : s.previous_radius;
        float const h2 = std::min(s.previous_hardness < 0.f ? s.hardness : s.previous_hardness, 0.9999f);

        float const outside = s.radius * s.radius * 1.001f + 1e-3f;
        // Only rows inside the quadrilateral's vertical extent have crossings;
        // the others are skipped without changing which pixels are painted.
        int top = *std::min_element(py, py + 4) + 1, bottom = *std::max_element(py, py + 4);
        top = std::max(top, 0);
        bottom = std::min(bottom, h - 1);
        std::vector<int> crossings;
        crossings.reserve(8);
        for (int i = top; i <= bottom; ++i) {
            crossings.clear();
            for (int j = 0; j < 4; ++j) {
                int const k = j == 0 ? 3 : j - 1;
                int const yj = py[j], yk = py[k];
                // An edge owns the rows above its lower y up to and including its higher y. A
                // corner shared by two edges is therefore never counted an odd number of times,
                // crossings come in pairs, and horizontal edges never match, so yk - yj is not
                // zero. This is also why top starts one row below the smallest corner.
                if ((yj < i && i <= yk) || (yk < i && i <= yj))
                    crossings.push_back(int(std::lround(double(px[j]) + double(px[k] - px[j]) * double(i - yj) /
                                                                         double(yk - yj))));
            }
            std::uint8_t* row = image.row(i);
            visit_spans(crossings, w, [&](int first, int second) {
                for (int x = first; x < second; ++x) {
                    // A pixel at the radius or beyond is never painted; the
                    // margin leaves the pixels near it to the exact test.
                    float const d2 = segment_distance_squared(x, i, x0, y0, x1, y1);
                    if (d2 > outside)
                        continue;
                    float const v = falloff(std::sqrt(d2), s.radius, hard);
                    // A is the uncovered share, limited to 0..1024. A negative hardness leaves
                    // some even on the axis: -0.5 gives 0.5 / 1.5, so A = 341.
                    int const A = v < 0.f ? 0 : v > 1.f ? 1024 : int(v * 1024.f);
                    int J = 1024 - A;
                    if (joint && r2 > 1.f) {
                        // With A = 0 the pixel is fully covered and J stays 1024, whatever the
                        // previous segment left there.
                        if (A >= 1) {
                            float const d2 = segment_distance(x, i, x0, y0, s.previous_x, s.previous_y);
                            float u = std::clamp(d2 / r2, 0.f, 1.f) - h2;
                            // L is what the previous segment left uncovered at this pixel, on the
                            // same scale as A. Values inside its hard core are negative and end as
                            // 0.
                            int L = int(u / (u > 0.f ? 1.f - h2 : 1.f) * 1024.f);
                            if (L > 1023)
                                L = 1024;
                            if (L < 1)
                                L = 0;
                            // The previous segment already covered this pixel completely; leaving
                            // here also keeps L out of the division below.
                            if (L == 0)
                                continue;
                            // Paints only what the previous segment lacks, so the joint does not
                            // darken. With L = 512 and A = 256, J = 512: half of the remaining
                            // half is painted, leaving 256, which is A. When A is at least L
                            // nothing is added, which also handles A = 1024 in this branch.
                            J = int(float(L - A) / float(L) * 1024.f);
                            if (J < 1)
                                continue;
                        }
                    } else if (A >= 1024) {
                        continue;
                    }
                    paint(row + std::int64_t(x) * bpp, J);
                }
            });
        }
    }

    // Strokes of radius above 1 and below 4 get both passes, and this one must come last, because
    // it overwrites the soft pixels with the plain colour, unblended.
    if (s.radius < 4.f) {
        int const adx = std::abs(dx), ady = std::abs(dy);
        bool const x_major = adx >= ady;
        int const major = x_major ? adx : ady, minor = x_major ? ady : adx;
        int const sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        // The sign of e decides whether the minor axis steps too. For dx = 5, dy = 2 it starts at
        // -1 and the walk visits (0,0), (1,0), (2,1), (3,1), (4,2), (5,2). Both ends are drawn,
        // and a zero-length stroke gives one pixel.
        int e = 2 * minor - major;
        int x = x0, y = y0;
        for (int n = 0; n <= major; ++n) {
            if (x >= 0 && x < w && y >= 0 && y < h)
                std::memcpy(image.at(x, y), colour, std::size_t(bpp));
            if (e >= 0) {
                x += sx;
                y += sy;
                e += 2 * (minor - major);
            } else {
                if (x_major)
                    x += sx;
                else
                    y += sy;
                e += 2 * minor;
            }
        }
    }
}

// A noise-filled image that owns its bytes. The raster points into the vector, so a copied canvas
// would still refer to the original's bytes.
struct canvas
{
    std::vector<std::uint8_t> bytes;
    tl::raster r;

    // Equal seeds give equal starting bytes. The 8 extra bytes follow the last row and are
    // compared as well, so a write just past the image shows up as a difference.
    canvas(int w, int h, int bpp, unsigned seed)
        : bytes(std::size_t(w) * std::size_t(h) * std::size_t(bpp) + 8)
    {
        std::mt19937 gen(seed);
        for (auto& b : bytes)
            b = std::uint8_t(gen());
        r = {bytes.data(), std::int64_t(w) * bpp, w, h, bpp};
    }
};

struct stroke_case
{
    int x0, y0, x1, y1;
    float radius, hardness;
    int previous_x, previous_y;
    float previous_radius, previous_hardness;
};

TEST(soft_stroke, row_spans_paint_the_same_bytes_as_the_per_pixel_test)
{
    // The radii fall on both sides of the limits 1 and 4, so the cases reach the line alone, both
    // passes together and the soft pass alone.
    std::vector<stroke_case> const cases = {
        {40, 50, 104, 50, 8.f, 0.8f, -24, 50, 8.f, -1.f},    // the pen, continuing a segment
        {30, 40, 30, 40, 8.f, 0.8f, 0, 0, -1.f, -1.f},       // zero length
        {30, 40, 30, 40, 1.f, 0.5f, 0, 0, -1.f, -1.f},
        {10, 10, 60, 33, 1.f, 0.f, 0, 0, -1.f, -1.f},
        {10, 10, 60, 33, 1.5f, 0.3f, 0, 0, -1.f, -1.f},
        {10, 70, 13, 20, 3.f, 1.f, 0, 0, -1.f, -1.f},
        {5, 5, 90, 61, 8.f, 0.f, 0, 0, -1.f, -1.f},
        {5, 5, 90, 61, 8.f, 0.5f, 90, 10, 4.f, 0.2f},
        {-30, 20, 50, 50, 8.f, 0.9f, 0, 0, -1.f, -1.f},      // partly outside
        {60, -15, 140, 90, 40.f, 0.6f, 20, 20, 40.f, -1.f},  // partly outside on two sides
        {50, 40, 50, 41, 40.f, 0.3f, 50, 20, 12.f, 0.9f},
        {-100, -100, -50, -60, 8.f, 0.5f, 0, 0, -1.f, -1.f}, // wholly outside
        {0, 0, 119, 79, 2.5f, -0.5f, 0, 0, -1.f, -1.f},      // negative hardness
        {119, 0, 0, 79, 6.f, 2.f, 119, 0, 6.f, 2.f},         // hardness past 1, joint at the same point
        {70, 30, 20, 30, 12.f, 0.99f, 90, 30, 12.f, -1.f},   // leftwards, continuing
        {40, 75, 40, 5, 8.f, 0.8f, 40, 79, 8.f, -1.f},       // upwards
        {3, 4, 100, 5, 1e30f, 0.5f, 0, 0, -1.f, -1.f},       // huge radius
    };
    for (int bpp : {1, 3, 4})
        for (auto blend : {tl::drawing::soft_blend::linear, tl::drawing::soft_blend::over})
            for (std::uint8_t alpha : {255, 128, 0})
                for (std::size_t n = 0; n < cases.size(); ++n) {
                    stroke_case const& c = cases[n];
                    tl::drawing::stroke const s{c.x0,         c.y0,         c.x1,         c.y1,
                                                c.radius,     c.hardness,   c.previous_x, c.previous_y,
                                                c.previous_radius, c.previous_hardness};
                    // Alpha matters only with 4 bytes per pixel; there, 0 with the over blend
                    // reaches the erasing branch.
                    std::uint8_t const colour[4] = {200, 40, 90, alpha};
                    canvas got(120, 80, bpp, unsigned(n)), want(120, 80, bpp, unsigned(n));
                    tl::drawing::soft_stroke(got.r, colour, blend, s);
                    reference_stroke(want.r, colour, blend, s);
                    // Whole buffers are compared, so pixels that should have stayed untouched
                    // count too. The first mismatch ends the test.
                    ASSERT_EQ(got.bytes, want.bytes)
                        << "case " << n << ", " << bpp << " bytes, blend " << int(blend) << ", alpha " << int(alpha);
                }
}

TEST(soft_stroke, random_strokes_paint_the_same_bytes_as_the_per_pixel_test)
{
    // A fixed seed makes every run draw the same strokes, so a reported stroke number can be
    // reproduced.
    std::mt19937 gen(42);
    // Yields -30 to size + 29, so endpoints often lie outside the image.
    auto coordinate = [&](int size) { return int(gen() % unsigned(size + 60)) - 30; };
    auto uniform = [&](float low, float high) { return low + (high - low) * float(gen() % 10001u) / 10000.f; };
    for (int n = 0; n < 400; ++n) {
        int const w = 1 + int(gen() % 70u), h = 1 + int(gen() % 50u), bpp = n % 3 == 0 ? 1 : n % 3 == 1 ? 3 : 4;
        bool const joint = gen() % 2u != 0;
        // Braced initialisers are evaluated left to right, which keeps the order of the random
        // draws fixed. The ranges go below zero for the previous radius and hardness, to exercise
        // inheritance, and beyond 0..1 for the hardness.
        tl::drawing::stroke const s{coordinate(w),         coordinate(h),         coordinate(w),
                                    coordinate(h),         uniform(0.5f, 25.f),   uniform(-0.2f, 1.1f),
                                    joint ? coordinate(w) : 0, joint ? coordinate(h) : 0,
                                    uniform(-1.f, 25.f),   uniform(-1.f, 1.f)};
        std::uint8_t const colour[4] = {std::uint8_t(gen()), std::uint8_t(gen()), std::uint8_t(gen()),
                                        std::uint8_t(n % 4 == 0 ? 255 : gen())};
        auto const blend = n % 2 ? tl::drawing::soft_blend::linear : tl::drawing::soft_blend::over;
        canvas got(w, h, bpp, unsigned(n)), want(w, h, bpp, unsigned(n));
        tl::drawing::soft_stroke(got.r, colour, blend, s);
        reference_stroke(want.r, colour, blend, s);
        ASSERT_EQ(got.bytes, want.bytes) << "stroke " << n << ": " << w << "x" << h << " (" << s.x0 << "," << s.y0
                                         << ")-(" << s.x1 << "," << s.y1 << ") radius " << s.radius << " hardness "
                                         << s.hardness;
    }
}

} // namespace image_soft_stroke_test
