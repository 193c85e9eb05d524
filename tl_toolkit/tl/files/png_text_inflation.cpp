#include "tl/files/png_text_inflation.h"

#include <QByteArray>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace tl {

namespace {

const qint64 piece_bytes = 64 * 1024;

// The data of one chunk, read a piece at a time.
class chunk_data
{
public:
    chunk_data(QIODevice& in, qint64 size)
        : in_(in)
        , left_(size)
    {}

    // The next byte, or -1 at the chunk's end.
    int next()
    {
        if (pos_ == buffer_.size() && !fill())
            return -1;
        return quint8(buffer_.at(pos_++));
    }

    // Up to n bytes from here on, without taking them.
    QByteArray peek(int n)
    {
        while (buffer_.size() - pos_ < n && left_ > 0) {
            buffer_ = buffer_.mid(pos_);
            pos_ = 0;
            const QByteArray more = in_.read(std::min(left_, piece_bytes));
            if (more.isEmpty()) {
                left_ = 0;
                break;
            }
            left_ -= more.size();
            buffer_ += more;
        }
        return buffer_.mid(pos_, n);
    }

    void skip(int n)
    {
        while (n-- > 0 && next() >= 0) {
        }
    }

    // Past the next NUL byte; false when the chunk holds none.
    bool skip_past_nul()
    {
        for (;;) {
            const int nul = buffer_.indexOf('\0', pos_);
            if (nul >= 0) {
                pos_ = nul + 1;
                return true;
            }
            pos_ = buffer_.size();
            if (!fill())
                return false;
        }
    }

    // The rest of the chunk a piece at a time; empty at its end.
    QByteArray take()
    {
        if (pos_ == buffer_.size() && !fill())
            return {};
        const QByteArray piece = buffer_.mid(pos_);
        pos_ = buffer_.size();
        return piece;
    }

private:
    bool fill()
    {
        if (left_ <= 0)
            return false;
        buffer_ = in_.read(std::min(left_, piece_bytes));
        pos_ = 0;
        if (buffer_.isEmpty()) {
            left_ = 0;
            return false;
        }
        left_ -= buffer_.size();
        return true;
    }

    QIODevice& in_;
    qint64 left_;
    QByteArray buffer_;
    int pos_ = 0;
};

// How many bytes the zlib stream in the rest of the chunk inflates to, counted
// no further than past budget. Like ExifTool's inflate, it stops at the
// stream's end or its first error.
qint64 inflated_size(chunk_data& data, qint64 budget)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return budget + 1;
    QByteArray piece;
    unsigned char out[16 * 1024];
    qint64 total = 0;
    while (total <= budget) {
        if (z.avail_in == 0) {
            piece = data.take();
            if (piece.isEmpty())
                break;
            z.next_in = reinterpret_cast<Bytef*>(piece.data());
            z.avail_in = uInt(piece.size());
        }
        z.next_out = out;
        z.avail_out = sizeof(out);
        const int status = inflate(&z, Z_NO_FLUSH);
        total += qint64(sizeof(out) - z.avail_out);
        // Z_BUF_ERROR with input left cannot happen with room for output; it
        // ends the loop all the same.
        if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    return total;
}

quint32 big_endian_32(const char* p)
{
    return quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8 | quint8(p[3]);
}

// The bytes the chunk's data inflates to where ExifTool inflates it.
qint64 chunk_inflation(const QByteArray& type, chunk_data& data, qint64 budget)
{
    if (type == "zTXt" || type == "iCCP") {
        // Keyword, NUL, method (0 is deflate), the stream.
        if (data.skip_past_nul() && data.next() == 0)
            return inflated_size(data, budget);
        return 0;
    }
    if (type == "iTXt") {
        // Keyword, NUL, compressed flag, method, language, NUL, translated
        // keyword, NUL, the text.
        if (!data.skip_past_nul())
            return 0;
        const int flag = data.next();
        const int method = data.next();
        if (flag > 0 && method == 0 && data.skip_past_nul() && data.skip_past_nul())
            return inflated_size(data, budget);
        return 0;
    }
    // ExifTool takes an eXIf or zxIf chunk in any case; it may start with the
    // JPEG's "Exif\0\0", and a NUL and four bytes of size mark it compressed.
    const QByteArray lower = type.toLower();
    if (lower == "exif" || lower == "zxif") {
        if (data.peek(6) == QByteArray("Exif\0\0", 6))
            data.skip(6);
        if (data.peek(1) == QByteArray(1, '\0')) {
            data.skip(5);
            return inflated_size(data, budget);
        }
    }
    return 0;
}

} // namespace

bool png_text_inflates_within(QIODevice& in, qint64 bound)
{
    static const char* const signatures[] = {"\x89PNG\r\n\x1a\n", "\x8aMNG\r\n\x1a\n", "\x8bJNG\r\n\x1a\n"};
    if (!in.seek(0))
        return true;
    const QByteArray signature = in.read(8);
    if (std::none_of(std::begin(signatures), std::end(signatures),
            [&](const char* s) { return signature == QByteArray(s, 8); }))
        return true;
    qint64 left = bound;
    // ExifTool goes on past the end chunk, and stops at a chunk that does not
    // fit the file or declares more than 2^31 - 1 bytes.
    for (;;) {
        const QByteArray head = in.read(8);
        if (head.size() < 8)
            return true;
        const qint64 length = big_endian_32(head.constData());
        const qint64 data_at = in.pos();
        if (length > 0x7fffffff || data_at + length + 4 > in.size())
            return true;
        chunk_data data(in, length);
        left -= chunk_inflation(head.mid(4), data, left);
        if (left < 0)
            return false;
        if (!in.seek(data_at + length + 4))
            return true;
    }
}

} // namespace tl
