/*
 * Scales, crops and shifts images by picking single source pixels, without filtering, for the
 * FreeImage, display and plain pixel stores. The public methods first settle the result's size and
 * background, then view source and result as rasters and normally hand bands of the result to the
 * worker pool, where small row functions fetch the pixels. Those functions read the source and
 * write to a separate result, so the bands need no locking. Display images that are not 32 bits
 * deep are converted first and then sent through the same method again.
 */
#include "tl/core/exception.h"
#include "tl/image/image_raster.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

// Nearest neighbour without half-pixel shift: result (x, y) takes source
// (trunc(x * W / W'), trunc(y * H / H')), clamped.
void nearest_rows(raster const& src, raster const& dst, QRect band)
{
    // Source pixels per result pixel: 5 columns scaled to 2 give 2.5, so result column 1 reads
    // source column 2. The clamps below catch a product that float rounding pushes up to the
    // source size.
    float const ax = float(src.width) / float(dst.width);
    float const ay = float(src.height) / float(dst.height);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        int const sy = std::clamp(int(ay * float(y)), 0, src.height - 1);
        std::uint8_t const* in = src.row(sy);
        // A band may start at any column. The source column is computed from x itself rather than
        // counted from the band's edge, so neighbouring bands agree where they meet.
        std::uint8_t* out = dst.at(band.left(), y);
        for (int x = band.left(); x <= band.right(); ++x, out += dst.bpp) {
            int const sx = std::clamp(int(float(x) * ax), 0, src.width - 1);
            copy_pixel(out, in + std::int64_t(sx) * src.bpp, src.bpp);
        }
    }
}

// FreeImage forms: positions rounded to the nearest source pixel, halves up.
void nearest_rounded_1(raster const& src, raster const& dst, int first, int end)
{
    // Scaling 4 columns to 8 gives 0.5; result column 7 lands on 3.5, rounds to 4, and the clamp
    // brings it back to 3. The clamp is thus part of the normal path when enlarging. Adding the
    // half in double avoids a second float rounding.
    float const ax = float(src.width) / float(dst.width);
    float const ay = float(src.height) / float(dst.height);
    for (int y = first; y < end; ++y) {
        int const sy = std::clamp(int(double(float(y) * ay) + 0.5), 0, src.height - 1);
        std::uint8_t const* in = src.row(sy);
        std::uint8_t* out = dst.row(y);
        for (int x = 0; x < dst.width; ++x)
            out[x] = in[std::clamp(int(double(float(x) * ax) + 0.5), 0, src.width - 1)];
    }
}

// The same rounding in fixed point with 10 fraction bits, 512 being the half: 10 columns scaled to
// 4 give a step of 2560, and column 1 reads (2560 + 512) / 1024 = 3. The 64-bit steps make the
// products with x and y 64-bit too, so they do not overflow int. Pixels move as whole 32-bit
// values, so both rasters must hold 4-byte pixels.
void nearest_rounded_4(raster const& src, raster const& dst, int first, int end)
{
    std::int64_t const rx = std::int64_t(src.width) * 1024 / dst.width;
    std::int64_t const ry = std::int64_t(src.height) * 1024 / dst.height;
    for (int y = first; y < end; ++y) {
        int const sy = int(std::clamp<std::int64_t>((y * ry + 512) / 1024, 0, src.height - 1));
        auto const* in = reinterpret_cast<std::uint32_t const*>(src.row(sy));
        auto* out = reinterpret_cast<std::uint32_t*>(dst.row(y));
        for (int x = 0; x < dst.width; ++x)
            out[x] = in[std::clamp<std::int64_t>((x * rx + 512) / 1024, 0, src.width - 1)];
    }
}

// Result (j, i) takes source (trunc(j * scale + x), trunc(i * scale + y))
// where that lies inside the source; other pixels keep their value.
void window_rows(raster const& src, raster const& dst, QRect band, int x, int y, float scale)
{
    for (int i = band.top(); i <= band.bottom(); ++i) {
        float const fy = float(i) * scale + float(y);
        // Positions between -1 and 0 count as inside because int() cuts them to 0: -0.5 reads row
        // 0. Written as a negation, the test also skips a position that is not a number, so the
        // conversion below only meets values in range.
        if (!(fy > -1.f && fy < float(src.height)))
            continue;
        std::uint8_t const* in = src.row(int(fy));
        for (int j = band.left(); j <= band.right(); ++j) {
            float const fx = float(j) * scale + float(x);
            if (fx > -1.f && fx < float(src.width))
                copy_pixel(dst.at(j, i), in + std::int64_t(int(fx)) * src.bpp, src.bpp);
        }
    }
}

// Result (x, y) takes source (x + dx, y - dy): a positive dx moves the
// picture left, a positive dy down. Each band writes all of its rows whatever
// rows of the source they come from.
void translate_rows(raster const& src, raster const& dst, QRect band, int dx, int dy)
{
    // Number of columns present both before and after the shift. With width 10, dx = 3 copies
    // source columns 3..9 to 0..6 and dx = -3 copies 0..6 to 3..9, 7 columns each time. A shift of
    // the full width or more leaves nothing to copy.
    int const n = src.width - std::abs(dx);
    if (n <= 0)
        return;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        int const sy = y - dy;
        if (sy < 0 || sy >= src.height)
            continue;
        if (dx >= 0)
            std::memcpy(dst.row(y), src.at(dx, sy), std::size_t(n) * src.bpp);
        else
            std::memcpy(dst.at(-dx, y), src.row(sy), std::size_t(n) * src.bpp);
    }
}

// Used with if constexpr, these choose the store's branch while compiling, so code that needs one
// store's members is discarded for the others.
template <typename Impl>
constexpr bool is_freeimage = std::is_same<Impl, image_freeimage>::value;
template <typename Impl>
constexpr bool is_crossbreed = std::is_same<Impl, image_crossbreed>::value;

// Display images of depth 8 are handled as 32-bit images.
template <typename Impl>
bool is_narrow_display(image_unified<Impl> const& image)
{
    // A null image is left alone, and a 32-bit one ends the recursion: callers widen once and call
    // themselves again, and the second pass finds depth 32.
    if constexpr (is_crossbreed<Impl>)
        return !image.isNull() && image.depth() != 32;
    else
        return false;
}

template <typename Impl>
image_unified<Impl> widened(image_unified<Impl> const& image)
{
    if constexpr (is_crossbreed<Impl>) {
        // convertToFormat yields a plain QImage, which carries no flags and tags of this class, so
        // they are copied separately.
        image_unified<Impl> wide(image.convertToFormat(QImage::Format_ARGB32));
        wide.copy_flags_and_tags_from(image);
        return wide;
    } else {
        return image;
    }
}

// The FreeImage form of scaled_fast; with_profile gives the result the
// source's profile (sRGB without one) and its transforms, and runs the rows
// on the pool, else the calling thread scales alone.
image_unified<image_freeimage> freeimage_scaled_fast(image_unified<image_freeimage> const& image, int width,
                                                     int height, bool with_profile)
{
    using image_type = image_unified<image_freeimage>;
    // A source of at most 2 pixels in either direction is not scaled: it comes back at its own
    // size, whatever width and height were asked for.
    if (image.width() <= 2 || image.height() <= 2) {
        if (with_profile)
            return image;
        image_type copy;
        // Assigning through the base replaces just the pixel store of the copy. The profile and
        // transforms are then cleared, and the flags and tags are added last.
        static_cast<image_freeimage&>(copy) = image_freeimage(image);
        copy.set_icc_profile(static_cast<void*>(nullptr));
        copy.destroy_transforms();
        copy.copy_flags_and_tags_from(image);
        return copy;
    }
    int const bpp = image.bytes_per_pixel();
    // Any pixel size other than 1 goes to the 32-bit row body, hence this check before a result is
    // made.
    if (bpp != 1) {
        int const bpp_ = bpp;
        TL_ASSERT(bpp_==4);
    }
    int const W = width < 1 ? 10 : width;
    int const H = height < 1 ? 10 : height;
    image_type result;
    // The result needs the source's pixel size, because one row body reads and writes both
    // rasters.
    if (bpp == 1)
        static_cast<image_freeimage&>(result) = image_freeimage(W, H, pixel<1, unsigned char>(0));
    else
        static_cast<image_freeimage&>(result) = image_freeimage(W, H, false);
    if (with_profile)
        result.copy_attributes_from(&image);
    else
        result.copy_flags_and_tags_from(image);
    // These views point into the pixel stores, so they are taken after the result has received its
    // final one; replacing it later would leave dst pointing at old memory.
    raster const src = raster_of(image), dst = raster_of(result);
    if (dst.empty())
        return result;
    auto rows = [src, dst, bpp](int first, int end) {
        if (bpp == 1)
            nearest_rounded_1(src, dst, first, end);
        else
            nearest_rounded_4(src, dst, first, end);
    };
    if (!with_profile) {
        rows(0, dst.height);
        return result;
    }
    image_threaded_process<image_freeimage, 0>(
        result, [dst, rows](image_type&, unified_pixel_iterator<image_freeimage> begin,
                            unified_pixel_iterator<image_freeimage> end, unsigned int) {
            // band_rows turns the two pixel iterators into row numbers by way of the pitch;
            // last_end is one past the last row to write.
            int first = 0, last_end = 0;
            band_rows(begin, end, dst.pitch, first, last_end);
            rows(first, last_end);
        });
    return result;
}

} // namespace

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_fast(int width, int height) const
{
    if constexpr (is_freeimage<Impl>) {
        return freeimage_scaled_fast(*this, width, height, true);
    } else {
        if (is_narrow_display(*this))
            return widened(*this).scaled_fast(width, height);
        if (this->width() < 1 || this->height() < 1)
            return *this;
        // Zero and negative sizes become 1 here, whereas the FreeImage form uses 10.
        int const W = width < 2 ? 1 : width;
        int const H = height < 2 ? 1 : height;
        // No fill is needed, since nearest_rows writes every pixel of its band.
        image_unified result(W, H, false);
        result.copy_flags_and_tags_from(*this);
        raster const src = raster_of(static_cast<Impl const&>(*this));
        raster const dst = writable_raster_of(static_cast<Impl&>(result));
        if (!dst.empty())
            image_threaded_process<0>(dst.rect(), [src, dst](QRect band) { nearest_rows(src, dst, band); }, false);
        return result;
    }
}

template <>
image_unified<image_freeimage> image_unified<image_freeimage>::scaled_fast_without_profile(int width,
                                                                                          int height) const
{
    return freeimage_scaled_fast(*this, width, height, false);
}

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_and_translated_fast(int x_offset, int y_offset, int width, int height,
                                                                    float scale, bool centre) const
{
    if (is_narrow_display(*this))
        return widened(*this).scaled_and_translated_fast(x_offset, y_offset, width, height, scale, centre);
    image_unified result;
    if constexpr (is_freeimage<Impl>) {
        // The factors are widened to 64 bits before they are multiplied, so large sizes do not
        // overflow int.
        timer t("tl::image_unified<tl::image_freeimage> tl::image_unified<tl::image_freeimage>::"
                "scaled_and_translated_fast(int, int, int, int, float, bool) const [Impl = tl::image_freeimage] " +
                    std::to_string(width) + "x" + std::to_string(height),
                timer_options::printed(std::uint64_t(std::max(width, this->width())) *
                                       std::uint64_t(std::max(height, this->height())) *
                                       std::uint64_t(this->bytes_per_pixel())));
        int const W = width < 1 ? 10 : width;
        int const H = height < 1 ? 10 : height;
        // A source this small is not sampled at all; the result is opaque black at the requested
        // size.
        if (this->width() <= 2 || this->height() <= 2) {
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, pixel_argb(0xff000000));
            return result;
        }
        if (centre) {
            x_offset = int(float(W >> 1) + float(this->width() / -2) * scale);
            y_offset = int(float(H >> 1) + float(this->height() / -2) * scale);
        }
        int const bpp = this->bytes_per_pixel();
        if (bpp != 1 && bpp != 4)
            throw tl::exception("ERROR: only 1 and 4 BPP supported");
        // window_rows leaves pixels outside the source untouched, so the zero background has to be
        // in place before it runs. For 4-byte pixels zero also means fully transparent.
        if (bpp == 1)
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, pixel<1, unsigned char>(0));
        else
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, pixel_argb(0));
        result.copy_attributes_from(this);
    } else {
        int const W = width < 1 ? 2 : width;
        int const H = height < 1 ? 2 : height;
        result = image_unified(W, H, false);
        // The background for result pixels that fall outside the source, laid down before the
        // bands start.
        result.fill(pixel_type());
        result.copy_flags_and_tags_from(*this);
    }
    raster const src = raster_of(static_cast<Impl const&>(*this));
    raster const dst = writable_raster_of(static_cast<Impl&>(result));
    if (src.empty() || dst.empty())
        return result;
    image_threaded_process<0>(dst.rect(), [src, dst, x_offset, y_offset, scale](QRect band) {
        window_rows(src, dst, band, x_offset, y_offset, scale);
    }, false);
    return result;
}

template <typename Impl>
image_unified<Impl> image_unified<Impl>::translated(int dx, int dy, pixel_type fill) const
{
    // Without a shift there is nothing to uncover, so the fill value plays no part.
    if (dx == 0 && dy == 0)
        return *this;
    if (is_narrow_display(*this))
        return widened(*this).translated(dx, dy, fill);
    image_unified result;
    if constexpr (is_freeimage<Impl>) {
        // The pixel size is checked only when there is a bitmap; an empty image passes on and
        // leaves through the empty raster test below.
        if (this->bitmap) {
            int const bpp_ = this->bytes_per_pixel();
            TL_ASSERT(bpp_==4);
        }
        static_cast<image_freeimage&>(result) = image_freeimage(this->width(), this->height(), false);
    } else {
        result = image_unified(this->width(), this->height(), false);
    }
    // The fill comes first because translate_rows writes only the overlap; the uncovered strips
    // keep this value.
    result.fill(fill);
    raster const src = raster_of(static_cast<Impl const&>(*this));
    raster const dst = writable_raster_of(static_cast<Impl&>(result));
    if (src.empty() || dst.empty())
        return result;
    image_threaded_process<0>(dst.rect(), [src, dst, dx, dy](QRect band) { translate_rows(src, dst, band, dx, dy); },
                              false);
    return result;
}

// The member templates are defined in this source file, so each store whose methods are called
// from elsewhere has to be instantiated here, or linking fails.
#define TL_INSTANTIATE_FAST(Impl)                                                                                      \
    template image_unified<Impl> image_unified<Impl>::scaled_fast(int, int) const;                                    \
    template image_unified<Impl> image_unified<Impl>::scaled_and_translated_fast(int, int, int, int, float, bool)     \
        const;                                                                                                         \
    template image_unified<Impl> image_unified<Impl>::translated(int, int, pixel_type) const;

TL_INSTANTIATE_FAST(image_freeimage)
TL_INSTANTIATE_FAST(image_crossbreed)
TL_INSTANTIATE_FAST(image_simple<1>)
TL_INSTANTIATE_FAST(image_simple<4>)
template image_unified<image_simple<3>> image_unified<image_simple<3>>::translated(int, int, pixel_type) const;

} // namespace tl
