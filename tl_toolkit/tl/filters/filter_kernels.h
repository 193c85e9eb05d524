#pragma once

#include <cstddef>
#include <cstdint>

namespace tl {

// A view of pixel rows: row y starts at data + y * stride.
struct pixel_plane
{
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    std::uint8_t* row(int y) const { return data + std::ptrdiff_t(y) * stride; }
};

// Band functions of the filters on pixel planes. A rows function handles rows
// y1..y2 of src completely and writes the same rows of dst; a columns
// function handles columns x1..x2 over all rows. Reads outside a line repeat
// its end pixels.
using filter_rows_function = void (*)(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2);
using filter_columns_function = void (*)(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2);

// The single-pass shrink's pieces. Row minima: dst[x] is the least of src's
// values x - r .. x + r (ends repeated); scratch holds n + 2r + 64 bytes.
// Apply: img bytes whose least value over the count rows is 0 become 0.
using shrink_row_minima_function = void (*)(std::uint8_t const* src, std::uint8_t* dst, std::uint8_t* scratch, int n,
                                            int r);
using shrink_apply_function = void (*)(std::uint8_t* img, std::uint8_t const* const* rows, int count, int n);
// One row of the box blur's column sums: s = sums + add, dst the rounded
// mean of s, then sums = s - sub, for each of bytes values.
using box_step_function = void (*)(std::int32_t* sums, std::uint8_t const* add, std::uint8_t const* sub,
                                   std::uint8_t* dst, int bytes, float reciprocal);

struct filter_kernel_set
{
    char const* name;
    filter_rows_function blur_box_rows_bpp1;
    filter_columns_function blur_box_columns_bpp1;
    filter_rows_function blur_box_rows_bpp4;
    filter_columns_function blur_box_columns_bpp4;
    filter_rows_function transparent_rows_bpp1;
    filter_columns_function transparent_columns_bpp1;
    filter_rows_function transparent_rows_bpp4;
    filter_columns_function transparent_columns_bpp4;
    filter_rows_function shrink_rows_bpp1;
    filter_columns_function shrink_columns_bpp1;
    // Null where the set runs the shrink as the two passes above.
    shrink_row_minima_function shrink_row_minima = nullptr;
    shrink_apply_function shrink_apply = nullptr;
    box_step_function box_step = nullptr;
};

// The plain C++ reference, and the vector sets (each only on x86).
filter_kernel_set const& filter_kernels_scalar();
filter_kernel_set const& filter_kernels_sse2();
filter_kernel_set const& filter_kernels_avx2();

} // namespace tl
