#include "display_composition.h"

#include "tl/core/threaded_process.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vireo {

int display_band_count() { return 4 * tl::threaded_process_band_count(); }

display_adjustments display_adjustments::from_faders(int contrast, int chroma, int luminance, bool x8_contrast,
                                                     bool x8_chroma, bool x8_luminance, bool eye)
{
    display_adjustments a;
    a.on = eye;
    float c = float(chroma);
    if (x8_chroma && c > 0)
        c *= 8;
    a.chroma = 1.f + c / 1000.f;
    float l = float(luminance);
    if (x8_luminance)
        l *= 8;
    a.luminance = l / 100000.f;
    double v = double(contrast) * (x8_contrast ? 255 : 31);
    a.contrast = float((v + 255000.0) * 259000.0 / ((259000.0 - v) * 255000.0));
    return a;
}

namespace {

// Written as min and max so they compile to single instructions, not branches
// that noisy pictures mispredict.
inline float clamp01(float v) { return std::min(std::max(v, 0.f), 1.f); }

// Nearest integer with ties to even, saturated to a byte. Adding and taking
// away 1.5 * 2^23 rounds in the default rounding mode without a library call.
// Rounding before saturating gives the same byte for every float (checked
// over all 2^32) and, unlike the other order, lets the compiler vectorise.
inline int to_byte(float v)
{
    float const rounded = (v * 255.f + 12582912.f) - 12582912.f;
    // max(rounded, 0) also turns a NaN into 0.
    return int(std::min(std::max(0.f, rounded), 255.f));
}


// Hatching of one pixel whose colour has a channel at or beyond a limit:
// white is red on even stripes, black dark red on even stripes, one channel
// clipped is halved plus half a primary by stripe.
inline void hatch(float& r, float& g, float& b, int stripe)
{
    float const lo = std::min({r, g, b}), hi = std::max({r, g, b});
    if (lo >= 0.999f) {
        if (stripe % 2 == 0)
            r = 1.f, g = 0.f, b = 0.f;
    } else if (hi <= 0.001f) {
        if (stripe % 2 == 0)
            r = 0.5f, g = 0.f, b = 0.f;
    } else {
        r *= 0.5f, g *= 0.5f, b *= 0.5f;
        switch (stripe % 3) {
        case 0: r += 0.5f; break;
        case 1: g += 0.5f; break;
        default: b += 0.5f; break;
        }
    }
}

inline std::uint32_t pack(float r, float g, float b, std::uint32_t alpha)
{
    return std::uint32_t(to_byte(r)) << 16 | std::uint32_t(to_byte(g)) << 8 | std::uint32_t(to_byte(b)) | alpha << 24;
}

// Scratch of one row: the gathered pixels, and for hatching the colours
// before packing and which of them reach a limit.
struct row_scratch
{
    std::vector<std::uint32_t> in, marks;
    std::vector<float> r, g, b;
    std::vector<std::int32_t> clipped;
};

// The per-pixel work of one row after the gather: plain loops without
// branches, one per combination of the pass's switches, so that the compiler
// turns each into vector code; the arithmetic is the same, in the same order,
// as one pixel at a time. Hatching only flags the pixels at a limit (few in
// a photograph); they are finished one by one afterwards.
template <bool Markings, bool Adjust, bool Hatching>
void compose_row(row_scratch& row, std::int32_t const* __restrict outside, int n, display_adjustments const adj,
                 std::uint32_t const background, std::uint32_t* __restrict dst)
{
    constexpr float inv255 = 1.f / 255.f;
    // Distinct arrays: saying so spares the loop its overlap checks.
    std::uint32_t const* __restrict in = row.in.data();
    std::uint32_t const* __restrict marks = row.marks.data();
    float* __restrict rs = row.r.data();
    float* __restrict gs = row.g.data();
    float* __restrict bs = row.b.data();
    std::int32_t* __restrict clipped = row.clipped.data();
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
            float const lo = std::min(std::min(r, g), b), hi = std::max(std::max(r, g), b);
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

using row_function = void (*)(row_scratch&, std::int32_t const*, int, display_adjustments, std::uint32_t,
                              std::uint32_t*);

row_function row_function_for(bool markings, bool adjust, bool hatching)
{
    static row_function const all[8] = {
        compose_row<false, false, false>, compose_row<false, false, true>, compose_row<false, true, false>,
        compose_row<false, true, true>,   compose_row<true, false, false>, compose_row<true, false, true>,
        compose_row<true, true, false>,   compose_row<true, true, true>,
    };
    return all[(markings ? 4 : 0) + (adjust ? 2 : 0) + (hatching ? 1 : 0)];
}

} // namespace

void compose_display_band(tl::image_access<const tl::pixel_argb> input, tl::image_access<tl::pixel_argb> out,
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
    int const period = std::max(1, pass.hatch_period);
    std::uint32_t const background = pass.background.value();
    row_function const row = row_function_for(markings, pass.adjust.on, pass.hatching);

    // The image column of every buffer column, worked out once per band;
    // columns outside the visible image read its first column and are
    // flagged to be background.
    std::size_t const n = std::size_t(band.width());
    std::vector<std::int32_t> columns(n), outside(n);
    for (int x = band.left(); x <= band.right(); ++x) {
        int const u = int(pass.scale * float(x) + pass.offset_x);
        bool const out_of_view = u < vis.left() || u >= vis.right() + 1;
        columns[std::size_t(x - band.left())] = out_of_view ? vis.left() : u;
        outside[std::size_t(x - band.left())] = out_of_view ? -1 : 0;
    }
    row_scratch scratch;
    scratch.in.resize(n);
    scratch.marks.resize(markings ? n : 0);
    if (pass.hatching) {
        scratch.r.resize(n);
        scratch.g.resize(n);
        scratch.b.resize(n);
        scratch.clipped.resize(n);
    }

    for (int y = band.top(); y <= band.bottom(); ++y) {
        int const v = int(pass.scale * float(y) + pass.offset_y);
        auto* dst = reinterpret_cast<std::uint32_t*>(&out.at(band.left(), y));
        if (v < vis.top() || v >= vis.bottom() + 1) {
            std::fill(dst, dst + n, background);
            continue;
        }
        // Gather the row's image (and markings) pixels first, so that the
        // arithmetic runs on contiguous values.
        auto const* src = reinterpret_cast<std::uint32_t const*>(&input.at(0, v));
        if (markings) {
            auto const* mrow = reinterpret_cast<std::uint32_t const*>(&pass.markings.at(0, v));
            for (std::size_t i = 0; i < n; ++i) {
                scratch.in[i] = src[columns[i]];
                scratch.marks[i] = mrow[columns[i]];
            }
        } else {
            for (std::size_t i = 0; i < n; ++i)
                scratch.in[i] = src[columns[i]];
        }
        row(scratch, outside.data(), int(n), pass.adjust, background, dst);
        if (pass.hatching)
            for (std::size_t i = 0; i < n; ++i)
                if (scratch.clipped[i] && !outside[i]) {
                    float r = scratch.r[i], g = scratch.g[i], b = scratch.b[i];
                    hatch(r, g, b, (band.left() + int(i) + y) / period);
                    dst[i] = pack(r, g, b, dst[i] >> 24);
                }
        // The table in a loop of its own: the look-ups miss the cache, and a
        // short loop keeps many of them under way at once.
        // The background is looked up too (any colour is a valid entry) and
        // then kept: no branch in the loop.
        if (pass.table)
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t const d = dst[i], keep = std::uint32_t(outside[i]);
                std::uint32_t const mapped = (pass.table[d & 0x00ffffffu] & 0x00ffffffu) | (d & 0xff000000u);
                dst[i] = (mapped & ~keep) | (d & keep);
            }
    }
}

} // namespace vireo
