// 128-bit kernels of the filters. Column passes move 16 bytes per row step
// (16 one-byte columns or 4 four-byte pixels); the four-byte rows pass keeps
// a pixel's four sums in one register.
#include "tl/filters/filter_lines.h"

#include <emmintrin.h>

namespace tl {

namespace {

// SSE2 has no 32-bit low multiply, so lanes 0, 2 and lanes 1, 3 are multiplied separately to
// 64-bit products and the low halves interleaved. Lanes 1, 2, 3, 4 times 10 give 10, 30 and 20,
// 40, then 10, 20, 30, 40.
inline __m128i mul32(__m128i a, int k)
{
    __m128i const kk = _mm_set1_epi32(k);
    __m128i const even = _mm_mul_epu32(a, kk);
    __m128i const odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), kk);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// The window before the first output of four values at once: r times the
// first values plus values 0 .. r-1, the last repeated past the end.
template <typename F>
inline __m128i first_window4(int n, int r, F at)
{
    // With n = 3 and r = 5 the values a, b, c give 5a, then a + b + c, then 2c: ten values, which
    // is 2r. A line needs at least one value, as at(0) is read unconditionally.
    int const inside = r < n ? r : n;
    __m128i sum = mul32(at(0), r);
    for (int k = 0; k < inside; ++k)
        sum = _mm_add_epi32(sum, at(k));
    if (r > n)
        sum = _mm_add_epi32(sum, mul32(at(n - 1), r - n));
    return sum;
}

// 16 bytes as four vectors of four 32-bit values.
struct wide16
{
    __m128i v[4];
};

// Lane order follows byte order: v[0] holds bytes 0 to 3 and v[3] bytes 12 to 15, so four stores
// in a row put the sum of byte i at index i.
inline wide16 widen(__m128i bytes)
{
    __m128i const z = _mm_setzero_si128();
    __m128i const lo = _mm_unpacklo_epi8(bytes, z), hi = _mm_unpackhi_epi8(bytes, z);
    return {{_mm_unpacklo_epi16(lo, z), _mm_unpackhi_epi16(lo, z), _mm_unpacklo_epi16(hi, z), _mm_unpackhi_epi16(hi, z)}};
}

inline __m128i load16(std::uint8_t const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }

// Gives the same values as box_value: the conversion rounds to nearest in the current rounding
// mode, and the two saturating packs clamp to 0..255 while keeping the byte order.
inline __m128i box_bytes(__m128i a, __m128i b, __m128i c, __m128i d, __m128 reciprocal)
{
    auto q = [&](__m128i s) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), reciprocal)); };
    return _mm_packus_epi16(_mm_packs_epi32(q(a), q(b)), _mm_packs_epi32(q(c), q(d)));
}

void box_step(std::int32_t* sums, std::uint8_t const* add, std::uint8_t const* sub, std::uint8_t* dst, int bytes,
              float reciprocal)
{
    __m128 const rec = _mm_set1_ps(reciprocal);
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i* sp = reinterpret_cast<__m128i*>(sums + i);
        wide16 const a = widen(load16(add + i)), b = widen(load16(sub + i));
        __m128i s[4];
        for (int j = 0; j < 4; ++j)
            s[j] = _mm_add_epi32(_mm_loadu_si128(sp + j), a.v[j]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), box_bytes(s[0], s[1], s[2], s[3], rec));
        for (int j = 0; j < 4; ++j)
            _mm_storeu_si128(sp + j, _mm_sub_epi32(s[j], b.v[j]));
    }
    // The last bytes % 16 columns take the scalar step. With 37 bytes, two blocks cover 0 to 31
    // and this loop does 32 to 36.
    for (; i < bytes; ++i) {
        std::int32_t const s = sums[i] + add[i];
        dst[i] = box_value(s, reciprocal);
        sums[i] = s - sub[i];
    }
}

// Byte columns [0, bytes) of the band, bytes a multiple of 16, swept row by
// row in chunks whose sums stay in the first-level cache; src and dst point
// at the band's first byte of row 0.
void box_columns_swept(std::uint8_t const* src, std::ptrdiff_t ss, std::uint8_t* dst, std::ptrdiff_t ds, int n, int bytes,
                       window const& g)
{
    int const r = g.r;
    __m128 const reciprocal = _mm_set1_ps(g.reciprocal);
    int const inside = r < n ? r : n;
    // 4096 sums take 16 KiB of stack. The chunk must stay a multiple of 16, because the loops
    // below step by 16 and would otherwise write past the array.
    constexpr int chunk = 4096;
    alignas(16) std::int32_t sums[chunk];
    auto row = [&](int y) { return src + std::ptrdiff_t(y) * ss; };
    for (int c0 = 0; c0 < bytes; c0 += chunk) {
        int const c1 = c0 + chunk < bytes ? c0 + chunk : bytes;
        // Builds rows -r .. r-1 for each column, the same sum as first_window4 but for 16 columns
        // at a time. The sums are indexed from c0, the pixels from the start of the band.
        for (int i = c0; i < c1; i += 16) {
            wide16 s = widen(load16(row(0) + i));
            for (auto& v : s.v)
                v = mul32(v, r);
            for (int k = 0; k < inside; ++k) {
                wide16 const w = widen(load16(row(k) + i));
                for (int j = 0; j < 4; ++j)
                    s.v[j] = _mm_add_epi32(s.v[j], w.v[j]);
            }
            if (r > n) {
                wide16 const w = widen(load16(row(n - 1) + i));
                for (int j = 0; j < 4; ++j)
                    s.v[j] = _mm_add_epi32(s.v[j], mul32(w.v[j], r - n));
            }
            for (int j = 0; j < 4; ++j)
                _mm_store_si128(reinterpret_cast<__m128i*>(sums + (i - c0) + 4 * j), s.v[j]);
        }
        // On entry to row y the sums hold rows y-r .. y+r-1, clamped to the image. Adding row y+r
        // completes the window, and removing row y-r prepares y+1. With n = 10, r = 2 and y = 9,
        // row 9 enters again and row 7 leaves.
        for (int y = 0; y < n; ++y) {
            std::uint8_t const* in = row(y + r < n ? y + r : n - 1);
            std::uint8_t const* out = row(y - r > 0 ? y - r : 0);
            std::uint8_t* d = dst + std::ptrdiff_t(y) * ds;
            for (int i = c0; i < c1; i += 16) {
                __m128i* sp = reinterpret_cast<__m128i*>(sums + (i - c0));
                wide16 const a = widen(load16(in + i));
                wide16 s;
                for (int j = 0; j < 4; ++j)
                    s.v[j] = _mm_add_epi32(_mm_load_si128(sp + j), a.v[j]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), box_bytes(s.v[0], s.v[1], s.v[2], s.v[3], reciprocal));
                // The leaving row is read after output rows have been written, so src and dst must
                // not overlap.
                wide16 const b = widen(load16(out + i));
                for (int j = 0; j < 4; ++j)
                    _mm_store_si128(sp + j, _mm_sub_epi32(s.v[j], b.v[j]));
            }
        }
    }
}

void box_columns_bpp1(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    window const g(r);
    // x2 is included, hence the + 1. Columns 0 to 36 give blocked = 32 and leave 32 to 36 to the
    // scalar body; a band narrower than 16 goes there entirely.
    int const blocked = (x2 - x1 + 1) / 16 * 16;
    box_columns_swept(src.data + x1, src.stride, dst.data + x1, dst.stride, src.height, blocked, g);
    box_columns_bpp1_scalar_range(src, dst, g, x1 + blocked, x2);
}

void box_columns_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    window const g(r);
    // Counted in pixels here, so the sweep gets 4 * blocked bytes. Each byte column has its own
    // sum, which lets the one-byte sweep serve four-byte pixels unchanged.
    int const blocked = (x2 - x1 + 1) / 16 * 16;
    box_columns_swept(src.data + 4 * x1, src.stride, dst.data + 4 * x1, dst.stride, src.height, 4 * blocked, g);
    box_columns_bpp4_scalar_range(src, dst, g, x1 + blocked, x2);
}

// Loads exactly four bytes, so the last pixel of a row can be read without touching memory beyond
// it. Byte c of the pixel lands in lane c.
inline __m128i pixel_sums(std::uint8_t const* p)
{
    __m128i const z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(load_u32(p))), z), z);
}

void box_rows_bpp4(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    __m128 const reciprocal = _mm_set1_ps(g.reciprocal);
    int const n = src.width;
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t const* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        // One channel with values 10, 20, 60 and r = 1 starts at 20. At x = 0 it adds 20, writes
        // 40 / 3 = 13 and drops 10; at x = 1 it adds 60 and writes 90 / 3 = 30.
        __m128i sum = first_window4(n, r, [&](int k) { return pixel_sums(s + 4 * k); });
        for (int x = 0; x < n; ++x) {
            sum = _mm_add_epi32(sum, pixel_sums(s + 4 * (x + r < n ? x + r : n - 1)));
            __m128i const q = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), reciprocal));
            __m128i const packed = _mm_packs_epi32(q, q);
            store_u32(d + 4 * x, std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed))));
            sum = _mm_sub_epi32(sum, pixel_sums(s + 4 * (x - r > 0 ? x - r : 0)));
        }
    }
}

// The exact ramp of four alpha sums; negative results become 0.
inline __m128i ramp4_lanes(__m128i sum, window const& g)
{
    // For r = 1, t is 382 and w is 765, so a sum of 574 gives 192 * 255 / 383 = 127 after
    // truncation, as in ramp4. No upper clamp is needed, because 2r + 1 alphas cannot add up to
    // more than w.
    __m128i const over = _mm_sub_epi32(sum, _mm_set1_epi32(g.t));
    __m128d const scale = _mm_set1_pd(255.0), span = _mm_set1_pd(double(g.w - g.t));
    __m128d const lo = _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(over), scale), span);
    // A register holds two doubles, so the shuffle moves the upper two sums down for the second
    // conversion.
    __m128d const hi = _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(over, _MM_SHUFFLE(1, 0, 3, 2))), scale), span);
    __m128i const v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    return _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128()));
}

// Four adjacent pixels down all rows of the temporary.
void transparent_block4(pixel_plane const& tmp, pixel_plane const& img, int x, window const& g)
{
    int const r = g.r, n = tmp.height;
    // The shift leaves the top byte of each pixel, its alpha, as a 32-bit value ready for summing.
    auto alphas = [&](int y) { return _mm_srli_epi32(load16(tmp.row(y) + 4 * x), 24); };
    __m128i sum = first_window4(n, r, alphas);
    __m128i const colour = _mm_set1_epi32(0x00FFFFFF);
    for (int y = 0; y < n; ++y) {
        sum = _mm_add_epi32(sum, alphas(y + r < n ? y + r : n - 1));
        __m128i const t = load16(tmp.row(y) + 4 * x);
        // Lanes whose temporary alpha is 0 become all ones and select the old image pixel. This
        // stands in for the skipped store of the scalar column, since all four pixels are written
        // back together.
        __m128i const keep = _mm_cmpeq_epi32(_mm_srli_epi32(t, 24), _mm_setzero_si128());
        __m128i const fresh = _mm_or_si128(_mm_and_si128(t, colour), _mm_slli_epi32(ramp4_lanes(sum, g), 24));
        std::uint8_t* out = img.row(y) + 4 * x;
        __m128i const old = load16(out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, fresh)));
        sum = _mm_sub_epi32(sum, alphas(y - r > 0 ? y - r : 0));
    }
}

void transparent_columns_bpp4(pixel_plane const& tmp, pixel_plane const& img, int r, int x1, int x2)
{
    window const g(r);
    // Rounded to 16 pixels although a block covers four, so up to 15 columns fall to the scalar
    // body.
    int const blocked = (x2 - x1 + 1) / 16 * 16;
    for (int x = x1; x < x1 + blocked; x += 4)
        transparent_block4(tmp, img, x, g);
    transparent_columns_bpp4_scalar_range(tmp, img, g, x1 + blocked, x2);
}

void shrink_columns_bpp1(pixel_plane const& src, pixel_plane const& dst, int r, int x1, int x2)
{
    // Takes the radius itself: the pass counts zeros in the window and needs no scale or
    // threshold.
    shrink_columns_bpp1_scalar_range(src, dst, r, x1, x2);
}

// The vector type V for the erosion templates. In keep_nonzero the comparison yields 255 where v
// is 0, and the and-not clears those bytes of img.
struct bytes16
{
    static constexpr int width = 16;
    static __m128i load(std::uint8_t const* p) { return load16(p); }
    static void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static __m128i min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i keep_nonzero(__m128i img, __m128i v) { return _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), img); }
};

// scratch must hold n + 2r bytes, the row with its ends repeated r times. For r = 3 the doubling
// stops at p = 4, and the minima starting at x and x + 3 together cover the seven values.
void shrink_row_minima(std::uint8_t const* src, std::uint8_t* dst, std::uint8_t* scratch, int n, int r)
{
    shrink_row_minima_vec<bytes16>(src, dst, scratch, n, r);
}

// Needs count of at least 1, as rows[0] is read first. A pixel is cleared when one of the rows
// holds 0 at its x, and otherwise keeps its value.
void shrink_apply(std::uint8_t* img, std::uint8_t const* const* rows, int count, int n)
{
    shrink_apply_vec<bytes16>(img, rows, count, n);
}

} // namespace

filter_kernel_set const& filter_kernels_sse2()
{
    // Passes without a vector form here use the shared scalar bodies. Unlike the scalar set, this
    // one fills both single-pass erosion slots.
    static filter_kernel_set const set = {
        "sse2",
        box_rows_bpp1_scalar,
        box_columns_bpp1,
        box_rows_bpp4,
        box_columns_bpp4,
        transparent_rows_bpp1_scalar,
        transparent_columns_bpp1_scalar,
        transparent_rows_bpp4_scalar,
        transparent_columns_bpp4,
        shrink_rows_bpp1_scalar,
        shrink_columns_bpp1,
        shrink_row_minima,
        shrink_apply,
        box_step,
    };
    return set;
}

} // namespace tl
