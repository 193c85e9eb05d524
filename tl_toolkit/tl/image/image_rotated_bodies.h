#pragma once

// The band bodies of the free rotation. Both instruction sets compute every
// pixel with the same single-precision steps in the same order, so their
// results are identical:
//   - positions: sx = (c * dx + s * dy) + cx, sy = ((-s) * dx + c * dy) + cy;
//   - nearest sampling reads the pixel at the positions rounded to nearest,
//     ties to even (a truncation would send positions in (-1, 0) to row or
//     column 0 and shift the picture by up to a pixel);
//   - bilinear sampling reads each of the four taps by itself (clamped, or
//     the fill pixel outside the source); the 4-byte kind blends with the
//     four weight products in 1/16384 (rounded, the last one making the sum
//     exact) and rounds halves up, within 0.05 of the exact blend; the 1-byte
//     kind blends in single precision and rounds ties to even, the 3-byte
//     kind in integer steps.
// The vector file is compiled without contracting multiplies and adds into
// fused operations, which would round differently.

#include "tl/image/image_raster.h"
#include "tl/image/image_rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tl {
namespace rotation {

struct setup
{
    raster src;
    raster dst;
    float s = 0.f;
    float c = 1.f;
    float cx = 0.f;
    float cy = 0.f;
    bool interpolate = false;
    bool clamp = true;
    std::uint8_t fill[4] = {};
};

// Rows y1..y2 of the result.
void rows_sse2(setup const& k, int y1, int y2);
void rows_avx2(setup const& k, int y1, int y2);

// Internal linkage: each instruction-set file gets its own copy, compiled
// with its own flags.
namespace {

inline int nearest(float v) { return int(std::nearbyint(v)); }

// The 4-byte kind's bilinear weights of taps (x, y), (x + 1, y), (x, y + 1)
// and (x + 1, y + 1) in 1/16384: whole pixels blend in 16-bit lanes.
constexpr int weight_bits = 14;
struct weights
{
    int w00, w10, w01, w11;
};
inline weights bilinear_weights(float fx, float fy)
{
    float const ofx = 1.f - fx, ofy = 1.f - fy, scale = float(1 << weight_bits);
    int const w00 = nearest(ofx * ofy * scale), w10 = nearest(fx * ofy * scale), w01 = nearest(ofx * fy * scale);
    return {w00, w10, w01, (1 << weight_bits) - w00 - w10 - w01};
}

template <int BPP>
inline std::uint8_t const* tap(setup const& k, int x, int y)
{
    if (k.clamp)
        return k.src.at(std::clamp(x, 0, k.src.width - 1), std::clamp(y, 0, k.src.height - 1));
    if (x < 0 || y < 0 || x >= k.src.width || y >= k.src.height)
        return k.fill;
    return k.src.at(x, y);
}

// r(t): the product widened to double, plus 0.5, truncated.
inline int step_round(float t) { return int(double(t) + 0.5); }

template <int BPP>
inline void sample(setup const& k, float sx, float sy, std::uint8_t* out)
{
    if (!k.interpolate) {
        std::memcpy(out, tap<BPP>(k, nearest(sx), nearest(sy)), BPP);
        return;
    }
    float const flx = std::floor(sx), fly = std::floor(sy);
    int const x0 = int(flx), y0 = int(fly);
    float const fx = sx - flx, fy = sy - fly;
    float const ofx = 1.f - fx, ofy = 1.f - fy;
    std::uint8_t const* p00 = tap<BPP>(k, x0, y0);
    std::uint8_t const* p10 = tap<BPP>(k, x0 + 1, y0);
    std::uint8_t const* p01 = tap<BPP>(k, x0, y0 + 1);
    std::uint8_t const* p11 = tap<BPP>(k, x0 + 1, y0 + 1);
    if constexpr (BPP == 4) {
        weights const w = bilinear_weights(fx, fy);
        for (int c = 0; c < 4; ++c) {
            int const v = (p00[c] * w.w00 + p10[c] * w.w10 + p01[c] * w.w01 + p11[c] * w.w11 +
                           (1 << (weight_bits - 1))) >> weight_bits;
            out[c] = std::uint8_t(std::clamp(v, 0, 255));
        }
        return;
    }
    for (int c = 0; c < BPP; ++c) {
        float const a = p00[c], b = p10[c], d = p01[c], e = p11[c];
        if constexpr (BPP == 3) {
            int const left = step_round(a * ofy) + step_round(d * fy);
            int const right = step_round(b * ofy) + step_round(e * fy);
            int const v = step_round(float(left) * ofx) + step_round(float(right) * fx);
            out[c] = std::uint8_t(std::min(v, 255));
        } else {
            float const v = (a * ofy + d * fy) * ofx + (b * ofy + e * fy) * fx;
            out[c] = std::uint8_t(std::clamp(nearest(v), 0, 255));
        }
    }
}

// Pixels x1..x2 of result row y, one by one.
template <int BPP>
inline void row_pixels(setup const& k, int y, int x1, int x2, float sdy, float cdy)
{
    std::uint8_t* out = k.dst.at(x1, y);
    float const ns = -k.s;
    for (int x = x1; x <= x2; ++x, out += BPP) {
        float const dx = float(x) - k.cx;
        float const sx = (k.c * dx + sdy) + k.cx;
        float const sy = (ns * dx + cdy) + k.cy;
        sample<BPP>(k, sx, sy, out);
    }
}

} // namespace
} // namespace rotation
} // namespace tl
