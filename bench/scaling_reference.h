#pragma once

// Plain per-pixel scaling of 4-byte pixels, written straight from the
// definitions, for checking the vector bodies' results inside a benchmark.
#include <cstdint>
#include <functional>
#include <vector>

namespace reference {

// A picture as rows of 4-byte pixels.
struct rows
{
    int width = 0, height = 0;
    std::function<std::uint8_t const*(int)> row;
};

// Bilinear interpolation with 8-bit weights and no half-pixel shift.
inline std::vector<std::uint8_t> bilinear_4(rows const& src, int w, int h)
{
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    float const ax = float(src.width) / float(w), ay = float(src.height) / float(h);
    for (int y = 0; y < h; ++y) {
        float const yf = float(y) * ay;
        int const r = int(yf);
        int const fy = int((yf - float(r)) * 256);
        std::uint8_t const* top = src.row(r);
        std::uint8_t const* bottom = src.row(r < src.height - 1 ? r + 1 : r);
        for (int x = 0; x < w; ++x) {
            float const xf = float(x) * ax;
            int const c = int(xf);
            int const fx = int((xf - float(c)) * 256);
            int const c2 = c < src.width - 1 ? c + 1 : c;
            for (int k = 0; k < 4; ++k) {
                int const left = (top[c * 4 + k] * (256 - fy) + bottom[c * 4 + k] * fy) >> 8;
                int const right = (top[c2 * 4 + k] * (256 - fy) + bottom[c2 * 4 + k] * fy) >> 8;
                out[(std::size_t(y) * w + x) * 4 + k] = std::uint8_t((left * (256 - fx) + right * fx) >> 8);
            }
        }
    }
    return out;
}

// One line of S samples (read through at(k), clamped) averaged down to D.
template <typename At, typename Put>
void area_line(int S, int D, At at, Put put)
{
    auto round = [](float v) {
        int const i = int(v + (v < 0 ? -0.49999997f : 0.49999997f));
        return std::uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
    };
    long long g = S;
    int k = 0;
    float a[4] = {0, 0, 0, 0};
    for (int j = 0; j < D; ++j) {
        for (; g >= D; g -= D, ++k)
            for (int c = 0; c < 4; ++c)
                a[c] += float(at(k < S ? k : S - 1)[c]);
        if (g > 0) {
            for (int c = 0; c < 4; ++c)
                a[c] += float(at(k < S ? k : S - 1)[c]) * (float(g) / float(D));
            g -= D;
        }
        std::uint8_t px[4];
        for (int c = 0; c < 4; ++c)
            px[c] = round(a[c] * (float(D) / float(S)));
        put(j, px);
        if (g != 0) {
            for (int c = 0; c < 4; ++c)
                a[c] = float(at(k)[c]) * (float(-g) / float(D));
            ++k;
        } else {
            a[0] = a[1] = a[2] = a[3] = 0;
        }
        g += S;
    }
}

// Area averaging: rows to the new width, then columns to the new height.
inline std::vector<std::uint8_t> area_4(rows const& src, int w, int h)
{
    std::vector<std::uint8_t> mid(std::size_t(w) * src.height * 4), out(std::size_t(w) * h * 4);
    for (int y = 0; y < src.height; ++y) {
        std::uint8_t const* in = src.row(y);
        area_line(src.width, w, [&](int k) { return in + k * 4; },
                  [&](int j, std::uint8_t const* px) { std::copy(px, px + 4, &mid[(std::size_t(y) * w + j) * 4]); });
    }
    for (int x = 0; x < w; ++x)
        area_line(src.height, h, [&](int k) { return &mid[(std::size_t(k) * w + x) * 4]; },
                  [&](int j, std::uint8_t const* px) { std::copy(px, px + 4, &out[(std::size_t(j) * w + x) * 4]); });
    return out;
}

} // namespace reference
