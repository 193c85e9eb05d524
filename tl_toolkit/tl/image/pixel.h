#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tl {

// One 8-bit colour with alpha; in memory B, G, R, A (QImage::Format_ARGB32 and
// 32-bit FreeImage bitmaps on little-endian machines). The 32-bit value reads
// 0xAARRGGBB.
struct pixel_argb
{
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
    std::uint8_t a = 0;

    constexpr pixel_argb() = default;
    constexpr pixel_argb(std::uint32_t v)
        : b(std::uint8_t(v)), g(std::uint8_t(v >> 8)), r(std::uint8_t(v >> 16)), a(std::uint8_t(v >> 24))
    {
    }
    static constexpr pixel_argb from_rgba(int r, int g, int b, int a = 255)
    {
        return pixel_argb(std::uint32_t(b & 255) | std::uint32_t(g & 255) << 8 | std::uint32_t(r & 255) << 16 |
                          std::uint32_t(a & 255) << 24);
    }
    constexpr std::uint32_t value() const
    {
        return std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16 | std::uint32_t(a) << 24;
    }
    constexpr bool operator==(pixel_argb o) const { return value() == o.value(); }
    constexpr bool operator!=(pixel_argb o) const { return value() != o.value(); }
};
static_assert(sizeof(pixel_argb) == 4, "pixel_argb is one 32-bit word");

// A pixel of N channels of T, channels in memory order.
template <int N, typename T = unsigned char>
struct pixel
{
    T v[N] = {};

    constexpr pixel() = default;
    template <typename... A, typename = std::enable_if_t<sizeof...(A) >= 1 && sizeof...(A) <= N>>
    constexpr pixel(A... a) : v{static_cast<T>(a)...}
    {
    }
    constexpr T& operator[](int i) { return v[i]; }
    constexpr T const& operator[](int i) const { return v[i]; }
    bool operator==(pixel const& o) const { return std::memcmp(v, o.v, sizeof(v)) == 0; }
    bool operator!=(pixel const& o) const { return !(*this == o); }
};

// A 16-bit grey value; the 8-bit fill constructor of image_freeimage uses its low byte.
struct pixel_w
{
    std::uint16_t value = 0;
    std::uint8_t first_byte() const { return std::uint8_t(value & 0xff); }
};

// Factors for red, green, blue and alpha.
struct pixel_argb_float
{
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;
};

// Non-owning view of pixels: pixel (x, y) is at pixels + y * (width + row_padding) + x.
template <typename P>
struct image_access
{
    P* pixels = nullptr;
    int width = 0;
    int height = 0;
    int row_padding = 0;

    P& at(int x, int y) const { return pixels[std::int64_t(y) * (width + row_padding) + x]; }
};
using image_access_argb32 = image_access<pixel_argb>;

} // namespace tl
