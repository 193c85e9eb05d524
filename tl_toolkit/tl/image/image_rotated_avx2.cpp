// The 256-bit body of the free rotation: eight pixels of a row at a time,
// their taps fetched with plain loads at offsets computed in vectors. Fused
// multiply-adds would round differently from the 128-bit body, so they are
// switched off here.
#pragma GCC optimize("fp-contract=off")

#include "tl/image/image_rotated_bodies.h"

#include <immintrin.h>

#include <climits>

namespace tl {
namespace rotation {

namespace {

constexpr int tile_width = 128;

struct group
{
    __m256i w, h, pitch, fill;
    bool clamp;
};

// Eight words at byte offsets from base. Plain loads rather than gathers:
// gathers are slow on many processors (microcoded on AMD, slowed by the
// gather data sampling fix on Intel); eight loads turned the 4000x3000 picture
// about 1.5 times faster here.
inline __m256i load_words(std::uint8_t const* base, __m256i offset)
{
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    auto word = [&](int i) {
        std::int32_t v;
        std::memcpy(&v, base + at[i], 4);
        return v;
    };
    return _mm256_setr_epi32(word(0), word(1), word(2), word(3), word(4), word(5), word(6), word(7));
}

// The 8-byte words at offsets at[0..3] from base.
inline __m256i load_pairs(std::uint8_t const* base, std::int32_t const* at)
{
    auto pair = [&](int i) {
        long long v;
        std::memcpy(&v, base + at[i], 8);
        return v;
    };
    return _mm256_setr_epi64x(pair(0), pair(1), pair(2), pair(3));
}

// The pixel words at (x, y); outside the source the fill word, or the edge
// pixel when clamped. Loads always use clamped coordinates.
template <int BPP>
inline __m256i fetch(setup const& k, group const& g, __m256i x, __m256i y)
{
    __m256i const zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    __m256i const wm1 = _mm256_sub_epi32(g.w, one), hm1 = _mm256_sub_epi32(g.h, one);
    __m256i const xc = _mm256_min_epi32(_mm256_max_epi32(x, zero), wm1);
    __m256i const yc = _mm256_min_epi32(_mm256_max_epi32(y, zero), hm1);
    __m256i const offset = _mm256_add_epi32(_mm256_mullo_epi32(yc, g.pitch), BPP == 4 ? _mm256_slli_epi32(xc, 2) : xc);
    __m256i words = load_words(k.src.base, offset);
    if (BPP == 1)
        words = _mm256_and_si256(words, _mm256_set1_epi32(0xff));
    if (g.clamp)
        return words;
    __m256i const outside =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, x), _mm256_cmpgt_epi32(x, wm1)),
                        _mm256_or_si256(_mm256_cmpgt_epi32(zero, y), _mm256_cmpgt_epi32(y, hm1)));
    return _mm256_blendv_epi8(words, g.fill, outside);
}

// The two horizontal taps (x, y) and (x + 1, y) of eight 4-byte pixels with
// loads of pixel pairs instead of two of single pixels; the same words
// as two fetch<4> calls. The source must be at least 2 pixels wide.
inline void fetch_pair(setup const& k, group const& g, __m256i x, __m256i y, __m256i& left, __m256i& right)
{
    __m256i const zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    __m256i const wm1 = _mm256_sub_epi32(g.w, one), wm2 = _mm256_sub_epi32(wm1, one);
    __m256i const hm1 = _mm256_sub_epi32(g.h, one);
    __m256i const xs = _mm256_min_epi32(_mm256_max_epi32(x, zero), wm2);
    __m256i const yc = _mm256_min_epi32(_mm256_max_epi32(y, zero), hm1);
    __m256i const offset = _mm256_add_epi32(_mm256_mullo_epi32(yc, g.pitch), _mm256_slli_epi32(xs, 2));
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    __m256i const a = load_pairs(k.src.base, at), b = load_pairs(k.src.base, at + 4);
    // Pairs (lo, hi) of pixels 0..3 in a and 4..7 in b, split into the eight
    // first and the eight second pixels of the pairs.
    __m256 const af = _mm256_castsi256_ps(a), bf = _mm256_castsi256_ps(b);
    __m256i const lo = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(af, bf, _MM_SHUFFLE(2, 0, 2, 0))),
                                                _MM_SHUFFLE(3, 1, 2, 0));
    __m256i const hi = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(af, bf, _MM_SHUFFLE(3, 1, 3, 1))),
                                                _MM_SHUFFLE(3, 1, 2, 0));
    // Clamped: x beyond the last pair reads the last pixel twice, x before the
    // first pair the first pixel twice.
    __m256i const past_end = _mm256_cmpgt_epi32(x, wm2), before = _mm256_cmpgt_epi32(zero, x);
    left = _mm256_blendv_epi8(lo, hi, past_end);
    right = _mm256_blendv_epi8(hi, lo, before);
    if (g.clamp)
        return;
    __m256i const x1 = _mm256_add_epi32(x, one);
    __m256i const row_out = _mm256_or_si256(_mm256_cmpgt_epi32(zero, y), _mm256_cmpgt_epi32(y, hm1));
    __m256i const left_out = _mm256_or_si256(row_out, _mm256_or_si256(before, _mm256_cmpgt_epi32(x, wm1)));
    __m256i const right_out =
        _mm256_or_si256(row_out, _mm256_or_si256(_mm256_cmpgt_epi32(zero, x1), _mm256_cmpgt_epi32(x1, wm1)));
    left = _mm256_blendv_epi8(left, g.fill, left_out);
    right = _mm256_blendv_epi8(right, g.fill, right_out);
}

// Eight 4-byte pixels blended from their taps in 16-bit lanes, with the
// weights of bilinear_weights: per pixel, the pairs (p00, p01) and (p10, p11)
// of every channel times the weight pairs, summed by madd.
inline __m256i blend_words(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256 fx, __m256 fy)
{
    __m256 const one = _mm256_set1_ps(1.f), scale = _mm256_set1_ps(float(1 << weight_bits));
    __m256 const ofx = _mm256_sub_ps(one, fx), ofy = _mm256_sub_ps(one, fy);
    __m256i const w00 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(ofx, ofy), scale));
    __m256i const w10 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(fx, ofy), scale));
    __m256i const w01 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(ofx, fy), scale));
    __m256i const w11 = _mm256_sub_epi32(_mm256_set1_epi32(1 << weight_bits),
                                         _mm256_add_epi32(_mm256_add_epi32(w00, w10), w01));
    __m256i const upper = _mm256_or_si256(w00, _mm256_slli_epi32(w01, 16));
    __m256i const lower = _mm256_or_si256(w10, _mm256_slli_epi32(w11, 16));
    __m256i const zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(1 << (weight_bits - 1));
    // Unpacking works within 128-bit lanes: "lo" holds pixels 0, 1 | 4, 5
    // and "hi" pixels 2, 3 | 6, 7, each channel beside its vertical partner.
    __m256i const a_lo = _mm256_unpacklo_epi8(p00, zero), a_hi = _mm256_unpackhi_epi8(p00, zero);
    __m256i const c_lo = _mm256_unpacklo_epi8(p01, zero), c_hi = _mm256_unpackhi_epi8(p01, zero);
    __m256i const b_lo = _mm256_unpacklo_epi8(p10, zero), b_hi = _mm256_unpackhi_epi8(p10, zero);
    __m256i const d_lo = _mm256_unpacklo_epi8(p11, zero), d_hi = _mm256_unpackhi_epi8(p11, zero);
    auto pixel = [&](__m256i left, __m256i right, __m256i wl, __m256i wr) {
        __m256i const sum = _mm256_add_epi32(_mm256_madd_epi16(left, wl), _mm256_madd_epi16(right, wr));
        return _mm256_srai_epi32(_mm256_add_epi32(sum, half), weight_bits);
    };
    __m256i const r0 = pixel(_mm256_unpacklo_epi16(a_lo, c_lo), _mm256_unpacklo_epi16(b_lo, d_lo),
                             _mm256_shuffle_epi32(upper, 0x00), _mm256_shuffle_epi32(lower, 0x00));
    __m256i const r1 = pixel(_mm256_unpackhi_epi16(a_lo, c_lo), _mm256_unpackhi_epi16(b_lo, d_lo),
                             _mm256_shuffle_epi32(upper, 0x55), _mm256_shuffle_epi32(lower, 0x55));
    __m256i const r2 = pixel(_mm256_unpacklo_epi16(a_hi, c_hi), _mm256_unpacklo_epi16(b_hi, d_hi),
                             _mm256_shuffle_epi32(upper, 0xaa), _mm256_shuffle_epi32(lower, 0xaa));
    __m256i const r3 = pixel(_mm256_unpackhi_epi16(a_hi, c_hi), _mm256_unpackhi_epi16(b_hi, d_hi),
                             _mm256_shuffle_epi32(upper, 0xff), _mm256_shuffle_epi32(lower, 0xff));
    // Saturating packs clamp to 0..255 and put the pixels back in order.
    return _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
}

inline __m256 channel(__m256i words, int c)
{
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 8 * c), _mm256_set1_epi32(0xff)));
}

template <int BPP>
void rows(setup const& k, int y1, int y2)
{
    int const x2 = k.dst.width - 1;
    group g;
    g.w = _mm256_set1_epi32(k.src.width);
    g.h = _mm256_set1_epi32(k.src.height);
    g.pitch = _mm256_set1_epi32(int(k.src.pitch));
    std::uint32_t fill_word = 0;
    std::memcpy(&fill_word, k.fill, BPP);
    g.fill = _mm256_set1_epi32(int(fill_word));
    g.clamp = k.clamp;
    __m256 const c = _mm256_set1_ps(k.c), ns = _mm256_set1_ps(-k.s), cx = _mm256_set1_ps(k.cx),
                 cy = _mm256_set1_ps(k.cy), one = _mm256_set1_ps(1.f);
    __m256i const iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), onei = _mm256_set1_epi32(1);
    __m256i const lo = _mm256_setzero_si256(), hi = _mm256_set1_epi32(255);
    int const groups_end = 8 * ((x2 + 1) / 8);
    bool const pairs = k.src.width >= 2;
    // Tiles of columns, each over all rows of the band: a turned row reads
    // across many source rows, a tile keeps them in the cache.
    for (int tile = 0; tile < groups_end; tile += tile_width) {
        for (int y = y1; y <= y2; ++y) {
            float const dy = float(y) - k.cy;
            float const sdy = k.s * dy, cdy = k.c * dy;
            __m256 const vsdy = _mm256_set1_ps(sdy), vcdy = _mm256_set1_ps(cdy);
            int const tile_end = std::min(tile + tile_width, groups_end);
            int x = tile;
            std::uint8_t* out = k.dst.at(x, y);
            for (; x + 8 <= tile_end; x += 8, out += 8 * BPP) {
                __m256 const dx = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), iota)), cx);
                __m256 const sx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c, dx), vsdy), cx);
                __m256 const sy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ns, dx), vcdy), cy);
                __m256i result;
                if (!k.interpolate) {
                    result = fetch<BPP>(k, g, _mm256_cvtps_epi32(sx), _mm256_cvtps_epi32(sy));
                } else {
                    __m256 const flx = _mm256_floor_ps(sx), fly = _mm256_floor_ps(sy);
                    __m256i const x0 = _mm256_cvttps_epi32(flx), y0 = _mm256_cvttps_epi32(fly);
                    __m256i const x1 = _mm256_add_epi32(x0, onei), y1n = _mm256_add_epi32(y0, onei);
                    __m256 const fx = _mm256_sub_ps(sx, flx), fy = _mm256_sub_ps(sy, fly);
                    __m256i p00, p10, p01, p11;
                    if (BPP == 4 && pairs) {
                        fetch_pair(k, g, x0, y0, p00, p10);
                        fetch_pair(k, g, x0, y1n, p01, p11);
                    } else {
                        p00 = fetch<BPP>(k, g, x0, y0);
                        p10 = fetch<BPP>(k, g, x1, y0);
                        p01 = fetch<BPP>(k, g, x0, y1n);
                        p11 = fetch<BPP>(k, g, x1, y1n);
                    }
                    if (BPP == 4) {
                        result = blend_words(p00, p10, p01, p11, fx, fy);
                    } else {
                        __m256 const ofx = _mm256_sub_ps(one, fx), ofy = _mm256_sub_ps(one, fy);
                        result = _mm256_setzero_si256();
                        for (int ch = 0; ch < BPP; ++ch) {
                            __m256 const left = _mm256_add_ps(_mm256_mul_ps(channel(p00, ch), ofy),
                                                              _mm256_mul_ps(channel(p01, ch), fy));
                            __m256 const right = _mm256_add_ps(_mm256_mul_ps(channel(p10, ch), ofy),
                                                               _mm256_mul_ps(channel(p11, ch), fy));
                            __m256 const v = _mm256_add_ps(_mm256_mul_ps(left, ofx), _mm256_mul_ps(right, fx));
                            __m256i const level =
                                _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(v), lo), hi);
                            result = _mm256_or_si256(result, _mm256_slli_epi32(level, 8 * ch));
                        }
                    }
                }
                if (BPP == 4) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
                } else {
                    alignas(32) std::uint32_t words[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(words), result);
                    for (int i = 0; i < 8; ++i)
                        out[i] = std::uint8_t(words[i]);
                }
            }
        }
    }
    if (groups_end <= x2)
        for (int y = y1; y <= y2; ++y) {
            float const dy = float(y) - k.cy;
            row_pixels<BPP>(k, y, groups_end, x2, k.s * dy, k.c * dy);
        }
}

// The loads take 32-bit byte offsets, and the 1-byte kind reads whole words
// (plain stores keep spare bytes after their last pixel).
bool offsets_fit(raster const& src)
{
    return std::int64_t(src.pitch) * src.height + 16 < std::int64_t(INT_MAX) && src.pitch < INT_MAX / 2;
}

} // namespace

namespace {

// Rows pixel by pixel, as the tails of the grouped rows.
template <int BPP>
void rows_one_by_one(setup const& k, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        float const dy = float(y) - k.cy;
        row_pixels<BPP>(k, y, 0, k.dst.width - 1, k.s * dy, k.c * dy);
    }
}

} // namespace

void rows_avx2(setup const& k, int y1, int y2)
{
    bool const offsets = offsets_fit(k.src);
    switch (k.src.bpp) {
    case 1: offsets ? rows<1>(k, y1, y2) : rows_one_by_one<1>(k, y1, y2); break;
    case 3: rows_one_by_one<3>(k, y1, y2); break;
    case 4: offsets ? rows<4>(k, y1, y2) : rows_one_by_one<4>(k, y1, y2); break;
    default: break;
    }
}

} // namespace rotation
} // namespace tl
