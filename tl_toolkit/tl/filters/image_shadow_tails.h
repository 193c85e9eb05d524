#pragma once

// The scalar rules of the shadow's row bodies, for the pixels the vectors
// leave at the end of a row. Internal linkage: each instruction-set file
// compiles its own copy with its own flags.

#include "tl/image/pixel.h"

#include <algorithm>
#include <cstdint>

namespace tl {
namespace {

inline void alpha_tail(pixel_argb const* src, std::uint8_t* dst, int i, int n)
{
    for (; i < n; ++i)
        dst[i] = src[i].a;
}

inline void strength_tail(std::uint8_t* v, int i, int n, float s)
{
    for (; i < n; ++i)
        v[i] = std::uint8_t(int(std::min(float(v[i]) * s, 255.f)));
}

inline void combine_tail(std::uint8_t* m, std::uint8_t const* cut, int i, int n)
{
    for (; i < n; ++i)
        m[i] = std::uint8_t(std::max(int(m[i]) - int(cut[i]), 0));
}

inline void apply_tail(pixel_argb* p, std::uint8_t const* m, int i, int n)
{
    for (; i < n; ++i) {
        int const a = p[i].a;
        p[i].b = std::uint8_t(p[i].b * a / 255);
        p[i].g = std::uint8_t(p[i].g * a / 255);
        p[i].r = std::uint8_t(p[i].r * a / 255);
        p[i].a = std::uint8_t(std::min(a + int(m[i]), 255));
    }
}

} // namespace
} // namespace tl
