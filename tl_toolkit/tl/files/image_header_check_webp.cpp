// WebP states no best case: a flat picture codes to almost nothing. A file
// far smaller than its picture is decoded once to a few pixels, which reads
// the whole stream in little memory; a stream that ends before the picture
// does is refused before FreeImage sizes and clears its bitmap.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <webp/decode.h>

namespace tl::header_check {

namespace {

// Everyday pictures take far more than a byte for this many RGBA bytes.
constexpr double everyday_ratio = 256;
// Enough for the RIFF header and the chunks that state the picture's size.
constexpr qint64 header_bytes = 4096;

} // namespace

bool webp_fits(QIODevice& in)
{
    const QByteArray head = in.peek(12);
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return true; // not WebP: FreeImage refuses it itself
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    // The features stand in the first chunks: an everyday file is not read
    // whole here before FreeImage reads it.
    auto features_of = [&config](QByteArray const& data) {
        return WebPGetFeatures(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), &config.input);
    };
    QByteArray data = in.peek(header_bytes);
    VP8StatusCode features = features_of(data);
    if (features == VP8_STATUS_NOT_ENOUGH_DATA && data.size() == header_bytes) {
        data = in.readAll();
        features = features_of(data);
    }
    if (features != VP8_STATUS_OK)
        return false;
    const double width = config.input.width, height = config.input.height;
    if (!pixels_within_bound(width, height))
        return false;
    if (config.input.has_animation || width * height * 4 <= everyday_ratio * in.size())
        return true;
    if (data.size() < in.size())
        data = in.readAll();
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    config.options.use_scaling = 1;
    config.options.scaled_width = qMin(config.input.width, 16);
    config.options.scaled_height = qMin(config.input.height, 16);
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode status = WebPDecode(bytes, size_t(data.size()), &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK;
}

} // namespace tl::header_check
