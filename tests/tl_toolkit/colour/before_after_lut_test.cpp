/*
 * Pins down the colour table that tl::before_after_lut builds from weighted pairs of before and
 * after colours. A pair falls into a grid cell by its before colour, and the cell stores the
 * difference after minus before, divided by the weight; nodes without a pair take theirs from the
 * nearest ones. Most tests make pairs with change(), pass them through build() and look at single
 * nodes, addressed as red, green, blue while the channels are stored blue first. One test goes on
 * to update_lut_before_after_blurred, which turns the differences into absolute colours.
 */
#include "tl/colour/before_after_lut.h"

#include <gtest/gtest.h>

namespace before_after_lut_test {

// Blue, green, red order: indices 0 to 2 hold the before colour, 4 to 6 the after colour and 7 the
// weight; 3 and 8 stay zero.
tl::changed_color change(float before_b, float before_g, float before_r, float after_b, float after_g, float after_r,
                         float weight)
{
    tl::changed_color c;
    c.values = {before_b, before_g, before_r, 0.f, after_b, after_g, after_r, weight, 0.f};
    return c;
}

// The defaults leave matching as the one option switched on, so a test names just what it varies.
// The two curves after red are left empty, and the mapping table counts only with mapped set.
tl::lut_rgba_variable build(std::vector<tl::changed_color> changes, bool matching = true, bool black_white = false,
                            bool greys = false, std::vector<std::uint8_t> red = {}, bool mapped = false,
                            tl::lut_rgba_variable const& mapping = tl::lut_rgba_variable(2))
{
    tl::before_after_options options;
    options.colour_matching = matching;
    options.use_mapping = mapped;
    options.anchor_black_white = black_white;
    options.anchor_greys = greys;
    return tl::before_after_lut(std::move(changes), std::move(red), {}, {}, mapping, options);
}

// With the default tolerance of 0 the values must be equal. A failed ASSERT leaves this helper,
// not the test that called it.
void expect_every_node(tl::lut_rgba_variable const& lut, tl::lut_node const& want, float tolerance = 0.f)
{
    for (auto const& v : lut.values)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(v.c[c], want.c[c], tolerance) << c;
}

TEST(before_after_lut, nothing_to_match_is_a_zero_difference)
{
    tl::lut_node const zero{{0.f, 0.f, 0.f, 1.f}};
    expect_every_node(build({}, true, true, true), zero);
    // Matching switched off outranks both the change and the anchors.
    expect_every_node(build({change(0, 0, 0, 10, 0, 0, 1)}, false, true, true), zero);
    // Weights of zero and below make a change count as absent.
    expect_every_node(build({change(0, 0, 0, 10, 0, 0, 0), change(9, 9, 9, 1, 1, 1, -2)}), zero);
    EXPECT_EQ(build({}).edge_length, 32u);
}

TEST(before_after_lut, curves)
{
    // The error is thrown as a std::string. If nothing is thrown the text stays empty and the
    // search below fails.
    std::string const text = [] {
        try {
            build({change(0, 0, 0, 10, 0, 0, 1)}, true, false, false, std::vector<std::uint8_t>(257, 0));
        } catch (std::string const& t) {
            return t;
        }
        return std::string();
    }();
    EXPECT_NE(text.find("\"grey_adjust_red_before.size()==256\""), std::string::npos) << text;
    // A short curve is the identity: the same as no curve.
    auto const a = build({change(100, 50, 200, 110, 40, 190, 1)}, true, false, false, {1, 2, 3});
    auto const b = build({change(100, 50, 200, 110, 40, 190, 1)});
    EXPECT_EQ(a.values, b.values);
}

TEST(before_after_lut, one_change_spreads_everywhere)
{
    auto const lut = build({change(0, 0, 0, 10, 0, 0, 1)});
    EXPECT_EQ(lut.node(0, 0, 0), (tl::lut_node{{10.f, 0.f, 0.f, 1.f}}));
    EXPECT_EQ(lut.node(31, 5, 17), (tl::lut_node{{10.f, 0.f, 0.f, 255.f}}));
    // 20 / 2 = 10.
    EXPECT_FLOAT_EQ(build({change(0, 0, 0, 20, 0, 0, 2)}).node(9, 9, 9).c[0], 10.f) << "weight 2 halves";

    auto const absolute = tl::update_lut_before_after_blurred(lut, 1.f, true);
    for (int r : {0, 13, 31})
        for (int g : {0, 31})
            for (int b : {0, 7, 31}) {
                // 8.2258062 is 255 / 31, the step between nodes. Blue node 7 gives 57.58 + 10 =
                // 67.58; node 31 gives 265, cut to 255.
                tl::lut_node const v = absolute.node(r, g, b);
                EXPECT_NEAR(v.c[0], std::min(b * 8.2258062f + 10.f, 255.f), 1e-3);
                EXPECT_NEAR(v.c[1], std::min(g * 8.2258062f, 255.f), 1e-3);
                EXPECT_NEAR(v.c[2], std::min(r * 8.2258062f, 255.f), 1e-3);
                EXPECT_EQ(v.c[3], 255.f);
            }
    auto const slow = tl::update_lut_before_after_blurred(lut, 1.f, false);
    // The other setting of the flag must give the same kind of result: 24.68 + 10 = 34.68.
    EXPECT_NEAR(slow.node(3, 3, 3).c[0], 3 * 8.2258062f + 10.f, 1e-3);
}

TEST(before_after_lut, nearest_changes_and_cells)
{
    // Cells (0, 0, 0) and (0, 0, 4): node (0, 0, 2) lies at distance 2 from both.
    auto const lut = build({change(0, 0, 0, 10, 0, 0, 1), change(40, 0, 0, 20, 0, 0, 1)});
    // The difference is 20 - 40 = -20.
    ASSERT_EQ(lut.node(0, 0, 4).c[0], -20.f) << "cell of before blue 40: 40 x 31 / 255 = 4.86 -> 4";
    // Its box of half-width 2 holds a mix of the two fills; the fill itself
    // is their mean, so the box mean lies between them.
    float const mid = lut.node(0, 0, 2).c[0];
    EXPECT_GT(mid, -20.f);
    EXPECT_LT(mid, 10.f);
    // Two changes in one cell: the later counts.
    auto const later = build({change(0, 0, 0, 10, 0, 0, 1), change(1, 1, 1, 51, 1, 1, 1)});
    // 1 x 31 / 255 = 0.12 -> 0, so both fall into cell 0; the later one's 51 - 1 = 50 replaces 10.
    EXPECT_EQ(later.node(0, 0, 0).c[0], 50.f);
    // Anchors hold black and white.
    auto const anchored = build({change(128, 128, 128, 138, 128, 128, 1)}, true, true);
    EXPECT_EQ(anchored.node(0, 0, 0).c[0], 0.f);
    EXPECT_EQ(anchored.node(31, 31, 31).c[0], 0.f);
    // 128 x 31 / 255 = 15.56 -> 15. Without anchors this one change would put 10 into the corners
    // too.
    EXPECT_EQ(anchored.node(15, 15, 15).c[0], 10.f);
}

TEST(before_after_lut, many_entries_fill_in_parallel_alike)
{
    // The same two changes, once as 2 entries and once repeated to 1002
    // entries (the later of each cell counts): the parallel shell search must
    // give the result of the sequential fill.
    std::vector<tl::changed_color> few = {change(0, 0, 0, 10, 0, 0, 1), change(200, 100, 50, 190, 110, 60, 1)};
    std::vector<tl::changed_color> many;
    // Whole pairs are appended, so the last entry of either cell is the same as in few.
    for (int i = 0; i < 501; ++i)
        many.insert(many.end(), few.begin(), few.end());
    auto const a = build(few), b = build(many);
    for (std::size_t i = 0; i < a.values.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(a.values[i].c[c], b.values[i].c[c], 1e-4) << i;
}

TEST(before_after_lut, mapping_table_values_beyond_the_grid_are_clamped)
{
    tl::lut_rgba_variable wild(2);
    // With the same value in every node, it does not matter where the before colour is looked up.
    for (auto& v : wild.values)
        v = tl::lut_node{{3.f, -2.f, 1.f, 1.f}};
    auto const lut = build({change(10, 10, 10, 0, 0, 0, 1)}, true, false, false, {}, true, wild);
    // Mapped to blue 765, green -510, red 255: cell (31, 0, 31).
    EXPECT_EQ(lut.node(31, 0, 31).c[3], 1.f);
}

} // namespace before_after_lut_test
