#pragma once

// Single colours between RGB and two cylindrical models: HSV, and HCL (hue,
// chroma = max - min, lightness = (max + min) / 2 in the HSL double cone).
// Integer rounding and channel order are part of each result.

#include <cstdint>
#include <type_traits>

namespace tl {

namespace colour_detail {

// Red, green and blue of an HSV colour as bytes; the integer form takes
// degrees and percent, the float form degrees and 0..1.
void hsv_to_rgb(int hue, int saturation, int value, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
void hsv_float_to_rgb(float hue, float saturation, float value, std::uint8_t& red, std::uint8_t& green,
                      std::uint8_t& blue);

// A pixel of 3 bytes gets R, G, B; of 4 bytes B, G, R and 0.
template <typename P>
P make_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    P p;
    constexpr auto channels = std::extent<decltype(p.v)>::value;
    static_assert(channels == 3 || channels == 4, "3- or 4-byte pixels");
    if constexpr (channels == 3) {
        p.v[0] = red;
        p.v[1] = green;
        p.v[2] = blue;
    } else {
        p.v[0] = blue;
        p.v[1] = green;
        p.v[2] = red;
        p.v[3] = 0;
    }
    return p;
}

} // namespace colour_detail

// HSV to a pixel (tl::pixel<3, unsigned char> or <4, unsigned char>): hue in
// degrees, saturation and value in percent, integer steps, nothing clamped.
template <typename P>
P pixel_hsv(int hue, int saturation, int value)
{
    std::uint8_t r, g, b;
    colour_detail::hsv_to_rgb(hue, saturation, value, r, g, b);
    return colour_detail::make_pixel<P>(r, g, b);
}

// HSV to a pixel: hue in degrees, saturation and value 0..1.
template <typename P>
P pixel_hsv_float(float hue, float saturation, float value)
{
    std::uint8_t r, g, b;
    colour_detail::hsv_float_to_rgb(hue, saturation, value, r, g, b);
    return colour_detail::make_pixel<P>(r, g, b);
}

// HCL to RGB: hue in thousandths of a degree, chroma and lightness 0..100000.
// Chroma beyond the double cone is cut; 0..255 or 0..65535 per channel.
template <typename T>
void hcl_to_rgb_8(int hue, int chroma, int lightness, T& red, T& green, T& blue);
template <typename T>
void hcl_to_rgb_16(int hue, int chroma, int lightness, T& red, T& green, T& blue);
// The same, moving the lightness instead of cutting the chroma.
template <typename T>
void hcl_to_rgb_16_adapt_luminance(int hue, int chroma, int lightness, T& red, T& green, T& blue);

// RGB to HSV: degrees and percent, or degrees and 0..1.
void rgb_to_hsv(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& saturation, int& value);
void rgb_to_hsv_float(unsigned char red, unsigned char green, unsigned char blue, float& hue, float& saturation,
                      float& value);

// RGB to HCL in the integer units above; 8-bit pure red gives hue 360000,
// 16-bit pure red 0.
void rgb_to_hcl(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& chroma, int& lightness);
void rgb_to_hcl(unsigned short red, unsigned short green, unsigned short blue, int& hue, int& chroma, int& lightness);
// Degrees, chroma and lightness in the scale of the inputs.
void rgb_to_hcl_float(float red, float green, float blue, float& hue, float& chroma, float& lightness);

} // namespace tl
