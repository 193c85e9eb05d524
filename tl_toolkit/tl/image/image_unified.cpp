/*
 * Builds images over five pixel stores, converts between them and copies rectangular regions of
 * FreeImage images. Conversions go from a display image to a FreeImage image, and from there to
 * plain stores of 1, 3 or 4 bytes per pixel; the target gets its size first and is then filled row
 * by row. The step from display to FreeImage and the region copy carry the file flags and tags
 * along, while the plain stores receive pixels only. A region copy checks the pixel size on the
 * calling thread, then hands bands of rows to image_threaded_process.
 */
#include "tl/image/image_unified.h"

#include "tl/core/exception.h"
#include "tl/core/threaded_process.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <cstring>

namespace tl {

template <typename Impl>
image_unified<Impl>::image_unified(int w, int h, bool init)
{
    // The branch is picked at compile time, so each one may call functions that only its own store
    // has. 0xff000000 is alpha 255 with red, green and blue 0.
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        if (init)
            Impl::operator=(image_freeimage(w, h, pixel_argb(0xff000000)));
        else
            Impl::operator=(image_freeimage(w, h, false));
    } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        this->create_unfilled(w, h);
        if (init && !this->isNull())
            QImage::fill(0xff000000u);
    } else {
        this->allocate(w, h);
        if (init && this->count())
            std::memset(this->data(), 0, std::size_t(this->count()) * Impl::bytes_per_pixel());
    }
}

template <>
image_unified<image_crossbreed>::image_unified(QImage const& image)
{
    // QImage copies share their pixels until one is written to, and a QImage may wrap a foreign
    // buffer; copy() gives this image pixels of its own.
    static_cast<QImage&>(*this) = image.copy();
}

template <typename Impl>
void image_unified<Impl>::copy_flags_and_tags_from(image_unified const& src)
{
    is_jpeg = src.is_jpeg;
    is_tiff = src.is_tiff;
    is_raw = src.is_raw;
    if (this != &src)
        tags = src.tags;
}

template <>
void image_unified<image_freeimage>::copy_attributes_from(image_unified const* src)
{
    // Null is allowed and leaves this image as it is.
    if (!src)
        return;
    copy_impl_details(*src);
    copy_flags_and_tags_from(*src);
}

// FreeImage image from a display image: the same 32-bit pixels, flags and tags.
template <>
template <>
image_unified<image_freeimage>::image_unified(image_unified<image_crossbreed> const& src)
    : image_freeimage(src.width(), src.height(), false)
{
    if (bitmap && !src.isNull()) {
        // Rows are copied as 4 bytes per pixel, so narrower display images
        // (8-bit grey) are widened first.
        QImage const wide = src.depth() == 32 ? QImage(src) : src.convertToFormat(QImage::Format_ARGB32);
        // Only the pixel bytes of a row are copied (101 pixels: 404 bytes), and both row starts
        // are looked up for each y, so the two stores may pad their rows differently.
        std::size_t const row = std::size_t(wide.width()) * 4;
        for (int y = 0; y < wide.height(); ++y)
            std::memcpy(data_row(y), wide.constScanLine(y), row);
    }
    // Copied field by field because copy_flags_and_tags_from takes only an image of the same
    // store.
    is_jpeg = src.is_jpeg;
    is_tiff = src.is_tiff;
    is_raw = src.is_raw;
    tags = src.tags;
}

namespace {

// Copies the rows of a FreeImage image into a plain store, pixel by pixel
// through convert (one source pixel to one N-byte pixel).
template <int N, typename Convert>
void copy_rows(image_freeimage const& src, image_simple<N, unsigned char>& dst, int src_bpp, Convert convert)
{
    // The loops run over the size of dst, so the caller must allocate it to the size of src first.
    for (int y = 0; y < dst.height(); ++y) {
        std::uint8_t const* in = src.data_row(y);
        std::uint8_t* out = dst.data_row(y);
        for (int x = 0; x < dst.width(); ++x, in += src_bpp, out += N)
            convert(in, out);
    }
}

} // namespace

namespace {

// The source itself when it has bpp bytes per pixel, else a converted copy
// kept in scratch.
image_freeimage const& with_depth(image_freeimage const& src, int bpp, image_freeimage& scratch,
                                  void (image_freeimage::*convert)())
{
    // The returned reference points to src or to scratch, so both must outlive its use. Converting
    // the copy leaves src unchanged.
    if (src.bytes_per_pixel() == bpp || !src.bitmap)
        return src;
    scratch = image_freeimage(src);
    (scratch.*convert)();
    return scratch;
}
} // namespace

// Plain stores from a FreeImage image.
template <>
template <>
image_unified<image_simple<1, unsigned char>>::image_unified(image_unified<image_freeimage> const& src)
{
    image_freeimage scratch;
    image_freeimage const& from = with_depth(src, 1, scratch, &image_freeimage::convert_to_8_bits);
    allocate(from.width(), from.height());
    copy_rows<1>(from, *this, 1, [](std::uint8_t const* in, std::uint8_t* out) { out[0] = in[0]; });
}

template <>
template <>
image_unified<image_simple<3, unsigned char>>::image_unified(image_unified<image_freeimage> const& src)
{
    // Unlike the 1-byte and 4-byte stores, this one converts no other depth and throws instead.
    if (src.bytes_per_pixel() != 3)
        throw tl::exception("ERROR: unsupported image conversion.");
    allocate(src.width(), src.height());
    copy_rows<3>(src, *this, 3, [](std::uint8_t const* in, std::uint8_t* out) {
        // Reverses the channel order: bytes 10, 20, 30 are stored as 30, 20, 10.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    });
}

template <>
template <>
image_unified<image_simple<4, unsigned char>>::image_unified(image_unified<image_freeimage> const& src)
{
    image_freeimage scratch;
    image_freeimage const& from = with_depth(src, 4, scratch, &image_freeimage::convert_to_32_bits);
    allocate(from.width(), from.height());
    copy_rows<4>(from, *this, 4, [](std::uint8_t const* in, std::uint8_t* out) { std::memcpy(out, in, 4); });
}

template <>
template <>
image_unified<image_freeimage> image_unified<image_freeimage>::copy<image_unified<image_freeimage>, policy_get_safe>(
    int x, int y, int w, int h, pixel_argb fill) const
{
    // A size below 1 means the full source size, not the rest from x: with a source 100 wide, x =
    // 10 and w = 0 read columns 10 to 109, and the last 10 get the fill.
    int const sw = width(), sh = height();
    if (w < 1)
        w = sw;
    if (h < 1)
        h = sh;
    // Reading needs 32-bit pixels; fail here, on the caller's thread, before
    // anything is built (a region wholly outside reads no pixel).
    if (x < sw && y < sh && x + w > 0 && y + h > 0) {
        int const bpp_ = bytes_per_pixel();
        TL_ASSERT(bpp_==4);
    }
    image_unified result;
    static_cast<image_freeimage&>(result) = image_freeimage(w, h, false);
    result.copy_impl_details(*this);
    result.copy_flags_and_tags_from(*this);
    if (!result.bitmap)
        return result;

    image_unified const& src = *this;
    // Whole rows are copied only when the region ends before the last column and row. With x = 0
    // and w = sw the test fails, and the pixels go one by one through the policy.
    if (x >= 0 && y >= 0 && x + w < sw && y + h < sh) {
        image_threaded_process<0>(QRect(0, 0, w, h), [&src, &result, x, y, w](QRect band) {
            // QRect::bottom() is the last row inside the band, hence <=.
            for (int j = band.top(); j <= band.bottom(); ++j)
                std::memcpy(result.data_row(j), src.data_row(y + j) + std::size_t(x) * 4, std::size_t(w) * 4);
        }, false);
    } else {
        image_threaded_process<0>(QRect(0, 0, w, h), [&src, &result, x, y, w, fill](QRect band) {
            for (int j = band.top(); j <= band.bottom(); ++j) {
                auto* out = reinterpret_cast<pixel_argb*>(result.data_row(j));
                for (int i = 0; i < w; ++i)
                    out[i] = policy_get_safe::get(src, x + i, y + j, fill);
            }
        }, false);
    }
    return result;
}

namespace {

// Images cross threads by value through queued signals.
int const registered_metatypes = [] {
    // Runs during static initialisation; the returned 0 only gives the constant a value.
    qRegisterMetaType<image_unified<image_freeimage>>("tl::image_unified<tl::image_freeimage>");
    qRegisterMetaType<image_unified<image_crossbreed>>("tl::image_unified<tl::image_crossbreed>");
    return 0;
}();

} // namespace

// The member templates defined above are compiled for these stores here; another store needs its
// own line.
template class image_unified<image_simple<1, unsigned char>>;
template class image_unified<image_simple<3, unsigned char>>;
template class image_unified<image_simple<4, unsigned char>>;
template class image_unified<image_freeimage>;
template class image_unified<image_crossbreed>;

} // namespace tl
