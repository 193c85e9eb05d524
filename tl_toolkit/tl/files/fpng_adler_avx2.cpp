// The zlib checksum 32 bytes at a time, built with AVX2 enabled and called
// only when the processor and the OS allow it.
#include "tl/files/fpng_internal.h"

#include <zlib.h>

#include <immintrin.h>

namespace fpng {
namespace detail {

uint32_t adler32_avx2(uint32_t adler, const uint8_t* p, size_t n)
{
    constexpr uint32_t base = 65521;
    // The most bytes whose sums cannot overflow 32-bit lanes, in whole blocks.
    constexpr size_t chunk = 5552 / 32 * 32;
    uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (n >= 32)
    {
        const size_t blocks = (n < chunk ? n : chunk) / 32;
        __m256i v1 = _mm256_setzero_si256();      // byte sums
        __m256i v2 = _mm256_setzero_si256();      // weighted byte sums
        __m256i earlier = _mm256_setzero_si256(); // v1 before each block
        for (size_t b = 0; b < blocks; ++b, p += 32)
        {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            earlier = _mm256_add_epi32(earlier, v1);
            v1 = _mm256_add_epi32(v1, _mm256_sad_epu8(v, zero));
            v2 = _mm256_add_epi32(v2, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
        }
        v2 = _mm256_add_epi32(v2, _mm256_slli_epi32(earlier, 5));
        uint32_t l1[8], l2[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l1), v1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l2), v2);
        uint64_t sum1 = 0, sum2 = 0;
        for (int i = 0; i < 8; ++i)
        {
            sum1 += l1[i];
            sum2 += l2[i];
        }
        // s1 was added to s2 once per byte before this chunk's own bytes.
        sum2 += static_cast<uint64_t>(s1) * blocks * 32 + s2;
        sum1 += s1;
        s1 = static_cast<uint32_t>(sum1 % base);
        s2 = static_cast<uint32_t>(sum2 % base);
        n -= blocks * 32;
    }
    return static_cast<uint32_t>(adler32_z((s2 << 16) | s1, p, static_cast<z_size_t>(n)));
}

} // namespace detail
} // namespace fpng
