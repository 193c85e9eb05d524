#pragma once

// Scalar line bodies shared by the filter kernels. Included by kernels built
// with different instruction sets, so everything here has internal linkage:
// an AVX2 copy must never be picked by the linker for the other kernels.

#include "tl/filters/filter_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tl {
namespace {

inline int clamp_index(int k, int n) { return k < 0 ? 0 : (k >= n ? n - 1 : k); }

// Nearest integer, halves to even (the vector conversion's rounding).
inline int round_even(float v)
{
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvt_ss2si(_mm_set_ss(v));
#else
    return int(std::nearbyint(v));
#endif
}

inline std::uint8_t saturate_u8(int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The box blur's value of a window sum: S / (2r + 1) to the nearest integer.
inline std::uint8_t box_value(int sum, float reciprocal) { return saturate_u8(round_even(float(sum) * reciprocal)); }
inline std::uint8_t box_value_divided(int sum, float divisor) { return std::uint8_t(std::lround(float(sum) / divisor)); }

// Sum of positions -r .. r-1 of a line of n values, ends repeated: the
// window before the first output is complete.
template <typename Get>
inline int first_window(int n, int r, Get get)
{
    int const inside = r < n ? r : n;
    int sum = r * get(0);
    for (int k = 0; k < inside; ++k)
        sum += get(k);
    if (r > n)
        sum += (r - n) * get(n - 1);
    return sum;
}

// Window geometry of one call.
struct window
{
    int r;
    int w;         // (2r + 1) * 255, a fully covered window
    int t;         // threshold of the four-byte ramp: 255r + 127
    float reciprocal;
    float divisor;

    explicit window(int radius)
        : r(radius), w(radius * 510 + 255), t(radius * 255 + 127), reciprocal(1.0f / float(2 * radius + 1)),
          divisor(float(2 * radius + 1))
    {
    }
};

// Coverage ramps. Computed exactly, so a fully covered window gives 255 at
// every radius and every kernel gives the same value.
inline int ramp4(int sum, window const& g)
{
    if (sum <= g.t)
        return 0;
    std::int64_t const v = std::int64_t(sum - g.t) * 255 / (g.w - g.t);
    return v > 255 ? 255 : int(v);
}
inline int mean1(int sum, window const& g) { return sum / (2 * g.r + 1); }
inline int ramp1(int sum, window const& g)
{
    if (2 * std::int64_t(sum) <= g.w)
        return 0;
    std::int64_t const v = (2 * std::int64_t(sum) - g.w) * 255 / g.w;
    return v > 255 ? 255 : int(v);
}

inline std::uint32_t load_u32(std::uint8_t const* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// --- box blur -------------------------------------------------------------

// One line of one-byte values: step is the distance between neighbours.
inline void box_line_bpp1(std::uint8_t const* src, std::ptrdiff_t src_step, std::uint8_t* dst, std::ptrdiff_t dst_step,
                          int n, window const& g)
{
    int const r = g.r;
    auto at = [&](int k) { return int(src[std::ptrdiff_t(k) * src_step]); };
    int sum = first_window(n, r, at);
    for (int i = 0; i < n; ++i) {
        sum += at(i + r < n ? i + r : n - 1);
        dst[std::ptrdiff_t(i) * dst_step] = box_value(sum, g.reciprocal);
        sum -= at(i - r > 0 ? i - r : 0);
    }
}

// One line of four-byte pixels, four independent sums. divided: the
// division form used by the scalar remainder of the columns pass.
inline void box_line_bpp4(std::uint8_t const* src, std::ptrdiff_t src_step, std::uint8_t* dst, std::ptrdiff_t dst_step,
                          int n, window const& g, bool divided)
{
    int const r = g.r;
    for (int c = 0; c < 4; ++c) {
        auto at = [&](int k) { return int(src[std::ptrdiff_t(k) * src_step + c]); };
        int sum = first_window(n, r, at);
        for (int i = 0; i < n; ++i) {
            sum += at(i + r < n ? i + r : n - 1);
            dst[std::ptrdiff_t(i) * dst_step + c] = divided ? box_value_divided(sum, g.divisor) : box_value(sum, g.reciprocal);
            sum -= at(i - r > 0 ? i - r : 0);
        }
    }
}

inline void box_rows_bpp1_scalar(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    for (int y = y1; y <= y2; ++y)
        box_line_bpp1(src.row(y), 1, dst.row(y), 1, src.width, g);
}

inline void box_columns_bpp1_scalar_range(pixel_plane const& src, pixel_plane const& dst, window const& g, int x1, int x2)
{
    for (int x = x1; x <= x2; ++x)
        box_line_bpp1(src.data + x, src.stride, dst.data + x, dst.stride, src.height, g);
}

inline void box_rows_bpp4_scalar(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    for (int y = y1; y <= y2; ++y)
        box_line_bpp4(src.row(y), 4, dst.row(y), 4, src.width, g, false);
}

inline void box_columns_bpp4_scalar_range(pixel_plane const& src, pixel_plane const& dst, window const& g, int x1, int x2)
{
    for (int x = x1; x <= x2; ++x)
        box_line_bpp4(src.data + 4 * x, src.stride, dst.data + 4 * x, dst.stride, src.height, g, true);
}

// --- coverage ramps -------------------------------------------------------

// Four-byte rows: the ramp of the alpha window; transparent pixels stay 0,
// colour bytes are copied.
inline void transparent_row_bpp4(std::uint8_t const* s, std::uint8_t* d, int n, window const& g)
{
    int const r = g.r;
    auto alpha = [&](int k) { return int(s[4 * k + 3]); };
    int sum = first_window(n, r, alpha);
    for (int x = 0; x < n; ++x) {
        sum += alpha(x + r < n ? x + r : n - 1);
        std::uint32_t const p = load_u32(s + 4 * x);
        int const a = (p >> 24) == 0 ? 0 : ramp4(sum, g);
        store_u32(d + 4 * x, (p & 0x00FFFFFFu) | (std::uint32_t(a) << 24));
        sum -= alpha(x - r > 0 ? x - r : 0);
    }
}

// Four-byte column: pixels transparent in the temporary are left as they are.
inline void transparent_column_bpp4(pixel_plane const& tmp, pixel_plane const& img, int x, window const& g)
{
    int const r = g.r, n = tmp.height;
    auto alpha = [&](int k) { return int(tmp.row(k)[4 * x + 3]); };
    int sum = first_window(n, r, alpha);
    for (int y = 0; y < n; ++y) {
        sum += alpha(y + r < n ? y + r : n - 1);
        std::uint32_t const p = load_u32(tmp.row(y) + 4 * x);
        if ((p >> 24) != 0)
            store_u32(img.row(y) + 4 * x, (p & 0x00FFFFFFu) | (std::uint32_t(ramp4(sum, g)) << 24));
        sum -= alpha(y - r > 0 ? y - r : 0);
    }
}

inline void transparent_rows_bpp4_scalar(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    for (int y = y1; y <= y2; ++y)
        transparent_row_bpp4(src.row(y), dst.row(y), src.width, g);
}

inline void transparent_columns_bpp4_scalar_range(pixel_plane const& tmp, pixel_plane const& img, window const& g, int x1,
                                                  int x2)
{
    for (int x = x1; x <= x2; ++x)
        transparent_column_bpp4(tmp, img, x, g);
}

// One-byte: the window mean along the rows, the ramp down the columns.
inline void transparent_rows_bpp1_scalar(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    window const g(r);
    int const n = src.width;
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t const* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        auto at = [&](int k) { return int(s[k]); };
        int sum = first_window(n, r, at);
        for (int x = 0; x < n; ++x) {
            sum += at(x + r < n ? x + r : n - 1);
            d[x] = s[x] == 0 ? 0 : saturate_u8(mean1(sum, g));
            sum -= at(x - r > 0 ? x - r : 0);
        }
    }
}

inline void transparent_columns_bpp1_scalar(pixel_plane const& tmp, pixel_plane const& img, int r, int x1, int x2)
{
    window const g(r);
    int const n = tmp.height;
    for (int x = x1; x <= x2; ++x) {
        auto at = [&](int k) { return int(tmp.row(k)[x]); };
        int sum = first_window(n, r, at);
        for (int y = 0; y < n; ++y) {
            sum += at(y + r < n ? y + r : n - 1);
            if (tmp.row(y)[x] != 0)
                img.row(y)[x] = std::uint8_t(ramp1(sum, g));
            sum -= at(y - r > 0 ? y - r : 0);
        }
    }
}

// --- erosion --------------------------------------------------------------

// Rows: 255 where the window holds no zero, else 0.
inline void shrink_rows_bpp1_scalar(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    int const n = src.width;
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t const* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        auto zero = [&](int k) { return s[k] == 0 ? 1 : 0; };
        int count = first_window(n, r, zero);
        for (int x = 0; x < n; ++x) {
            count += zero(x + r < n ? x + r : n - 1);
            d[x] = count == 0 ? 255 : 0;
            count -= zero(x - r > 0 ? x - r : 0);
        }
    }
}

// Rows by runs of zeros: every output within r of a zero is 0. The same
// result as the running count, at the speed of memchr and memset where zeros
// are few.
inline void shrink_rows_bpp1_runs(pixel_plane const& src, pixel_plane const& dst, int r, int y1, int y2)
{
    int const n = src.width;
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t const* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        std::memset(d, 255, size_t(n));
        int x = 0, cleared = 0;
        while (x < n) {
            void const* hit = std::memchr(s + x, 0, size_t(n - x));
            if (!hit)
                break;
            int const a = int(static_cast<std::uint8_t const*>(hit) - s);
            int b = a + 1;
            while (b < n && s[b] == 0)
                ++b;
            std::int64_t lo = std::int64_t(a) - r, hi = std::int64_t(b) - 1 + r;
            if (lo < cleared)
                lo = cleared;
            if (hi > n - 1)
                hi = n - 1;
            if (hi >= lo) {
                std::memset(d + lo, 0, size_t(hi - lo + 1));
                cleared = int(hi + 1);
            }
            x = b;
        }
    }
}

// Columns: a pixel with a zero of the temporary in its window becomes 0.
inline void shrink_columns_bpp1_scalar_range(pixel_plane const& tmp, pixel_plane const& img, int r, int x1, int x2)
{
    int const n = tmp.height;
    for (int x = x1; x <= x2; ++x) {
        auto zero = [&](int k) { return tmp.row(k)[x] == 0 ? 1 : 0; };
        int count = first_window(n, r, zero);
        for (int y = 0; y < n; ++y) {
            count += zero(y + r < n ? y + r : n - 1);
            if (count != 0)
                img.row(y)[x] = 0;
            count -= zero(y - r > 0 ? y - r : 0);
        }
    }
}

// --- single-pass erosion --------------------------------------------------

// Pieces of the single-pass shrink over a vector type V, which gives width
// (bytes per register), load, store, min (of unsigned bytes) and
// keep_nonzero(img, v): img where v is not 0, else 0.

// m[i] = min(m[i], m[i + p]) for i < count; ascending, so in place.
template <typename V>
inline void min_step(std::uint8_t* m, int count, int p)
{
    int i = 0;
    for (; i + V::width <= count; i += V::width)
        V::store(m + i, V::min(V::load(m + i), V::load(m + i + p)));
    for (; i < count; ++i)
        m[i] = m[i + p] < m[i] ? m[i + p] : m[i];
}

// The window minimum by doubling: minima of 2, 4, .. p values, then two
// overlapping windows of p cover the 2r + 1.
template <typename V>
inline void shrink_row_minima_vec(std::uint8_t const* src, std::uint8_t* dst, std::uint8_t* scratch, int n, int r)
{
    int const w = 2 * r + 1, length = n + 2 * r;
    std::memset(scratch, src[0], size_t(r));
    std::memcpy(scratch + r, src, size_t(n));
    std::memset(scratch + r + n, src[n - 1], size_t(r));
    int p = 1;
    for (; 2 * p <= w; p *= 2)
        min_step<V>(scratch, length - 2 * p + 1, p);
    int const q = w - p;
    int x = 0;
    for (; x + V::width <= n; x += V::width)
        V::store(dst + x, V::min(V::load(scratch + x), V::load(scratch + x + q)));
    for (; x < n; ++x)
        dst[x] = scratch[x + q] < scratch[x] ? scratch[x + q] : scratch[x];
}

template <typename V>
inline void shrink_apply_vec(std::uint8_t* img, std::uint8_t const* const* rows, int count, int n)
{
    int x = 0;
    for (; x + V::width <= n; x += V::width) {
        auto v = V::load(rows[0] + x);
        for (int k = 1; k < count; ++k)
            v = V::min(v, V::load(rows[k] + x));
        V::store(img + x, V::keep_nonzero(V::load(img + x), v));
    }
    for (; x < n; ++x) {
        std::uint8_t v = rows[0][x];
        for (int k = 1; k < count; ++k)
            v = rows[k][x] < v ? rows[k][x] : v;
        if (v == 0)
            img[x] = 0;
    }
}

} // namespace
} // namespace tl
