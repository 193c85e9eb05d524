#include "aspect_ratio_data.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tl::api_proxy::internal {

namespace {

bool size_less(QSize const& a, QSize const& b)
{
    return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
}

// a/b compared with c/d without rounding.
bool ratio_at_least(long w, long h, aspect_ratio r)
{
    return w * long(r.second) >= long(r.first) * h;
}

bool ratio_at_most(long w, long h, aspect_ratio r)
{
    return w * long(r.second) <= long(r.first) * h;
}

} // namespace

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

QVector<QSize> spread_sizes(QVector<QSize> const& candidates, int count, long nominal)
{
    QSet<QPair<int, int>> present;
    for (QSize const& s : candidates)
        present.insert({s.width(), s.height()});
    // Entries by shorter side, nearest to the nominal pixel count first.
    QMap<int, QVector<QSize>> by_short_side;
    for (QSize const& s : candidates)
        if (s.width() <= s.height() && present.contains({s.height(), s.width()}))
            by_short_side[s.width()].append(s);
    auto const distance = [nominal](QSize const& s) { return std::labs(long(s.width()) * s.height() - nominal); };
    for (auto& group : by_short_side)
        std::stable_sort(group.begin(), group.end(),
                         [&](QSize const& a, QSize const& b) { return distance(a) < distance(b); });

    QVector<QSize> out;
    for (int round = 0; out.size() < count; ++round) {
        QVector<QSize> picks;
        for (auto const& group : by_short_side)
            if (round < group.size())
                picks.append(group[round]);
        if (picks.isEmpty())
            break;
        std::stable_sort(picks.begin(), picks.end(),
                         [&](QSize const& a, QSize const& b) { return distance(a) < distance(b); });
        for (QSize const& s : picks) {
            int const added = s.width() == s.height() ? 1 : 2;
            if (out.size() + added > count)
                continue;
            out.append(s);
            if (added == 2)
                out.append(s.transposed());
            if (out.size() == count)
                break;
        }
    }
    std::sort(out.begin(), out.end(), size_less);
    return out;
}

QVector<QSize> log_spaced_sizes(int count, long nominal, long extreme_pixels, int extreme)
{
    QVector<QSize> out;
    double const span = std::log(double(extreme));
    for (int i = 0; i < count; ++i) {
        double const ratio = std::exp(span * (2.0 * i / (count - 1) - 1.0));
        double const pixels = i == 0 || i == count - 1 ? double(extreme_pixels) : double(nominal);
        out.append(QSize(int(std::lround(std::sqrt(pixels * ratio))), int(std::lround(std::sqrt(pixels / ratio)))));
    }
    std::sort(out.begin(), out.end(), size_less);
    out.erase(std::unique(out.begin(), out.end()), out.end());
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
    long const one_k = 1024L * 1024L;
    edit_size_list_1 = spread_sizes(sizes_in_bounds(16, 1047552, 1079808, {1, 4}, {4, 1}, 2048), 131, one_k);

    // S2 starts at the first entry of width 1008 and wraps round to the narrower ones.
    edit_size_list_2 = log_spaced_sizes(425, one_k, 991232, 8);
    auto const wide = std::find_if(edit_size_list_2.begin(), edit_size_list_2.end(),
                                   [](QSize const& s) { return s.width() >= 1008; });
    std::rotate(edit_size_list_2.begin(), wide, edit_size_list_2.end());
    edit_size_list_3 = log_spaced_sizes(331, one_k, 991232, 8);
    edit_size_list_4 = log_spaced_sizes(420, one_k, 991232, 8);

    edit_size_list_5 = {{672, 1568}, {688, 1504}, {720, 1456}, {752, 1392}, {800, 1328}, {832, 1248},
                        {880, 1184}, {944, 1104}, {1024, 1024}, {1104, 944}, {1184, 880}, {1248, 832},
                        {1328, 800}, {1392, 752}, {1456, 720}, {1504, 688}, {1568, 672}};
    edit_size_list_6 = spread_sizes(sizes_in_bounds(16, 1003520, 1048576, {1, 4}, {4, 1}, 2048), 169, one_k);
    edit_size_list_7 = sizes_in_bounds(32, 4085760, 4198400, {1184, 3520}, {3520, 1184}, 8192);
    edit_size_list_8 = sizes_in_bounds(64, 16343040, 16777216, {1, 4}, {4, 1}, 8192);
    edit_size_list_8.removeAll(QSize(2880, 5760));
    edit_size_list_8.removeAll(QSize(5760, 2880));
    edit_size_list_9 = sizes_in_bounds(16, 1021440, 1049600, {1, 4}, {4, 1}, 4096);
    edit_size_list_10 = {{1024, 1024}, {1024, 1536}, {1536, 1024}};
    edit_size_list_11 = spread_sizes(sizes_in_bounds(16, 1022976, 1048576, {592, 1760}, {1760, 592}, 1760), 93, one_k);

    // S12: for each width the tallest size up to 3840 x 2160 pixels, and its mirror.
    QVector<QSize> tallest;
    for (int w = 1280; w <= 3840; w += 16) {
        int const h = std::min(3840, 8294400 / w / 16 * 16);
        tallest.append(QSize(w, h));
        tallest.append(QSize(h, w));
    }
    std::sort(tallest.begin(), tallest.end(), size_less);
    tallest.erase(std::unique(tallest.begin(), tallest.end()), tallest.end());
    edit_size_list_12 = spread_sizes(tallest, 205, 8294400);
}

aspect_ratio_data_t const& aspect_ratio_data()
{
    static aspect_ratio_data_t const data;
    return data;
}

} // namespace tl::api_proxy::internal
