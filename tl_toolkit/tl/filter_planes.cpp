/*
 * Runs the blur and shrink filters over whole pixel planes with the kernel set it is given. Each
 * filter goes in two steps: a row pass from the image into a temporary plane, then a column pass
 * from there back into the image. Both passes are split into bands through image_threaded_process,
 * and the column pass starts after the row pass call has returned. Which kernels serve is decided
 * by the processor's abilities, or by a forced choice kept in one atomic.
 */
#include "tl/filter_planes.h"

#include "tl/simd_availability.h"
#include "tl/threaded_process.h"
#include "tl/timer.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace tl {

namespace {

// Read anew by each filter_kernels() call; a filter that already holds a set goes on with it.
std::atomic<int> forced{int(filter_instruction_set::automatic)};

filter_kernel_set const& best_available()
{
    // The choice is made once, on first use; initialisation of a local static is thread-safe.
    static filter_kernel_set const& best = [&]() -> filter_kernel_set const& {
        auto const& simd = simd_availability::instance();
        if (simd.avx2)
            return filter_kernels_avx2();
        if (simd.sse2)
            return filter_kernels_sse2();
        return filter_kernels_scalar();
    }();
    return best;
}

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
        // The memory is not initialised, so the first pass has to write every pixel before the
        // second one reads it.
        block.reset(new std::uint8_t[size_t(plane.stride) * size_t(like.height) + 32]);
        plane.data = block.get();
    }
};

// Goes row by row because the strides may differ; padding behind a row is left alone.
void copy_plane(pixel_plane const& from, pixel_plane const& to, int bytes_per_pixel)
{
    for (int y = 0; y < from.height; ++y)
        std::memcpy(to.row(y), from.row(y), size_t(from.width) * size_t(bytes_per_pixel));
}

void run_rows(filter_rows_function f, pixel_plane const& src, pixel_plane const& dst, int r)
{
    // QRect's bottom() is inclusive, as the kernels' y2 is: 50 rows give 0..49. Only top and
    // bottom are handed on, so bands must span the full width.
    image_threaded_process<0>(QRect(0, 0, src.width, src.height),
                              [&](QRect band) { f(src, dst, r, band.top(), band.bottom()); }, false);
}

void run_columns(filter_columns_function f, pixel_plane const& src, pixel_plane const& dst, int r)
{
    image_threaded_process<0>(QRect(0, 0, src.width, src.height),
                              [&](QRect band) { f(src, dst, r, band.left(), band.right()); }, true);
}

bool empty(pixel_plane const& p) { return !p.data || p.width <= 0 || p.height <= 0; }

} // namespace

void force_filter_instruction_set(filter_instruction_set set) { forced = int(set); }

filter_kernel_set const& filter_kernels() { return filter_kernels_for(filter_instruction_set(forced.load())); }

filter_kernel_set const& filter_kernels_for(filter_instruction_set set)
{
    auto const& simd = simd_availability::instance();
    switch (set) {
    case filter_instruction_set::scalar:
        return filter_kernels_scalar();
    case filter_instruction_set::sse2:
        // An SSE2 request without SSE2 falls back to scalar, while an AVX2 request takes the best
        // set there is, possibly SSE2.
        return simd.sse2 ? filter_kernels_sse2() : filter_kernels_scalar();
    case filter_instruction_set::avx2:
    case filter_instruction_set::automatic:
        break;
    }
    return best_available();
}

void blur_box_plane(pixel_plane const& image, int bytes_per_pixel, int r, bool rows, bool columns, int passes,
                    char const* timer_name, filter_kernel_set const& k)
{
    if (r < 1 || (!rows && !columns) || empty(image))
        return;
    bool const one_byte = bytes_per_pixel == 1;
    std::uint64_t const pixels = std::uint64_t(image.width) * std::uint64_t(image.height);
    tl::timer total(timer_name, !one_byte, pixels * std::uint64_t(one_byte ? 2 : bytes_per_pixel),
                    timer::hierarchy_mode_default(), true);
    temporary_plane tmp(image, bytes_per_pixel);
    total.step("init", one_byte ? int(pixels > 0x7FFFFFFF ? 0x7FFFFFFF : pixels) : 0);
    std::uint64_t const pass_total = pixels * (one_byte ? 2 : 8);
    // The timer steps take an int, so the count is capped: 20000 x 20000 four-byte pixels would
    // make 3200000000, above 2147483647.
    int const pass_bytes = pass_total > 0x7FFFFFFF ? 0x7FFFFFFF : int(pass_total);
    auto const row_fn = one_byte ? k.blur_box_rows_bpp1 : k.blur_box_rows_bpp4;
    auto const column_fn = one_byte ? k.blur_box_columns_bpp1 : k.blur_box_columns_bpp4;
    for (int pass = 0; pass < passes; ++pass) {
        if (rows) {
            tl::timer t("rows", false, std::uint64_t(pass_bytes), timer::hierarchy_mode_default(), true);
            run_rows(row_fn, image, tmp.plane, r);
        } else {
            // A direction that is switched off still copies, so the data moves to the temporary
            // and back and each pass ends with its result in the image.
            copy_plane(image, tmp.plane, bytes_per_pixel);
        }
        total.step("rows", pass_bytes);
        if (columns) {
            tl::timer t("columns", false, std::uint64_t(pass_bytes), timer::hierarchy_mode_default(), true);
            run_columns(column_fn, tmp.plane, image, r);
        } else {
            copy_plane(tmp.plane, image, bytes_per_pixel);
        }
        total.step("columns", pass_bytes);
    }
}

// The row pass must leave the image as it was, since a column kernel may keep image pixels where
// the temporary is transparent. transparent_block8 in the AVX2 set does so.
void blur_transparent_adjacent_plane(pixel_plane const& image, int bytes_per_pixel, int r, char const* timer_name,
                                     filter_kernel_set const& k)
{
    if (r < 1 || empty(image))
        return;
    bool const one_byte = bytes_per_pixel == 1;
    tl::timer total(timer_name, false,
                    std::uint64_t(image.width) * std::uint64_t(image.height) * std::uint64_t(bytes_per_pixel),
                    timer::hierarchy_mode_default(), true);
    temporary_plane tmp(image, bytes_per_pixel);
    total.step("init");
    run_rows(one_byte ? k.transparent_rows_bpp1 : k.transparent_rows_bpp4, image, tmp.plane, r);
    total.step("rows");
    run_columns(one_byte ? k.transparent_columns_bpp1 : k.transparent_columns_bpp4, tmp.plane, image, r);
    total.step("columns");
}

// The AVX2 column pass clears bytes in the image according to zeros in the temporary, so the image
// must still hold its original values then.
void shrink_from_transparent_plane(pixel_plane const& image, int r, char const* timer_name, filter_kernel_set const& k)
{
    if (r < 1 || empty(image))
        return;
    tl::timer total(timer_name, false, std::uint64_t(image.width) * std::uint64_t(image.height),
                    timer::hierarchy_mode_default(), true);
    temporary_plane tmp(image, 1);
    total.step("init");
    run_rows(k.shrink_rows_bpp1, image, tmp.plane, r);
    total.step("rows");
    run_columns(k.shrink_columns_bpp1, tmp.plane, image, r);
    total.step("columns");
}

} // namespace tl
