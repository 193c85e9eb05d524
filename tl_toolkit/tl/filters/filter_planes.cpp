#include "tl/filters/filter_planes.h"
#include "tl/filters/filter_lines.h"

#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tl {

namespace {

// A temporary plane of the image's size, rows packed.
struct temporary_plane
{
    std::unique_ptr<std::uint8_t[]> block;
    pixel_plane plane;

    temporary_plane(pixel_plane const& like, int bytes_per_pixel)
    {
        plane.width = like.width;
        plane.height = like.height;
        plane.stride = std::ptrdiff_t(like.width) * bytes_per_pixel;
        block.reset(new std::uint8_t[size_t(plane.stride) * size_t(like.height) + 32]);
        plane.data = block.get();
    }
};

void copy_plane(pixel_plane const& from, pixel_plane const& to, int bytes_per_pixel)
{
    for (int y = 0; y < from.height; ++y)
        std::memcpy(to.row(y), from.row(y), size_t(from.width) * size_t(bytes_per_pixel));
}

void run_rows(filter_rows_function f, pixel_plane const& src, pixel_plane const& dst, int r)
{
    image_threaded_process<0>(QRect(0, 0, src.width, src.height),
                              [&](QRect band) { f(src, dst, r, band.top(), band.bottom()); }, false);
}

void run_columns(filter_columns_function f, pixel_plane const& src, pixel_plane const& dst, int r)
{
    image_threaded_process<0>(QRect(0, 0, src.width, src.height),
                              [&](QRect band) { f(src, dst, r, band.left(), band.right()); }, true);
}

bool empty(pixel_plane const& p) { return !p.data || p.width <= 0 || p.height <= 0; }

// Up to this radius the shrink runs in one pass; above it the 2r + 1 rows of
// minima per output row cost more than the two passes' running counts.
constexpr int fused_shrink_radius = 16;

// The shrink in one pass over bands of rows, in place: each output row takes
// the least of the row minima of its 2r + 1 neighbours, kept in a ring.
// Neighbour bands overwrite the rows next to a band's edges, so the minima of
// the r rows at each inner edge are made first, before any band writes.
void shrink_single_pass(pixel_plane const& image, int r, filter_kernel_set const& k)
{
    int const h = image.height, n = image.width, w = 2 * r + 1;
    int const bands = std::min(threaded_process_band_count(), h);
    std::size_t const row_bytes = (std::size_t(n) + 63) / 64 * 64;
    std::size_t const scratch_bytes = std::size_t(n) + 2 * std::size_t(r) + 64;
    auto first_row = [&](int b) { return int(std::int64_t(h) * b / bands); };
    std::vector<std::uint8_t const*> edge(std::size_t(h), nullptr);
    std::vector<std::unique_ptr<std::uint8_t[]>> edge_blocks(static_cast<std::size_t>(bands));
    // Every band is one index, so both runs cut the rows the same way.
    QRect const indices(0, 0, 1, bands);
    auto edges_of = [&](int b) {
        int const y1 = first_row(b), y2 = first_row(b + 1);
        std::vector<int> rows;
        for (int y = y1; y < y2; ++y)
            if ((b > 0 && y < y1 + r) || (b + 1 < bands && y >= y2 - r))
                rows.push_back(y);
        if (rows.empty())
            return;
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[row_bytes * rows.size() + scratch_bytes]);
        std::uint8_t* const scratch = block.get() + row_bytes * rows.size();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::uint8_t* const d = block.get() + row_bytes * i;
            k.shrink_row_minima(image.row(rows[i]), d, scratch, n, r);
            edge[std::size_t(rows[i])] = d;
        }
        edge_blocks[std::size_t(b)] = std::move(block);
    };
    // A few edge rows are made here: a run on the pool costs more than they do.
    if (std::int64_t(2 * r) * bands * n <= (1 << 20)) {
        for (int b = 0; b < bands; ++b)
            edges_of(b);
    } else {
        threaded_process(indices, [&](QRect q) { edges_of(q.top()); }, false, bands);
    }
    threaded_process(indices, [&](QRect q) {
        int const b = q.top(), y1 = first_row(b), y2 = first_row(b + 1);
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[row_bytes * std::size_t(w) + scratch_bytes]);
        std::uint8_t* const scratch = block.get() + row_bytes * std::size_t(w);
        std::vector<std::uint8_t const*> ring(std::size_t(w), nullptr);
        auto bring = [&](int y) { // the minima of row y into the ring, before row y is written
            std::size_t const slot = std::size_t(y % w);
            if (edge[std::size_t(y)]) {
                ring[slot] = edge[std::size_t(y)];
            } else {
                std::uint8_t* const d = block.get() + row_bytes * slot;
                k.shrink_row_minima(image.row(y), d, scratch, n, r);
                ring[slot] = d;
            }
        };
        int const top = std::max(0, y1 - r);
        int next = top; // the first row not yet in the ring
        std::vector<std::uint8_t const*> rows(std::size_t(w), nullptr);
        for (int y = y1; y < y2; ++y) {
            int const lo = std::max(0, y - r), hi = std::min(h - 1, y + r);
            for (; next <= hi; ++next)
                bring(next);
            int count = 0;
            for (int j = lo; j <= hi; ++j)
                rows[std::size_t(count++)] = ring[std::size_t(j % w)];
            k.shrink_apply(image.row(y), rows.data(), count, n);
        }
    }, false, bands);
}

// Both passes of a box blur in one sweep per band of rows, for radii up to 64:
// a band keeps the rows pass of the rows its windows cover in a ring of
// 2r + 2 rows and runs the column sums down it, writing the image in place,
// so the image goes through memory once instead of twice via a temporary.
// The source rows of neighbouring bands that a band's windows reach are
// copied before any band writes. Sums are exact integers, so the result is
// that of the two passes.
void blur_box_in_one_sweep(pixel_plane const& image, int bytes_per_pixel, int r, filter_kernel_set const& k)
{
    int const h = image.height;
    std::size_t const row_bytes = std::size_t(image.width) * std::size_t(bytes_per_pixel);
    auto const row_fn = bytes_per_pixel == 1 ? k.blur_box_rows_bpp1 : k.blur_box_rows_bpp4;
    int const bands = std::max(1, std::min(threaded_process_band_count(), h / std::max(1, 2 * r)));
    auto first_row = [&](int b) { return int(std::int64_t(h) * b / bands); };
    // Per band: copies of the rows above and below it that its windows reach.
    struct halo
    {
        int above_first = 0, below_first = 0;
        std::vector<std::uint8_t> above, below;
    };
    std::vector<halo> halos(static_cast<std::size_t>(bands));
    auto copy_halo = [&](int b) {
        halo& e = halos[std::size_t(b)];
        int const y1 = first_row(b), y2 = first_row(b + 1);
        e.above_first = std::max(0, y1 - r);
        e.below_first = y2;
        int const below_end = std::min(h, y2 + r);
        e.above.resize(std::size_t(y1 - e.above_first) * row_bytes);
        e.below.resize(std::size_t(below_end - y2) * row_bytes);
        for (int y = e.above_first; y < y1; ++y)
            std::memcpy(e.above.data() + std::size_t(y - e.above_first) * row_bytes, image.row(y), row_bytes);
        for (int y = y2; y < below_end; ++y)
            std::memcpy(e.below.data() + std::size_t(y - y2) * row_bytes, image.row(y), row_bytes);
    };
    // A few rows are copied here: a run on the pool costs more than they do.
    if (std::uint64_t(2 * r) * std::uint64_t(bands) * row_bytes <= (1u << 20)) {
        for (int b = 0; b < bands; ++b)
            copy_halo(b);
    } else {
        threaded_process(QRect(0, 0, 1, bands), [&](QRect q) { copy_halo(q.top()); }, false, bands);
    }
    float const reciprocal = window(r).reciprocal;
    threaded_process(QRect(0, 0, 1, bands), [&](QRect q) {
        int const b = q.top(), y1 = first_row(b), y2 = first_row(b + 1);
        halo const& e = halos[std::size_t(b)];
        auto clamp = [&](int y) { return y < 0 ? 0 : (y >= h ? h - 1 : y); };
        int const lo = clamp(y1 - r), hi = clamp(y2 - 1 + r);
        int const ring_rows = 2 * r + 2;
        std::vector<std::uint8_t> ring(std::size_t(ring_rows) * row_bytes);
        std::vector<std::int32_t> sums(row_bytes, 0);
        auto slot = [&](int y) { return ring.data() + std::size_t((y - lo) % ring_rows) * row_bytes; };
        // Source row y with the distance to the next row of the same block.
        auto source = [&](int y, std::ptrdiff_t& step) -> std::uint8_t const* {
            if (y < y1) {
                step = std::ptrdiff_t(row_bytes);
                return e.above.data() + std::size_t(y - e.above_first) * row_bytes;
            }
            if (y >= y2) {
                step = std::ptrdiff_t(row_bytes);
                return e.below.data() + std::size_t(y - e.below_first) * row_bytes;
            }
            step = image.stride;
            return image.row(y);
        };
        int made = lo; // the first row whose rows pass is not in the ring yet
        auto make_through = [&](int y) {
            while (made <= y) {
                std::ptrdiff_t step = 0;
                std::uint8_t const* in = source(made, step);
                // Two rows at once where both come from one block and land in
                // neighbouring slots of the ring.
                bool const pair = made + 1 <= hi && (made - lo) % 2 == 0 && (made < y1) == (made + 1 < y1) &&
                                  (made >= y2) == (made + 1 >= y2);
                int const count = pair ? 2 : 1;
                pixel_plane const from{const_cast<std::uint8_t*>(in), image.width, count, step};
                pixel_plane const to{slot(made), image.width, count, std::ptrdiff_t(row_bytes)};
                row_fn(from, to, r, 0, count - 1);
                made += count;
            }
        };
        for (int y = y1 - r; y < y1 + r; ++y) {
            make_through(clamp(y));
            std::uint8_t const* add = slot(clamp(y));
            for (std::size_t i = 0; i < row_bytes; ++i)
                sums[i] += add[i];
        }
        for (int y = y1; y < y2; ++y) {
            make_through(clamp(y + r));
            k.box_step(sums.data(), slot(clamp(y + r)), slot(clamp(y - r)), image.row(y), int(row_bytes), reciprocal);
        }
    }, false, bands);
}

} // namespace

filter_kernel_set const& filter_kernels() { return filter_kernels_for(active_instruction_set()); }

filter_kernel_set const& filter_kernels_for(filter_instruction_set set)
{
    switch (available_instruction_set(set)) {
    case filter_instruction_set::avx2:
        return filter_kernels_avx2();
    case filter_instruction_set::sse2:
        return filter_kernels_sse2();
    case filter_instruction_set::scalar:
    case filter_instruction_set::automatic:
        break;
    }
    return filter_kernels_scalar();
}

void blur_box_plane(pixel_plane const& image, int bytes_per_pixel, int r, bool rows, bool columns, int passes,
                    char const* timer_name, filter_kernel_set const& k)
{
    if (r < 1 || (!rows && !columns) || empty(image))
        return;
    bool const one_byte = bytes_per_pixel == 1;
    std::uint64_t const pixels = std::uint64_t(image.width) * std::uint64_t(image.height);
    timer_options total_options;
    total_options.print = !one_byte;
    total_options.bytes = pixels * std::uint64_t(one_byte ? 2 : bytes_per_pixel);
    tl::timer total(timer_name, total_options);
    bool const one_sweep = rows && columns && k.box_step && r <= 64;
    std::unique_ptr<temporary_plane> tmp(one_sweep ? nullptr : new temporary_plane(image, bytes_per_pixel));
    total.step("init", one_byte ? int(pixels > 0x7FFFFFFF ? 0x7FFFFFFF : pixels) : 0);
    std::uint64_t const pass_total = pixels * (one_byte ? 2 : 8);
    int const pass_bytes = pass_total > 0x7FFFFFFF ? 0x7FFFFFFF : int(pass_total);
    auto const row_fn = one_byte ? k.blur_box_rows_bpp1 : k.blur_box_rows_bpp4;
    auto const column_fn = one_byte ? k.blur_box_columns_bpp1 : k.blur_box_columns_bpp4;
    for (int pass = 0; pass < passes; ++pass) {
        if (one_sweep) {
            tl::timer t("rows and columns", tl::timer_options::quiet(std::uint64_t(pass_bytes)));
            blur_box_in_one_sweep(image, bytes_per_pixel, r, k);
            total.step("rows and columns", pass_bytes);
            continue;
        }
        if (rows) {
            tl::timer t("rows", tl::timer_options::quiet(std::uint64_t(pass_bytes)));
            run_rows(row_fn, image, tmp->plane, r);
        } else {
            copy_plane(image, tmp->plane, bytes_per_pixel);
        }
        total.step("rows", pass_bytes);
        if (columns) {
            tl::timer t("columns", tl::timer_options::quiet(std::uint64_t(pass_bytes)));
            run_columns(column_fn, tmp->plane, image, r);
        } else {
            copy_plane(tmp->plane, image, bytes_per_pixel);
        }
        total.step("columns", pass_bytes);
    }
}

void blur_transparent_adjacent_plane(pixel_plane const& image, int bytes_per_pixel, int r, char const* timer_name,
                                     filter_kernel_set const& k)
{
    if (r < 1 || empty(image))
        return;
    bool const one_byte = bytes_per_pixel == 1;
    tl::timer total(timer_name, tl::timer_options::quiet(std::uint64_t(image.width) * std::uint64_t(image.height) *
                                                         std::uint64_t(bytes_per_pixel)));
    temporary_plane tmp(image, bytes_per_pixel);
    total.step("init");
    run_rows(one_byte ? k.transparent_rows_bpp1 : k.transparent_rows_bpp4, image, tmp.plane, r);
    total.step("rows");
    run_columns(one_byte ? k.transparent_columns_bpp1 : k.transparent_columns_bpp4, tmp.plane, image, r);
    total.step("columns");
}

void shrink_from_transparent_plane(pixel_plane const& image, int r, char const* timer_name, filter_kernel_set const& k)
{
    if (r < 1 || empty(image))
        return;
    tl::timer total(timer_name, tl::timer_options::quiet(std::uint64_t(image.width) * std::uint64_t(image.height)));
    if (k.shrink_row_minima && k.shrink_apply && r <= fused_shrink_radius) {
        shrink_single_pass(image, r, k);
        total.step("single pass");
        return;
    }
    temporary_plane tmp(image, 1);
    total.step("init");
    run_rows(k.shrink_rows_bpp1, image, tmp.plane, r);
    total.step("rows");
    run_columns(k.shrink_columns_bpp1, tmp.plane, image, r);
    total.step("columns");
}

} // namespace tl
