// 256-bit kernels of the filters, built with AVX2 enabled and called only
// when the processor and the OS allow it. Column passes move 32 bytes per row
// step; lanes of 8 rows carry one row each where a row runs sequentially.
#include "tl/filters/filter_lines.h"

#include <immintrin.h>

namespace tl {

namespace {

inline __m256i load32(std::uint8_t const* p) { return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p)); }
inline __m128i load16(std::uint8_t const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }
inline void store32(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// 32 bytes as four vectors of eight 32-bit values, in byte order.
struct wide32
{
    __m256i v[4];
};

// Reads exactly 32 bytes, eight per vector, so the callers need no slack behind the last block.
inline wide32 widen(std::uint8_t const* p)
{
    return {{_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p))),
             _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p + 8))),
             _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p + 16))),
             _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p + 24)))}};
}

// The window before the first output of eight lines at once: r times the
// first values plus values 0 .. r-1, the last repeated past the end.
template <typename F>
inline __m256i first_window8(int n, int r, F at)
{
    // The result holds 2r values, one short of the full window, because the loops add the entering
    // value before each output. With n = 3 and r = 5 that is 5 times v0, then v0 + v1 + v2, then 2
    // times v2: ten values, and the first step adds the eleventh.
    int const inside = r < n ? r : n;
    __m256i sum = _mm256_mullo_epi32(at(0), _mm256_set1_epi32(r));
    for (int k = 0; k < inside; ++k)
        sum = _mm256_add_epi32(sum, at(k));
    if (r > n)
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(at(n - 1), _mm256_set1_epi32(r - n)));
    return sum;
}

template <typename F>
inline __m128i first_window4(int n, int r, F at)
{
    // Same sum as first_window8 for the four channels of a single row; box_rows_bpp4 uses it when
    // a row is left over.
    int const inside = r < n ? r : n;
    __m128i sum = _mm_mullo_epi32(at(0), _mm_set1_epi32(r));
    for (int k = 0; k < inside; ++k)
        sum = _mm_add_epi32(sum, at(k));
    if (r > n)
        sum = _mm_add_epi32(sum, _mm_mullo_epi32(at(n - 1), _mm_set1_epi32(r - n)));
    return sum;
}

// Multiplies by the reciprocal and rounds to nearest under the current rounding mode. For r = 1 a
// sum of 61 gives 20.33 and so 20. The conversion to float is exact up to 2^24, which covers
// windows of up to 65793 values of 255.
inline __m256i box_lanes(__m256i sum, __m256 reciprocal)
{
    return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), reciprocal));
}

// Four vectors of eight values (0..255) back to 32 bytes in order.
inline __m256i narrow(__m256i a, __m256i b, __m256i c, __m256i d)
{
    __m256i const ab = _mm256_packs_epi32(a, b); // a0-3 b0-3 | a4-7 b4-7
    __m256i const cd = _mm256_packs_epi32(c, d);
    __m256i const bytes = _mm256_packus_epi16(ab, cd); // a0-3 b0-3 c0-3 d0-3 | a4-7 b4-7 c4-7 d4-7
    // The packs work inside each 128-bit half, so the eight groups of four bytes come out as low
    // a, b, c, d and then high a, b, c, d. Taking groups 0, 4, 1, 5 and so on puts each vector's
    // halves side by side again.
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// On entry sums lack the entering row, on return they lack the leaving one: a sum of 30 with add
// 12 and sub 9 gives dst the mean of 42 and leaves 33. dst must not be the sub row, because the
// tail writes dst[i] before it reads sub[i].
void box_step(std::int32_t* sums, std::uint8_t const* add, std::uint8_t const* sub, std::uint8_t* dst, int bytes,
              float reciprocal)
{
    __m256 const rec = _mm256_set1_ps(reciprocal);
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m256i* sp = reinterpret_cast<__m256i*>(sums + i);
        wide32 const a = widen(add + i), b = widen(sub + i);
        __m256i s[4];
        for (int j = 0; j < 4; ++j)
            s[j] = _mm256_add_epi32(_mm256_loadu_si256(sp + j), a.v[j]);
        store32(dst + i, narrow(box_lanes(s[0], rec), box_lanes(s[1], rec), box_lanes(s[2], rec), box_lanes(s[3], rec)));
        for (int j = 0; j < 4; ++j)
            _mm256_storeu_si256(sp + j, _mm256_sub_epi32(s[j], b.v[j]));
    }
    for (; i < bytes; ++i) {
        std::int32_t const s = sums[i] + add[i];
        dst[i] = box_value(s, reciprocal);
        sums[i] = s - sub[i];
    }
}

// Byte columns [0, bytes) of the band, bytes a multiple of 32, swept row by
// row in chunks whose sums stay in the first-level cache; src and dst point
// at the band's first byte of row 0.
void box_columns_swept(std::uint8_t const* src, std::ptrdiff_t ss, std::uint8_t* dst, std::ptrdiff_t ds, int n, int bytes,
                       window const& g)
{
    // src and dst must be different memory: row y - r is read again to leave the window long after
    // output row y - r was written.
    int const r = g.r;
    __m256 const reciprocal = _mm256_set1_ps(g.reciprocal);
    int const inside = r < n ? r : n;
    // 4096 sums of four bytes take 16 KB of stack. The chunk is a multiple of 32, as bytes must
    // be, so every block starts at an aligned place in sums and the aligned loads and stores hold.
    constexpr int chunk = 4096;
    alignas(32) std::int32_t sums[chunk];
    auto row = [&](int y) { return src + std::ptrdiff_t(y) * ss; };
    for (int c0 = 0; c0 < bytes; c0 += chunk) {
        int const c1 = c0 + chunk < bytes ? c0 + chunk : bytes;
        for (int i = c0; i < c1; i += 32) {
            // Builds the same starting window as first_window8, here for 32 byte columns at once:
            // r times row 0, the rows inside the image, and the last row again for what lies past
            // the end.
            wide32 s = widen(row(0) + i);
            __m256i const rr = _mm256_set1_epi32(r);
            for (auto& v : s.v)
                v = _mm256_mullo_epi32(v, rr);
            for (int k = 0; k < inside; ++k) {
                wide32 const w = widen(row(k) + i);
                for (int j = 0; j < 4; ++j)
                    s.v[j] = _mm256_add_epi32(s.v[j], w.v[j]);
            }
            if (r > n) {
                wide32 const w = widen(row(n - 1) + i);
                __m256i const extra = _mm256_set1_epi32(r - n);
                for (int j = 0; j < 4; ++j)
                    s.v[j] = _mm256_add_epi32(s.v[j], _mm256_mullo_epi32(w.v[j], extra));
            }
            for (int j = 0; j < 4; ++j)
                _mm256_store_si256(reinterpret_cast<__m256i*>(sums + (i - c0) + 8 * j), s.v[j]);
        }
        for (int y = 0; y < n; ++y) {
            // Rows outside the image repeat the nearest edge row. With n = 5 and r = 2, y = 4
            // takes in row 4 instead of 6, and y = 0 lets go of row 0 instead of -2.
            std::uint8_t const* in = row(y + r < n ? y + r : n - 1);
            std::uint8_t const* out = row(y - r > 0 ? y - r : 0);
            std::uint8_t* d = dst + std::ptrdiff_t(y) * ds;
            for (int i = c0; i < c1; i += 32) {
                __m256i* sp = reinterpret_cast<__m256i*>(sums + (i - c0));
                wide32 const a = widen(in + i);
                wide32 s;
                for (int j = 0; j < 4; ++j)
                    s.v[j] = _mm256_add_epi32(_mm256_load_si256(sp + j), a.v[j]);
                store32(d + i, narrow(box_lanes(s.v[0], reciprocal), box_lanes(s.v[1], reciprocal),
                                      box_lanes(s.v[2], reciprocal), box_lanes(s.v[3], reciprocal)));
                wide32 const b = widen(out + i);
                for (int j = 0; j < 4; ++j)
                    _mm256_store_si256(sp + j, _mm256_sub_epi32(s.v[j], b.v[j]));
            }
        }
    }
}

void box_columns_bpp1(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    window const g(r);
    // x2 is inclusive. For columns 0..99 the sweep takes 96 and the scalar code gets 96..99; a
    // band narrower than 32 leaves blocked at 0 and goes wholly to the scalar code.
    int const blocked = (x2 - x1 + 1) / 32 * 32;
    box_columns_swept(src.data + x1, src.stride, dst.data + x1, dst.stride, src.height, blocked, g);
    box_columns_bpp1_scalar_range(src, dst, g, x1 + blocked, x2);
}

void box_columns_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    window const g(r);
    int const blocked = (x2 - x1 + 1) / 32 * 32;
    // The channels don't mix in a box blur, so a four-byte pixel is simply four byte columns and
    // the one-byte sweep serves both formats.
    box_columns_swept(src.data + 4 * x1, src.stride, dst.data + 4 * x1, dst.stride, src.height, 4 * blocked, g);
    box_columns_bpp4_scalar_range(src, dst, g, x1 + blocked, x2);
}

// Eight one-byte values, one from each of eight rows, as 32-bit lanes.
inline __m256i column_of_8(std::uint8_t const* const* rows, int x)
{
    return _mm256_setr_epi32(rows[0][x], rows[1][x], rows[2][x], rows[3][x], rows[4][x], rows[5][x], rows[6][x], rows[7][x]);
}

// A running sum ties each output to the one before it, so a single row can't be spread over lanes.
// Eight rows advance together instead, one lane each.
void box_rows_bpp1(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    __m256 const reciprocal = _mm256_set1_ps(g.reciprocal);
    int const n = src.width;
    int y = y1;
    // Only full groups of eight rows run here. For rows 0..20 the loop handles 0..15 and stops at
    // y = 16, leaving 16..20 to the scalar call below.
    for (; y + 7 <= y2; y += 8) {
        std::uint8_t const* s[8];
        std::uint8_t* d[8];
        for (int k = 0; k < 8; ++k)
            s[k] = src.row(y + k), d[k] = dst.row(y + k);
        __m256i sum = first_window8(n, r, [&](int k) { return column_of_8(s, k); });
        // The alignment is required by the aligned store; the values are then written one by one
        // because they belong to eight different rows.
        alignas(32) std::int32_t q[8];
        for (int x = 0; x < n; ++x) {
            sum = _mm256_add_epi32(sum, column_of_8(s, x + r < n ? x + r : n - 1));
            _mm256_store_si256(reinterpret_cast<__m256i*>(q), box_lanes(sum, reciprocal));
            for (int k = 0; k < 8; ++k)
                d[k][x] = std::uint8_t(q[k]);
            sum = _mm256_sub_epi32(sum, column_of_8(s, x - r > 0 ? x - r : 0));
        }
    }
    box_rows_bpp1_scalar(src, dst, r, y, y2);
}

inline __m128i pixel_sums(std::uint8_t const* p) { return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(load_u32(p)))); }

// Two rows at once, one in each 128-bit half.
inline __m256i pixel_pair(std::uint8_t const* a, std::uint8_t const* b)
{
    // The unpack puts the four bytes of a before those of b, so after widening the lower half
    // holds a's channels and the upper half b's.
    return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(load_u32(a))), _mm_cvtsi32_si128(int(load_u32(b)))));
}

// Two rows share a vector, each with its four channel sums in one half. Input and output rows must
// not overlap, as pixels that were already passed are read again when they leave the window.
void box_rows_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    __m256 const reciprocal = _mm256_set1_ps(g.reciprocal);
    int const n = src.width;
    int y = y1;
    for (; y + 1 <= y2; y += 2) {
        std::uint8_t const* a = src.row(y);
        std::uint8_t const* b = src.row(y + 1);
        std::uint8_t* da = dst.row(y);
        std::uint8_t* db = dst.row(y + 1);
        __m256i sum = first_window8(n, r, [&](int k) { return pixel_pair(a + 4 * k, b + 4 * k); });
        for (int x = 0; x < n; ++x) {
            int const in = 4 * (x + r < n ? x + r : n - 1);
            sum = _mm256_add_epi32(sum, pixel_pair(a + in, b + in));
            __m256i const q = box_lanes(sum, reciprocal);
            // Packing q with itself only fills the register. The packs stay within their halves,
            // so the first four bytes of each half are the finished pixel of its row.
            __m256i const w = _mm256_packs_epi32(q, q);
            __m256i const bytes = _mm256_packus_epi16(w, w);
            store_u32(da + 4 * x, std::uint32_t(_mm256_cvtsi256_si32(bytes)));
            store_u32(db + 4 * x, std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1))));
            int const out = 4 * (x - r > 0 ? x - r : 0);
            sum = _mm256_sub_epi32(sum, pixel_pair(a + out, b + out));
        }
    }
    // At most one row is left, when the band has an odd number of rows.
    for (; y <= y2; ++y) {
        std::uint8_t const* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        __m128 const rec = _mm_set1_ps(g.reciprocal);
        __m128i sum = first_window4(n, r, [&](int k) { return pixel_sums(s + 4 * k); });
        for (int x = 0; x < n; ++x) {
            sum = _mm_add_epi32(sum, pixel_sums(s + 4 * (x + r < n ? x + r : n - 1)));
            __m128i const q = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), rec));
            __m128i const w = _mm_packs_epi32(q, q);
            store_u32(d + 4 * x, std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w))));
            sum = _mm_sub_epi32(sum, pixel_sums(s + 4 * (x - r > 0 ? x - r : 0)));
        }
    }
}

// The exact ramp of eight alpha sums; negative results become 0.
inline __m256i ramp4_lanes(__m256i sum, window const& g)
{
    // Computes (sum - g.t) * 255 / (g.w - g.t) and cuts off the fraction. With g.t = 100 and g.w =
    // 610, a sum of 355 gives 127.5 and so 127. Doubles hold the products exactly, which floats
    // would not for large sums; eight lanes therefore need two halves of four.
    __m256i const over = _mm256_sub_epi32(sum, _mm256_set1_epi32(g.t));
    __m256d const scale = _mm256_set1_pd(255.0), span = _mm256_set1_pd(double(g.w - g.t));
    __m128i const lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(over)), scale), span));
    __m128i const hi =
        _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(over, 1)), scale), span));
    return _mm256_max_epi32(_mm256_set_m128i(hi, lo), _mm256_setzero_si256());
}

// Rows in lanes of eight, one pixel of each row per step.
void transparent_rows_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    int const n = src.width;
    // The gather reads one pixel from each of eight rows, at byte offsets 0, stride, up to 7 *
    // stride from the first.
    __m256i const offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(src.stride)));
    __m256i const colour = _mm256_set1_epi32(0x00FFFFFF);
    int y = y1;
    // Those offsets are 32-bit lanes, so a stride above 268435455 sends the whole band to the
    // scalar code.
    bool const gather_fits = src.stride <= 0x7FFFFFFF / 8;
    for (; gather_fits && y + 7 <= y2; y += 8) {
        std::uint8_t const* base = src.row(y);
        auto pixels = [&](int x) { return _mm256_i32gather_epi32(reinterpret_cast<int const*>(base + 4 * x), offsets, 1); };
        auto alphas = [&](int x) { return _mm256_srli_epi32(pixels(x), 24); };
        __m256i sum = first_window8(n, r, alphas);
        alignas(32) std::uint32_t out[8];
        for (int x = 0; x < n; ++x) {
            sum = _mm256_add_epi32(sum, alphas(x + r < n ? x + r : n - 1));
            __m256i const p = pixels(x);
            // A pixel with alpha 0 stays at 0 whatever its neighbours hold. The others get the
            // ramp value as their new alpha, and the colour bytes pass through unchanged in both
            // cases.
            __m256i const clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), _mm256_setzero_si256());
            __m256i const a = _mm256_andnot_si256(clear, ramp4_lanes(sum, g));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(_mm256_and_si256(p, colour), _mm256_slli_epi32(a, 24)));
            for (int k = 0; k < 8; ++k)
                store_u32(dst.row(y + k) + 4 * x, out[k]);
            sum = _mm256_sub_epi32(sum, alphas(x - r > 0 ? x - r : 0));
        }
    }
    transparent_rows_bpp4_scalar(src, dst, r, y, y2);
}

// Eight adjacent pixels down all rows of the temporary.
void transparent_block8(pixel_plane const& tmp, pixel_plane const& img, int x, window const& g)
{
    int const r = g.r, n = tmp.height;
    auto alphas = [&](int y) { return _mm256_srli_epi32(load32(tmp.row(y) + 4 * x), 24); };
    __m256i sum = first_window8(n, r, alphas);
    __m256i const colour = _mm256_set1_epi32(0x00FFFFFF);
    for (int y = 0; y < n; ++y) {
        sum = _mm256_add_epi32(sum, alphas(y + r < n ? y + r : n - 1));
        __m256i const t = load32(tmp.row(y) + 4 * x);
        // Where the temporary's alpha is 0 the image keeps the pixel it already has. Elsewhere the
        // temporary's colour is written with the alpha from the column ramp, so the image has to
        // be intact when this pass begins.
        __m256i const keep = _mm256_cmpeq_epi32(_mm256_srli_epi32(t, 24), _mm256_setzero_si256());
        __m256i const fresh = _mm256_or_si256(_mm256_and_si256(t, colour), _mm256_slli_epi32(ramp4_lanes(sum, g), 24));
        std::uint8_t* out = img.row(y) + 4 * x;
        store32(out, _mm256_blendv_epi8(fresh, load32(out), keep));
        sum = _mm256_sub_epi32(sum, alphas(y - r > 0 ? y - r : 0));
    }
}

void transparent_columns_bpp4(pixel_plane const& tmp, pixel_plane const& img, int r, int x1, int x2)
{
    window const g(r);
    // The split is in steps of 32 pixels although a block is 8 wide; up to 31 pixels of a band go
    // to the scalar code.
    int const blocked = (x2 - x1 + 1) / 32 * 32;
    for (int x = x1; x < x1 + blocked; x += 8)
        transparent_block8(tmp, img, x, g);
    transparent_columns_bpp4_scalar_range(tmp, img, g, x1 + blocked, x2);
}

// Erosion down the columns, swept row by row over chunks of columns whose
// zero counts stay in the first-level cache: 8-bit counts for windows of up
// to 127 rows, 16-bit ones up to 32767. The band's columns from x1 on, a
// multiple of 32 of them.
template <typename Count>
void shrink_columns_swept(pixel_plane const& tmp, pixel_plane const& img, int r, int x1, int columns)
{
    // The counts are kept negative, since a compare yields -1 for each zero byte and can be added
    // as it is. A count of 0 then means that the window has no zero.
    constexpr bool narrow_counts = sizeof(Count) == 1;
    int const n = tmp.height;
    int const inside = r < n ? r : n;
    constexpr int chunk = 4096;
    alignas(32) Count counts[chunk];
    __m256i const zero = _mm256_setzero_si256();
    // -1 per zero byte, as 8- or 16-bit lanes (two vectors for 16 bits).
    auto zeros = [&](std::uint8_t const* p, __m256i& lo, __m256i& hi) {
        __m256i const z = _mm256_cmpeq_epi8(load32(p), zero);
        if (narrow_counts) {
            lo = z;
        } else {
            lo = _mm256_cvtepi8_epi16(_mm256_castsi256_si128(z));
            // The 16-bit form needs a second vector for the upper 16 columns; the 8-bit form
            // leaves hi alone.
            hi = _mm256_cvtepi8_epi16(_mm256_extracti128_si256(z, 1));
        }
    };
    auto add = [&](__m256i a, __m256i b) { return narrow_counts ? _mm256_add_epi8(a, b) : _mm256_add_epi16(a, b); };
    auto sub = [&](__m256i a, __m256i b) { return narrow_counts ? _mm256_sub_epi8(a, b) : _mm256_sub_epi16(a, b); };
    auto row = [&](int y) { return tmp.row(y) + x1; };
    for (int c0 = 0; c0 < columns; c0 += chunk) {
        int const c1 = c0 + chunk < columns ? c0 + chunk : columns;
        for (int i = c0; i < c1; ++i) {
            // Starts with 2r rows, as the blur does. For r = 2 and a column 0, 7, 7, 7, 7 this is
            // 2 for the repeated first row, 1 for row 0 and 0 for row 1, stored as -3. At y = 0
            // row 2 adds nothing, the count stays nonzero and the pixel is cleared.
            int c = r * (row(0)[i] == 0);
            for (int k = 0; k < inside; ++k)
                c += row(k)[i] == 0;
            if (r > n)
                c += (r - n) * (row(n - 1)[i] == 0);
            counts[i - c0] = Count(-c);
        }
        for (int y = 0; y < n; ++y) {
            std::uint8_t const* in = row(y + r < n ? y + r : n - 1);
            std::uint8_t const* out = row(y - r > 0 ? y - r : 0);
            std::uint8_t* d = img.row(y) + x1;
            for (int i = c0; i < c1; i += 32) {
                __m256i* cp = reinterpret_cast<__m256i*>(counts + (i - c0));
                __m256i a_lo, a_hi = zero, b_lo, b_hi = zero;
                zeros(in + i, a_lo, a_hi);
                __m256i lo = add(_mm256_load_si256(cp), a_lo);
                __m256i keep;
                if (narrow_counts) {
                    keep = _mm256_cmpeq_epi8(lo, zero);
                } else {
                    __m256i const hi = add(_mm256_load_si256(cp + 1), a_hi);
                    // The pack interleaves the halves of lo and hi; the permute to quarters 0, 2,
                    // 1, 3 brings the mask back into column order.
                    keep = _mm256_permute4x64_epi64(_mm256_packs_epi16(_mm256_cmpeq_epi16(lo, zero), _mm256_cmpeq_epi16(hi, zero)),
                                                    _MM_SHUFFLE(3, 1, 2, 0));
                    zeros(out + i, b_lo, b_hi);
                    _mm256_store_si256(cp + 1, sub(hi, b_hi));
                }
                // Only clears bytes: the image keeps its own value where the window has no zero.
                // The counts come from tmp alone, so writing the image here can't disturb later
                // rows.
                store32(d + i, _mm256_and_si256(load32(d + i), keep));
                if (narrow_counts)
                    zeros(out + i, b_lo, b_hi);
                _mm256_store_si256(cp, sub(lo, b_lo));
            }
        }
    }
}

void shrink_columns_bpp1(pixel_plane const& tmp, pixel_plane const& img, int r, int x1, int x2)
{
    int const window = 2 * r + 1;
    int const blocked = (x2 - x1 + 1) / 32 * 32;
    // r = 63 makes a window of 127, which a signed byte can count, and r = 16383 makes 32767, the
    // most for 16 bits. Larger windows leave the whole band to the scalar code, hence the early
    // return.
    if (r < 64)
        shrink_columns_swept<std::int8_t>(tmp, img, r, x1, blocked);
    else if (window <= 32767)
        shrink_columns_swept<std::int16_t>(tmp, img, r, x1, blocked);
    else
        return shrink_columns_bpp1_scalar_range(tmp, img, r, x1, x2);
    shrink_columns_bpp1_scalar_range(tmp, img, r, x1 + blocked, x2);
}

// The vector operations that shrink_row_minima_vec and shrink_apply_vec are instantiated with;
// width is the number of bytes in one load or store.
struct bytes32
{
    static constexpr int width = 32;
    static __m256i load(std::uint8_t const* p) { return load32(p); }
    static void store(std::uint8_t* p, __m256i v) { store32(p, v); }
    static __m256i min(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
    static __m256i keep_nonzero(__m256i img, __m256i v)
    {
        // The compare marks the zero bytes of v, and the andnot clears just those in img: v = 0
        // gives 0, any other v leaves the img byte.
        return _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), img);
    }
};

void shrink_row_minima(std::uint8_t const* src, std::uint8_t* dst, std::uint8_t* scratch, int n, int r)
{
    shrink_row_minima_vec<bytes32>(src, dst, scratch, n, r);
}

void shrink_apply(std::uint8_t* img, std::uint8_t const* const* rows, int count, int n)
{
    shrink_apply_vec<bytes32>(img, rows, count, n);
}

} // namespace

filter_kernel_set const& filter_kernels_avx2()
{
    // The entries are matched to the fields by position, so their order must follow
    // filter_kernel_set. The row and column functions share one signature, so two swapped entries
    // would still compile. The one-byte transparent passes use the scalar functions here.
    static filter_kernel_set const set = {
        "avx2",
        box_rows_bpp1,
        box_columns_bpp1,
        box_rows_bpp4,
        box_columns_bpp4,
        transparent_rows_bpp1_scalar,
        transparent_columns_bpp1_scalar,
        transparent_rows_bpp4,
        transparent_columns_bpp4,
        shrink_rows_bpp1_runs,
        shrink_columns_bpp1,
        shrink_row_minima,
        shrink_apply,
        box_step,
    };
    return set;
}

} // namespace tl
