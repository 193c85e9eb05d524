/*
 * Builds the shared lists of aspect ratios and edit sizes once, on first use, and hands out one
 * constant object. Some size lists are written out, some are copied from tables, and others are
 * computed by testing a grid of sizes against pixel, ratio and side limits.
 */
#include "aspect_ratio_data.h"

#include "edit_size_tables.h"

#include <cstddef>

namespace tl::api_proxy::internal {

namespace {

// N is deduced from the array, so the list length follows the table without a separate count.
template<std::size_t N>
QVector<QSize> from_table(edit_size_tables::wh const (&table)[N])
{
    QVector<QSize> out;
    out.reserve(int(N));
    for (auto const& e : table)
        out.append(QSize(e.w, e.h));
    return out;
}

// a/b compared with c/d without rounding.
bool ratio_at_least(long w, long h, aspect_ratio r)
{
    // Cross-multiplied form of w/h >= first/second, which needs a positive second part. For
    // 2048x8192 against 1:4 it compares 8192 >= 8192, so the exact limit passes.
    return w * long(r.second) >= long(r.first) * h;
}

bool ratio_at_most(long w, long h, aspect_ratio r)
{
    return w * long(r.second) <= long(r.first) * h;
}

} // namespace

// Tries each pair of multiples of step, starting at step itself so no side is 0. A step of 0 would
// never end the loops, so it must be positive.
QVector<QSize> sizes_in_bounds(int step, long pixels_min, long pixels_max, aspect_ratio ratio_min,
                               aspect_ratio ratio_max, int max_side)
{
    QVector<QSize> out;
    for (long w = step; w <= max_side; w += step)
        for (long h = step; h <= max_side; h += step) {
            long const p = w * h;
            if (p >= pixels_min && p <= pixels_max && ratio_at_least(w, h, ratio_min) && ratio_at_most(w, h, ratio_max))
                out.append(QSize(int(w), int(h)));
        }
    return out;
}

aspect_ratio_data_t::aspect_ratio_data_t()
{
    ratio_list_0 = {{1, 1}, {2, 3}, {3, 2}, {3, 4}, {4, 3}, {4, 5}, {5, 4}, {9, 16}, {16, 9}, {21, 9}};
    ratio_list_1 = {{1, 1}, {1, 4}, {1, 8}, {2, 3}, {3, 2}, {3, 4}, {4, 1},
                    {4, 3}, {4, 5}, {5, 4}, {8, 1}, {9, 16}, {16, 9}, {21, 9}};
    ratio_list_2 = {{1, 1}, {1, 2}, {2, 1}, {2, 3}, {3, 2}, {3, 4}, {4, 3}, {4, 5},
                    {5, 4}, {5, 7}, {7, 5}, {9, 16}, {9, 21}, {16, 9}, {21, 9}};
    ratio_list_3 = {{1, 1}, {2, 3}, {3, 2}};
    ratio_list_4 = {{1, 1}, {1, 3}, {2, 3}, {3, 2}, {3, 4}, {3, 1}, {4, 3}, {4, 5}, {5, 4}, {9, 16}, {16, 9}, {21, 9}};

    edit_size_list_0 = {{512, 2048}, {544, 1920}, {576, 1792}, {608, 1696}, {640, 1632}, {672, 1536}, {704, 1472},
                        {736, 1408}, {768, 1344}, {800, 1280}, {832, 1248}, {864, 1184}, {896, 1152}, {928, 1120},
                        {960, 1088}, {992, 1056}, {1024, 1024}, {1056, 992}, {1088, 960}, {1120, 928}, {1152, 896},
                        {1184, 864}, {1248, 832}, {1280, 800}, {1344, 768}, {1408, 736}, {1472, 704}, {1536, 672},
                        {1632, 640}, {1696, 608}, {1792, 576}, {1920, 544}, {2048, 512}};
    edit_size_list_1 = from_table(edit_size_tables::s1);
    edit_size_list_2 = from_table(edit_size_tables::s2);
    edit_size_list_3 = from_table(edit_size_tables::s3);
    edit_size_list_4 = from_table(edit_size_tables::s4);

    edit_size_list_5 = {{672, 1568}, {688, 1504}, {720, 1456}, {752, 1392}, {800, 1328}, {832, 1248},
                        {880, 1184}, {944, 1104}, {1024, 1024}, {1104, 944}, {1184, 880}, {1248, 832},
                        {1328, 800}, {1392, 752}, {1456, 720}, {1504, 688}, {1568, 672}};
    edit_size_list_6 = from_table(edit_size_tables::s6);
    // 1184x3520 gives 4167680 pixels and sits exactly on the lower ratio bound, so it is in the
    // list. This call tests 256 x 256 pairs, a cost paid once per process.
    edit_size_list_7 = sizes_in_bounds(32, 4085760, 4198400, {1184, 3520}, {3520, 1184}, 8192);
    // 2048x8192 meets the upper pixel count, the 1:4 ratio and the side limit all at once, and is
    // kept because the bounds are inclusive.
    edit_size_list_8 = sizes_in_bounds(64, 16343040, 16777216, {1, 4}, {4, 1}, 8192);
    // This size passes the bounds above (16588800 pixels, ratio 1:2), so it has to be taken out by
    // hand, as does its landscape twin.
    edit_size_list_8.removeAll(QSize(2880, 5760));
    edit_size_list_8.removeAll(QSize(5760, 2880));
    edit_size_list_9 = sizes_in_bounds(16, 1021440, 1049600, {1, 4}, {4, 1}, 4096);
    edit_size_list_10 = {{1024, 1024}, {1024, 1536}, {1536, 1024}};
    edit_size_list_11 = from_table(edit_size_tables::s11);
    edit_size_list_12 = from_table(edit_size_tables::s12);
}

aspect_ratio_data_t const& aspect_ratio_data()
{
    // A function-local static is initialised once even when several threads make the first call.
    static aspect_ratio_data_t const data;
    return data;
}

} // namespace tl::api_proxy::internal
