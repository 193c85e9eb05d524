#include "display_composition.h"
#include "display_composition_rows.h"

#include "tl/core/simd_availability.h"
#include "tl/core/threaded_process.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace vireo {

int display_band_count() { return 4 * tl::threaded_process_band_count(); }

display_adjustments display_adjustments::from_faders(display_fader contrast, display_fader chroma,
                                                     display_fader luminance, bool eye)
{
    display_adjustments a;
    a.on = eye;
    float c = float(chroma.value);
    if (chroma.x8 && c > 0)
        c *= 8;
    a.chroma = 1.f + c / 1000.f;
    float l = float(luminance.value);
    if (luminance.x8)
        l *= 8;
    a.luminance = l / 100000.f;
    double v = double(contrast.value) * (contrast.x8 ? 255 : 31);
    a.contrast = float((v + 255000.0) * 259000.0 / ((259000.0 - v) * 255000.0));
    return a;
}

namespace {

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

std::atomic<bool> baseline_only{false};

} // namespace

#ifdef TL_NO_X86_KERNELS
// Without the x86 kernel files (other processors) the plain kernels serve.
display_rows::row_function display_rows::row_function_avx2(row_switches switches)
{
    return row_function_of(switches);
}
#endif

namespace {

display_rows::row_function row_function_for(display_rows::row_switches switches)
{
    static bool const avx2 = tl::simd_availability::instance().avx2;
    if (avx2 && !baseline_only.load(std::memory_order_relaxed))
        return display_rows::row_function_avx2(switches);
    return display_rows::row_function_of(switches);
}

} // namespace

void display_rows_baseline_only(bool on) { baseline_only = on; }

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
    display_rows::row_switches switches;
    switches.markings = markings;
    switches.adjust = pass.adjust.on;
    switches.hatching = pass.hatching;
    display_rows::row_function const row = row_function_for(switches);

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
    struct
    {
        std::vector<std::uint32_t> in, marks;
        std::vector<float> r, g, b;
        std::vector<std::int32_t> clipped;
    } scratch;
    scratch.in.resize(n);
    scratch.marks.resize(markings ? n : 0);
    if (pass.hatching) {
        scratch.r.resize(n);
        scratch.g.resize(n);
        scratch.b.resize(n);
        scratch.clipped.resize(n);
    }
    display_rows::row_pointers const rows{scratch.in.data(), scratch.marks.data(), scratch.r.data(),
                                          scratch.g.data(),  scratch.b.data(),     scratch.clipped.data()};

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
        row(rows, outside.data(), int(n), pass.adjust, background, dst);
        if (pass.hatching)
            for (std::size_t i = 0; i < n; ++i)
                if (scratch.clipped[i] && !outside[i]) {
                    float r = scratch.r[i], g = scratch.g[i], b = scratch.b[i];
                    hatch(r, g, b, (band.left() + int(i) + y) / period);
                    dst[i] = display_rows::pack(r, g, b, dst[i] >> 24);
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
