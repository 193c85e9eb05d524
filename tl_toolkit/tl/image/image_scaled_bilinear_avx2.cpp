// 256-bit steps of the 4-byte bilinear body, built with AVX2 enabled and
// called only when the processor and the OS allow it: four pixels at a time,
// the two neighbours of each result pixel gathered by column.
#include "tl/image/image_scaled_kernels.h"

#include <immintrin.h>

namespace tl {

namespace {

void mix_rows(std::uint32_t const* top, std::uint32_t const* bottom, unsigned fy, std::uint64_t* mixed, int count)
{
    __m256i const w = _mm256_set1_epi16(short(fy)), iw = _mm256_set1_epi16(short(256 - fy));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256i const t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(top + i)));
        __m256i const b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(bottom + i)));
        __m256i const sum = _mm256_add_epi16(_mm256_mullo_epi16(t, iw), _mm256_mullo_epi16(b, w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + i), _mm256_srli_epi16(sum, 8));
    }
    if (i < count)
        bilinear_kernels_scalar().mix_rows(top + i, bottom + i, fy, mixed + i, count - i);
}

// Two pixels' neighbours times their weights, summed: each 128-bit lane
// holds one result's channels in its low four 16-bit lanes.
inline __m256i weighed(std::uint64_t const* mixed, int c0, int c1, std::uint64_t const* w)
{
    __m256i const px = _mm256_loadu2_m128i(reinterpret_cast<__m128i const*>(mixed + c1),
                                           reinterpret_cast<__m128i const*>(mixed + c0));
    __m256i const p = _mm256_mullo_epi16(px, _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w)));
    return _mm256_srli_epi16(_mm256_add_epi16(p, _mm256_srli_si256(p, 8)), 8);
}

void mix_columns(std::uint64_t const* mixed, int const* col, std::uint64_t const* weights, std::uint32_t* out, int n)
{
    __m256i const order = _mm256_setr_epi32(0, 4, 2, 6, 1, 3, 5, 7);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256i const a = weighed(mixed, col[i], col[i + 1], weights + 2 * i);
        __m256i const b = weighed(mixed, col[i + 2], col[i + 3], weights + 2 * i + 4);
        // Lanes hold results 0, 2 | 1, 3 in dwords 0 and 2.
        __m256i const packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
    }
    if (i < n)
        bilinear_kernels_scalar().mix_columns(mixed, col + i, weights + 2 * i, out + i, n - i);
}

} // namespace

bilinear_kernel_set const& bilinear_kernels_avx2()
{
    static bilinear_kernel_set const set = {"avx2", mix_rows, mix_columns};
    return set;
}

} // namespace tl
