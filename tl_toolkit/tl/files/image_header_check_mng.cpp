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

// FreeImage's reader walks the chunks up to the first picture's header
// (IHDR), a JNG picture's end (IEND) or the stream's end (MEND); at the end of
// the data it reads nothing and takes the last chunk again, for good. So the
// walk must reach one of those chunks, every chunk whole within the file,
// with a picture before the end. With check_pictures, the PNG or JPEG stream
// the reader hands on gets its own check.
bool mng_walk(QIODevice& in, bool check_pictures)
{
    const QByteArray signature = in.read(8);
    if (signature != QByteArray("\x8aMNG\r\n\x1a\n", 8) && signature != QByteArray("\x8bJNG\r\n\x1a\n", 8))
        return false; // neither, or cut off in its signature
    QByteArray header; // JHDR's data
    QByteArray jpeg, alpha;
    bool global_palette = false;
    for (;;) {
        const qint64 at = in.pos();
        const QByteArray head = in.read(8);
        if (head.size() < 8)
            return false; // cut short
        const qint64 length = chunk_be32(head, 0);
        const QByteArray type = head.mid(4);
        if (length > in.size() - at - 12)
            return false;
        if (type == "IHDR") {
            // A PNG picture: the chunks up to its IEND, as FreeImage passes them on.
            QByteArray png = png_signature;
            qint64 chunk = at;
            for (;;) {
                if (!in.seek(chunk))
                    return false;
                const QByteArray h = in.read(8);
                if (h.size() < 8 || qint64(chunk_be32(h, 0)) > in.size() - chunk - 12)
                    return false;
                // The reader puts a palette given before the picture in place
                // of these; each removal leaves uninitialised bytes in the
                // stream, which its next chunk search walks (and may go round).
                const QByteArray kind = h.mid(4);
                if (global_palette && (kind == "PLTE" || kind == "tRNS" || kind == "bKGD"))
                    return false;
                png += h + in.read(chunk_be32(h, 0) + 4);
                chunk += 12 + chunk_be32(h, 0);
                if (kind == "IEND")
                    break;
            }
            return !check_pictures || image_header_fits(FIF_PNG, png);
        }
        const bool kept = type == "JHDR" || type == "JDAT" || type == "IDAT";
        const QByteArray data = kept ? in.read(length) : QByteArray();
        if (type == "PLTE") {
            global_palette = true;
        } else if (type == "JHDR") {
            if (length != 16)
                return false; // the reader stops at it
            header = data;
        } else if (type == "JDAT") {
            if (header.isEmpty())
                return false; // a JPEG without its picture's header
            jpeg += data;
        } else if (type == "IDAT" && header.size() == 16 && header.at(13) == '\0') {
            alpha += data;
        } else if (type == "IEND" || type == "MEND") {
            if (jpeg.isEmpty() || type == "MEND")
                return false; // no picture before the end
            if (!check_pictures)
                return true;
            if (!embedded_jpeg_fits(jpeg))
                return false;
            if (alpha.isEmpty())
                return true;
            // The alpha samples: a grey PNG of the JHDR's size and alpha depth.
            const QByteArray ihdr = header.left(8) + header.mid(12, 1) + QByteArray(4, '\0');
            return image_header_fits(FIF_PNG, png_signature + png_chunk("IHDR", ihdr) + png_chunk("IDAT", alpha) +
                                                  png_chunk("IEND", QByteArray()));
        }
        if (!in.seek(at + 12 + length))
            return false;
    }
}

} // namespace

bool mng_fits(QIODevice& in)
{
    return mng_walk(in, true);
}

bool mng_chunks_end(QIODevice& in)
{
    return mng_walk(in, false);
}

} // namespace tl::header_check
