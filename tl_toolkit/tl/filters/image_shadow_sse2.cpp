// 128-bit row bodies of the artificial shadow.
#include "tl/filters/image_shadow.h"
#include "tl/filters/image_shadow_tails.h"

#include <emmintrin.h>

#include <algorithm>

namespace tl {

namespace {

// Rows need no 16-byte alignment, since these are the unaligned forms.
inline __m128i load(void const* p) { return _mm_loadu_si128(static_cast<__m128i const*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

void alpha(pixel_argb const* src, std::uint8_t* dst, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i a[4];
        // The shift leaves each alpha as a 32-bit value from 0 to 255. Four vectors then narrow to
        // 16 bytes in pixel order, and neither pack can saturate at such values.
        for (int k = 0; k < 4; ++k)
            a[k] = _mm_srli_epi32(load(src + i + 4 * k), 24);
        store(dst + i, _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3])));
    }
    alpha_tail(src, dst, i, n);
}

// Sixteen bytes become four vectors of floats. The product is capped at 255 before truncation, so
// 100 x 2.6 gives 255 and 99 x 0.5 = 49.5 gives 49, as in the scalar tail.
void strength(std::uint8_t* v, int n, float s)
{
    __m128 const k = _mm_set1_ps(s), cap = _mm_set1_ps(255.f);
    __m128i const z = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i const bytes = load(v + i);
        __m128i const lo = _mm_unpacklo_epi8(bytes, z), hi = _mm_unpackhi_epi8(bytes, z);
        __m128i const w[4] = {_mm_unpacklo_epi16(lo, z), _mm_unpackhi_epi16(lo, z), _mm_unpacklo_epi16(hi, z),
                              _mm_unpackhi_epi16(hi, z)};
        __m128i q[4];
        for (int j = 0; j < 4; ++j)
            q[j] = _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(w[j]), k), cap));
        store(v + i, _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
    }
    strength_tail(v, i, n, s);
}

void combine(std::uint8_t* m, std::uint8_t const* cut, int n)
{
    int i = 0;
    // Saturation does the clamping: 40 - 90 gives 0 instead of wrapping to 206.
    for (; i + 16 <= n; i += 16)
        store(m + i, _mm_subs_epu8(load(m + i), load(cut + i)));
    combine_tail(m, cut, i, n);
}

// x / 255 truncated for x up to 255 x 255, in 16 bits: (x + 1) x 257 >> 16.
inline __m128i div255(__m128i x)
{
    // Both operations have to be unsigned, because products above 32767 would be negative in a
    // signed lane. For example, 200 x 128 = 25600 gives 25601 x 257 >> 16 = 100.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}

// Colour and new alpha are both computed from px as loaded, so colours are scaled by the alpha
// from before the shadow was added. An opaque pixel comes out unchanged; a fully transparent one
// becomes black with the shadow as its alpha.
void apply(pixel_argb* p, std::uint8_t const* m, int n)
{
    __m128i const z = _mm_setzero_si128();
    __m128i const alpha_mask = _mm_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i const px = load(p + i);
        __m128i const a = _mm_srli_epi32(px, 24);
        // Each pixel's alpha in all four 16-bit lanes of the pixel.
        __m128i const a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        // Repeats 32-bit elements 0, 0, 1, 1, which puts the alphas of pixels 0 and 1 beside the
        // channels that unpacklo widens; the next line does the same for pixels 2 and 3.
        __m128i const alo = _mm_shuffle_epi32(a16, _MM_SHUFFLE(1, 1, 0, 0));
        __m128i const ahi = _mm_shuffle_epi32(a16, _MM_SHUFFLE(3, 3, 2, 2));
        __m128i const lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(px, z), alo));
        __m128i const hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(px, z), ahi));
        // Clears the alpha byte, which was multiplied by itself, to make room for new_alpha.
        __m128i const colour = _mm_andnot_si128(alpha_mask, _mm_packus_epi16(lo, hi));
        // Exactly four mask bytes belong to these four pixels. A full vector load could read past
        // the end of the row, and memcpy needs no alignment.
        std::uint32_t mw;
        std::memcpy(&mw, m + i, 4);
        __m128i const shadow =
            _mm_slli_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(mw)), z), z), 24);
        __m128i const new_alpha = _mm_adds_epu8(_mm_and_si128(px, alpha_mask), shadow);
        store(p + i, _mm_or_si128(colour, new_alpha));
    }
    apply_tail(p, m, i, n);
}

} // namespace

shadow_bodies const& shadow_bodies_sse2()
{
    // Positional initialisation: the entries have to follow the field order of shadow_bodies.
    static shadow_bodies const bodies = {alpha, strength, combine, apply};
    return bodies;
}

} // namespace tl
