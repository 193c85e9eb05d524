// MNG and JNG: FreeImage reads the first picture of the stream, and hands
// what it holds to its PNG and JPEG readers as a stream of their own. Those
// streams get the PNG and JPEG checks before it does.
#include "tl/files/image_header_check.h"
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <zlib.h>

namespace tl::header_check {

namespace {

quint32 chunk_be32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

QByteArray chunk_be32_bytes(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray png_chunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return chunk_be32_bytes(quint32(data.size())) + body + chunk_be32_bytes(quint32(crc));
}

const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);

} // namespace

bool mng_fits(QIODevice& in)
{
    const QByteArray signature = in.read(8);
    if (signature != QByteArray("\x8aMNG\r\n\x1a\n", 8) && signature != QByteArray("\x8bJNG\r\n\x1a\n", 8))
        return true; // neither: FreeImage refuses it itself
    QByteArray header; // JHDR's data
    QByteArray jpeg, alpha;
    for (;;) {
        const qint64 at = in.pos();
        const QByteArray head = in.read(8);
        if (head.size() < 8)
            return true; // no picture: FreeImage finds none either
        const qint64 length = chunk_be32(head, 0);
        const QByteArray type = head.mid(4);
        if (length > in.size() - at - 8)
            return false;
        if (type == "IHDR") {
            // A PNG picture: the chunks up to its IEND, as FreeImage passes them on.
            QByteArray png = png_signature;
            qint64 chunk = at;
            for (;;) {
                if (!in.seek(chunk))
                    return false;
                const QByteArray h = in.read(8);
                if (h.size() < 8 || chunk_be32(h, 0) > quint64(in.size() - chunk - 12))
                    return false;
                png += h + in.read(chunk_be32(h, 0) + 4);
                chunk += 12 + chunk_be32(h, 0);
                if (h.mid(4) == "IEND")
                    break;
            }
            return image_header_fits(FIF_PNG, png);
        }
        const QByteArray data = in.read(length);
        if (type == "JHDR" && length == 16) {
            header = data;
        } else if (type == "JDAT") {
            jpeg += data;
        } else if (type == "IDAT" && header.size() == 16 && header.at(13) == '\0') {
            alpha += data;
        } else if (type == "IEND" && !jpeg.isEmpty()) {
            if (!image_header_fits(FIF_JPEG, jpeg))
                return false;
            if (alpha.isEmpty())
                return true;
            // The alpha samples: a grey PNG of the JHDR's size and alpha depth.
            const QByteArray ihdr = header.left(8) + header.mid(12, 1) + QByteArray(4, '\0');
            return image_header_fits(FIF_PNG, png_signature + png_chunk("IHDR", ihdr) + png_chunk("IDAT", alpha) +
                                                  png_chunk("IEND", QByteArray()));
        } else if (type == "IEND" || type == "MEND") {
            return true;
        }
        if (!in.seek(at + 12 + length))
            return true;
    }
}

} // namespace tl::header_check
