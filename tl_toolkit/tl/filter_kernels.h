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
};

// The plain C++ reference, and the vector sets (each only on x86).
filter_kernel_set const& filter_kernels_scalar();
filter_kernel_set const& filter_kernels_sse2();
filter_kernel_set const& filter_kernels_avx2();

} // namespace tl
