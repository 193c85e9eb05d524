// Images to and from the service: Base64 JPEG uploads, decoded downloads.
#include "base_service.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/freeimage_codec.h"
#include "tl/files/image_header_check.h"
#include "tl/core/threaded_process.h"

#include <cstring>
#include <memory>

namespace tl::api_proxy {

namespace {

// Lets unique_ptr release bitmaps through the same function as the rest of the code, on every
// return path. unique_ptr does not call it for a null pointer.
struct bitmap_deleter
{
    void operator()(FIBITMAP* b) const { tl::freeimage_unload(b); }
};
using bitmap_ptr = std::unique_ptr<FIBITMAP, bitmap_deleter>;

// Both use JPEG quality 85. The main image keeps more colour detail with 4:2:2 subsampling, while
// the references use the coarser 4:1:1.
constexpr int jpeg_main_image_flags = JPEG_SUBSAMPLING_422 | 85;  // 0x8055
constexpr int jpeg_other_image_flags = JPEG_SUBSAMPLING_411 | 85; // 0x1055

// Semi-transparent pixels blended onto white, transparent ones white.
void flatten_on_white(image_unified<image_freeimage>& image)
{
    for (int y = 0; y < image.height(); ++y) {
        // Steps through four bytes per pixel with alpha last, so the image must be 32-bit;
        // encode_jpeg checks that before calling.
        std::uint8_t* p = image.data_row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            float const a = float(p[3]) / 255.0f;
            // In 8 bits only alpha 255 passes this test, as 254 / 255 is about 0.996. Likewise
            // only alpha 0 falls under the next one, as 1 / 255 is about 0.004.
            if (a > 0.999f)
                continue;
            if (a < 0.001f) {
                p[0] = p[1] = p[2] = p[3] = 255;
                continue;
            }
            float const o = a + (1.0f - a);
            // With alpha 128, a is about 0.502, and a channel value of 100 becomes 50.2 + 127.0 =
            // 177.2, stored as 177 because the cast cuts off the fraction.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t((float(p[c]) * a + 255.0f * (1.0f - a)) / o);
            p[3] = std::uint8_t(o * 255.0f);
        }
    }
}

} // namespace

// Adds to encode_jpeg what needs a handle: the labelled error and the debug copy. An empty result
// means that the error is already set.
std::optional<QByteArray> base_service::encode_image_binary(base_handle* handle,
                                                            image_unified<image_freeimage> const& image,
                                                            QString const& label, bool main_image) const
{
    QByteArray const bytes = encode_jpeg(image, main_image);
    if (bytes.isEmpty()) {
        qCWarning(ai_api_common_log, "FreeImage failed so save image data");
        handle->mark_error(ApiError::encoding_failed,
                           label + ": " + get_api_error_description(ApiError::encoding_failed, QString(), true));
        return std::nullopt;
    }
    save_debug_data(handle, bytes, label, "jpg");
    return bytes;
}

// Returns an empty array for any failure, including an image without a bitmap, and leaves
// reporting to the caller.
QByteArray base_service::encode_jpeg(image_unified<image_freeimage> const& image, bool main_image)
{
    freeimage_init();
    bitmap_ptr rgb;
    if (image.bitmap && FreeImage_GetBPP(image.bitmap) == 32) {
        // JPEG has no alpha channel, and a plain conversion to 24 bits would just drop it and
        // bring out the hidden colours of transparent pixels. Blending writes pixels, so it works
        // on flat and not on the const image passed in.
        image_unified<image_freeimage> flat = image;
        flatten_on_white(flat);
        rgb.reset(FreeImage_ConvertTo24Bits(flat.bitmap));
    } else if (image.bitmap) {
        rgb.reset(FreeImage_ConvertTo24Bits(image.bitmap));
    }
    QByteArray bytes;
    // image_unified keeps its top row first, while FreeImage counts rows from the bottom, so the
    // picture is turned over before saving. Only the converted bitmap is flipped.
    if (rgb && FreeImage_FlipVertical(rgb.get())) {
        FreeImageIO io;
        setQByteArrayIO(&io, true);
        QByteArrayIOHandle out{&bytes, 0};
        // A failed save may leave part of a file in bytes. Clearing it keeps "empty" as the one
        // sign of failure.
        if (!FreeImage_SaveToHandle(FIF_JPEG, rgb.get(), &io, &out,
                                    main_image ? jpeg_main_image_flags : jpeg_other_image_flags))
            bytes.clear();
    }
    return bytes;
}

std::optional<QString> base_service::encode_image_base64(base_handle* handle,
                                                         image_unified<image_freeimage> const& image,
                                                         QString const& label, bool main_image) const
{
    std::optional<QByteArray> const bytes = encode_image_binary(handle, image, label, main_image);
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(bytes->toBase64());
}

std::optional<image_unified<image_freeimage>> base_service::decode_image_base64(base_handle* handle,
                                                                                QByteArray const& data,
                                                                                QString const& label) const
{
    if (data.isEmpty()) {
        qCWarning(ai_api_common_log, "Encoded data is empty");
        handle->mark_error(ApiError::decoding_failed,
                           label + ": " + get_api_error_description(ApiError::decoding_failed, QString(), true));
        return std::nullopt;
    }
    // Line breaks may wrap the text; anything else outside the alphabet is no picture.
    QByteArray compact = data;
    compact.replace('\n', QByteArray()).replace('\r', QByteArray());
    auto const decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    // Text made up only of line breaks decodes without error to nothing, so the empty result has
    // to be tested too.
    if (!decoded || decoded.decoded.isEmpty()) {
        qCWarning(ai_api_common_log, "Failed to decode base64");
        handle->mark_error(ApiError::decoding_failed,
                           label + ": " + get_api_error_description(ApiError::decoding_failed, QString(), true));
        return std::nullopt;
    }
    return decode_image_binary(handle, decoded.decoded, label);
}

// Finds the format from the content, loads the picture, brings it to 24 or 32 bits and copies it
// into a 32-bit image with the top row first. Each failure marks the handle with the same labelled
// error and returns nothing.
std::optional<image_unified<image_freeimage>> base_service::decode_image_binary(base_handle* handle,
                                                                                QByteArray const& data,
                                                                                QString const& label) const
{
    auto const fail = [&] {
        handle->mark_error(ApiError::decoding_failed,
                           label + ": " + get_api_error_description(ApiError::decoding_failed, QString(), true));
    };
    if (data.isEmpty()) {
        qCWarning(ai_api_common_log, "Binary data is empty");
        fail();
        return std::nullopt;
    }
    freeimage_init();
    QByteArray source = data;
    FreeImageIO io;
    setQByteArrayIO(&io, false);
    QByteArrayIOHandle in{&source, 0};
    FREE_IMAGE_FORMAT const type = FreeImage_GetFileTypeFromHandle(&io, &in, 0);
    QString extension = "bin";
    int flags = 0;
    if (type == FIF_PNG) {
        extension = "png";
    } else if (type == FIF_JPEG) {
        extension = "jpg";
        flags = JPEG_ACCURATE;
    }
    // Handed over before the checks and the decoding, so that data which then fails to load is
    // passed on as well.
    save_debug_data(handle, data, label, extension);
    // The header is tested first, and a picture that does not fit is never given to the loader; it
    // then takes the same error path as a failed load.
    bool const fits = image_header_fits(type, data);
    bitmap_ptr bitmap(type == FIF_UNKNOWN || !fits ? nullptr : freeimage_load_bytes(type, data, flags));
    if (!bitmap) {
        fail();
        qCWarning(ai_api_common_log, "FreeImage failed to load image data");
        return std::nullopt;
    }
    // Grey, palette, 1-bit and 16-bit pictures are made 32-bit like the rest.
    if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP
        || (FreeImage_GetBPP(bitmap.get()) != 24 && FreeImage_GetBPP(bitmap.get()) != 32)) {
        bitmap_ptr converted(FreeImage_ConvertTo32Bits(bitmap.get()));
        if (!converted) {
            // 16-bit grey goes to 8 bits first.
            bitmap_ptr standard(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
            // If this step fails too, converted stays null. The move below then empties bitmap,
            // and the check after it reports the failure.
            if (standard)
                converted.reset(FreeImage_ConvertTo32Bits(standard.get()));
        }
        bitmap = std::move(converted);
    }
    // FreeImage is asked only when a bitmap exists; otherwise 0 stands in and is logged as the
    // unsupported value.
    unsigned const bpp = bitmap ? FreeImage_GetBPP(bitmap.get()) : 0;
    if (!bitmap || FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP || (bpp != 24 && bpp != 32)) {
        qCWarning(ai_api_common_log, "Unsupported BPP value: %d", int(bpp));
        fail();
        return std::nullopt;
    }
    int const w = int(FreeImage_GetWidth(bitmap.get()));
    int const h = int(FreeImage_GetHeight(bitmap.get()));
    // Every pixel is written below: no clearing, and the rows are filled in
    // bands so that the fresh pages are first touched on every worker.
    image_unified<image_freeimage> out;
    static_cast<image_freeimage&>(out) = image_freeimage::uncleared(w, h);
    if (!out.bitmap) {
        fail();
        return std::nullopt;
    }
    FIBITMAP* const source_bitmap = bitmap.get();
    // Each call handles the rows from first up to but not including end and writes only those, so
    // the bands need no lock between them.
    threaded_process_rows(
        h,
        [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                BYTE const* src = FreeImage_GetScanLine(source_bitmap, h - 1 - i);
                std::uint8_t* dst = out.data_row(i);
                if (bpp == 32) {
                    // 32-bit rows are copied whole, with their alpha. 24-bit rows have none and
                    // are set to opaque below.
                    std::memcpy(dst, src, std::size_t(w) * 4);
                    continue;
                }
                for (int x = 0; x < w; ++x, dst += 4, src += 3) {
                    dst[0] = src[FI_RGBA_BLUE];
                    dst[1] = src[FI_RGBA_GREEN];
                    dst[2] = src[FI_RGBA_RED];
                    dst[3] = 255;
                }
            }
        },
        0);
    return out;
}

} // namespace tl::api_proxy
