/*
 * Builds a colour table of 32 nodes per axis from pairs of colours before and after a change, and
 * turns it into final levels. before_after_lut puts each pair's difference into the cell of its
 * before colour, fills empty cells from the nearest filled ones, and then averages each of those
 * over a cube as wide as its distance. update_lut_before_after_blurred takes such a difference
 * table, blurs it and adds it to the unchanged colours. Nodes are addressed red, green, blue, but
 * their channels hold blue, green, red and a fourth value, so swapping either order mixes up
 * colours.
 */
#include "tl/colour/before_after_lut.h"

#include "tl/core/exception.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tl {

namespace {

constexpr int n = 32;
constexpr int nodes = n * n * n;

// Red varies slowest and blue fastest: (1, 2, 3) is (32 + 2) * 32 + 3 = 1091. It has to match the
// layout of the table's values, because the code mixes this index with node().
inline int index_of(int r, int g, int b) { return (r * n + g) * n + b; }

void zero_difference(lut_rgba_variable& lut)
{
    for (auto& v : lut.values)
        v = lut_node{{0.f, 0.f, 0.f, 1.f}};
}

// The fourth component is summed as well: it is the total weight by which before_after_lut later
// divides.
inline void add(lut_node& to, lut_node const& v)
{
    for (int c = 0; c < 4; ++c)
        to.c[c] += v.c[c];
}

// Splits both indices back into axes and takes the largest difference, so nodes at equal distance
// form the shell of a cube. From 1091 to 0 it is max(1, 2, 3) = 3.
inline int chebyshev(int a, int b)
{
    int const ar = a / (n * n), ag = a / n % n, ab = a % n;
    int const br = b / (n * n), bg = b / n % n, bb = b % n;
    return std::max({std::abs(ar - br), std::abs(ag - bg), std::abs(ab - bb)});
}

// Few sources: each source spreads over the whole grid.
void fill_from_sources(lut_rgba_variable const& sources, lut_rgba_variable& fill, std::vector<std::int32_t>& distance)
{
    // The start value only has to exceed every distance in the grid, at most 31, so that the first
    // source reached replaces it.
    std::fill(distance.begin(), distance.end(), 1684300900);
    std::vector<int> source_nodes;
    for (int i = 0; i < nodes; ++i)
        if (sources.values[std::size_t(i)].c[3] > 0.f) {
            distance[std::size_t(i)] = 0;
            source_nodes.push_back(i);
        }
    for (int s : source_nodes)
        for (int t = 0; t < nodes; ++t) {
            std::int32_t& dt = distance[std::size_t(t)];
            // Distance 0 marks a source, which keeps its own value.
            if (dt <= 0)
                continue;
            int const d = chebyshev(s, t);
            // A nearer source replaces what was gathered and an equally near one adds to it: with
            // distances 5, 3, 3 the first is discarded and the other two are summed.
            if (d < dt) {
                dt = d;
                fill.values[std::size_t(t)] = sources.values[std::size_t(s)];
            } else if (d == dt) {
                add(fill.values[std::size_t(t)], sources.values[std::size_t(s)]);
            }
        }
}

// Many sources: each empty node searches outwards shell by shell, the red
// layers spread over the worker pool.
void fill_by_shells(lut_rgba_variable const& sources, lut_rgba_variable& fill, std::vector<std::int32_t>& distance)
{
    std::fill(distance.begin(), distance.end(), 0);
    auto is_source = [&](int r, int g, int b) { return sources.values[std::size_t(index_of(r, g, b))].c[3] > 0.f; };
    threaded_process(QRect(0, 0, n + 4, n + 4), [&](QRect band) {
        // The area is taller than the grid, so the band is cut at the last layer. Each band writes
        // only nodes of its own red layers and reads only sources, so no lock is needed.
        for (int r = band.top(); r <= std::min(band.bottom(), n - 1); ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) {
                    if (is_source(r, g, b))
                        continue;
                    lut_node sum;
                    int found = 0, l = 1;
                    // A shell is always searched to its end, so that all equally near sources are
                    // summed, as in fill_from_sources.
                    for (; l < n && !found; ++l) {
                        for (int dr = -l; dr <= l; ++dr)
                            for (int dg = -l; dg <= l; ++dg) {
                                bool const face = std::abs(dr) == l || std::abs(dg) == l;
                                // Visits the surface of the cube only. On a face db takes every
                                // step; elsewhere just both ends: for l = 2, dr = 0, dg = 1 it is
                                // -2 and 2.
                                for (int db = -l; db <= l; db += face ? 1 : 2 * l) {
                                    int const rr = r + dr, gg = g + dg, bb = b + db;
                                    if (rr < 0 || gg < 0 || bb < 0 || rr >= n || gg >= n || bb >= n)
                                        continue;
                                    if (is_source(rr, gg, bb)) {
                                        add(sum, sources.values[std::size_t(index_of(rr, gg, bb))]);
                                        ++found;
                                    }
                                }
                            }
                    }
                    int const at = index_of(r, g, b);
                    // The loop has stepped l once more after the shell that matched, so the
                    // distance is l - 1.
                    fill.values[std::size_t(at)] = found ? sum : lut_node{};
                    distance[std::size_t(at)] = found ? l - 1 : n;
                }
    }, false, 0);
}

} // namespace

lut_rgba_variable before_after_lut(std::vector<changed_color> changes,
                                   std::vector<std::uint8_t> grey_adjust_red_before,
                                   std::vector<std::uint8_t> grey_adjust_green_before,
                                   std::vector<std::uint8_t> grey_adjust_blue_before, lut_rgba_variable const& mapping,
                                   before_after_options options)
{
    timer t("tl::before_after_lut (differential)", timer_options::printed());
    // A curve with fewer than 256 entries, empty ones included, is replaced whole by the identity;
    // the entries it had are lost. The curves are passed by value, so the caller's stay as they
    // are.
    for (auto* curve : {&grey_adjust_red_before, &grey_adjust_green_before, &grey_adjust_blue_before})
        if (curve->size() < 256) {
            curve->resize(256);
            for (int i = 0; i < 256; ++i)
                (*curve)[std::size_t(i)] = std::uint8_t(i);
        }
    lut_rgba_variable result(n), accumulator(n);
    t.step("init");
    if (!options.colour_matching) {
        zero_difference(result);
        return result;
    }
    check_assertion(grey_adjust_red_before.size() == 256, "tl_toolkit/tl/before_after_lut", 46, __PRETTY_FUNCTION__,
                    "grey_adjust_red_before.size()==256");
    check_assertion(grey_adjust_green_before.size() == 256, "tl_toolkit/tl/before_after_lut", 47,
                    __PRETTY_FUNCTION__, "grey_adjust_green_before.size()==256");
    check_assertion(grey_adjust_blue_before.size() == 256, "tl_toolkit/tl/before_after_lut", 48, __PRETTY_FUNCTION__,
                    "grey_adjust_blue_before.size()==256");

    auto curved = [](std::vector<std::uint8_t> const& curve, float level) {
        return float(curve[std::size_t(std::clamp(int(std::lround(level)), 0, 255))]);
    };
    // A mapping table beyond 0..1 would point outside the grid: clamped into it.
    auto cell = [](float level) { return std::clamp(int(level * 31.f / 255.f), 0, n - 1); };
    int count = 0;
    // Entries 0 to 2 are the colour before and 4 to 6 the colour after, both blue first; 7 is the
    // weight. Written this way, the test also skips a weight that is not a number.
    for (changed_color const& c : changes) {
        if (!(c[7] > 0.f))
            continue;
        float r = curved(grey_adjust_red_before, c[2]), g = curved(grey_adjust_green_before, c[1]),
              b = curved(grey_adjust_blue_before, c[0]);
        if (options.use_mapping) {
            lut_node const m = mapping.value_at(r / 255.f, g / 255.f, b / 255.f);
            b = 255.f * m.c[0];
            g = 255.f * m.c[1];
            r = 255.f * m.c[2];
        }
        // A level of 128 falls into cell 15, as 128 * 31 / 255 = 15.56 is cut down. A later change
        // in the same cell replaces the earlier one, so count is the number of changes used, not
        // of filled cells.
        accumulator.node(cell(r), cell(g), cell(b)) = lut_node{{c[4] - b, c[5] - g, c[6] - r, c[7]}};
        ++count;
    }
    t.step("before_after_color_matching");
    // Tested before the anchors are added, since they add to count too.
    if (count == 0) {
        zero_difference(result);
        return result;
    }
    // Anchors hold black, white and the greys where they are: no difference.
    if (options.anchor_black_white) {
        accumulator.node(0, 0, 0) = lut_node{{0.f, 0.f, 0.f, 1.f}};
        accumulator.node(n - 1, n - 1, n - 1) = lut_node{{0.f, 0.f, 0.f, 1.f}};
        count += 2;
    }
    // Anchors overwrite changes already in their cells. The grey diagonal includes black and
    // white, which may thus be counted twice; count only chooses the fill method below.
    if (options.anchor_greys) {
        for (int i = 0; i < n; ++i)
            accumulator.node(i, i, i) = lut_node{{0.f, 0.f, 0.f, 1.f}};
        count += n;
    }

    lut_rgba_variable fill(accumulator);
    std::vector<std::int32_t> distance(nodes);
    // Both methods find the same nearest sources, and only the cost differs: the first grows with
    // the number of sources, the second gets shorter as the grid fills up.
    if (count <= 1000)
        fill_from_sources(accumulator, fill, distance);
    else
        fill_by_shells(accumulator, fill, distance);
    for (auto& v : fill.values) {
        // Turns sums into means: differences 10 and 20, each of weight 1, give 30 / 2 = 15. The
        // lower bound of 1 prevents a division by zero and leaves totals below 1 undivided.
        float const w = std::max(v.c[3], 1.f);
        for (int c = 0; c < 3; ++c)
            v.c[c] /= w;
    }

    // Prefix sums of the three colour channels, one node larger on each axis.
    constexpr int m = n + 1;
    // S(r, g, b) is the sum over all nodes below r, g and b. Its planes at index 0 stay zero, so
    // boxes touching the grid's edge need no special case.
    std::vector<std::array<float, 3>> sums(std::size_t(m) * m * m, {0.f, 0.f, 0.f});
    auto S = [&](int r, int g, int b) -> std::array<float, 3>& { return sums[std::size_t((r * m + g) * m + b)]; };
    // Ascending order matters: each sum is built from seven neighbours with lower indices, with
    // the overlaps subtracted and added back.
    for (int r = 1; r <= n; ++r)
        for (int g = 1; g <= n; ++g)
            for (int b = 1; b <= n; ++b)
                for (int c = 0; c < 3; ++c)
                    S(r, g, b)[std::size_t(c)] = fill.node(r - 1, g - 1, b - 1).c[c] + S(r - 1, g, b)[std::size_t(c)] +
                                                 S(r, g - 1, b)[std::size_t(c)] + S(r, g, b - 1)[std::size_t(c)] -
                                                 S(r - 1, g - 1, b)[std::size_t(c)] -
                                                 S(r - 1, g, b - 1)[std::size_t(c)] -
                                                 S(r, g - 1, b - 1)[std::size_t(c)] +
                                                 S(r - 1, g - 1, b - 1)[std::size_t(c)];
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                int const d = distance[std::size_t(index_of(r, g, b))];
                if (d <= 0) {
                    result.node(r, g, b) = fill.node(r, g, b);
                    continue;
                }
                // The ranges exclude their upper end and are cut to the grid: r = 2 with d = 3
                // gives 0 to 6, six layers. The volume counts only nodes inside.
                int const r0 = std::max(r - d, 0), r1 = std::min(r + d, n - 1) + 1;
                int const g0 = std::max(g - d, 0), g1 = std::min(g + d, n - 1) + 1;
                int const b0 = std::max(b - d, 0), b1 = std::min(b + d, n - 1) + 1;
                float const volume = float((r1 - r0) * (g1 - g0) * (b1 - b0));
                lut_node out;
                for (int c = 0; c < 3; ++c) {
                    std::size_t const k = std::size_t(c);
                    // Eight corner reads give the sum of the box, whatever its size.
                    float const sum = S(r1, g1, b1)[k] - S(r0, g1, b1)[k] - S(r1, g0, b1)[k] - S(r1, g1, b0)[k] +
                                      S(r0, g0, b1)[k] + S(r0, g1, b0)[k] + S(r1, g0, b0)[k] - S(r0, g0, b0)[k];
                    out.c[c] = sum / volume;
                }
                out.c[3] = 255.f;
                result.node(r, g, b) = out;
            }
    return result;
}

lut_rgba_variable update_lut_before_after_blurred(lut_rgba_variable const& difference, float radius, bool fast)
{
    timer t("update_lut_before_after_blurred", timer_options::printed());
    lut_rgba_variable result(n);
    // Blurring changes the table in place, so it works on a copy and leaves the caller's
    // difference untouched.
    lut_rgba_variable blurred(difference);
    t.step("init");
    if (fast)
        blurred.blur_fast(radius, false);
    else
        blurred.blur(radius);
    t.step("blur");
    // A node's own level, in steps of 255 / 31, so that node 31 lands on 255.
    auto level = [](int x) { return std::min(float(x) * 8.2258062f, 255.f); };
    // A table of another size is sampled at the same relative position from 0 to 1 instead of
    // being read node by node.
    bool const same_grid = blurred.edge_length == std::uint32_t(n) && blurred.usable();
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                lut_node const c = same_grid ? blurred.node(r, g, b)
                                             : blurred.value_at(float(r) / (n - 1), float(g) / (n - 1),
                                                                float(b) / (n - 1));
                // Channel 0 is blue and so pairs with b. Node 30 is level 246.8; a difference of
                // 20 would pass 255 and is clamped.
                result.node(r, g, b) = lut_node{{std::clamp(level(b) + c.c[0], 0.f, 255.f),
                                                 std::clamp(level(g) + c.c[1], 0.f, 255.f),
                                                 std::clamp(level(r) + c.c[2], 0.f, 255.f), 255.f}};
            }
    t.step("normalizing");
    return result;
}

} // namespace tl
