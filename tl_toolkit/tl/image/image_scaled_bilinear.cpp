#include "tl/core/exception.h"
#include "tl/core/instruction_set.h"
#include "tl/image/image_raster.h"
#include "tl/core/threaded_process.h"
#include "tl/image/image_scaled_kernels.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <functional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tl {

namespace {

// Halves away from zero, then one byte.
inline std::uint8_t round_byte(float v)
{
    int const i = int(v + (v < 0 ? -0.49999997f : 0.49999997f));
    return std::uint8_t(std::clamp(i, 0, 255));
}

// Area averaging of lines of S samples down to D results (D <= S), in units
// where a sample is D long and a result S long. The sequence of steps is the
// same for every line, so a band of lines is reduced together: add(k, weight)
// adds sample k of every line into the accumulators, set(k, weight) restarts
// them with it, put(j) writes result j and clear() zeroes them.
template <typename Add, typename Set, typename Emit, typename Clear>
void area_reduce(int S, int D, Add add, Set set, Emit put, Clear clear)
{
    std::int64_t g = S;
    int k = 0;
    for (int j = 0; j < D; ++j) {
        while (g >= D) {
            add(std::min(k, S - 1), 1.f);
            g -= D;
            ++k;
        }
        if (g > 0) {
            add(std::min(k, S - 1), float(g) / float(D));
            g -= D;
        }
        put(j);
        if (g != 0) {
            set(k, float(-g) / float(D));
            ++k;
        } else {
            clear();
        }
        g += S;
    }
}

// Four floats in one register; the same per-lane operations as scalar
// code, so results do not depend on the grouping.
typedef float f4 __attribute__((vector_size(16)));
typedef std::uint8_t u8x4 __attribute__((vector_size(4)));

inline f4 load4(std::uint8_t const* p)
{
#ifdef __SSE2__
    int word;
    std::memcpy(&word, p, 4);
    __m128i const zero = _mm_setzero_si128();
    __m128i const v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    return f4(_mm_cvtepi32_ps(v));
#else
    u8x4 v;
    std::memcpy(&v, p, 4);
    return __builtin_convertvector(v, f4);
#endif
}

// round_byte of each lane.
inline void store4(std::uint8_t* p, f4 v)
{
#ifdef __SSE2__
    __m128 const x = __m128(v);
    __m128 const half = _mm_or_ps(_mm_set1_ps(0.49999997f), _mm_and_ps(x, _mm_set1_ps(-0.f)));
    __m128i const i = _mm_cvttps_epi32(_mm_add_ps(x, half));
    __m128i const bytes = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
    int const word = _mm_cvtsi128_si32(bytes);
    std::memcpy(p, &word, 4);
#else
    for (int c = 0; c < 4; ++c)
        p[c] = round_byte(v[c]);
#endif
}

// The rows step for R rows at once: the steps are the same for every row, and the
// rows' sums are independent, so they run side by side without waiting on
// each other's additions. Each row still adds its samples in the same order.
template <int C, int R>
void area_row_group(std::uint8_t const* const* in, std::uint8_t* const* out, int S, int D)
{
    float const scale = float(D) / float(S);
    if constexpr (C == 4) {
        f4 a[R] = {};
        area_reduce(
            S, D,
            [&](int k, float w) {
                for (int r = 0; r < R; ++r)
                    a[r] += load4(in[r] + k * 4) * w;
            },
            [&](int k, float w) {
                for (int r = 0; r < R; ++r)
                    a[r] = load4(in[r] + k * 4) * w;
            },
            [&](int j) {
                for (int r = 0; r < R; ++r)
                    store4(out[r] + j * 4, a[r] * scale);
            },
            [&] {
                for (int r = 0; r < R; ++r)
                    a[r] = f4{0, 0, 0, 0};
            });
    } else {
        float a[R] = {};
        area_reduce(
            S, D,
            [&](int k, float w) {
                for (int r = 0; r < R; ++r)
                    a[r] += float(in[r][k]) * w;
            },
            [&](int k, float w) {
                for (int r = 0; r < R; ++r)
                    a[r] = float(in[r][k]) * w;
            },
            [&](int j) {
                for (int r = 0; r < R; ++r)
                    out[r][j] = round_byte(a[r] * scale);
            },
            [&] {
                for (int r = 0; r < R; ++r)
                    a[r] = 0.f;
            });
    }
}

// area_reduce's steps for results j1 .. j2 - 1 only: the steps before j1 are
// followed without reading, and the last of them restarts the accumulators
// exactly as a full run would.
template <typename Add, typename Set, typename Emit, typename Clear>
void area_reduce_range(int S, int D, int j1, int j2, Add add, Set set, Emit put, Clear clear)
{
    std::int64_t g = S;
    int k = 0;
    for (int j = 0; j < j2; ++j) {
        bool const live = j >= j1;
        while (g >= D) {
            if (live)
                add(std::min(k, S - 1), 1.f);
            g -= D;
            ++k;
        }
        if (g > 0) {
            if (live)
                add(std::min(k, S - 1), float(g) / float(D));
            g -= D;
        }
        if (live)
            put(j);
        bool const next_live = j + 1 >= j1 && j + 1 < j2;
        if (g != 0) {
            if (next_live)
                set(k, float(-g) / float(D));
            ++k;
        } else if (next_live) {
            clear();
        }
        g += S;
    }
}

// Both passes for result rows j1 .. j2 - 1: the source rows they cover are
// reduced to the result's width when the column sums first need them, four
// at a time, so no intermediate image goes through memory. The same
// operations in the same order as a rows pass into an intermediate image
// followed by a columns pass over it.
template <int C>
void area_band(raster const& src, raster const& dst, int j1, int j2)
{
    int const S = src.height, D = dst.height, W = dst.width;
    int const n = W * C;
    float const scale = float(D) / float(S);
    int const groups = n / 4;
    std::vector<f4> a(std::size_t(groups + 1), f4{0, 0, 0, 0});
    f4* acc = a.data();
    float* tail = reinterpret_cast<float*>(acc + groups); // the last n % 4 values
    constexpr int group = 4;
    std::vector<std::uint8_t> cache(std::size_t(group) * std::size_t(n) + 16);
    int cached_first = 0, cached_count = 0;
    auto reduced = [&](int k) -> std::uint8_t const* {
        if (k < cached_first || k >= cached_first + cached_count) {
            int const rows = std::min(group, S - k);
            std::uint8_t const* in[group];
            std::uint8_t* out[group];
            for (int r = 0; r < rows; ++r) {
                in[r] = src.row(k + r);
                out[r] = cache.data() + std::size_t(r) * std::size_t(n);
            }
            if (rows == group) {
                area_row_group<C, group>(in, out, src.width, W);
            } else {
                for (int r = 0; r < rows; ++r)
                    area_row_group<C, 1>(in + r, out + r, src.width, W);
            }
            cached_first = k;
            cached_count = rows;
        }
        return cache.data() + std::size_t(k - cached_first) * std::size_t(n);
    };
    area_reduce_range(
        S, D, j1, j2,
        [&](int k, float w) {
            std::uint8_t const* in = reduced(k);
            for (int g = 0; g < groups; ++g)
                acc[g] += load4(in + g * 4) * w;
            for (int i = groups * 4; i < n; ++i)
                tail[i - groups * 4] += float(in[i]) * w;
        },
        [&](int k, float w) {
            std::uint8_t const* in = reduced(k);
            for (int g = 0; g < groups; ++g)
                acc[g] = load4(in + g * 4) * w;
            for (int i = groups * 4; i < n; ++i)
                tail[i - groups * 4] = float(in[i]) * w;
        },
        [&](int j) {
            std::uint8_t* out = dst.row(j);
            for (int g = 0; g < groups; ++g)
                store4(out + g * 4, acc[g] * scale);
            for (int i = groups * 4; i < n; ++i)
                out[i] = round_byte(tail[i - groups * 4] * scale);
        },
        [&] { std::fill(a.begin(), a.end(), f4{0, 0, 0, 0}); });
}

// log2 of S / D when that is a whole power of two, else -1.
int power_of_two_factor(int S, int D)
{
    for (int k = 0; k <= 8; ++k)
        if (std::int64_t(D) << k == S)
            return k;
    return -1;
}

// Area reduction by whole power-of-two factors fx = 2^kx, fy = 2^ky: every
// result is the average of whole samples, and the float steps then round
// exactly like (sum + f / 2) >> k, so integer sums give the same bytes with
// far less work. Rows first, then columns, as the general path.
template <int C>
void area_box_band(raster const& src, raster const& dst, int kx, int ky, int j1, int j2)
{
    int const fx = 1 << kx, fy = 1 << ky;
    int const n = dst.width * C;
    std::vector<std::uint16_t> sums(std::size_t(n) + 1);
    std::uint16_t* sum = sums.data();
    for (int j = j1; j < j2; ++j) {
        std::fill(sums.begin(), sums.end(), std::uint16_t(0));
        for (int r = 0; r < fy; ++r) {
            std::uint8_t const* in = src.row(j * fy + r);
            if (fx == 1) {
                for (int i = 0; i < n; ++i)
                    sum[i] = std::uint16_t(sum[i] + in[i]);
                continue;
            }
            int x = 0;
#ifdef __SSE2__
            // Four pixels a load, channels in 16-bit lanes: the plain loop
            // below is not vectorised by the compiler.
            if (C == 4 && fx >= 4) {
                __m128i const zero = _mm_setzero_si128(), half = _mm_set1_epi16(short(fx >> 1));
                __m128i const shift = _mm_cvtsi32_si128(kx);
                for (; x < n; x += 4) {
                    std::uint8_t const* p = in + std::size_t(x) * std::size_t(fx);
                    __m128i acc = zero;
                    for (int i = 0; i < fx * 4; i += 16) {
                        __m128i const v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + i));
                        acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
                    }
                    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
                    __m128i const mid = _mm_srl_epi16(_mm_add_epi16(acc, half), shift);
                    __m128i const old = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(sum + x));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(sum + x), _mm_add_epi16(old, mid));
                }
            }
#endif
            for (; x < n; x += C) {
                std::uint8_t const* p = in + std::size_t(x) * std::size_t(fx);
                unsigned s[C] = {};
                for (int i = 0; i < fx; ++i)
                    for (int c = 0; c < C; ++c)
                        s[c] += p[i * C + c];
                for (int c = 0; c < C; ++c)
                    sum[x + c] = std::uint16_t(sum[x + c] + ((s[c] + (fx >> 1)) >> kx));
            }
        }
        std::uint8_t* out = dst.row(j);
        for (int i = 0; i < n; ++i)
            out[i] = std::uint8_t((sum[i] + (fy >> 1)) >> ky);
    }
}

// The four channels of a pixel in 16-bit lanes, so one 64-bit multiply
// weighs all of them: a lane holds at most 255 * 256, so nothing carries.
inline std::uint64_t widen(std::uint32_t p)
{
    std::uint64_t v = p;
    v = (v | v << 16) & 0x0000ffff0000ffffull;
    return (v | v << 8) & 0x00ff00ff00ff00ffull;
}
inline std::uint32_t narrow(std::uint64_t v)
{
    v = (v | v >> 8) & 0x0000ffff0000ffffull;
    return std::uint32_t(v | v >> 16);
}
// (a * (256 - f) + b * f) >> 8 in every channel.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b, unsigned f)
{
    return ((a * (256 - f) + b * f) >> 8) & 0x00ff00ff00ff00ffull;
}

void mix_rows_scalar(std::uint32_t const* top, std::uint32_t const* bottom, unsigned fy, std::uint64_t* mixed, int count)
{
    for (int i = 0; i < count; ++i)
        mixed[i] = mix(widen(top[i]), widen(bottom[i]), fy);
}

void mix_columns_scalar(std::uint64_t const* mixed, int const* col, std::uint64_t const* weights, std::uint32_t* out,
                        int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = narrow(mix(mixed[col[i]], mixed[col[i] + 1], unsigned(weights[2 * i + 1] & 0xffff)));
}

// Four bytes per pixel, 8-bit weights, no half-pixel shift. Coordinates are
// full-width integers and clamped, so every read stays inside the source.
// Each result row first mixes its two source rows, then the columns; the
// mixed row ends in a copy of its last pixel, the right neighbour of the
// source's last column.
void bilinear_4(raster const& src, raster const& dst, QRect band, bilinear_kernel_set const& k)
{
    int const W = src.width, H = src.height;
    float const ax = float(W) / float(dst.width);
    float const ay = float(H) / float(dst.height);
    int const x1 = band.left(), x2 = band.right();
    int const n = x2 - x1 + 1;
    std::vector<int> col(static_cast<std::size_t>(n));
    std::vector<std::uint64_t> weights(2 * std::size_t(n));
    for (int x = x1; x <= x2; ++x) {
        float const xf = float(x) * ax;
        int const c = std::min(int(xf), W - 1);
        col[std::size_t(x - x1)] = c;
        std::uint64_t const fx = std::uint64_t(std::clamp(int((xf - float(c)) * 256.f), 0, 256));
        weights[2 * std::size_t(x - x1)] = (256 - fx) * 0x0001000100010001ull;
        weights[2 * std::size_t(x - x1) + 1] = fx * 0x0001000100010001ull;
    }
    int const c_first = col.front(), c_last = std::min(col[std::size_t(n - 1)] + 1, W - 1);
    for (int i = 0; i < n; ++i)
        col[std::size_t(i)] -= c_first;
    int const m = c_last - c_first + 1;
    std::vector<std::uint64_t> mixed(std::size_t(m) + 1);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        float const yf = float(y) * ay;
        int const r = std::min(int(yf), H - 1);
        unsigned const fy = unsigned(std::clamp(int((yf - float(r)) * 256.f), 0, 256));
        auto const* top = reinterpret_cast<std::uint32_t const*>(src.row(r)) + c_first;
        auto const* bottom = reinterpret_cast<std::uint32_t const*>(src.row(r < H - 1 ? r + 1 : r)) + c_first;
        k.mix_rows(top, bottom, fy, mixed.data(), m);
        mixed[std::size_t(m)] = mixed[std::size_t(m - 1)];
        k.mix_columns(mixed.data(), col.data(), weights.data(), reinterpret_cast<std::uint32_t*>(dst.row(y)) + x1, n);
    }
}

// One byte per pixel, fixed point in 1/1024 of a source pixel with the offset
// (D div S) - 480. Positions past the last column or row are clamped to it.
void bilinear_1(raster const& src, raster const& dst, int first_row, int end_row)
{
    int const W = src.width, H = src.height;
    float const rx = float(W * 1024.0 / dst.width);
    float const ry = float(H * 1024.0 / dst.height);
    int const ox = dst.width / W - 480;
    int const oy = dst.height / H - 480;
    auto fixed = [](float pos, int offset) {
        std::int64_t v = std::int64_t(pos) + offset;
        return v <= 0 ? std::int64_t(0) : v;
    };
    std::vector<int> col(std::size_t(dst.width)), fxs(col.size());
    for (int x = 0; x < dst.width; ++x) {
        std::int64_t const X = fixed(float(x) * rx, ox);
        col[std::size_t(x)] = int(std::min<std::int64_t>(X >> 10, W - 1));
        fxs[std::size_t(x)] = int((X >> 2) & 0xff);
    }
    for (int y = first_row; y < end_row; ++y) {
        std::int64_t const Y = fixed(float(y) * ry, oy);
        int const r = int(std::min<std::int64_t>(Y >> 10, H - 1));
        unsigned const fy = unsigned((Y >> 2) & 0xff);
        std::uint8_t const* top = src.row(r);
        std::uint8_t const* bottom = src.row(r < H - 1 ? r + 1 : r);
        std::uint8_t* out = dst.row(y);
        for (int x = 0; x < dst.width; ++x) {
            int const c = col[std::size_t(x)];
            unsigned const fx = unsigned(fxs[std::size_t(x)]);
            int const c2 = c < W - 1 ? c + 1 : c;
            unsigned const left = (top[c] * (256 - fy) + bottom[c] * fy) >> 8;
            unsigned const right = (top[c2] * (256 - fy) + bottom[c2] * fy) >> 8;
            out[x] = std::uint8_t((left * (256 - fx) + right * fx) >> 8);
        }
    }
}

// Result rows in small chunks taken by whichever band runner is free: with
// one equal band per thread, a thread that starts late or shares its core
// holds up the whole run.
void rows_in_chunks(int height, std::function<void(int first, int end)> const& rows)
{
    int const threads = threaded_process_band_count();
    int const chunks = std::min(height, threads * 4);
    std::atomic<int> next{0};
    image_threaded_process<0>(QRect(0, 0, 1, threads), [&](QRect) {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
            rows(int(std::int64_t(height) * c / chunks), int(std::int64_t(height) * (c + 1) / chunks));
    }, false);
}

template <typename Impl>
int pixel_size(image_unified<Impl> const& image)
{
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        return image.depth() / 8;
    else
        return image.bytes_per_pixel();
}

} // namespace

bilinear_kernel_set const& bilinear_kernels_scalar()
{
    static bilinear_kernel_set const set = {"scalar", mix_rows_scalar, mix_columns_scalar};
    return set;
}

#ifdef TL_NO_X86_KERNELS
// Without the x86 kernel files (other processors) the plain kernels serve.
bilinear_kernel_set const& bilinear_kernels_sse2() { return bilinear_kernels_scalar(); }
bilinear_kernel_set const& bilinear_kernels_avx2() { return bilinear_kernels_scalar(); }
#endif

bilinear_kernel_set const& bilinear_kernels()
{
    // The filters' choice, so one switch forces every vector path.
    switch (active_instruction_set()) {
    case filter_instruction_set::avx2:
        return bilinear_kernels_avx2();
    case filter_instruction_set::sse2:
        return bilinear_kernels_sse2();
    case filter_instruction_set::scalar:
    case filter_instruction_set::automatic:
        break;
    }
    return bilinear_kernels_scalar();
}

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_bilinear(int width, int height) const
{
    int const bpp = pixel_size(*this);
    if (this->width() > 0 && this->height() > 0)
        TL_ASSERT(bpp==1||bpp==4);
    if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        // Display results are always 32-bit: scale 8-bit sources as 32-bit.
        if (bpp == 1) {
            image_unified wide(this->convertToFormat(QImage::Format_ARGB32));
            wide.copy_flags_and_tags_from(*this);
            return wide.scaled_bilinear(width, height);
        }
    }
    int const W = width < 1 ? 10 : width;
    int const H = height < 1 ? 10 : height;

    image_unified result;
    std::future<void> attributes;
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        if (bpp == 1)
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, pixel<1, unsigned char>(0));
        else if (!raster_of(static_cast<Impl const&>(*this)).empty()) // the bands write every pixel
            static_cast<image_freeimage&>(result) = image_freeimage::uncleared(W, H);
        else
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, false);
    } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        static_cast<QImage&>(result) = image_crossbreed(W, H, pixel_argb(0xffffffff));
        result.copy_flags_and_tags_from(*this);
    } else {
        result = image_unified(W, H, false);
        result.copy_flags_and_tags_from(*this);
    }
    raster const src = raster_of(static_cast<Impl const&>(*this));
    raster const dst = writable_raster_of(static_cast<Impl&>(result));
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        // The profile and its two transforms take milliseconds on one thread;
        // they are made beside the 4-byte bands, which see only the rasters.
        if (bpp == 4)
            attributes = std::async(std::launch::async, [&result, this] { result.copy_attributes_from(this); });
        else
            result.copy_attributes_from(this);
    }
    if (src.empty() || dst.empty()) {
        if (attributes.valid())
            attributes.get();
        return result;
    }

    if (src.width >= W && src.height >= H) {
        int const kx = power_of_two_factor(src.width, W), ky = power_of_two_factor(src.height, H);
        rows_in_chunks(dst.height, [src, dst, bpp, kx, ky](int first, int end) {
            if (kx >= 0 && ky >= 0 && bpp == 4)
                area_box_band<4>(src, dst, kx, ky, first, end);
            else if (kx >= 0 && ky >= 0)
                area_box_band<1>(src, dst, kx, ky, first, end);
            else if (bpp == 4)
                area_band<4>(src, dst, first, end);
            else
                area_band<1>(src, dst, first, end);
        });
    } else if (bpp == 4) {
        bilinear_kernel_set const& kernels = bilinear_kernels();
        rows_in_chunks(dst.height, [src, dst, &kernels](int first, int end) {
            bilinear_4(src, dst, QRect(0, first, dst.width, end - first), kernels);
        });
    } else {
        image_threaded_process<Impl, 0>(
            result, [src, dst](image_unified&, unified_pixel_iterator<Impl> begin, unified_pixel_iterator<Impl> end,
                               unsigned int) {
                int first = 0, last_end = 0;
                band_rows(begin, end, dst.pitch, first, last_end);
                bilinear_1(src, dst, first, last_end);
            });
    }
    if (attributes.valid())
        attributes.get();
    return result;
}

template image_unified<image_freeimage> image_unified<image_freeimage>::scaled_bilinear(int, int) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_bilinear(int, int) const;
template image_unified<image_simple<1, unsigned char>>
image_unified<image_simple<1, unsigned char>>::scaled_bilinear(int, int) const;
template image_unified<image_simple<4, unsigned char>>
image_unified<image_simple<4, unsigned char>>::scaled_bilinear(int, int) const;

} // namespace tl
