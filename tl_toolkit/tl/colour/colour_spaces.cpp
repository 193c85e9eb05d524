/*
 * Converts single colours between RGB and the HSV and HCL models, in integer steps and in single
 * precision. Towards RGB, the hue picks one of six 60-degree sectors, which decides the channels
 * that receive the highest, lowest and in-between level; the HCL forms share one 64-bit core and
 * differ in scale, cap and how they bring a colour into the double cone. From RGB, the order of
 * the channels picks the hue formula. Nothing is kept between calls, but ties and truncation shape
 * the results, so reordering a comparison or a division changes output values.
 */
#include "tl/colour/colour_spaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tl {

namespace {

// Brings a hue into 0 .. turn - 1; negative hues first move up by whole turns.
int wrap_hue(int h, int turn)
{
    // For a turn of 360, -30 gives 330. An exact multiple such as -360 comes out as 360 and relies
    // on the remainder below to become 0.
    if (h < 0)
        h = h + turn * ((-h) / turn) + turn;
    return h % turn;
}

// Hands out the maximum v, the minimum p and the in-between level t by 60-degree sector, counted
// from red; the default case is the sector from magenta back to red.
template <typename T>
void by_sector(int i, T v, T t, T p, T& r, T& g, T& b)
{
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = t, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = t, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = t; break;
    }
}

// The HCL core: hue, chroma and lightness to three levels of 0 .. cap, with
// scale 256 (8-bit) or 65536 (16-bit) per 100000.
void hcl_levels(int h, int c, int l, std::int64_t scale, std::int64_t cap, bool keep_chroma, std::int64_t& red,
                std::int64_t& green, std::int64_t& blue)
{
    std::int64_t L = std::clamp(l, 0, 100000), C = std::clamp(c, 0, 100000);
    std::int64_t const d = std::llabs(L - 50000);
    // At lightness L the double cone holds a chroma of at most 100000 - 2 * d. With L 75000 and C
    // 80000, d is 25000 and the sum 130000: cutting gives C 50000 and levels 50000 to 100000,
    // while keeping the chroma moves L to 60000 and gives 20000 to 100000. Either way lo and hi
    // stay within 0..100000.
    if (C + 2 * d > 100000) {
        if (keep_chroma)
            L = L <= 50000 ? C / 2 : 100000 - C / 2;
        else
            C = 100000 - 2 * d;
    }
    std::int64_t const half = C / 2, lo = L - half, hi = L + half;
    h = wrap_hue(h, 360000);
    int const i = h / 60000;
    std::int64_t const f = h - 60000 * i;
    // The in-between channel rises from lo to hi in even sectors and falls back in odd ones: hue
    // 90000 is sector 1 with f 30000, halfway down.
    std::int64_t const mid = i % 2 == 0 ? (lo * (60000 - f) + hi * f) / 60000 : (hi * (60000 - f) + lo * f) / 60000;
    // A level of 100000 scales to 256 or 65536, one past the top, hence the cap. The 16-bit
    // product reaches 6553600000 and needs 64 bits.
    auto level = [&](std::int64_t v) { return std::min(v * scale / 100000, cap); };
    std::int64_t const a = level(hi), m = level(mid), z = level(lo);
    // The bounds are inclusive although i already counts 60000 as sector 1: there f is 0 and mid
    // equals hi, so both neighbouring branches give the same colour.
    if (h <= 60000)
        red = a, green = m, blue = z;
    else if (h <= 120000)
        red = m, green = a, blue = z;
    else if (h <= 180000)
        red = z, green = a, blue = m;
    else if (h <= 240000)
        red = z, green = m, blue = a;
    else if (h <= 300000)
        red = m, green = z, blue = a;
    else
        red = a, green = z, blue = m;
}

template <typename T>
void hcl_to(int h, int c, int l, std::int64_t scale, std::int64_t cap, bool keep_chroma, T& red, T& green, T& blue)
{
    std::int64_t r, g, b;
    hcl_levels(h, c, l, scale, cap, keep_chroma, r, g, b);
    red = T(r);
    green = T(g);
    blue = T(b);
}

// Which channel holds the maximum, chosen by the comparisons of the integer
// forms: 0 red, 1 green, 2 blue; min receives the minimum.
template <typename T>
int max_channel(T r, T g, T b, T& max, T& min)
{
    // Ties matter: green equal to blue above red counts as blue, and red sharing the maximum
    // counts as red, so three equal channels return 0.
    if (r < b) {
        if (b < g) {
            max = g, min = r;
            return 1;
        }
        max = b, min = r < g ? r : g;
        return 2;
    }
    if (r < g) {
        max = g, min = b;
        return 1;
    }
    max = r, min = b < g ? b : g;
    return 0;
}

template <typename T>
void rgb_to_hcl_integer(T r, T g, T b, std::int64_t full, int& hue, int& chroma, int& lightness)
{
    T max, min;
    int const which = max_channel(r, g, b, max, min);
    std::int64_t const C = std::int64_t(max) - min, sum = std::int64_t(max) + min;
    std::int64_t h = 0;
    if (C != 0) {
        // With red highest, blue at or above green gives an offset of 0 or less, so a full turn is
        // added: magenta is -60000 + 360000 = 300000. Greys skip the division and keep hue 0.
        if (which == 0)
            h = (std::int64_t(g) - b) * 60000 / C + (b >= g ? 360000 : 0);
        else if (which == 1)
            h = (std::int64_t(b) - r) * 60000 / C + 120000;
        else
            h = (std::int64_t(r) - g) * 60000 / C + 240000;
    }
    hue = int(h);
    chroma = int(C * 100000 / full);
    lightness = int(sum * 100000 / (2 * full));
}

} // namespace

namespace colour_detail {

void hsv_to_rgb(int h, int s, int v, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    int const V = v * 255 / 100;
    if (s <= 0) {
        red = green = blue = std::uint8_t(V);
        return;
    }
    h = wrap_hue(h, 360);
    int const S = s * 255 / 100;
    int const i = h / 60, f = h - 60 * i;
    int const p = (255 - S) * V / 255;
    // In even sectors the in-between channel rises with f, in odd ones it falls. For hue 30 at
    // full saturation and value, w is 30 and 30 * 255 / 60 truncates to 127, so t is 128 and the
    // colour (255, 128, 0).
    int const w = i % 2 ? f : 60 - f;
    int const t = (255 - w * S / 60) * V / 255;
    int r, g, b;
    by_sector(i, V, t, p, r, g, b);
    red = std::uint8_t(r);
    green = std::uint8_t(g);
    blue = std::uint8_t(b);
}

void hsv_float_to_rgb(float h, float s, float v, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    float const V = v * 255.f;
    if (s <= 0.f) {
        // Greys truncate while the coloured results below round: value 0.5 is 127.5, which gives
        // 127 here but 128 as the maximum of a saturated colour.
        red = green = blue = std::uint8_t(int(V));
        return;
    }
    // std::fmod keeps the sign of its argument, so a turn is added to a negative remainder; the
    // second fmod folds an exact 360 back to 0.
    if (h < 0.f)
        h = std::fmod(h, 360.f) + 360.f;
    float const e = std::fmod(h, 360.f);
    int const i = int(e / 60.f);
    float const f = std::fmod(e, 60.f);
    float const S = s * 255.f;
    float const p = (255.f - S) * V / 255.f;
    float const w = i % 2 ? f : 60.f - f;
    float const t = (255.f - S * w / 60.f) * V / 255.f;
    float r, g, b;
    by_sector(std::min(i, 5), V, t, p, r, g, b);
    red = std::uint8_t(std::lround(r));
    green = std::uint8_t(std::lround(g));
    blue = std::uint8_t(std::lround(b));
}

} // namespace colour_detail

template <typename T>
void hcl_to_rgb_8(int hue, int chroma, int lightness, T& red, T& green, T& blue)
{
    hcl_to(hue, chroma, lightness, 256, 255, false, red, green, blue);
}

template <typename T>
void hcl_to_rgb_16(int hue, int chroma, int lightness, T& red, T& green, T& blue)
{
    hcl_to(hue, chroma, lightness, 65536, 65535, false, red, green, blue);
}

template <typename T>
void hcl_to_rgb_16_adapt_luminance(int hue, int chroma, int lightness, T& red, T& green, T& blue)
{
    hcl_to(hue, chroma, lightness, 65536, 65535, true, red, green, blue);
}

// The template bodies live in this source file, so other sources can link only against the types
// listed here; a new channel type needs its own line.
template void hcl_to_rgb_8<int>(int, int, int, int&, int&, int&);
template void hcl_to_rgb_8<unsigned char>(int, int, int, unsigned char&, unsigned char&, unsigned char&);
template void hcl_to_rgb_16<unsigned short>(int, int, int, unsigned short&, unsigned short&, unsigned short&);
template void hcl_to_rgb_16<int>(int, int, int, int&, int&, int&);
template void hcl_to_rgb_16<float>(int, int, int, float&, float&, float&);
template void hcl_to_rgb_16_adapt_luminance<unsigned short>(int, int, int, unsigned short&, unsigned short&,
                                                            unsigned short&);

namespace {

// The hue fraction, saturation and value of a colour in single precision.
void hsv_fractions(unsigned char red, unsigned char green, unsigned char blue, float& fraction, float& saturation,
                   float& value)
{
    auto r = float(red / 255.0), g = float(green / 255.0), b = float(blue / 255.0);
    float k = 0.f;
    if (b > g) {
        std::swap(g, b);
        k = -1.f;
    }
    // Each swap moves the larger channel forward and notes the hue offset in k, in turns. Pure
    // green swaps once for k = -1/3, pure blue twice for about 2/3; fabs then drops the sign,
    // giving 120 and 240 degrees.
    if (g > r) {
        std::swap(r, g);
        k = -0.33333334f - k;
    }
    float const chroma = r - std::min(g, b);
    // The 1e-20 terms keep greys and black from dividing by zero; with no swap made, k is 0 and so
    // are hue and saturation.
    fraction = std::fabs(k + (g - b) / (6.f * chroma + 1e-20f));
    saturation = chroma / (1e-20f + r);
    value = r;
}

} // namespace

void rgb_to_hsv(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& saturation, int& value)
{
    float f, s, v;
    hsv_fractions(red, green, blue, f, s, v);
    // All three truncate, so grey 127, at 49.8 percent, gives value 49.
    hue = int(f * 360.f);
    saturation = int(s * 100.f);
    value = int(v * 100.f);
}

void rgb_to_hsv_float(unsigned char red, unsigned char green, unsigned char blue, float& hue, float& saturation,
                      float& value)
{
    float f;
    hsv_fractions(red, green, blue, f, saturation, value);
    hue = f * 360.f;
}

void rgb_to_hcl(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& chroma, int& lightness)
{
    rgb_to_hcl_integer(red, green, blue, 255, hue, chroma, lightness);
}

void rgb_to_hcl(unsigned short red, unsigned short green, unsigned short blue, int& hue, int& chroma, int& lightness)
{
    rgb_to_hcl_integer(red, green, blue, 65535, hue, chroma, lightness);
    // Besides pure red this catches faint blue tints whose offset truncates to 0: (65535, 0, 1)
    // gives -60000 / 65535 = 0 plus the full turn.
    if (hue >= 360000)
        hue = 0;
}

void rgb_to_hcl_float(float r, float g, float b, float& hue, float& chroma, float& lightness)
{
    float max, min;
    int which;
    // Ties fall as in max_channel. Pure red gives 360 here and is not folded to 0.
    if (b > r) {
        if (g > b)
            max = g, min = r, which = 1;
        else
            max = b, min = g > r ? r : g, which = 2;
    } else if (g > r) {
        max = g, min = b, which = 1;
    } else {
        max = r, min = g > b ? b : g, which = 0;
    }
    float const C = max - min;
    float h = 0.f;
    if (C != 0.f) {
        if (which == 0)
            h = (g - b) * 60.f / C + (b >= g ? 360.f : 0.f);
        else if (which == 1)
            h = (b - r) * 60.f / C + 120.f;
        else
            h = (r - g) * 60.f / C + 240.f;
    }
    hue = h;
    chroma = C;
    lightness = (max + min) * 0.5f;
}

} // namespace tl
