/*
 * Turns a picture of any size into a base64 data URL in one pass: convert to a 32-bit FreeImage
 * bitmap, crop to a centred 16:9 frame, scale to the fixed card size, then encode in memory. Each
 * image stage ends in the same size and depth check, so a stage that throws or comes out wrong
 * stops the run with its own message. PNG or JPEG is chosen only after scaling, and a converted
 * bitmap is made only when the chosen format needs another depth.
 */
#include "quick_start_thumbnail.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/image/image_unified.h"

#include <FreeImage.h>

#include <QRect>

#include <algorithm>
#include <cmath>
#include <new>

namespace quick_start_thumbnail {

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 450;
constexpr double kAspect = 16.0 / 9.0;
constexpr int kJpegFlags = 0x1055; // quality 85, 4:1:1 chroma subsampling

using image = tl::image_unified<tl::image_freeimage>;

bool fail(QString* errorText, const char* text)
{
    if (errorText)
        *errorText = QString::fromLatin1(text);
    return false;
}

// The gate between stages: the bitmap pointer is tested first, so the other queries run only on an
// image that holds one.
bool valid(const image& img, int w, int h)
{
    return img.bitmap && img.width() == w && img.height() == h && img.bytes_per_pixel() == 4;
}

// The centred 16:9 region of a w x h image, at least one pixel each way.
// Cropping before scaling keeps the intermediate image small for any shape.
QRect centredFrame(int w, int h)
{
    // Too wide, so the sides are cut: 2000x900 has a ratio of 2.22, keeps round(900 * 16 / 9) =
    // 1600 columns and starts at x = 200.
    if (double(w) / double(h) >= kAspect) {
        const int cw = int(std::clamp(std::round(h * kAspect), 1.0, double(w)));
        return {(w - cw) / 2, 0, cw, h};
    }
    // Too tall, so top and bottom are cut: 1600x1200 keeps 900 rows from y = 150. The clamp stops
    // rounding from leaving the source.
    const int ch = int(std::clamp(std::round(w / kAspect), 1.0, double(h)));
    return {0, (h - ch) / 2, w, ch};
}

// A copy with the ICC profile of the source carried over, when it has one.
FIBITMAP* convertedWithProfile(FIBITMAP* src, FIBITMAP* (*convert)(FIBITMAP*))
{
    FIBITMAP* out = convert(src);
    if (!out)
        return nullptr;
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(src);
    if (icc && icc->size > 0 && icc->data)
        FreeImage_CreateICCProfile(out, icc->data, long(icc->size));
    return out;
}

bool encodeToMemory(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, QByteArray* out)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (!memory)
        return false;
    // The savers expect bottom-up rows; ours are top row first.
    FreeImage_FlipVertical(bitmap);
    const bool saved = FreeImage_SaveToMemory(format, bitmap, memory, flags);
    // Flipping again restores the row order, because the bitmap belongs to the caller.
    FreeImage_FlipVertical(bitmap);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (saved && FreeImage_AcquireMemory(memory, &data, &size) && data && size > 0)
        *out = QByteArray(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(memory);
    return saved && !out->isEmpty();
}

} // namespace

bool encodeDataUrl(const QImage& source, QString* dataUrl, QString* errorText)
{
    if (!dataUrl)
        return fail(errorText, "missing output pointer");
    dataUrl->clear();
    if (source.isNull())
        return fail(errorText, "input image is null");

    image working;
    try {
        const tl::image_unified<tl::image_crossbreed> display(
            source.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly));
        working = image(display);
    } catch (...) {
        // An exception becomes a default image, which is left to the check below to report.
        working = image();
    }
    if (!valid(working, source.width(), source.height()))
        return fail(errorText, "failed to convert source image");

    const QRect frame = centredFrame(working.width(), working.height());
    image cropped;
    try {
        cropped = frame.size() == QSize(working.width(), working.height())
                      ? working
                      : working.copy(frame.x(), frame.y(), frame.width(), frame.height(),
                                     tl::pixel_argb(0xFF000000u));
    } catch (...) {
        cropped = image();
    }
    if (!valid(cropped, frame.width(), frame.height()))
        return fail(errorText, "failed to crop image");

    image scaled;
    try {
        scaled = frame.size() == QSize(kWidth, kHeight) ? cropped : cropped.scaled_bilinear(kWidth, kHeight);
    } catch (...) {
        scaled = image();
    }
    if (!valid(scaled, kWidth, kHeight))
        return fail(errorText, "failed to scale image");

    FIBITMAP* bitmap = scaled.bitmap;
    // The source format is asked as well as the pixels, so an opaque picture in a format with
    // alpha still becomes a PNG.
    const bool png = source.hasAlphaChannel() || FreeImage_IsTransparent(bitmap);
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    FIBITMAP* converted = nullptr;
    if (png && bpp != 32) {
        converted = convertedWithProfile(bitmap, FreeImage_ConvertTo32Bits);
        if (!converted)
            return fail(errorText, "failed to convert image to 32-bit PNG");
    } else if (!png && bpp != 24 && !(bpp == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK)) {
        // JPEG takes 24-bit colour or 8-bit greyscale, so a 32-bit bitmap is reduced first.
        converted = convertedWithProfile(bitmap, FreeImage_ConvertTo24Bits);
        if (!converted)
            return fail(errorText, "failed to convert image to 24-bit JPEG");
    }

    QByteArray bytes;
    const bool encoded = encodeToMemory(converted ? converted : bitmap, png ? FIF_PNG : FIF_JPEG,
                                        png ? PNG_DEFAULT : kJpegFlags, &bytes);
    // Only the converted copy is released here; the other bitmap stays with scaled.
    if (converted)
        tl::freeimage_unload(converted);
    if (!encoded)
        return fail(errorText, "failed to encode image data");

    *dataUrl = QLatin1String(png ? "data:image/png;base64," : "data:image/jpeg;base64,")
               + QString::fromLatin1(bytes.toBase64());
    return true;
}

} // namespace quick_start_thumbnail
