// The fewest bytes a compressed picture of the declared size can take: no
// coding packs pixels tighter than its best case, so a file far smaller is
// refused before a reader sizes its bitmap from the header.
#include "tl/files/image_header_check_formats.h"

#include "tl/files/jpeg_segments.h"

#include <QIODevice>

#include <zlib.h>

#include <cmath>
#include <cstdio>

namespace tl::header_check {

namespace {

quint32 be32_at(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint32 le16_at(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8;
}

// Whether a run-length bitmap's codes hold its picture: they reach its last
// row, and its runs and literals code at least half of its pixels. A delta
// moves up to 255 rows on in four bytes without coding any, so deltas alone
// would let a few bytes stand for the whole picture; real writers code every
// pixel. The reader clips a run to its row, and so does the count.
bool bmp_run_length_codes_picture(QIODevice& in, double width, double height, bool four_bits)
{
    const double needed = width * height / 2;
    double x = 0, y = 0, coded = 0;
    QByteArray buffer;
    int at = 0;
    auto next = [&](quint8& byte) {
        if (at == buffer.size()) {
            buffer = in.read(64 * 1024);
            at = 0;
            if (buffer.isEmpty())
                return false;
        }
        byte = quint8(buffer[at++]);
        return true;
    };
    auto code = [&](int pixels) {
        coded += qBound(0.0, width - x, double(pixels));
        x += pixels;
    };
    quint8 count = 0, op = 0;
    while (!(y >= height - 1 && coded >= needed) && y < height && next(count) && next(op)) {
        if (count > 0) { // a run
            code(count);
        } else if (op == 0) { // end of line
            ++y;
            x = 0;
        } else if (op == 1) { // end of bitmap
            break;
        } else if (op == 2) { // delta
            quint8 dx = 0, dy = 0;
            if (!next(dx) || !next(dy))
                break;
            x += dx;
            y += dy;
        } else { // pixels as they are, padded to a 16-bit word
            code(op);
            const int bytes = four_bits ? (op + 1) / 2 : op;
            for (int i = 0; i < bytes + (bytes & 1); ++i)
                if (!next(count))
                    return false;
        }
    }
    return y >= height - 1 && coded >= needed;
}

// The most scans a JPEG may have. A real progressive one has about ten
// (libjpeg's default script: ten for colour, six for grey), and jpegtran's
// scan scripts take at most 100. Each scan costs the decoder a pass over
// every block of its components however few bytes code it: 256 scans of
// nothing cost about what decoding the picture once does; 2,400 took
// seconds.
constexpr int jpeg_scans_max = 256;

// Whether the decoder can lay out the frame: libjpeg is built for 8-bit
// samples alone, and FreeImage sizes its rows for grey, colour or CMYK
// (1, 3 or 4 components) while the decoder writes every component into
// them. Sampling factors run from 1 to 4 and tables from 0 to 3.
bool jpeg_frame_decodable(const jpeg_frame& frame)
{
    const size_t n = frame.components.size();
    if (frame.precision != 8 || frame.width == 0 || frame.height == 0 || (n != 1 && n != 3 && n != 4))
        return false;
    for (const jpeg_frame::component& c : frame.components)
        if (c.horizontal < 1 || c.horizontal > 4 || c.vertical < 1 || c.vertical > 4 || c.table > 3)
            return false;
    return true;
}

} // namespace

bool png_fits(QIODevice& in)
{
    const QByteArray head = in.read(8 + 8 + 13);
    if (!head.startsWith("\x89PNG\r\n\x1a\n"))
        return true; // not PNG: FreeImage refuses it itself
    if (head.size() < 8 + 8 + 13 || head.mid(12, 4) != "IHDR")
        return false;
    const double width = be32_at(head, 16), height = be32_at(head, 20);
    const int depth = quint8(head[24]), colour = quint8(head[25]);
    const int channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    if (channels == 0 || depth == 0)
        return false;
    // The image data: every IDAT chunk's bytes, up to the end. FreeImage's
    // reader leaves its bitmap unfreed when libpng fails after the header
    // (a chunk cut short, a critical chunk's CRC wrong, no IEND): every chunk
    // must be whole up to IEND, the critical ones with their CRC.
    qint64 data = 0;
    for (qint64 at = 8;;) {
        const QByteArray chunk = in.seek(at) ? in.read(8) : QByteArray();
        if (chunk.size() < 8)
            return false;
        const qint64 length = be32_at(chunk, 0);
        if (length > in.size() - at - 12)
            return false;
        const QByteArray type = chunk.mid(4);
        if (type == "IDAT")
            data += length;
        if (!(type[0] & 0x20)) { // critical
            uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.constData()), 4);
            for (qint64 left = length; left > 0;) {
                const QByteArray block = in.read(qMin<qint64>(left, 1 << 16));
                if (block.isEmpty())
                    return false;
                crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), uInt(block.size()));
                left -= block.size();
            }
            const QByteArray stored = in.seek(at + 8 + length) ? in.read(4) : QByteArray();
            if (stored.size() < 4 || be32_at(stored, 0) != (crc & 0xffffffffu))
                return false;
        }
        if (type == "IEND")
            break;
        at += 12 + length;
    }
    // Each row: its filter byte and whole bytes of samples.
    const double raw = height * (1 + std::ceil(width * depth * channels / 8));
    return least_bytes(raw, deflate_ratio) <= double(data);
}

bool jpeg_fits(QIODevice& in)
{
    std::optional<jpeg_frame> frame;
    bool refused = false;
    int scans = 0;
    qint64 first_scan = 0, end = in.size();
    const bool jpeg = walk_jpeg_markers(in, [&](unsigned marker, qint64 at, qint64 size) {
        if (marker == jpeg_end_of_image) {
            end = at - 2;
        } else if (is_jpeg_frame_marker(marker)) {
            // The decoder takes one frame, before the scans.
            if (!frame && !scans)
                frame = parse_jpeg_frame(marker, in.read(size));
            else
                frame.reset();
            refused = !frame;
        } else if (marker == jpeg_start_of_scan) {
            refused = !frame || ++scans > jpeg_scans_max;
            if (scans == 1)
                first_scan = at - 2;
        }
        return !refused;
    });
    if (!jpeg || refused || !scans || !jpeg_frame_decodable(*frame))
        return false;
    // The coded data: from the first scan to the end of the picture.
    const double width = frame->width, height = frame->height;
    const double data = double(end - first_scan);
    const double blocks = std::ceil(width / 8) * std::ceil(height / 8);
    switch (frame->marker) {
    case 0xc0: case 0xc1: // sequential Huffman: a DC and an end-of-block code a block, a bit each at least
        return blocks * 2 / 8 <= data;
    case 0xc2: // progressive Huffman: the DC scans, a bit a block at least
        return blocks / 8 <= data;
    case 0xc3: // lossless Huffman: a bit a sample at least
        return width * height / 8 <= data;
    default: // arithmetic coding has no best case; the decoder refuses the other kinds
        return within_decode_budget(width * height * 4, double(in.size()));
    }
}

bool hdr_fits(QIODevice& in)
{
    // "#?" line, header lines up to an empty one, then the size line.
    const QByteArray head = in.read(64 * 1024);
    if (!head.startsWith("#?"))
        return true; // not Radiance: FreeImage refuses it itself
    const int blank = head.indexOf("\n\n");
    const int end = blank < 0 ? -1 : head.indexOf('\n', blank + 2);
    if (end < 0)
        return false;
    // FreeImage's reader knows this orientation only.
    int rows = 0, columns = 0;
    const QByteArray line = head.mid(blank + 2, end - blank - 2);
    if (std::sscanf(line.constData(), "-Y %d +X %d", &rows, &columns) != 2 || rows <= 0 || columns <= 0)
        return false;
    const double data = double(in.size() - (end + 1));
    // Run-length scanlines (8 to 32767 pixels long): a 4-byte start, then
    // each of the four components in runs of at most 127 bytes, two bytes a
    // run. Other scanlines are flat, four bytes a pixel.
    const double scanline = columns >= 8 && columns <= 0x7fff ? 4 + 4 * 2 * std::ceil(columns / 127.0) : 4.0 * columns;
    return double(rows) * scanline <= data;
}

bool gif_fits(QIODevice& in)
{
    const QByteArray head = in.read(13);
    if (!head.startsWith("GIF"))
        return true; // not GIF: FreeImage refuses it itself
    if (head.size() < 13)
        return false;
    qint64 at = 13;
    if (quint8(head[10]) & 0x80)
        at += 3 << ((quint8(head[10]) & 7) + 1);
    // Skips extensions up to the first image; sums its data sub-blocks.
    for (;;) {
        if (!in.seek(at))
            return false;
        char kind = 0;
        if (!in.getChar(&kind))
            return false;
        if (kind == 0x21) {
            at += 2;
            for (;;) {
                char size = 0;
                if (!in.seek(at) || !in.getChar(&size))
                    return false;
                at += 1 + quint8(size);
                if (size == 0)
                    break;
            }
            continue;
        }
        if (kind != 0x2c)
            return false;
        const QByteArray image = in.read(9 + 1);
        if (image.size() < 10)
            return false;
        const double width = le16_at(image, 4), height = le16_at(image, 6);
        at += 1 + 9;
        if (quint8(image[8]) & 0x80)
            at += 3 << ((quint8(image[8]) & 7) + 1);
        char code_size = 0;
        if (!in.seek(at) || !in.getChar(&code_size))
            return false;
        ++at;
        qint64 data = 0;
        for (;;) {
            char size = 0;
            if (!in.seek(at) || !in.getChar(&size) || size == 0)
                break;
            data += quint8(size);
            at += 1 + quint8(size);
        }
        // LZW: a code of n bits stands for at most 2^n pixels (the longest
        // string its table can hold), so a code packs the most at the widest,
        // 12 bits for 4096 pixels, whatever the starting code size.
        return least_bytes(width * height, 4096 * 8 / 12.0) <= double(data);
    }
}

namespace {

// Photoshop's run-length rows as FreeImage unpacks them: a table of every
// row's byte count, then the rows. Its unpacker trusts both: a packet
// running past its row's bytes reads on past them (the count left wraps
// round), and one starting past the end of the line it fills writes with a
// negative size. Every row must hold its packets whole, each starting
// within the line.
bool psd_packed_rows_fit(QIODevice& in, qint64 at, qint64 rows, int count_bytes, qint64 line)
{
    if (!in.seek(at))
        return false;
    const QByteArray counts = in.read(rows * count_bytes);
    if (counts.size() != rows * count_bytes)
        return false;
    for (qint64 r = 0; r < rows; ++r) {
        quint64 count = 0;
        for (int i = 0; i < count_bytes; ++i)
            count = count << 8 | quint8(counts[int(r * count_bytes + i)]);
        if (count > quint64(in.size() - in.pos()))
            return false;
        const QByteArray row = in.read(qint64(count));
        const auto* p = reinterpret_cast<const unsigned char*>(row.constData());
        qint64 done = 0;
        for (qint64 i = 0; i < row.size();) {
            if (done > line)
                return false;
            const int packet = p[i++];
            if (packet < 128) { // literal: packet + 1 bytes follow
                if (packet + 1 > row.size() - i)
                    return false;
                i += packet + 1;
                done += packet + 1;
            } else if (packet > 128) { // one byte repeated 257 - packet times
                if (i == row.size())
                    return false;
                ++i;
                done += 257 - packet;
            }
        }
    }
    return true;
}

} // namespace

bool psd_fits(QIODevice& in)
{
    const QByteArray head = in.read(26);
    if (!head.startsWith("8BPS"))
        return true; // not Photoshop: FreeImage refuses it itself
    if (head.size() < 26)
        return false;
    const quint32 version = quint32(quint8(head[4])) << 8 | quint8(head[5]);
    const double channels = quint32(quint8(head[12])) << 8 | quint8(head[13]);
    const double height = be32_at(head, 14), width = be32_at(head, 18);
    const double depth = quint32(quint8(head[22])) << 8 | quint8(head[23]);
    // The format's depths: FreeImage sizes its bitmap from any other and
    // writes past it (12 bits), or decodes a huge picture from no data (0).
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        return false;
    // Colour mode data, image resources, layer and mask information, then
    // the merged picture's compression.
    qint64 at = 26;
    for (int section = 0; section < 3; ++section) {
        const int length_bytes = section == 2 && version == 2 ? 8 : 4;
        if (!in.seek(at))
            return false;
        const QByteArray length = in.read(length_bytes);
        if (length.size() < length_bytes)
            return false;
        quint64 n = 0;
        for (char c : length)
            n = n << 8 | quint8(c);
        if (n > quint64(in.size()))
            return false;
        if (section == 1 && !psd_resources_sound(in, at + length_bytes, n))
            return false;
        at += length_bytes + qint64(n);
    }
    const QByteArray compression = in.seek(at) ? in.read(2) : QByteArray();
    if (compression.size() < 2)
        return false;
    const double rows = channels * height;
    const double row_bytes = std::ceil(width * depth / 8);
    const double data = double(in.size() - at - 2);
    switch (quint8(compression[1])) {
    case 0:
        return rows * row_bytes <= data;
    case 1: { // a byte count a row, then PackBits: two bytes for at most 128
        const int count_bytes = version == 2 ? 4 : 2;
        if (rows * (count_bytes + 2 * std::ceil(row_bytes / 128)) > data)
            return false;
        // FreeImage's line: a byte for 8 pixels at 1 bit, else whole bytes a sample.
        const qint64 line = depth == 1 ? (qint64(width) + 7) / 8 : qint64(width) * (qint64(depth) / 8);
        return psd_packed_rows_fit(in, at + 2, qint64(rows), count_bytes, line);
    }
    case 2: case 3:
        return least_bytes(rows * row_bytes, deflate_ratio) <= data;
    default:
        return false;
    }
}

bool bmp_fits(QIODevice& in)
{
    const QByteArray head = in.read(14 + 40);
    if (!head.startsWith("BM") && !head.startsWith("BA")) // FreeImage reads an OS/2 array's head as a file's
        return true; // not a bitmap: FreeImage refuses it itself
    if (head.size() < 14 + 16)
        return false;
    const qint64 offset = le16_at(head, 10) | qint64(le16_at(head, 12)) << 16;
    const quint32 info = le16_at(head, 14) | le16_at(head, 16) << 16;
    double width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (info == 12) {
        width = le16_at(head, 18), height = le16_at(head, 20), bits = le16_at(head, 24);
    } else if (info >= 40 && head.size() >= 14 + 40) {
        width = qint32(le16_at(head, 18) | le16_at(head, 20) << 16);
        height = std::abs(double(qint32(le16_at(head, 22) | le16_at(head, 24) << 16)));
        bits = le16_at(head, 28);
        compression = le16_at(head, 30) | le16_at(head, 32) << 16;
    } else {
        return false;
    }
    if (width < 0 || offset > in.size())
        return false;
    if (height == 0)
        return true;
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4))
        return in.seek(offset) && bmp_run_length_codes_picture(in, width, height, compression == 2);
    // FreeImage reads 16 to 32 bits a pixel as rows whatever the compression
    // says; other compressions it refuses, at 1 to 8 bits after sizing its
    // bitmap. Uncompressed and bit-field rows are padded to four bytes (some
    // writers leave the last row's padding out).
    if (compression > 3 || (compression != 0 && bits <= 8))
        return false;
    const double row = std::ceil(width * bits / 32) * 4;
    return row * (height - 1) + std::ceil(width * bits / 8) <= double(in.size() - offset);
}

} // namespace tl::header_check
