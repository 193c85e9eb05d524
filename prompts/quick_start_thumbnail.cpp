#include "quick_start_thumbnail.h"

#include "tl/image_unified.h"

#include <FreeImage.h>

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

bool valid(const image& img, int w, int h)
{
    return img.bitmap && img.width() == w && img.height() == h && img.bytes_per_pixel() == 4;
}

// The smallest size of the image's aspect that covers the frame.
QSize coverSize(int w, int h)
{
    const double a = h < 1 ? kAspect : double(w) / double(h);
    if (a >= kAspect) {
        const double width = std::ceil(kHeight * a);
        return {width <= kWidth ? kWidth : int(width), kHeight};
    }
    const double height = std::ceil(kWidth / a);
    return {kWidth, height <= kHeight ? kHeight : int(height)};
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
        working = image();
    }
    if (!valid(working, source.width(), source.height()))
        return fail(errorText, "failed to convert source image");

    const QSize cover = coverSize(working.width(), working.height());
    image scaled;
    try {
        scaled = cover == QSize(working.width(), working.height())
                     ? working
                     : working.scaled_bilinear(cover.width(), cover.height());
    } catch (...) {
        scaled = image();
    }
    if (!valid(scaled, cover.width(), cover.height()))
        return fail(errorText, "failed to scale image");

    image cropped;
    try {
        const int x = std::max(0, (scaled.width() - kWidth) / 2);
        const int y = std::max(0, (scaled.height() - kHeight) / 2);
        cropped = scaled.copy(x, y, kWidth, kHeight, tl::pixel_argb(0xFF000000u));
    } catch (...) {
        cropped = image();
    }
    if (!valid(cropped, kWidth, kHeight))
        return fail(errorText, "failed to crop image");

    FIBITMAP* bitmap = cropped.bitmap;
    const bool png = source.hasAlphaChannel() || FreeImage_IsTransparent(bitmap);
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    FIBITMAP* converted = nullptr;
    if (png && bpp != 32) {
        converted = convertedWithProfile(bitmap, FreeImage_ConvertTo32Bits);
        if (!converted)
            return fail(errorText, "failed to convert image to 32-bit PNG");
    } else if (!png && bpp != 24 && !(bpp == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK)) {
        converted = convertedWithProfile(bitmap, FreeImage_ConvertTo24Bits);
        if (!converted)
            return fail(errorText, "failed to convert image to 24-bit JPEG");
    }

    QByteArray bytes;
    const bool encoded = encodeToMemory(converted ? converted : bitmap, png ? FIF_PNG : FIF_JPEG,
                                        png ? PNG_DEFAULT : kJpegFlags, &bytes);
    if (converted)
        FreeImage_Unload(converted);
    if (!encoded)
        return fail(errorText, "failed to encode image data");

    *dataUrl = QLatin1String(png ? "data:image/png;base64," : "data:image/jpeg;base64,")
               + QString::fromLatin1(bytes.toBase64());
    return true;
}

} // namespace quick_start_thumbnail
