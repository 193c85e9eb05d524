// The older and rarer formats FreeImage reads: each header against the
// fewest bytes its pixels can take. Several of these readers size their
// bitmap before reading a pixel and cannot tell their size without the
// pixels, so the pixel bound is checked here too.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>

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

// ZSoft Paintbrush: a line of planes * bytes-per-line bytes, each plane's
// bytes holding at least its pixels; run-length lines hold at most 63 bytes
// in two, and a run does not go on to the next line.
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
    // FreeImage's line buffer holds the bytes a line says; it reads each
    // plane's pixels from it whatever that says.
    const double bytes_per_line = le16(h, 66);
    if (bytes_per_line < std::ceil(width * bits / 8))
        return false;
    const double line = planes * bytes_per_line;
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

namespace {

// PBM ByteRun1 rows as FreeImage unpacks them: packets until the line is
// full, each written whole, so a packet running past the line end writes
// past it (past the bitmap on its last line), and a file ending first is
// read on for ever. Every line must end with a packet and the bytes must be
// there.
bool iff_packed_lines_fit(QIODevice& in, qint64 body_bytes, qint64 height, qint64 line)
{
    QByteArray block;
    int at = 0;
    auto next = [&](int& byte) {
        if (at == block.size()) {
            block = in.read(qMin<qint64>(body_bytes, 1 << 16));
            body_bytes -= block.size();
            at = 0;
            if (block.isEmpty())
                return false;
        }
        byte = quint8(block[at++]);
        return true;
    };
    int packet = 0, byte = 0;
    for (qint64 y = 0; y < height; ++y) {
        for (qint64 done = 0; done < line;) {
            if (!next(packet))
                return false;
            if (packet < 128) {
                for (int k = 0; k <= packet; ++k)
                    if (!next(byte))
                        return false;
                done += packet + 1;
            } else if (packet > 128) {
                if (!next(byte))
                    return false;
                done += 257 - packet;
            }
            if (done > line)
                return false;
        }
    }
    return true;
}

} // namespace

// IFF: the bitmap header's size against the body chunk. Interleaved
// bitmaps keep each plane's line in whole 16-bit words, packed ones a byte
// a pixel in whole words; ByteRun1 holds at most 128 bytes in two and a run
// does not go on to the next line. FreeImage walks the chunks until the
// form's size is used up exactly: a chunk past it makes the count wrap, and
// one past the file's end makes it read on there, for ever or for seconds.
// So every chunk before the body must lie within the form and the file.
bool iff_fits(QIODevice& in)
{
    const QByteArray form = in.read(12);
    if (form.size() < 12 || !form.startsWith("FORM"))
        return true; // not IFF: FreeImage refuses it itself
    const QByteArray kind = form.mid(8, 4);
    if (kind != "ILBM" && kind != "PBM ")
        return true;
    if (be32(form, 4) < 4)
        return false;
    qint64 form_left = qint64(be32(form, 4)) - 4;
    double width = -1, height = 0, planes = 0;
    int compression = 0;
    for (qint64 at = 12; form_left > 0;) {
        const QByteArray chunk = in.seek(at) ? in.read(8) : QByteArray();
        if (chunk.size() < 8)
            return false;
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
            const qint64 body = qMin(size, in.size() - at - 8);
            if (height * least > double(body))
                return false;
            return kind == "ILBM" || !packed || iff_packed_lines_fit(in, body, qint64(height), qint64(line));
        } else if (type == "CMAP" && width < 0) {
            return true; // nor a colour map before the header
        }
        const qint64 padded = size + (size & 1);
        if (8 + padded > form_left || at + 8 + size > in.size())
            return false;
        form_left -= 8 + padded;
        at += 8 + padded;
    }
    // The form ends without a body: FreeImage sizes the bitmap, then finds nothing.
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

namespace {

// A line as sscanf scans it: each word of the pattern in turn, any white
// space (none too) before a word, at least one character for "%s" and
// digits for "%d" (read into *number, past an int as INT_MAX + 1); the
// line ends at its first zero byte.
bool xbm_scan(QByteArray line, std::initializer_list<const char*> pattern, QByteArray* token = nullptr,
              qint64* number = nullptr)
{
    line.truncate(line.indexOf('\0') < 0 ? line.size() : line.indexOf('\0'));
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int at = 0;
    bool first = true;
    for (const char* word : pattern) {
        // The pattern's first word is matched at the very start.
        while (!first && at < line.size() && space(line[at]))
            ++at;
        first = false;
        const int from = at;
        if (qstrcmp(word, "%s") == 0) {
            while (at < line.size() && !space(line[at]))
                ++at;
            if (at == from)
                return false;
            if (token)
                *token = line.mid(from, at - from);
        } else if (qstrcmp(word, "%d") == 0) {
            if (at < line.size() && (line[at] == '+' || line[at] == '-'))
                ++at;
            qint64 n = 0;
            const int digits = at;
            for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
                n = qMin(n * 10 + (line[at] - '0'), qint64(INT_MAX) + 1);
            if (at == digits)
                return false;
            *number = line[from] == '-' ? -n : n;
        } else {
            if (!line.mid(at).startsWith(word))
                return false;
            at += int(qstrlen(word));
        }
    }
    return true;
}

} // namespace

// X bitmaps as FreeImage's reader takes them: lines of fewer than 511
// characters up to the array's declaration, the last "#define <name>_width"
// and "_height" before it (as sscanf reads "#define %s %d", so
// "#definex_width" counts too), then a hex number for every eight pixels
// of a row (or 16-bit words in the older "short" form, each row padded to a
// word). The reader does not see the end of the file: a value missing from
// it makes it read for ever, so every value must be there.
bool xbm_fits(QIODevice& in)
{
    qint64 width = -1, height = -1;
    bool shorts = false;
    for (bool declared = false; !declared;) {
        const QByteArray line = in.readLine(512);
        if (line.isEmpty() || line.size() >= 511)
            return false;
        QByteArray name;
        qint64 value = 0;
        if (xbm_scan(line, {"#define", "%s", "%d"}, &name, &value)) {
            name = name.mid(name.lastIndexOf('_') + 1);
            if (name == "width")
                width = value;
            else if (name == "height")
                height = value;
            continue;
        }
        shorts = xbm_scan(line, {"static", "short", "%s"});
        declared = shorts || xbm_scan(line, {"static", "char", "%s"}) ||
                   xbm_scan(line, {"static", "unsigned", "char", "%s"});
    }
    // Past an int, FreeImage's reader keeps a number it wrapped.
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX ||
        !pixels_within_bound(double(width), double(height)))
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

namespace {

// The next string of an X pixmap as FreeImage's reader takes it: from the
// next '"' to the one after, cut at a zero byte. Empty when the file ends
// first.
std::optional<QByteArray> xpm_string(QByteArray const& file, int& at)
{
    const int open = file.indexOf('"', at);
    const int close = open < 0 ? -1 : file.indexOf('"', open + 1);
    if (close < 0)
        return std::nullopt;
    at = close + 1;
    const QByteArray s = file.mid(open + 1, close - open - 1);
    return s.left(s.indexOf('\0') < 0 ? s.size() : s.indexOf('\0'));
}

// Whether FreeImage's reader stays within a colour's string, whose name
// (not "#rgb" nor "None") it cuts at the first word of one or two letters:
// its look ahead from a space reads up to three characters on, past the
// string's end where the space is among its last three.
bool xpm_colour_read_within(QByteArray keys)
{
    keys.replace('\t', ' ');
    const int visual = keys.indexOf(" c ");
    if (visual < 0)
        return false; // FreeImage reads colour visuals alone
    int at = visual + 3;
    while (at < keys.size() && keys[at] == ' ')
        ++at;
    const QByteArray name = keys.mid(at);
    if (name.startsWith('#') || name.startsWith("None") || name.startsWith("none"))
        return true;
    // name[size] is the string's end, the last character it may read.
    auto at_or_end = [&name](int i) { return i < name.size() ? name[i] : '\0'; };
    for (int i = name.indexOf(' '); i >= 0; i = name.indexOf(' ', i + 1)) {
        if (at_or_end(i + 1) == ' ')
            continue;
        if (i + 2 > name.size())
            return false;
        if (at_or_end(i + 2) == ' ')
            break;
        if (i + 3 > name.size())
            return false;
        if (at_or_end(i + 3) == ' ')
            break;
    }
    return true;
}

} // namespace

// X pixmaps as FreeImage's reader takes them: the strings after the first
// brace, the first the values ("<width> <height> <colours> <characters a
// pixel>", as sscanf reads "%d %d %d %d"), then a string for each colour
// and one for each row. It reads the characters a colour or a pixel row
// names without looking for the string's end, and leaves the string of a
// colour too short for its characters unfreed; it writes an unknown colour's
// string into a message of 256 bytes. So each colour string must hold its
// characters and fewer than 200 in all, and its name must keep FreeImage's
// look ahead within it; each row string must hold its pixels.
bool xpm_fits(QIODevice& in)
{
    const QByteArray file = in.readAll();
    int at = file.indexOf('{');
    if (at < 0)
        return false;
    const std::optional<QByteArray> info = xpm_string(file, at);
    if (!info)
        return false;
    qint64 values[4] = {};
    int i = 0;
    for (qint64& v : values) {
        while (i < info->size() && ((*info)[i] == ' ' || ((*info)[i] >= '\t' && (*info)[i] <= '\r')))
            ++i;
        if (i < info->size() && (*info)[i] == '+')
            ++i;
        const int digits = i;
        for (; i < info->size() && (*info)[i] >= '0' && (*info)[i] <= '9'; ++i)
            v = qMin(v * 10 + ((*info)[i] - '0'), qint64(INT_MAX) + 1);
        if (i == digits || v == 0 || v > INT_MAX)
            return false; // FreeImage refuses what is not four numbers above 0
    }
    const qint64 width = values[0], height = values[1], colours = values[2], per_pixel = values[3];
    if (!pixels_within_bound(double(width), double(height)))
        return false;
    for (qint64 c = 0; c < colours; ++c) {
        const std::optional<QByteArray> colour = xpm_string(file, at);
        if (!colour || colour->size() < per_pixel || colour->size() >= 200 ||
            !xpm_colour_read_within(colour->mid(int(per_pixel))))
            return false;
    }
    for (qint64 y = 0; y < height; ++y) {
        const std::optional<QByteArray> row = xpm_string(file, at);
        if (!row || row->size() < width * per_pixel)
            return false;
    }
    return true;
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
