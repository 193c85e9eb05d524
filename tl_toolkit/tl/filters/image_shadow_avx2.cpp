// 256-bit row bodies of the artificial shadow; the same integer and
// single-precision steps as the 128-bit ones, so the same bytes.
#include "tl/filters/image_shadow.h"
#include "tl/filters/image_shadow_tails.h"

#include <immintrin.h>

#include <algorithm>

namespace tl {

namespace {

// Unaligned access, because the loops step through rows that may start at any address.
inline __m256i load(void const* p) { return _mm256_loadu_si256(static_cast<__m256i const*>(p)); }
inline void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

void alpha(pixel_argb const* src, std::uint8_t* dst, int n)
{
    // Within each 128-bit half the shuffle moves the four alpha bytes (offsets 3, 7, 11, 15) to
    // the front; -1 writes zero. The permute then places the first 32 bits of both halves side by
    // side, giving eight alphas in pixel order.
    __m256i const pick = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7, 11, 15,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m256i const gather = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i const a = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(load(src + i), pick), gather);
        // Stores exactly 8 bytes, so nothing past the eight finished pixels is touched.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(a));
    }
    alpha_tail(src, dst, i, n);
}

// Each byte is widened to a 32-bit float, scaled, capped and truncated: 200 x 1.5 = 300 becomes
// 255, 101 x 0.5 = 50.5 becomes 50. The cap comes before the conversion, so a large strength
// cannot overflow the integer.
void strength(std::uint8_t* v, int n, float s)
{
    __m256 const k = _mm256_set1_ps(s), cap = _mm256_set1_ps(255.f);
    __m256i const z = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i const bytes = load(v + i);
        // Unpacking works inside each 128-bit half and leaves the groups out of row order. The
        // packs below work by halves too and restore it, so no permute is needed.
        __m256i const lo = _mm256_unpacklo_epi8(bytes, z), hi = _mm256_unpackhi_epi8(bytes, z);
        __m256i const w[4] = {_mm256_unpacklo_epi16(lo, z), _mm256_unpackhi_epi16(lo, z),
                              _mm256_unpacklo_epi16(hi, z), _mm256_unpackhi_epi16(hi, z)};
        __m256i q[4];
        for (int j = 0; j < 4; ++j)
            q[j] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(w[j]), k), cap));
        store(v + i, _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3])));
    }
    strength_tail(v, i, n, s);
}

void combine(std::uint8_t* m, std::uint8_t const* cut, int n)
{
    int i = 0;
    // The unsigned saturating subtraction stops at 0, which is the max(m - cut, 0) of the scalar
    // tail.
    for (; i + 32 <= n; i += 32)
        store(m + i, _mm256_subs_epu8(load(m + i), load(cut + i)));
    combine_tail(m, cut, i, n);
}

// x / 255 truncated for x up to 255 x 255: (x + 1) x 257 >> 16.
inline __m256i div255(__m256i x)
{
    // At the upper end, 65025 gives 65026 x 257 >> 16 = 255 and 65024 gives 254. The sum stays
    // below 65536, so the 16-bit lanes do not wrap.
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}

void apply(pixel_argb* p, std::uint8_t const* m, int n)
{
    __m256i const z = _mm256_setzero_si256();
    __m256i const alpha_mask = _mm256_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i const px = load(p + i);
        __m256i const a = _mm256_srli_epi32(px, 24);
        // Copies the alpha into both 16-bit halves of its pixel; the shuffles then double that to
        // four lanes. They work by halves like the unpacks, so lo and alo both hold pixels 0, 1, 4
        // and 5.
        __m256i const a16 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        __m256i const alo = _mm256_shuffle_epi32(a16, _MM_SHUFFLE(1, 1, 0, 0));
        __m256i const ahi = _mm256_shuffle_epi32(a16, _MM_SHUFFLE(3, 3, 2, 2));
        __m256i const lo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(px, z), alo));
        __m256i const hi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(px, z), ahi));
        // The multiplication also scaled the alpha byte by itself, so that byte is dropped here
        // and rebuilt from the original pixel.
        __m256i const colour = _mm256_andnot_si256(alpha_mask, _mm256_packus_epi16(lo, hi));
        __m256i const shadow =
            _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(m + i))), 24);
        // Only the top byte of each pixel is non-zero in both operands, and the saturating add
        // caps it at 255.
        __m256i const new_alpha = _mm256_adds_epu8(_mm256_and_si256(px, alpha_mask), shadow);
        store(p + i, _mm256_or_si256(colour, new_alpha));
    }
    apply_tail(p, m, i, n);
}

} // namespace

shadow_bodies const& shadow_bodies_avx2()
{
    // The order must match the fields of shadow_bodies; the signatures alone do not explain which
    // body does what.
    static shadow_bodies const bodies = {alpha, strength, combine, apply};
    return bodies;
}

} // namespace tl
