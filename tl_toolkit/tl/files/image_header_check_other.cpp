// The older and rarer formats FreeImage reads: each header against the
// fewest bytes its pixels can take. Several of these readers size their
// bitmap before reading a pixel and cannot tell their size without the
// pixels, so the pixel bound is checked here too.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <climits>
#include <cmath>

namespace tl::header_check {

namespace {

quint32 be16(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) << 8 | quint8(b[at + 1]);
}

quint32 be32(const QByteArray& b, int at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}

quint32 le16(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}

quint32 le32(const QByteArray& b, int at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Bytes after the current position.
double left_in(QIODevice& in)
{
    return double(in.size() - in.pos());
}

} // namespace

// ZSoft Paintbrush: a line of planes * bytes-per-line bytes; run-length
// lines hold at most 63 bytes in two, and a run does not go on to the next
// line.
bool pcx_fits(QIODevice& in)
{
    const QByteArray h = in.read(128);
    if (h.isEmpty() || h[0] != 0x0a)
        return true; // not PCX: FreeImage refuses it itself
    if (h.size() < 128)
        return false;
    const double left = le16(h, 4), top = le16(h, 6), right = le16(h, 8), bottom = le16(h, 10);
    if (left >= right || top >= bottom)
        return false;
    const double width = right - left + 1, height = bottom - top + 1;
    const double bits = quint8(h[3]), planes = quint8(h[65]);
    if (!pixels_within_bound(width, height) || bits == 0 || planes == 0)
        return false;
    const double line = planes * qMax(double(le16(h, 66)), std::ceil(width * bits / 8));
    const double least = h[2] == 1 ? 2 * std::ceil(line / 63) : line;
    return height * least <= left_in(in);
}

// SGI: 512 header bytes; verbatim planes hold every byte, run-length ones a
// table of two four-byte entries a row and plane, whose rows may share one
// row of data (at most 127 bytes in two).
bool sgi_fits(QIODevice& in)
{
    const QByteArray h = in.read(512);
    if (h.size() < 2 || be16(h, 0) != 474)
        return true; // not SGI: FreeImage refuses it itself
    if (h.size() < 512)
        return false;
    const int dimension = int(be16(h, 4));
    const double width = be16(h, 6);
    const double height = dimension < 2 ? 1 : be16(h, 8);
    const double planes = dimension < 3 ? 1 : be16(h, 10);
    if (h[3] != 1 || be32(h, 104) != 0)
        return true; // 16-bit samples and colour maps: FreeImage refuses them
    if (!pixels_within_bound(width, height) || planes < 1 || planes > 4)
        return false;
    if (h[2] == 1)
        return 8 * height * planes + 2 * std::ceil(width / 127) <= left_in(in);
    return width * height * planes <= left_in(in);
}

// Sun raster: lines padded to 16 bits after the header and the colour map;
// byte-encoded data repeats a byte at most 256 times in three. FreeImage
// reads the TIFF and IFF types as plain lines.
bool ras_fits(QIODevice& in)
{
    const QByteArray h = in.read(32);
    if (h.size() < 4 || be32(h, 0) != 0x59a66a95)
        return true; // not a Sun raster: FreeImage refuses it itself
    if (h.size() < 32)
        return false;
    const double width = be32(h, 4), height = be32(h, 8), depth = be32(h, 12);
    const quint32 type = be32(h, 20);
    const double map = be32(h, 28);
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return true; // FreeImage reads no other depth (and sizes nothing for it)
    if (type > 5)
        return false; // nor another coding, but only after sizing its bitmap
    if (!pixels_within_bound(width, height))
        return false;
    const double raw = height * std::ceil(width * depth / 16) * 2;
    const double least = type == 2 ? std::ceil(raw / 256) * 3 : raw;
    return map + least <= left_in(in);
}

// IFF: the bitmap header's size against the body chunk. Interleaved
// bitmaps keep each plane's line in whole 16-bit words, packed ones a byte
// a pixel in whole words; ByteRun1 holds at most 128 bytes in two and a run
// does not go on to the next line.
bool iff_fits(QIODevice& in)
{
    const QByteArray form = in.read(12);
    if (form.size() < 12 || !form.startsWith("FORM"))
        return true; // not IFF: FreeImage refuses it itself
    const QByteArray kind = form.mid(8, 4);
    if (kind != "ILBM" && kind != "PBM ")
        return true;
    double width = -1, height = 0, planes = 0;
    int compression = 0;
    qint64 at = 12;
    while (at + 8 <= in.size() && in.seek(at)) {
        const QByteArray chunk = in.read(8);
        const qint64 size = be32(chunk, 4);
        const QByteArray type = chunk.left(4);
        if (type == "BMHD") {
            // FreeImage sizes a bitmap for every header, the first one kept.
            const QByteArray b = in.read(20);
            if (b.size() < 11 || width >= 0)
                return false;
            width = be16(b, 0), height = be16(b, 2);
            planes = quint8(b[8]) + (quint8(b[9]) & 1);
            compression = quint8(b[10]);
        } else if (type == "BODY") {
            if (width < 0)
                return true; // FreeImage reads no body without a header
            if (planes > 8 && planes != 24)
                return true; // nor these depths
            if (!pixels_within_bound(width, height))
                return false;
            const double line = kind == "ILBM" ? std::ceil(width / 16) * 2 * planes
                                               : std::ceil(width * (planes > 8 ? 3 : 1) / 2) * 2;
            const bool packed = kind == "ILBM" ? compression != 0 : compression == 1;
            const double least = packed ? 2 * std::ceil(line / 128) : line;
            return height * least <= double(qMin(size, in.size() - at - 8));
        }
        at += 8 + size + (size & 1);
    }
    // A header without a body: FreeImage sizes the bitmap, then finds nothing.
    return width < 0;
}

// Dr. Halo: width, height, two reserved bytes and the first row's length,
// then rows of runs, at most 127 pixels in two bytes, each row but the last
// ended by a zero and the next row's length.
bool cut_fits(QIODevice& in)
{
    const QByteArray h = in.read(8);
    if (h.size() < 8)
        return false;
    const double width = le16(h, 0), height = le16(h, 2);
    if (width == 0 || height == 0)
        return true; // FreeImage refuses it itself
    if (!pixels_within_bound(width, height))
        return false;
    return height * 2 * std::ceil(width / 127) + (height - 1) * 3 <= left_in(in);
}

// DirectDraw surfaces: the first level's rows or compressed 4 x 4 blocks.
bool dds_fits(QIODevice& in)
{
    // FreeImage's reader does not look for the magic word.
    const QByteArray h = in.read(128);
    if (h.size() < 128 || !h.startsWith("DDS "))
        return false;
    const double height = le32(h, 12), width = le32(h, 16);
    if (!pixels_within_bound(width, height))
        return false;
    const double blocks = std::ceil(width / 4) * std::ceil(height / 4);
    const quint32 kind = le32(h, 80);
    if (kind & 0x40) { // rows, whatever else the flags say
        const double bits = le32(h, 88);
        return bits > 0 && height * std::ceil(width * bits / 8) <= left_in(in);
    }
    if (kind & 0x4) { // a four-character code names the coding
        const QByteArray code = h.mid(84, 4);
        if (code == "DXT1")
            return blocks * 8 <= left_in(in);
        if (code == "DXT3" || code == "DXT5")
            return blocks * 16 <= left_in(in);
        return true; // FreeImage reads no other coding (and sizes nothing for it)
    }
    return true; // neither: FreeImage reads nothing
}

// X bitmaps as FreeImage's reader takes them: lines of fewer than 511
// characters up to the array's declaration, the last "#define <name>_width"
// and "_height" before it, then a hex number for every eight pixels of a row
// (or 16-bit words in the older "short" form, each row padded to a word).
// The reader does not see the end of the file: a value missing from it
// makes it read for ever, so every value must be there.
bool xbm_fits(QIODevice& in)
{
    qint64 width = -1, height = -1;
    bool shorts = false;
    for (bool declared = false; !declared;) {
        const QByteArray line = in.readLine(512);
        if (line.isEmpty() || line.size() >= 511)
            return false;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (line.startsWith("#define") && fields.size() >= 3 && fields[0] == "#define") {
            const QByteArray name = fields[1].mid(fields[1].lastIndexOf('_') + 1);
            bool number = false;
            const qint64 value = fields[2].toLongLong(&number);
            if (number && name == "width")
                width = value;
            else if (number && name == "height")
                height = value;
        } else if (line.startsWith("static short ") || line.startsWith("static char ") ||
                   line.startsWith("static unsigned char ")) {
            declared = fields.size() >= 3;
            shorts = line.startsWith("static short ");
        }
    }
    if (width < 0 || height < 0 || !pixels_within_bound(double(width), double(height)))
        return false;
    const qint64 padding = shorts && width % 16 >= 1 && width % 16 <= 8 ? 1 : 0;
    const qint64 bytes = ((width + 7) / 8 + padding) * height;
    const qint64 values = shorts ? (bytes + 1) / 2 : bytes;
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    char c = 0;
    for (qint64 i = 0; i < values; ++i) {
        if (shorts) { // "x" and four digits
            do {
                if (!in.getChar(&c))
                    return false;
            } while (c != 'x');
            if (in.skip(4) != 4)
                return false;
            continue;
        }
        // Digits after anything else, "0x" within them, up to one more character.
        do {
            if (!in.getChar(&c))
                return false;
        } while (!hex(c));
        for (bool zero = c == '0';;) {
            if (!in.getChar(&c))
                return false;
            if (hex(c))
                zero = zero && c == '0';
            else if ((c != 'x' && c != 'X') || !zero)
                break;
        }
    }
    return true;
}

// X pixmaps: the values string ("<width> <height> <colours> <characters a
// pixel>"), then every pixel written as that many characters.
bool xpm_fits(QIODevice& in)
{
    // FreeImage's reader takes the first string after the first brace, the
    // comment naming the format or not.
    const QByteArray head = in.read(4096);
    const int brace = head.indexOf('{');
    const int quote = brace < 0 ? -1 : head.indexOf('"', brace);
    if (quote < 0)
        return false;
    double values[4] = {-1, -1, -1, -1};
    int i = quote + 1;
    for (double& v : values) {
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
            ++i;
        for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
            v = qMax(v, 0.0) * 10 + (head[i] - '0');
    }
    const double width = values[0], height = values[1], per_pixel = values[3];
    if (width < 0 || height < 0 || per_pixel < 1 || !pixels_within_bound(width, height))
        return false;
    return width * height * per_pixel <= double(in.size() - quote);
}

// Wireless bitmaps: multi-byte numbers for the type, width and height, then
// a bit a pixel in whole bytes a row.
bool wbmp_fits(QIODevice& in)
{
    // Seven bits a byte, the top bit saying another follows; FreeImage keeps 16 bits.
    auto number = [&in]() -> qint64 {
        quint32 n = 0;
        char c = 0;
        for (int i = 0; i < 5; ++i) {
            if (!in.getChar(&c))
                return -1;
            n = (n << 7) | (quint8(c) & 0x7f);
            if (!(quint8(c) & 0x80))
                return n & 0xffff;
        }
        return -1;
    };
    if (number() != 0)
        return true; // FreeImage reads type 0 only
    char fixed = 0;
    if (!in.getChar(&fixed))
        return false;
    // Extension headers, as FreeImage skips them: a multi-byte field or
    // parameter/value pairs of the sizes the byte gives.
    for (char ext = fixed; quint8(ext) & 0x80;) {
        if (!in.getChar(&ext))
            return false;
        const int kind = quint8(ext) & 0x60;
        if (kind == 0x00 && number() < 0)
            return false;
        if (kind == 0x60) {
            const qint64 pair = ((quint8(ext) & 0x70) >> 4) + (quint8(ext) & 0x0f);
            if (in.skip(pair) != pair)
                return false;
        }
    }
    const qint64 width = number(), height = number();
    if (width < 0 || height < 0)
        return false;
    return double((width + 7) / 8) * double(height) <= left_in(in);
}

// Koala paint: a 320 x 200 picture; FreeImage reads its 10001 bytes after
// the two-byte load address, or from the start without it, whatever the
// file holds.
bool koala_fits(QIODevice& in)
{
    const QByteArray address = in.read(2);
    return in.size() >= (address == QByteArray("\x00\x60", 2) ? 10003 : 10001);
}

// Photo CD: FreeImage reads the 768 x 512 base picture, three half-size
// planes of it, from byte 0x30000, whatever the file holds.
bool pcd_fits(QIODevice& in)
{
    return in.size() >= 0x30000 + 768 * 512 * 3 / 2;
}

} // namespace tl::header_check
