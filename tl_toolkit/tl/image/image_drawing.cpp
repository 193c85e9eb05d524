// Lines, soft strokes and paths of the image containers. Everything runs on
// the caller's thread: a stroke touches a few rows, too little for bands.

#include "tl/image/image_drawing_detail.h"
#include "tl/image/image_raster.h"
#include "tl/core/exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tl {

namespace {

// Tells on which sides of the area a point lies, as bits: 1 left, 2 right, 4 above, 8 below, 0
// inside. The limits are inclusive and widened by margin: with right 99 and margin 5, x = 104 is
// inside and x = 105 gives 2.
int outcode(int x, int y, int right, int bottom, int margin)
{
    int code = 0;
    if (x < -margin)
        code |= 1;
    else if (x > right + margin)
        code |= 2;
    if (y < -margin)
        code |= 4;
    else if (y > bottom + margin)
        code |= 8;
    return code;
}

} // namespace

// Cohen-Sutherland clipping: moves the ends in place onto the widened area's border and returns
// true when nothing of the line is left to draw. Callers must stop on true, as the ends may then
// still lie outside.
bool clip_line(int& x0, int& y0, int& x1, int& y1, int right, int bottom, int margin)
{
    int c0 = outcode(x0, y0, right, bottom, margin);
    int c1 = outcode(x1, y1, right, bottom, margin);
    // Ends when both points are inside, or when both lie beyond the same side. Otherwise one
    // outside end is moved to a border. For (-10, 0) to (10, 20) with margin 0, the first end
    // becomes (0, 10).
    while ((c0 | c1) != 0 && (c0 & c1) == 0) {
        int const code = c0 ? c0 : c1;
        int x = 0, y = 0;
        if (code & (8 | 4)) {
            y = (code & 8) ? bottom + margin : -margin;
            // The division is by a nonzero value: the other end does not share this side's bit, or
            // the loop would have ended, so y0 and y1 differ. The same holds for x below.
            x = int(float(x0) + float(x1 - x0) * float(y - y0) / float(y1 - y0));
        } else {
            x = (code & 2) ? right + margin : -margin;
            y = int(float(y0) + float(y1 - y0) * float(x - x0) / float(x1 - x0));
        }
        if (code == c0) {
            x0 = x;
            y0 = y;
            c0 = outcode(x0, y0, right, bottom, margin);
        } else {
            x1 = x;
            y1 = y;
            c1 = outcode(x1, y1, right, bottom, margin);
        }
    }
    return (c0 & c1) != 0;
}

// Puts colour over destination with straight (not premultiplied) alpha. The opacity scales the
// colour's alpha first, cut to a whole byte: alpha 200 at opacity 0.5 gives 100.
pixel_argb blend_over(pixel_argb destination, pixel_argb colour, float opacity)
{
    auto const a = std::uint8_t(int(float(colour.a) * opacity));
    float const c = float(a) / 255.f;
    // As a is a whole byte, only 255 passes this test (254 / 255 is 0.996), and the destination no
    // longer matters.
    if (c > 0.999f)
        return pixel_argb::from_rgba(colour.r, colour.g, colour.b, a);
    // Only a = 0 ends here, so o below is at least 1 / 255 and its inverse stays finite.
    if (c < 0.001f)
        return destination;
    // The weight the destination keeps: what the colour leaves uncovered, scaled by the
    // destination's own alpha. A fully transparent destination adds nothing to the mixed colour.
    float const k = (1.f - c) * float(destination.a) / 255.f;
    float const o = c + k;
    float const inv = 1.f / o;
    auto mix = [&](std::uint8_t s, std::uint8_t d) { return int((float(s) * c + float(d) * k) * inv); };
    return pixel_argb::from_rgba(mix(colour.r, destination.r), mix(colour.g, destination.g),
                                 mix(colour.b, destination.b), int(o * 255.f));
}

namespace drawing {

// Bresenham's line, calling put for each pixel with both ends included; equal ends give one call.
// From (0, 0) to (3, 1) it visits (0, 0), (1, 0), (2, 1) and (3, 1). There is no bounds test here,
// so the caller clips first.
void line_pixels(int x0, int y0, int x1, int y1, std::function<void(int, int)> const& put)
{
    int const dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    int x = x0, y = y0;
    for (;;) {
        put(x, y);
        if (x == x1 && y == y1)
            return;
        // Both tests use the error from before either step, so one turn can move in x and y
        // together, which makes the diagonal steps.
        int const e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

namespace {

// Squared distance from (px, py) to the segment (ax, ay)-(bx, by),
// projection in single precision.
float segment_distance_squared(int px, int py, int ax, int ay, int bx, int by)
{
    // The products are taken in 64 bits, because the squares of long distances do not fit an int.
    std::int64_t const dx = bx - ax, dy = by - ay;
    std::int64_t const len2 = dx * dx + dy * dy;
    float qx = float(ax), qy = float(ay);
    // A segment of zero length keeps a as its nearest point, which avoids dividing by 0. A
    // projection before the start (t below 0) keeps it too.
    if (len2 != 0) {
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
    // Rises in a straight line from 0 at distance h * r to 1 at r, and is negative inside the hard
    // core. With r = 10, h = 0.5 and d = 7.5 it gives (0.75 - 0.5) / 0.5 = 0.5. The caller scales
    // it to 1024.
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
    std::sort(crossings.begin(), crossings.end());
    // Pairs by the even-odd rule, with the end column not included. Crossings 8, 2, 5, 20 at width
    // 10 give the spans 2 to 5 and 8 to 10. A span can be empty when its two crossings are equal.
    for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) {
        int first = crossings[c], second = crossings[c + 1];
        if (first >= width)
            break;
        if (second <= 0)
            continue;
        span(std::max(first, 0), std::min(second, width));
    }
}

// The columns [lo, hi] of row y within distance reach of the segment a-b.
// The capsule is convex, so its row is one interval: the union of those of
// the two end disks and of the band between them. False when the row misses.
bool capsule_row(double ax, double ay, double bx, double by, double reach, double y, double& lo, double& hi)
{
    // Starts as an empty interval (lo above hi), so that min and max below build the union and a
    // row that touches nothing returns false.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (double const* end : {&ax, &bx}) {
        double const cy = end == &ax ? ay : by;
        double const e = reach * reach - (y - cy) * (y - cy);
        // A negative e means the row passes above or below this end's disk.
        if (e >= 0.) {
            double const half = std::sqrt(e);
            lo = std::min(lo, *end - half);
            hi = std::max(hi, *end + half);
        }
    }
    double const dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    if (len2 > 0.) {
        // The band: 0 <= projection <= len2 and |cross| <= reach * len, both
        // linear in x.
        double blo = -std::numeric_limits<double>::infinity(), bhi = -blo;
        // Narrows blo..bhi to the x where a * x + b lies within low..high. With a = 0 the
        // condition does not depend on x: it either changes nothing or empties the interval.
        auto within = [&](double a, double b, double low, double high) {
            if (a == 0.) {
                if (b < low || b > high)
                    bhi = -std::numeric_limits<double>::infinity();
                return;
            }
            double const p = (low - b) / a, q = (high - b) / a;
            blo = std::max(blo, std::min(p, q));
            bhi = std::min(bhi, std::max(p, q));
        };
        double const r = reach * std::sqrt(len2);
        // The first call bounds the projection on the segment, the second the cross product. As
        // len2 is above 0, dx and dy are not both 0, so at least one call makes blo finite and an
        // emptied band is recognised below. For (0, 0) to (10, 0), reach 2 and y = 1, the band
        // gives 0 to 10 and the disks widen it to -1.73 to 11.73.
        within(dx, (y - ay) * dy - ax * dx, 0., len2);
        within(dy, -(y - ay) * dx - ax * dy, -r, r);
        if (blo <= bhi) {
            lo = std::min(lo, blo);
            hi = std::max(hi, bhi);
        }
    }
    return lo <= hi;
}

// Radii and hardness that are not numbers count as 0, and a radius is kept
// within ten million pixels, so the clip margin and corners stay integers.
stroke sanitized(stroke s)
{
    // NaN is tested first because std::clamp would pass it through. Negative values are kept: a
    // negative previous radius or hardness tells soft_stroke to use the current one.
    auto tame = [](float v) { return std::isnan(v) ? 0.f : std::clamp(v, -1e7f, 1e7f); };
    s.radius = tame(s.radius);
    s.hardness = tame(s.hardness);
    s.previous_radius = tame(s.previous_radius);
    s.previous_hardness = tame(s.previous_hardness);
    return s;
}

} // namespace

// Paints one segment in two parts. Above radius 1, a quadrilateral around the segment is scanned
// row by row and each pixel is blended by its distance from the segment. Below radius 4, a solid
// one-pixel line is drawn along the middle afterwards. Radii between 1 and 4 get both.
void soft_stroke(raster const& image, std::uint8_t const* colour, soft_blend blend, stroke const& given)
{
    stroke const s = sanitized(given);
    int x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    int const w = image.width, h = image.height;
    if (image.empty())
        return;
    // The radius is the margin, so a segment just outside the image still paints the soft edge
    // that reaches in. The clipped ends can therefore lie outside the image.
    if (clip_line(x0, y0, x1, y1, w - 1, h - 1, int(s.radius)))
        return;
    int const dx = x1 - x0, dy = y1 - y0;
    auto const length = float(std::sqrt(double(dx) * dx + double(dy) * dy));
    // A stroke of zero length has no direction; this one turns the quadrilateral into an upright
    // square around the point.
    float ux = 1.f, uy = 0.f;
    if (length != 0.f) {
        ux = float(dx) / length;
        uy = float(dy) / length;
    }
    float const r = 1.f + s.radius;
    float const M = ux * r, O = uy * r;
    // Corners, in order around the shape, of the segment widened and lengthened by radius + 1. For
    // (10, 10) to (20, 10) with radius 4 they are (5, 5), (25, 5), (25, 15) and (5, 15).
    int const px[4] = {rounded(float(x0) - M + O), rounded(float(x1) + M + O), rounded(float(x1) + M - O),
                       rounded(float(x0) - M - O)};
    int const py[4] = {rounded(float(y0) - O - M), rounded(float(y1) + O - M), rounded(float(y1) + O + M),
                       rounded(float(y0) - O + M)};

    int const bpp = image.bpp;
    // Blends the colour into one pixel, with J as the coverage from 0 to 1024. The linear blend
    // mixes every byte, alpha included: 0 towards 200 at J = 512 gives 100. Pixels without four
    // bytes always take that way.
    auto paint = [&](std::uint8_t* p, int J) {
        if (blend == soft_blend::linear || bpp != 4) {
            for (int c = 0; c < bpp; ++c)
                p[c] = std::uint8_t((int(p[c]) * (1024 - J) + int(colour[c]) * J) / 1024);
        } else if (colour[3] != 0) {
            pixel_argb d;
            std::memcpy(&d, p, 4);
            pixel_argb c;
            std::memcpy(&c, colour, 4);
            d = blend_over(d, c, float(J) / 1024.f);
            std::memcpy(p, &d, 4);
        } else {
            // A colour of alpha 0 works as an eraser in the over blend: it lowers the pixel's
            // alpha and leaves its colour. Alpha 200 at J = 512 becomes 100.
            p[3] = std::uint8_t((int(p[3]) * (1024 - J)) / 1024);
        }
    };

    if (s.radius > 1.f) {
        // At hardness 1 falloff would never rise above 0, and pixels at the radius would count as
        // fully covered. The cap also keeps 1 - h2 above 0 in the joint rule.
        float const hard = std::min(s.hardness, 0.9999f);
        // A previous point of (0, 0) stands for no previous segment.
        bool const joint = !(s.previous_x == 0 && s.previous_y == 0);
        float const r2 = s.previous_radius < 0.f ? s.radius : s.previous_radius;
        float const h2 = std::min(s.previous_hardness < 0.f ? s.hardness : s.previous_hardness, 0.9999f);

        float const outside = s.radius * s.radius * 1.001f + 1e-3f;
        // Only rows inside the quadrilateral's vertical extent have crossings;
        // the others are skipped without changing which pixels are painted.
        int top = *std::min_element(py, py + 4) + 1, bottom = *std::max_element(py, py + 4);
        top = std::max(top, 0);
        bottom = std::min(bottom, h - 1);
        // Only the capsule within the radius is ever painted, and within the
        // hard core every pixel takes the colour whole: per row, the pixels
        // between the two get the exact test, the core is filled and the
        // rest of the quadrilateral is skipped. The slack keeps single-
        // precision rounding near either edge on the exact side.
        double const slack = 0.05 + 4e-6 * (std::abs(double(x0)) + std::abs(double(y0)) + std::abs(double(x1)) +
                                            std::abs(double(y1))) +
                             1e-5 * double(s.radius);
        // With radius 10, hardness 0.5 and coordinates near 100, the slack is about 0.052: reach
        // becomes 10.052 and core 4.948, so the doubtful pixels fall between them.
        double const reach = double(s.radius) + slack;
        double const core = double(hard) * double(s.radius) - slack;
        // At full coverage the linear blend yields exactly the colour's bytes, so the core can be
        // copied. The over blend still depends on the colour's alpha and has to go through paint.
        bool const fill_core = blend == soft_blend::linear || bpp != 4;

        // Likewise a pixel at least r2 from the previous segment meets the
        // joint rule with a full L, which leaves J as it is.
        double const joint_reach =
            double(r2) + 0.05 +
            4e-6 * (std::abs(double(x0)) + std::abs(double(y0)) + std::abs(double(s.previous_x)) +
                    std::abs(double(s.previous_y))) +
            1e-5 * double(r2);

        // Decides one pixel from its true distance to the segment. A is the uncovered share in
        // 1/1024 and J the coverage passed to paint.
        auto exact = [&](std::uint8_t* row, int i, int x, bool near_previous) {
            // A pixel at the radius or beyond is never painted; the
            // margin leaves the pixels near it to the exact test.
            float const d2 = segment_distance_squared(x, i, x0, y0, x1, y1);
            if (d2 > outside)
                return;
            float const v = falloff(std::sqrt(d2), s.radius, hard);
            int const A = v < 0.f ? 0 : v > 1.f ? 1024 : int(v * 1024.f);
            int J = 1024 - A;
            if (joint && r2 > 1.f) {
                // Joint rule: the previous segment, from this stroke's start to the previous
                // point, is taken as already painted. Fully covered pixels (A = 0) skip the rule
                // and are painted whole.
                if (A >= 1 && near_previous) {
                    float const d2 = segment_distance(x, i, x0, y0, s.previous_x, s.previous_y);
                    float u = std::clamp(d2 / r2, 0.f, 1.f) - h2;
                    // L is the share the previous segment left uncovered, computed as falloff
                    // does. In its hard core u is not positive, so L ends as 0 and there is
                    // nothing to add.
                    int L = int(u / (u > 0.f ? 1.f - h2 : 1.f) * 1024.f);
                    if (L > 1023)
                        L = 1024;
                    if (L < 1)
                        L = 0;
                    if (L == 0)
                        return;
                    // Covers only the part of the remainder that is still missing, so overlapping
                    // soft edges do not add up. With L = 512 and A = 256, J is 512: half of the
                    // uncovered half is painted, which leaves 256, the same as this stroke alone.
                    // When A is not below L, the pixel is left as it is.
                    J = int(float(L - A) / float(L) * 1024.f);
                    if (J < 1)
                        return;
                }
                if (A >= 1024)
                    return;
            } else if (A >= 1024) {
                return;
            }
            paint(row + std::int64_t(x) * bpp, J);
        };

        std::vector<int> crossings;
        crossings.reserve(8);
        for (int i = top; i <= bottom; ++i) {
            double lo = 0., hi = 0.;
            if (!capsule_row(x0, y0, x1, y1, reach, i, lo, hi))
                continue;
            // The bounds are limited to just outside the image before the conversion, as a huge
            // double does not fit an int. Rounding goes outwards with a spare column: lo 3.4 and
            // hi 9.2 give columns 2 to 11.
            int const reach_first = int(std::floor(std::max(lo, -2.))) - 1;
            int const reach_end = int(std::ceil(std::min(hi, double(w) + 2.))) + 2;
            // No core: an empty one at the row's end.
            int core_first = reach_end, core_end = reach_end;
            if (core > 0. && capsule_row(x0, y0, x1, y1, core, i, lo, hi)) {
                // The core rounds inwards instead, so that only pixels surely inside it skip the
                // exact test: lo 4.3 and hi 8.7 give columns 5 to 8.
                core_first = int(std::ceil(std::max(lo, -2.)));
                core_end = std::max(core_first, int(std::floor(std::min(hi, double(w) + 2.))) + 1);
            }
            // An empty range, so without a joint or on a row the previous segment misses, no pixel
            // counts as near it.
            int previous_first = 0, previous_end = 0;
            if (joint && r2 > 1.f && capsule_row(x0, y0, s.previous_x, s.previous_y, joint_reach, i, lo, hi)) {
                previous_first = int(std::floor(std::max(lo, -2.))) - 1;
                previous_end = int(std::ceil(std::min(hi, double(w) + 2.))) + 2;
            }
            auto edge = [&](std::uint8_t* row, int x) {
                exact(row, i, x, x >= previous_first && x < previous_end);
            };
            crossings.clear();
            for (int j = 0; j < 4; ++j) {
                int const k = j == 0 ? 3 : j - 1;
                int const yj = py[j], yk = py[k];
                // Each edge counts the rows below its upper end down to and including its lower
                // end. A corner shared by two edges is thus not counted twice where the outline
                // passes through it, and level edges never count, which keeps yk - yj from being
                // 0.
                if ((yj < i && i <= yk) || (yk < i && i <= yj))
                    crossings.push_back(int(std::lround(double(px[j]) + double(px[k] - px[j]) * double(i - yj) /
                                                                         double(yk - yj))));
            }
            std::uint8_t* row = image.row(i);
            visit_spans(crossings, w, [&](int first, int second) {
                first = std::max(first, reach_first);
                second = std::min(second, reach_end);
                // Cuts the span into exact pixels up to a, core from a to b, and exact pixels
                // again up to second. Span 2 to 12 with core 5 to 9 gives 2-4, 5-8 and 9-11. The
                // clamps keep a and b in order, and when second lies before first all three loops
                // do nothing.
                int const a = std::clamp(core_first, first, std::max(first, second));
                int const b = std::clamp(core_end, a, std::max(a, second));
                for (int x = first; x < a; ++x)
                    edge(row, x);
                if (fill_core && bpp == 4) {
                    // A copy of a known size is a store, not a library call per pixel.
                    std::uint32_t whole;
                    std::memcpy(&whole, colour, 4);
                    for (int x = a; x < b; ++x)
                        std::memcpy(row + std::int64_t(x) * 4, &whole, 4);
                } else {
                    for (int x = a; x < b; ++x) {
                        std::uint8_t* p = row + std::int64_t(x) * bpp;
                        if (fill_core)
                            std::memcpy(p, colour, std::size_t(bpp));
                        else
                            paint(p, 1024);
                    }
                }
                for (int x = b; x < second; ++x)
                    edge(row, x);
            });
        }
    }

    // The solid line stores the colour's bytes without blending, over what the soft part painted.
    if (s.radius < 4.f) {
        int const adx = std::abs(dx), ady = std::abs(dy);
        bool const x_major = adx >= ady;
        int const major = x_major ? adx : ady, minor = x_major ? ady : adx;
        int const sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        // Bresenham with one step along the longer axis per turn, so major + 1 pixels are visited,
        // and a single one when both ends coincide.
        int e = 2 * minor - major;
        int x = x0, y = y0;
        for (int n = 0; n <= major; ++n) {
            // Needed for each pixel because clipping left a margin of up to the radius around the
            // image.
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

// Hands each row's inside pixels to span and returns how many there were. The polygon closes
// itself from last point to first and is filled by the even-odd rule. The topmost corner row and
// the right-hand crossing are left out: the square (2, 2) to (6, 5) fills columns 2 to 5 of rows 3
// to 5, which is 12 pixels.
int fill_polygon(raster const& image, std::vector<point_2d> const& points,
                 std::function<void(std::uint8_t* first, int count)> const& span)
{
    int const w = image.width, h = image.height, n = int(points.size());
    // No points must return before points[0] is read below.
    if (image.empty() || n == 0)
        return 0;
    int top = points[0].y, bottom = points[0].y;
    for (auto const& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Rows outside the polygon's extent have no crossings.
    top = std::max(top + 1, 0);
    bottom = std::min(bottom, h - 1);
    int count = 0;
    std::vector<int> crossings;
    crossings.reserve(std::size_t(n));
    for (int i = top; i <= bottom; ++i) {
        crossings.clear();
        for (int j = 0; j < n; ++j) {
            int const k = j == 0 ? n - 1 : j - 1;
            int const yj = points[std::size_t(j)].y, yk = points[std::size_t(k)].y;
            if ((yj < i && i <= yk) || (yk < i && i <= yj)) {
                int const xj = points[std::size_t(j)].x, xk = points[std::size_t(k)].x;
                // The crossing is cut towards 0 here, where soft_stroke rounds it to the nearest
                // column.
                crossings.push_back(int(double(xj) + double(xk - xj) * double(i - yj) / double(yk - yj)));
            }
        }
        visit_spans(crossings, w, [&](int first, int second) {
            // Equal crossings produce an empty span, which must not reach the callback or the
            // count.
            if (second > first) {
                span(image.at(first, i), second - first);
                count += second - first;
            }
        });
    }
    return count;
}

} // namespace drawing

namespace {

// True for every kind except the plain one- and three-byte images. It decides where drawing_raster
// checks the pixel size and where draw_polygon may write alpha alone.
template <typename Impl>
constexpr bool four_byte_kind()
{
    return !std::is_same<Impl, image_simple<1, unsigned char>>::value &&
           !std::is_same<Impl, image_simple<3, unsigned char>>::value;
}

// The colour's bytes in pixel memory order.
inline void colour_bytes(pixel_argb c, std::uint8_t* out) { std::memcpy(out, &c, 4); }
template <int N>
void colour_bytes(pixel<N, unsigned char> const& c, std::uint8_t* out)
{
    // Fills only the first N bytes of the caller's four; the drawing code copies no more than the
    // raster's bytes per pixel.
    std::memcpy(out, c.v, N);
}

// The writable pixels of a drawing target; the 4-byte kinds must hold 32-bit
// pixels, as anything else would be written past its rows.
template <typename Impl>
raster drawing_raster(image_unified<Impl>& image)
{
    raster r = writable_raster_of(static_cast<Impl&>(image));
    if (four_byte_kind<Impl>() && !r.empty()) {
        int const bytes_per_pixel = r.bpp;
        TL_ASSERT(bytes_per_pixel==4);
    }
    return r;
}

} // namespace

// Draws a solid line one pixel wide that replaces the pixels without blending.
template <typename Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, pixel_type colour)
{
    if (this->width() <= 0 || this->height() <= 0)
        return;
    // With margin 0 both ends lie inside the image afterwards. The line stays between its ends, so
    // the writes below need no bounds test.
    if (clip_line(x0, y0, x1, y1, this->width() - 1, this->height() - 1, 0))
        return;
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        // Through the checked accessor: a pixel size other than 4 fails at
        // the first pixel.
        drawing::line_pixels(x0, y0, x1, y1, [this, colour](int x, int y) { this->get(x, y) = colour; });
    } else {
        raster const r = drawing_raster(*this);
        std::uint8_t bytes[4];
        colour_bytes(colour, bytes);
        drawing::line_pixels(x0, y0, x1, y1,
                             [&r, &bytes](int x, int y) { std::memcpy(r.at(x, y), bytes, std::size_t(r.bpp)); });
    }
}

// The soft variant leaves the empty-image test and the clipping to soft_stroke, which needs the
// radius for its margin.
template <typename Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, pixel_type colour, float radius, float hardness,
                                    int previous_x, int previous_y, float previous_radius, float previous_hardness,
                                    bool linear_blend)
{
    raster const r = drawing_raster(*this);
    std::uint8_t bytes[4];
    colour_bytes(colour, bytes);
    drawing::stroke const s{x0, y0, x1, y1, radius, hardness, previous_x, previous_y, previous_radius,
                            previous_hardness};
    drawing::soft_stroke(r, bytes, linear_blend ? drawing::soft_blend::linear : drawing::soft_blend::over, s);
}

template <typename Impl>
void image_unified<Impl>::draw_path(std::vector<point_2d> const& points, pixel_type colour, float radius,
                                    float hardness, bool closed)
{
    if (points.size() < 2)
        return;
    auto segment = [&](point_2d a, point_2d b) {
        // The previous point (0, 0) turns the joint rule off, so each segment is blended on its
        // own, and where two meet both paint the pixels around the shared point.
        draw_line(a.x, a.y, b.x, b.y, colour, radius, hardness, 0, 0, -1.f, -1.f, false);
    };
    for (std::size_t i = 1; i < points.size(); ++i)
        segment(points[i - 1], points[i]);
    // With only two points, closing strokes the same segment a second time, backwards.
    if (closed)
        segment(points.back(), points.front());
}

// Fills the polygon with the colour, unblended, and returns the number of pixels written.
template <typename Impl>
int image_unified<Impl>::draw_polygon(std::vector<point_2d> const& points, pixel_type colour, bool alpha_only)
{
    raster const r = drawing_raster(*this);
    std::uint8_t bytes[4];
    colour_bytes(colour, bytes);
    int const bpp = r.bpp;
    // One- and three-byte images have no alpha byte at index 3, so alpha_only is ignored for them
    // and the whole pixel is written.
    bool const only_alpha = alpha_only && four_byte_kind<Impl>();
    return drawing::fill_polygon(r, points, [&](std::uint8_t* p, int count) {
        for (int i = 0; i < count; ++i, p += bpp) {
            if (only_alpha)
                p[3] = bytes[3];
            else
                std::memcpy(p, bytes, std::size_t(bpp));
        }
    });
}

template <>
void image_unified<image_freeimage>::draw_rect(QRect const& rect, pixel_argb colour)
{
    // Cuts the rectangle to the image, so one starting at x = -5 with width 10 fills columns 0 to
    // 4. QRect's bottom() is the last row itself, hence the <= in the loop.
    QRect const area = rect & QRect(0, 0, width(), height());
    if (area.isEmpty())
        return;
    raster const r = drawing_raster(*this);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<pixel_argb*>(r.at(area.left(), y)), area.width(), colour);
}

// The template bodies live in this source file, so each image type that draws needs its instances
// made here, or its callers will not link. A new image type has to be added to the list below.
// draw_rect is absent because it is a full specialisation for one type.
#define TL_DRAWING_INSTANCES(Impl)                                                                                     \
    template void image_unified<Impl>::draw_line(int, int, int, int, pixel_type);                                     \
    template void image_unified<Impl>::draw_line(int, int, int, int, pixel_type, float, float, int, int, float, float, \
                                                 bool);                                                                \
    template void image_unified<Impl>::draw_path(std::vector<point_2d> const&, pixel_type, float, float, bool);       \
    template int image_unified<Impl>::draw_polygon(std::vector<point_2d> const&, pixel_type, bool);

TL_DRAWING_INSTANCES(image_freeimage)
TL_DRAWING_INSTANCES(image_crossbreed)
TL_DRAWING_INSTANCES(image_simple<1>)
TL_DRAWING_INSTANCES(image_simple<3>)
TL_DRAWING_INSTANCES(image_simple<4>)

#undef TL_DRAWING_INSTANCES

} // namespace tl
