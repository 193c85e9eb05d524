// 128-bit steps of the 4-byte bilinear body: the same 16-bit lane arithmetic
// as the plain steps, two pixels at a time.
#include "tl/image/image_scaled_kernels.h"

#include <emmintrin.h>

#include <cstring>

namespace tl {

namespace {

void mix_rows(std::uint32_t const* top, std::uint32_t const* bottom, unsigned fy, std::uint64_t* mixed, int count)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const w = _mm_set1_epi16(short(fy)), iw = _mm_set1_epi16(short(256 - fy));
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        __m128i const t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(top + i)), zero);
        __m128i const b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(bottom + i)), zero);
        __m128i const sum = _mm_add_epi16(_mm_mullo_epi16(t, iw), _mm_mullo_epi16(b, w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + i), _mm_srli_epi16(sum, 8));
    }
    if (i < count)
        bilinear_kernels_scalar().mix_rows(top + i, bottom + i, fy, mixed + i, count - i);
}

// One pixel's two neighbours times their weights, summed: the result's
// channels in the low four 16-bit lanes.
inline __m128i weighed(std::uint64_t const* mixed, int c, std::uint64_t const* w)
{
    __m128i const p = _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(mixed + c)),
                                      _mm_loadu_si128(reinterpret_cast<__m128i const*>(w)));
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_si128(p, 8)), 8);
}

void mix_columns(std::uint64_t const* mixed, int const* col, std::uint64_t const* weights, std::uint32_t* out, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        __m128i const a = weighed(mixed, col[i], weights + 2 * i);
        __m128i const b = weighed(mixed, col[i + 1], weights + 2 * i + 2);
        __m128i const packed = _mm_shuffle_epi32(_mm_packus_epi16(a, b), 0x08); // dwords 0 and 2
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), packed);
    }
    if (i < n)
        bilinear_kernels_scalar().mix_columns(mixed, col + i, weights + 2 * i, out + i, n - i);
}

} // namespace

bilinear_kernel_set const& bilinear_kernels_sse2()
{
    static bilinear_kernel_set const set = {"sse2", mix_rows, mix_columns};
    return set;
}

} // namespace tl
