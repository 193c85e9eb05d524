// WebP states no best case: a flat picture codes to almost nothing. A file
// far smaller than its picture is decoded once to a few pixels, which reads
// the whole stream in little memory; a stream that ends before the picture
// does is refused before FreeImage sizes and clears its bitmap. Of an
// animation FreeImage decodes the first frame, which is held to the same.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <webp/decode.h>

namespace tl::header_check {

namespace {

// Everyday pictures take far more than a byte for this many RGBA bytes.
constexpr double everyday_ratio = 256;
// Enough for the RIFF header and the chunks that state the picture's size.
constexpr qint64 header_bytes = 4096;

// The image data of the first frame of an animation: what FreeImage
// decodes. Empty when the chunks end before one.
QByteArray first_frame(QByteArray const& file)
{
    auto le32 = [&file](qint64 at) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | quint8(file[int(at + i)]);
        return qint64(v);
    };
    for (qint64 at = 12; at + 8 <= file.size();) {
        const qint64 size = le32(at + 4);
        if (size > file.size() - at - 8)
            return QByteArray();
        // A frame's own header (position, size, duration, flags), then its
        // alpha and image chunks.
        if (file.mid(int(at), 4) == "ANMF")
            return size > 16 ? file.mid(int(at + 8 + 16), int(size - 16)) : QByteArray();
        at += 8 + size + (size & 1);
    }
    return QByteArray();
}

// Whether a stream far smaller than its picture decodes whole at a few
// pixels, which reads it all in little memory.
bool stream_decodes(QByteArray const& data, WebPDecoderConfig& config)
{
    if (config.input.width * double(config.input.height) * 4 <= everyday_ratio * data.size())
        return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    config.options.use_scaling = 1;
    config.options.scaled_width = qMin(config.input.width, 16);
    config.options.scaled_height = qMin(config.input.height, 16);
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode status = WebPDecode(bytes, size_t(data.size()), &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK;
}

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
    if (!pixels_within_bound(config.input.width, config.input.height))
        return false;
    if (config.input.has_animation) {
        // FreeImage decodes the first frame alone, to its own size.
        const QByteArray frame = first_frame(in.seek(0) ? in.readAll() : QByteArray());
        if (frame.isEmpty() || features_of(frame) != VP8_STATUS_OK ||
            !pixels_within_bound(config.input.width, config.input.height))
            return false;
        return stream_decodes(frame, config);
    }
    if (config.input.width * double(config.input.height) * 4 <= everyday_ratio * in.size())
        return true;
    if (data.size() < in.size())
        data = in.readAll();
    return stream_decodes(data, config);
}

} // namespace tl::header_check
