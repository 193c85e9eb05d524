#pragma once

#include "tl/image/image_unified.h"

#include <QRect>

#include <cstdint>
#include <cstring>

namespace tl {

// The memory of one image as the band bodies see it: first byte, row pitch
// (padding included), size and bytes per pixel. Taken on the calling thread
// before a band run, so no body touches the container itself (a QImage would
// detach when its bits are asked for from several threads).
struct raster
{
    std::uint8_t* base = nullptr;
    std::int64_t pitch = 0;
    int width = 0;
    int height = 0;
    int bpp = 0;

    bool empty() const { return !base || width <= 0 || height <= 0; }
    std::uint8_t* row(int y) const { return base + y * pitch; }
    std::uint8_t* at(int x, int y) const { return base + y * pitch + std::int64_t(x) * bpp; }
    QRect rect() const { return QRect(0, 0, width, height); }
};

inline raster raster_of(image_freeimage const& image)
{
    return {image.data(), image.bytes_per_line(), image.width(), image.height(), image.bytes_per_pixel()};
}
// Read-only view of a display image.
inline raster raster_of(image_crossbreed const& image)
{
    return {const_cast<std::uint8_t*>(image.constBits()), image.bytesPerLine(), image.width(), image.height(),
            image.depth() / 8};
}
// Writable view of a display image: detaches it here, on the calling thread.
inline raster writable_raster_of(image_crossbreed& image)
{
    std::uint8_t* bits = image.isNull() ? nullptr : image.bits();
    return {bits, image.bytesPerLine(), image.width(), image.height(), image.depth() / 8};
}
template <int N>
raster raster_of(image_simple<N, unsigned char> const& image)
{
    return {image.data(), image.bytes_per_line(), image.width(), image.height(), N};
}
inline raster writable_raster_of(image_freeimage& image) { return raster_of(image); }
template <int N>
raster writable_raster_of(image_simple<N, unsigned char>& image)
{
    return raster_of(image);
}

// Copies one pixel of bpp bytes; the common sizes become single moves.
inline void copy_pixel(std::uint8_t* to, std::uint8_t const* from, int bpp)
{
    switch (bpp) {
    case 1: *to = *from; break;
    case 4: std::memcpy(to, from, 4); break;
    case 3: std::memcpy(to, from, 3); break;
    case 8: std::memcpy(to, from, 8); break;
    default: std::memcpy(to, from, std::size_t(bpp)); break;
    }
}

// First and end row of a pixel-range band.
template <typename Impl>
void band_rows(unified_pixel_iterator<Impl> begin, unified_pixel_iterator<Impl> end, std::int64_t pitch, int& first,
               int& last_end)
{
    first = last_end = 0;
    if (!begin.origin || pitch <= 0)
        return;
    first = int((begin.element - begin.origin) / pitch);
    last_end = int((end.element - end.origin) / pitch);
}

} // namespace tl
