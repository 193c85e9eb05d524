#pragma once

#include <cstdint>

namespace tl {

// The two steps of a result row of the 4-byte bilinear body. Mixed pixels
// hold their four channels in 16-bit lanes of a 64-bit value.
// mix_rows: mixed[i] = (top[i] * (256 - fy) + bottom[i] * fy) >> 8 per channel.
// mix_columns: out[i] = (mixed[col[i]] * (256 - f) + mixed[col[i] + 1] * f) >> 8
// per channel; weights[2i] holds 256 - f and weights[2i + 1] f in every lane,
// so one 128-bit load of mixed at col[i] meets both weights at once.
struct bilinear_kernel_set
{
    char const* name;
    void (*mix_rows)(std::uint32_t const* top, std::uint32_t const* bottom, unsigned fy, std::uint64_t* mixed,
                     int count);
    void (*mix_columns)(std::uint64_t const* mixed, int const* col, std::uint64_t const* weights, std::uint32_t* out,
                        int n);
};

bilinear_kernel_set const& bilinear_kernels_scalar();
bilinear_kernel_set const& bilinear_kernels_sse2();
bilinear_kernel_set const& bilinear_kernels_avx2();

// The set of the instruction set the filters use now (forced or automatic).
bilinear_kernel_set const& bilinear_kernels();

} // namespace tl
