// Quick Start card pictures: PNG for images with alpha, JPEG otherwise, always 800x450.
#include "prompt_domain_self_test_groups.h"
#include "quick_start_thumbnail.h"

#include <QColor>
#include <QImage>

namespace tl::self_test {

namespace {

// A QImage built from a size and format starts with undefined pixels, so the fill is what makes
// the input predictable. The format decides whether there is an alpha channel at all: with RGB32
// the alpha of the colour has no effect.
QImage filled(int w, int h, QImage::Format format, const QColor& colour)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Goes back from the data URL to pixels. Anything that can't be decoded ends as a null image,
// which callers test before they look at its size.
QImage decoded(const QString& url, const char* prefix, const char* format)
{
    return QImage::fromData(PromptDomainSelfTestContext::decodeDataUrlPayload(url, QLatin1String(prefix)), format);
}

} // namespace

void quickStartThumbnails(PromptDomainSelfTestContext& ctx)
{
    using quick_start_thumbnail::encodeDataUrl;
    const char* png = "data:image/png;base64,";
    const char* jpeg = "data:image/jpeg;base64,";
    QString url;
    QString error;

    // The error string is still empty here, so a message found by the next check can only come
    // from this call.
    ctx.check(!encodeDataUrl(QImage(), &url, &error), "Quick Start thumbnail encoding unexpectedly accepted null image");
    ctx.check(!error.isEmpty(), "Quick Start thumbnail null-image path should provide an error");
    // The image is valid, which leaves the missing output pointer as the one reason to refuse.
    ctx.check(!encodeDataUrl(filled(8, 8, QImage::Format_RGB32, Qt::white), nullptr, &error),
              "Quick Start thumbnail encoding unexpectedly accepted null output pointer");

    QImage transparent = filled(64, 64, QImage::Format_ARGB32, Qt::transparent);
    // Both bounds are inclusive: 16 to 47 is a 32x32 square centred in the 64x64 image. Its alpha
    // of 180 gives partly transparent pixels beside the fully transparent border.
    for (int y = 16; y <= 47; ++y)
        for (int x = 16; x <= 47; ++x)
            transparent.setPixelColor(x, y, QColor(255, 0, 0, 180));
    ctx.check(encodeDataUrl(transparent, &url, nullptr), "Quick Start thumbnail encoding failed for transparent image");
    ctx.check(url.startsWith(QLatin1String(png)), "Transparent image was not encoded as PNG");
    const QImage transparentBack = decoded(url, png, "PNG");
    // A failed decode is reported once; the checks inside would only add misleading failures for a
    // null image.
    if (ctx.check(!transparentBack.isNull(), "Transparent PNG data URL did not decode")) {
        ctx.check(transparentBack.hasAlphaChannel(), "Decoded transparent PNG unexpectedly has no alpha channel");
        // The source was a 64x64 square, so 800x450 has to come from the encoder.
        ctx.check(transparentBack.size() == QSize(800, 450), "Transparent PNG thumbnail size mismatch");
    }

    // Each pixel has alpha 255, yet PNG is expected: the choice follows the image format and not
    // the pixel values.
    ctx.check(encodeDataUrl(filled(64, 64, QImage::Format_ARGB32, QColor(20, 100, 180, 255)), &url, nullptr),
              "Quick Start thumbnail encoding failed for opaque alpha image");
    ctx.check(url.startsWith(QLatin1String(png)), "Opaque alpha image should remain PNG");
    const QImage opaqueBack = decoded(url, png, "PNG");
    if (ctx.check(!opaqueBack.isNull(), "Opaque alpha PNG data URL did not decode"))
        ctx.check(opaqueBack.size() == QSize(800, 450), "Opaque alpha PNG thumbnail size mismatch");

    ctx.check(encodeDataUrl(filled(32, 32, QImage::Format_ARGB32_Premultiplied, QColor(120, 60, 30, 255)), &url, nullptr),
              "Quick Start thumbnail encoding failed for premultiplied opaque alpha image");
    ctx.check(url.startsWith(QLatin1String(png)), "Premultiplied opaque alpha image should remain PNG");

    // RGB32 has no alpha channel, which makes this the JPEG case even though the colour is given
    // with an alpha of 255.
    ctx.check(encodeDataUrl(filled(64, 64, QImage::Format_RGB32, QColor(50, 200, 90, 255)), &url, nullptr),
              "Quick Start thumbnail encoding failed for RGB image");
    ctx.check(url.startsWith(QLatin1String(jpeg)), "RGB image should be encoded as JPEG");
    const QImage jpegBack = decoded(url, jpeg, "JPEG");
    if (ctx.check(!jpegBack.isNull(), "JPEG data URL did not decode"))
        ctx.check(jpegBack.size() == QSize(800, 450), "JPEG thumbnail size mismatch");

    // One pixel is the smallest image that isn't null. This call and the ARGB32 one below differ
    // only in format, so the format alone must switch between JPEG and PNG.
    ctx.check(encodeDataUrl(filled(1, 1, QImage::Format_RGB32, QColor(12, 34, 56, 255)), &url, nullptr),
              "Quick Start thumbnail encoding failed for tiny RGB image");
    ctx.check(url.startsWith(QLatin1String(jpeg)), "Tiny RGB image should be encoded as JPEG");
    ctx.check(encodeDataUrl(filled(1, 1, QImage::Format_ARGB32, QColor(12, 34, 56, 255)), &url, nullptr),
              "Quick Start thumbnail encoding failed for tiny ARGB image");
    ctx.check(url.startsWith(QLatin1String(png)), "Tiny ARGB image should be encoded as PNG");
}

} // namespace tl::self_test
