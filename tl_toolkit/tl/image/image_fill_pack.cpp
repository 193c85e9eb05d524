#include "tl/core/exception.h"
#include "tl/image/image_raster.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <FreeImage.h>

#include <algorithm>

namespace tl {

// One pixel's bytes for a fill. Not in the anonymous namespace: the fill's
// band lambda holds one, and in a batch this file is not the main file.
namespace fill_detail {
struct fill_value
{
    std::uint8_t bytes[16] = {};
    int size = 0;
};
} // namespace fill_detail

namespace {

using fill_detail::fill_value;

// The bytes of a colour for a pixel of bpp bytes: up to 4 bytes in B, G, R, A
// memory order; 16-bit and float RGB(A) bitmaps get each channel widened.
fill_value encode(pixel_argb v, int bpp)
{
    fill_value f;
    std::uint8_t const bgra[4] = {v.b, v.g, v.r, v.a};
    if (bpp >= 1 && bpp <= 4) {
        std::memcpy(f.bytes, bgra, std::size_t(bpp));
        f.size = bpp;
    } else if (bpp == 6 || bpp == 8) {
        std::uint16_t const rgba[4] = {std::uint16_t(v.r * 257), std::uint16_t(v.g * 257), std::uint16_t(v.b * 257),
                                       std::uint16_t(v.a * 257)};
        std::memcpy(f.bytes, rgba, std::size_t(bpp));
        f.size = bpp;
    } else if (bpp == 12 || bpp == 16) {
        float const rgba[4] = {v.r / 255.f, v.g / 255.f, v.b / 255.f, v.a / 255.f};
        std::memcpy(f.bytes, rgba, std::size_t(bpp));
        f.size = bpp;
    }
    return f;
}

template <int N>
fill_value encode(pixel<N, unsigned char> const& v, int)
{
    fill_value f;
    std::memcpy(f.bytes, v.v, N);
    f.size = N;
    return f;
}

// Sets the width pixels of a row to the value by its real size.
void fill_row(std::uint8_t* row, int width, fill_value const& f)
{
    switch (f.size) {
    case 1: std::memset(row, f.bytes[0], std::size_t(width)); return;
    case 4: {
        std::uint32_t word;
        std::memcpy(&word, f.bytes, 4);
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        std::fill_n(out, width, word);
        return;
    }
    default: {
        std::size_t const total = std::size_t(width) * f.size;
        std::size_t done = std::min<std::size_t>(total, f.size);
        std::memcpy(row, f.bytes, done);
        while (done < total) {
            std::size_t const step = std::min(done, total - done);
            std::memcpy(row + done, row, step);
            done += step;
        }
    }
    }
}

template <typename Impl>
int pixel_bytes(image_unified<Impl> const& image)
{
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        return image.isNull() ? 0 : image.depth() / 8;
    else
        return image.bytes_per_pixel();
}

// The byte count of the pack and unpack timers.
template <typename Impl>
std::uint64_t timer_bytes(image_unified<Impl> const& image)
{
    return std::uint64_t(image.width()) * std::uint64_t(image.height()) * std::uint64_t(pixel_bytes(image));
}

} // namespace

template <typename Impl>
void image_unified<Impl>::fill(pixel_type value)
{
    raster const r = writable_raster_of(static_cast<Impl&>(*this));
    if (r.empty())
        return;
    fill_value const f = encode(value, r.bpp);
    if (f.size != r.bpp)
        throw tl::exception("ERROR: fill supports 1, 2, 3, 4, 6, 8, 12 and 16 bytes per pixel");
    image_threaded_process<0>(r.rect(), [r, f](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            fill_row(r.row(y), r.width, f);
    }, false);
}

namespace {

template <typename Plane>
std::uint8_t const* matching(Plane const* plane, raster const& target)
{
    if (!plane || plane->width() != target.width || plane->height() != target.height)
        return nullptr;
    return plane->data();
}

} // namespace

namespace {

// Replaces the image by a new one of the first plane's size and writes each
// plane of that size into its channel (first to red, second to green, third
// to blue); the other channels keep the new image's values (0 for colours).
template <typename Impl>
void pack_planes(image_unified<Impl>& image, image_simple_1 const& red, image_simple_1 const& green,
                 image_simple_1 const* blue)
{
    timer t("pack", timer_options::printed(timer_bytes(image)));
    image = image_unified<Impl>(red.width(), red.height(), true);
    raster const r = writable_raster_of(static_cast<Impl&>(image));
    if (r.empty())
        return;
    std::uint8_t const* const planes[3] = {matching(&red, r), matching(&green, r), matching(blue, r)};
    image_threaded_process<0>(r.rect(), [r, planes](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            std::uint8_t* out = r.row(y);
            std::int64_t const at = std::int64_t(y) * r.width;
            for (int x = 0; x < r.width; ++x, out += 4)
                for (int p = 0; p < 3; ++p)
                    if (planes[p])
                        out[2 - p] = planes[p][at + x];
        }
    }, false);
}

} // namespace

template <typename Impl>
void image_unified<Impl>::pack(plane const& red, plane const& green)
{
    pack_planes(*this, red, green, nullptr);
}

template <typename Impl>
void image_unified<Impl>::pack(plane const& red, plane const& green, plane const& blue)
{
    pack_planes(*this, red, green, &blue);
}

namespace {

// Splits the image into up to three planes (already of its size): red, green
// and blue of 4-byte pixels, or the grey value of 1-byte pixels into the first.
void unpack_into(raster const& src, std::uint8_t* p1, std::uint8_t* p2, std::uint8_t* p3)
{
    image_threaded_process<0>(src.rect(), [src, p1, p2, p3](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            std::uint8_t const* in = src.row(y);
            std::int64_t const at = std::int64_t(y) * src.width;
            if (src.bpp == 1) {
                std::memcpy(p1 + at, in, std::size_t(src.width));
                continue;
            }
            for (int x = 0; x < src.width; ++x, in += 4) {
                p1[at + x] = in[2];
                p2[at + x] = in[1];
                if (p3)
                    p3[at + x] = in[0];
            }
        }
    }, false);
}

} // namespace

template <typename Impl>
void unpack_planes(image_unified<Impl> const& image, image_simple_1* (&planes)[3])
{
    int bits = 0;
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        bits = image.isNull() ? 0 : image.depth();
    else
        bits = image.bytes_per_pixel() * 8;
    if (bits < 8)
        return;
    // Only 1 and 4 bytes per pixel have a known channel layout here.
    if (bits != 8 && bits != 32)
        throw tl::exception("ERROR: only 1 and 4 BPP supported");
    raster const src = raster_of(static_cast<Impl const&>(image));
    for (image_simple_1* p : planes)
        if (p && (p->width() != src.width || p->height() != src.height))
            *p = image_simple_1(src.width, src.height, false);
    if (src.empty())
        return;
    unpack_into(src, planes[0]->data(), planes[1]->data(), planes[2] ? planes[2]->data() : nullptr);
    if (src.bpp == 1) {
        planes[1]->fill(pixel<1, unsigned char>(0));
        if (planes[2])
            planes[2]->fill(pixel<1, unsigned char>(0));
    }
}

template <typename Impl>
void image_unified<Impl>::unpack_rg(plane& red, plane& green) const
{
    timer t("unpack_rg", timer_options::printed(timer_bytes(*this)));
    plane* planes[3] = {&red, &green, nullptr};
    unpack_planes(*this, planes);
}

template <typename Impl>
void image_unified<Impl>::unpack_rgb(plane& red, plane& green, plane& blue) const
{
    timer t("unpack_rgb", timer_options::printed(timer_bytes(*this)));
    plane* planes[3] = {&red, &green, &blue};
    unpack_planes(*this, planes);
}

#define TL_INSTANTIATE_PACK(Impl)                                                                                      \
    template void image_unified<Impl>::fill(pixel_type);                                                               \
    template void image_unified<Impl>::pack(plane const&, plane const&);                                               \
    template void image_unified<Impl>::pack(plane const&, plane const&, plane const&);                                 \
    template void image_unified<Impl>::unpack_rg(plane&, plane&) const;                                                \
    template void image_unified<Impl>::unpack_rgb(plane&, plane&, plane&) const;

TL_INSTANTIATE_PACK(image_freeimage)
TL_INSTANTIATE_PACK(image_crossbreed)
TL_INSTANTIATE_PACK(image_simple<4>)
template void image_unified<image_simple<1>>::fill(pixel_type);
template void image_unified<image_simple<3>>::fill(pixel_type);

} // namespace tl
