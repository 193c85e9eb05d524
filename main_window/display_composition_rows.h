#pragma once

// The per-pixel code of the display pass, included by the pass itself and by
// its AVX2 build. Its code has internal linkage and calls no shared inline
// function (std::min included), so that neither build's code can stand in
// for the other's.

#include "display_composition.h"

#include <cstdint>

namespace vireo::display_rows {

// One row's scratch as the row code sees it: the gathered pixels and, for
// hatching, the colours before packing and which of them reach a limit.
// Plain pointers, so that code built for other processors shares no type
// with members.
struct row_pointers
{
    std::uint32_t const* in;
    std::uint32_t const* marks;
    float* r;
    float* g;
    float* b;
    std::int32_t* clipped;
};

using row_function = void (*)(row_pointers const&, std::int32_t const*, int, display_adjustments, std::uint32_t,
                              std::uint32_t*);

// What a pass composes besides the scaled image.
struct row_switches
{
    bool markings = false;
    bool adjust = false;
    bool hatching = false;
};

// The AVX2 build's row code (display_composition_avx2.cpp).
row_function row_function_avx2(row_switches switches);

namespace {

// std::min and std::max, of this build.
inline float min_of(float a, float b) { return b < a ? b : a; }
inline float max_of(float a, float b) { return a < b ? b : a; }

// Written as min and max so they compile to single instructions, not branches
// that noisy pictures mispredict.
inline float clamp01(float v) { return min_of(max_of(v, 0.f), 1.f); }

// Nearest integer with ties to even, saturated to a byte. Adding and taking
// away 1.5 * 2^23 rounds in the default rounding mode without a library call.
// Rounding before saturating gives the same byte for every float (checked
// over all 2^32) and, unlike the other order, lets the compiler vectorise.
inline int to_byte(float v)
{
    float const rounded = (v * 255.f + 12582912.f) - 12582912.f;
    // max(rounded, 0) also turns a NaN into 0.
    return int(min_of(max_of(0.f, rounded), 255.f));
}


inline std::uint32_t pack(float r, float g, float b, std::uint32_t alpha)
{
    return std::uint32_t(to_byte(r)) << 16 | std::uint32_t(to_byte(g)) << 8 | std::uint32_t(to_byte(b)) | alpha << 24;
}

// The per-pixel work of one row after the gather: plain loops without
// branches, one per combination of the pass's switches, so that the compiler
// turns each into vector code; the arithmetic is the same, in the same order,
// as one pixel at a time. Hatching only flags the pixels at a limit (few in
// a photograph); they are finished one by one afterwards.
template <bool Markings, bool Adjust, bool Hatching>
void compose_row(row_pointers const& row, std::int32_t const* __restrict outside, int n,
                 display_adjustments const adj, std::uint32_t const background, std::uint32_t* __restrict dst)
{
    constexpr float inv255 = 1.f / 255.f;
    // Distinct arrays: saying so spares the loop its overlap checks.
    std::uint32_t const* __restrict in = row.in;
    std::uint32_t const* __restrict marks = row.marks;
    float* __restrict rs = row.r;
    float* __restrict gs = row.g;
    float* __restrict bs = row.b;
    std::int32_t* __restrict clipped = row.clipped;
    for (int i = 0; i < n; ++i) {
        std::uint32_t const p = in[i];
        float b = float(int(p & 255u)) * inv255, g = float(int(p >> 8 & 255u)) * inv255;
        float r = float(int(p >> 16 & 255u)) * inv255, a = float(int(p >> 24)) * inv255;
        if (Markings) {
            // A transparent mark is taken as zero, whatever colour it holds:
            // keep is then 1 and the added parts 0, the pixel stays exact.
            std::uint32_t const m = marks[i] >> 24 ? marks[i] : 0u;
            float const keep = 1.f - float(int(m >> 24)) * inv255;
            b = b * keep + float(int(m & 255u)) * inv255;
            g = g * keep + float(int(m >> 8 & 255u)) * inv255;
            r = r * keep + float(int(m >> 16 & 255u)) * inv255;
            a = a * keep + float(int(m >> 24)) * inv255;
        }
        int const alpha = int(a * 255.f + 0.25f);

        if (Adjust) {
            float const mean = (r + g + b) / 3.f;
            float const lum = clamp01(mean + adj.luminance);
            r = clamp01((r - mean) * adj.chroma + lum);
            g = clamp01((g - mean) * adj.chroma + lum);
            b = clamp01((b - mean) * adj.chroma + lum);
            r = (r - 0.5f) * adj.contrast + 0.5f;
            g = (g - 0.5f) * adj.contrast + 0.5f;
            b = (b - 0.5f) * adj.contrast + 0.5f;
        }

        if (Hatching) {
            float const lo = min_of(min_of(r, g), b), hi = max_of(max_of(r, g), b);
            clipped[i] = (lo <= 0.001f) | (hi >= 0.999f);
            rs[i] = r;
            gs[i] = g;
            bs[i] = b;
        }

        std::uint32_t const colour = pack(r, g, b, std::uint32_t(alpha));
        // outside[i] is all ones or zero: a select without a branch.
        dst[i] = (colour & ~std::uint32_t(outside[i])) | (background & std::uint32_t(outside[i]));
    }
}

// The row code for the pass's switches.
row_function row_function_of(row_switches switches)
{
    static row_function const all[8] = {
        compose_row<false, false, false>, compose_row<false, false, true>, compose_row<false, true, false>,
        compose_row<false, true, true>,   compose_row<true, false, false>, compose_row<true, false, true>,
        compose_row<true, true, false>,   compose_row<true, true, true>,
    };
    return all[(switches.markings ? 4 : 0) + (switches.adjust ? 2 : 0) + (switches.hatching ? 1 : 0)];
}

} // namespace

} // namespace vireo::display_rows
