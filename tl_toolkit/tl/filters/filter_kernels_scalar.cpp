/*
 * Supplies the plain C++ set of filter kernels, built from the scalar line bodies in
 * filter_lines.h. The wrappers derive the window geometry from the radius once per call, where the
 * body needs it, and pass on the column range x1..x2 with both ends included. Under
 * TL_NO_X86_KERNELS the sse2 and avx2 getters return this same set.
 */
#include "tl/filters/filter_lines.h"

namespace tl {

namespace {

void box_columns_bpp1(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    box_columns_bpp1_scalar_range(src, dst, window(r), x1, x2);
}

void box_columns_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    box_columns_bpp4_scalar_range(src, dst, window(r), x1, x2);
}

void transparent_columns_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    transparent_columns_bpp4_scalar_range(src, dst, window(r), x1, x2);
}

void shrink_columns_bpp1(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    shrink_columns_bpp1_scalar_range(src, dst, r, x1, x2);
}

} // namespace

namespace {

// Expects sums to hold each window short of its entering byte. With r = 1, a sum of 30, add 10 and
// sub 20, s is 40, the output is 13 and 20 is left for the next row.
void box_step_scalar(std::int32_t* sums, std::uint8_t const* add, std::uint8_t const* sub, std::uint8_t* dst, int bytes,
                     float reciprocal)
{
    for (int i = 0; i < bytes; ++i) {
        std::int32_t const s = sums[i] + add[i];
        dst[i] = box_value(s, reciprocal);
        sums[i] = s - sub[i];
    }
}

} // namespace

filter_kernel_set const& filter_kernels_scalar()
{
    // Initialised by position, so the order must follow the fields of filter_kernel_set.
    static filter_kernel_set const set = {
        "scalar",
        box_rows_bpp1_scalar,
        box_columns_bpp1,
        box_rows_bpp4_scalar,
        box_columns_bpp4,
        transparent_rows_bpp1_scalar,
        transparent_columns_bpp1_scalar,
        transparent_rows_bpp4_scalar,
        transparent_columns_bpp4,
        shrink_rows_bpp1_scalar,
        shrink_columns_bpp1,
        nullptr, // the two passes are the reference
        nullptr,
        box_step_scalar,
    };
    return set;
}

#ifdef TL_NO_X86_KERNELS
// Without the x86 kernel files (other processors) the plain kernels serve.
filter_kernel_set const& filter_kernels_sse2() { return filter_kernels_scalar(); }
filter_kernel_set const& filter_kernels_avx2() { return filter_kernels_scalar(); }
#endif

} // namespace tl
