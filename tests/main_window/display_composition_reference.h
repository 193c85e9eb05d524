#pragma once

// The display pass as it was written first: one pixel at a time, every
// switch tested per pixel. The tests hold the fast pass to it.
#include "display_composition.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace display_reference {

using vireo::display_adjustments;
using vireo::display_pass;


// Written as min and max so they compile to single instructions, not branches
// that noisy pictures mispredict.
inline float clamp01(float v) { return std::min(std::max(v, 0.f), 1.f); }

// Nearest integer with ties to even, saturated to a byte. Adding and taking
// away 1.5 * 2^23 rounds in the default rounding mode without a library call.
inline int to_byte(float v)
{
    // max(scaled, 0) also turns a NaN into 0.
    float const scaled = std::min(std::max(0.f, v * 255.f), 255.f);
    float const shifted = scaled + 12582912.f;
    return int(shifted - 12582912.f);
}


inline void compose_display_band_plain(tl::image_access<const tl::pixel_argb> input, tl::image_access<tl::pixel_argb> out,
                          QRect band, display_pass const& pass)
{
    if (!std::isfinite(pass.scale) || !input.pixels || !out.pixels)
        return;
    band = band.intersected(QRect(0, 0, out.width, out.height));
    if (band.isEmpty())
        return;

    // Never read outside the input, whatever the caller computed.
    QRect const vis = pass.visible.intersected(QRect(0, 0, input.width, input.height));
    bool const markings = pass.markings.pixels && pass.markings.width == input.width &&
                          pass.markings.height == input.height;
    display_adjustments const adj = pass.adjust;
    int const period = std::max(1, pass.hatch_period);
    constexpr float inv255 = 1.f / 255.f;

    // The image column of every buffer column, worked out once per band;
    // -1 outside the visible image.
    std::vector<int> columns(std::size_t(band.width()));
    for (int x = band.left(); x <= band.right(); ++x) {
        int const u = int(pass.scale * float(x) + pass.offset_x);
        columns[std::size_t(x - band.left())] = u < vis.left() || u >= vis.right() + 1 ? -1 : u;
    }

    for (int y = band.top(); y <= band.bottom(); ++y) {
        int const v = int(pass.scale * float(y) + pass.offset_y);
        tl::pixel_argb* dst = &out.at(0, y);
        if (v < vis.top() || v >= vis.bottom() + 1) {
            std::fill(dst + band.left(), dst + band.right() + 1, pass.background);
            continue;
        }
        // Hatch stripe s = (x + y) / period, stepped along the row.
        int stripe = (band.left() + y) / period, stripe_rest = (band.left() + y) % period;
        for (int x = band.left(); x <= band.right(); ++x) {
            int const s = stripe;
            if (++stripe_rest == period) {
                stripe_rest = 0;
                ++stripe;
            }
            int const u = columns[std::size_t(x - band.left())];
            if (u < 0) {
                dst[x] = pass.background;
                continue;
            }
            tl::pixel_argb const p = input.at(u, v);
            float b = p.b * inv255, g = p.g * inv255, r = p.r * inv255, a = p.a * inv255;
            if (markings) {
                tl::pixel_argb const m = pass.markings.at(u, v);
                if (m.a) {
                    float const keep = 1.f - m.a * inv255;
                    b = b * keep + m.b * inv255;
                    g = g * keep + m.g * inv255;
                    r = r * keep + m.r * inv255;
                    a = a * keep + m.a * inv255;
                }
            }
            int const alpha = int(a * 255.f + 0.25f);

            if (adj.on) {
                float const mean = (r + g + b) / 3.f;
                float const lum = clamp01(mean + adj.luminance);
                r = clamp01((r - mean) * adj.chroma + lum);
                g = clamp01((g - mean) * adj.chroma + lum);
                b = clamp01((b - mean) * adj.chroma + lum);
                r = (r - 0.5f) * adj.contrast + 0.5f;
                g = (g - 0.5f) * adj.contrast + 0.5f;
                b = (b - 0.5f) * adj.contrast + 0.5f;
            }

            if (pass.hatching) {
                float const lo = std::min({r, g, b}), hi = std::max({r, g, b});
                if (lo >= 0.999f) {
                    if (s % 2 == 0)
                        r = 1.f, g = 0.f, b = 0.f;
                } else if (hi <= 0.001f) {
                    if (s % 2 == 0)
                        r = 0.5f, g = 0.f, b = 0.f;
                } else if (lo <= 0.001f || hi >= 0.999f) {
                    r *= 0.5f, g *= 0.5f, b *= 0.5f;
                    switch (s % 3) {
                    case 0: r += 0.5f; break;
                    case 1: g += 0.5f; break;
                    default: b += 0.5f; break;
                    }
                }
            }

            std::uint32_t const colour =
                std::uint32_t(to_byte(r)) << 16 | std::uint32_t(to_byte(g)) << 8 | std::uint32_t(to_byte(b));
            dst[x] = tl::pixel_argb(colour | std::uint32_t(alpha) << 24);
        }
        // The table in a loop of its own: the look-ups miss the cache, and a
        // short loop keeps many of them under way at once.
        if (pass.table)
            for (int x = band.left(); x <= band.right(); ++x)
                if (columns[std::size_t(x - band.left())] >= 0) {
                    std::uint32_t const p = dst[x].value();
                    dst[x] = tl::pixel_argb((pass.table[p & 0x00ffffffu] & 0x00ffffffu) | (p & 0xff000000u));
                }
    }
}

} // namespace display_reference
