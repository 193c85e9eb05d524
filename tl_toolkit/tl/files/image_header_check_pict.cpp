// Macintosh PICT. FreeImage's reader walks the opcodes to the first picture
// and unpacks its PackBits rows without a bound on what a row expands to:
// into a line buffer of rowBytes bytes (for 32 bits a pixel rowBytes is a
// 16-bit width * 4, 0 at a width of 16384) or straight into the bitmap's
// scan lines, the first row into the last line in memory. The check walks
// the file the same way and refuses every row that would write past what
// the reader allocated, or that leaves its pixels unwritten.
#include "tl/files/image_header_check.h"
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <algorithm>

namespace tl::header_check {

namespace {

// The file read forwards in blocks. FreeImage's reader takes a read past the
// end as zeros (and waits for the version opcode in them for ever): here it
// fails the walk.
class pict_stream
{
public:
    explicit pict_stream(QIODevice& in)
        : in_(in)
        , size_(in.size())
    {
    }

    qint64 pos() const { return at_; }
    bool ok() const { return ok_; }

    void seek(qint64 to)
    {
        ok_ = ok_ && to >= 0;
        at_ = to;
    }

    // Skips data the reader takes in: it must be in the file.
    void skip(qint64 bytes)
    {
        seek(at_ + bytes);
        ok_ = ok_ && at_ <= size_;
    }

    unsigned u8()
    {
        if (!ok_ || at_ >= size_) {
            ok_ = false;
            return 0;
        }
        if (at_ < block_at_ || at_ >= block_at_ + block_.size()) {
            block_ = in_.seek(at_) ? in_.read(1 << 16) : QByteArray();
            block_at_ = at_;
            if (block_.isEmpty()) {
                ok_ = false;
                return 0;
            }
        }
        return quint8(block_[int(at_++ - block_at_)]);
    }

    unsigned u16()
    {
        const unsigned high = u8();
        return high << 8 | u8();
    }

    quint32 u32()
    {
        const quint32 high = u16();
        return high << 16 | u16();
    }

private:
    QIODevice& in_;
    qint64 size_;
    qint64 at_ = 0;
    bool ok_ = true;
    QByteArray block_;
    qint64 block_at_ = 0;
};

struct pict_rect
{
    int top = 0, left = 0, bottom = 0, right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

pict_rect read_rect(pict_stream& s)
{
    pict_rect r;
    r.top = int(s.u16());
    r.left = int(s.u16());
    r.bottom = int(s.u16());
    r.right = int(s.u16());
    return r;
}

struct pict_pixmap
{
    pict_rect bounds;
    unsigned pixel_size = 0;
    unsigned components = 0;
};

// The pixel map's fields after its bounds.
void read_pixmap(pict_stream& s, pict_pixmap& map)
{
    s.skip(2 + 2 + 4 + 4 + 4 + 2); // version, packing, resolutions, pixel type
    map.pixel_size = s.u16();
    map.components = s.u16();
    s.skip(2 + 4 + 4 + 4);
}

// A colour table; false where the reader gives up on it, or where it holds
// more colours than the 256 of the palette it is copied into.
bool read_colour_table(pict_stream& s, bool copied)
{
    s.skip(4);
    const unsigned flags = s.u16();
    const unsigned colours = (s.u16() + 1) & 0xffff;
    for (unsigned i = 0; i < colours && s.ok(); ++i) {
        const unsigned value = (flags & 0x8000) ? i : s.u16();
        if (flags & 0x8000)
            s.skip(2);
        if (value >= colours || value >= 256)
            return false;
        s.skip(6);
    }
    return s.ok() && !(copied && colours > 256);
}

// The length of a packed row: a byte, or two where rows may pass 250 bytes.
qint64 row_length(pict_stream& s, unsigned row_bytes)
{
    return row_bytes > 250 ? s.u16() : s.u8();
}

// A pattern's pixels, which the reader passes over.
void skip_pattern_bits(pict_stream& s, const pict_rect& bounds, unsigned row_bytes, unsigned pixel_size)
{
    if (pixel_size <= 8)
        row_bytes &= 0x7fff;
    unsigned pixel_width = unsigned(bounds.width()) & 0xffff;
    if (pixel_size == 16)
        pixel_width = (pixel_width * 2) & 0xffff;
    if (row_bytes == 0)
        row_bytes = pixel_width;
    if (row_bytes < 8) {
        s.seek(s.pos() + qint64(row_bytes) * bounds.height());
        return;
    }
    for (int i = 0; i < bounds.height() && s.ok(); ++i)
        s.seek(s.pos() + row_length(s, row_bytes));
}

// A row of byte-wise PackBits as it unpacks for 8 and 32 bits a pixel:
// into room bytes, reaching at least need of them.
bool packbits_row(pict_stream& s, qint64 packed, qint64 room, qint64 need)
{
    qint64 written = 0;
    for (qint64 j = 0; j < packed && s.ok();) {
        const unsigned flag = s.u8();
        if (flag == 0x80) {
            ++j;
        } else if (flag & 0x80) {
            s.u8();
            written += (flag ^ 0xff) + 2;
            j += 2;
        } else {
            s.skip(flag + 1);
            written += flag + 1;
            j += flag + 2;
        }
        if (written > room)
            return false;
    }
    return s.ok() && written >= need;
}

// 32 bits a pixel: a row's planes unpack into a buffer of rowBytes bytes,
// then three or four planes of width bytes are read out of it.
bool fits_32_bits(pict_stream& s, unsigned row_bytes, const pict_pixmap& map)
{
    const qint64 width = map.bounds.width();
    if (row_bytes == 0)
        row_bytes = unsigned(width * 4) & 0xffff;
    const qint64 planes_bytes = (map.components == 3 ? 3 : 4) * width;
    if (row_bytes < planes_bytes)
        return false;
    for (int i = 0; i < map.bounds.height(); ++i) {
        const qint64 packed = row_length(s, row_bytes);
        if (row_bytes < 8)
            s.skip(row_bytes);
        else if (!packbits_row(s, packed, row_bytes, planes_bytes))
            return false;
        if (!s.ok())
            return false;
    }
    return true;
}

// Row i is unpacked into the bitmap from scan line height - 1 - i: it may
// run on over the rows written before it, not past the last.
qint64 room_for_row(int i, qint64 pitch)
{
    return (qint64(i) + 1) * pitch;
}

// 8 bits a pixel: rows unpack straight into the 8-bit bitmap.
bool fits_8_bits(pict_stream& s, unsigned row_bytes, const pict_rect& bounds)
{
    const qint64 width = bounds.width();
    const qint64 pitch = (width + 3) / 4 * 4;
    row_bytes &= 0x7fff;
    if (row_bytes == 0)
        row_bytes = unsigned(width) & 0xffff;
    for (int i = 0; i < bounds.height(); ++i) {
        const qint64 packed = row_length(s, row_bytes);
        if (row_bytes < 8) {
            s.skip(row_bytes);
            if (row_bytes > room_for_row(i, pitch) || row_bytes < width)
                return false;
        } else if (!packbits_row(s, packed, room_for_row(i, pitch), width)) {
            return false;
        }
        if (!s.ok())
            return false;
    }
    return true;
}

// The bytes read and written by FreeImage's expansion of n units of 1, 2
// or 4 bits a pixel, each to a byte a pixel, or of 8 bits (copied).
struct expansion
{
    qint64 read = 0, written = 0;
};

expansion expand(qint64 n, unsigned pixel_size)
{
    if (pixel_size == 8)
        return {n, n};
    const qint64 per_byte = 8 / pixel_size;
    // An odd count takes one more byte, and writes one more pixel, for
    // each pixel the count leaves over.
    const qint64 rest = n % per_byte;
    const qint64 extra = pixel_size == 4 ? rest : (rest ? rest - 1 : 0);
    return {n + extra, n * per_byte + extra};
}

// 1, 2, 4 and 16 bits a pixel (and 8 in a bitmap): 16 bits to the 32-bit
// bitmap, four bytes a pixel; the others a byte a pixel to the 8-bit one.
bool fits_unpacked_bits(pict_stream& s, unsigned row_bytes, const pict_rect& bounds, unsigned pixel_size)
{
    if (pixel_size != 1 && pixel_size != 2 && pixel_size != 4 && pixel_size != 8 && pixel_size != 16)
        return false; // the reader gives up
    const qint64 width = bounds.width();
    const bool deep = pixel_size == 16;
    const qint64 pitch = deep ? width * 4 : (width + 3) / 4 * 4;
    const qint64 need = deep ? width * 4 : width;
    const qint64 unit = deep ? 4 : 8 / pixel_size; // bytes a run unit writes
    if (pixel_size <= 8)
        row_bytes &= 0x7fff;
    if (row_bytes == 0)
        row_bytes = (unsigned(width) * (deep ? 2 : 1)) & 0xffff;
    for (int i = 0; i < bounds.height(); ++i) {
        const qint64 room = room_for_row(i, pitch);
        if (row_bytes < 8) {
            const expansion e = deep ? expansion{2 * width, 4 * width} : expand(width, pixel_size);
            s.skip(e.read);
            if (e.written > room || !s.ok())
                return false;
            continue;
        }
        const qint64 packed = row_length(s, row_bytes);
        qint64 at = 0, end = 0;
        for (qint64 j = 0; j < packed && s.ok();) {
            const unsigned flag = s.u8();
            if (flag == 0x80) {
                ++j;
                continue;
            }
            const bool run = flag & 0x80;
            const qint64 len = run ? (flag ^ 0xff) + 2 : flag + 1;
            const expansion e = deep ? expansion{2 * (run ? 1 : len), 4 * (run ? 1 : len)}
                                     : expand(run ? 1 : len, pixel_size);
            s.skip(e.read);
            end = std::max({end, at + e.written, at + len * unit});
            at += len * unit;
            j += run ? (deep ? 3 : 2) : len * (deep ? 2 : 1) + 1;
            if (end > room)
                return false;
        }
        if (!s.ok() || at < need)
            return false;
    }
    return true;
}

bool fits_pixmap(pict_stream& s, unsigned row_bytes, const pict_pixmap& map)
{
    switch (map.pixel_size) {
    case 32:
        return fits_32_bits(s, row_bytes, map);
    case 8:
        return fits_8_bits(s, row_bytes, map.bounds);
    default:
        return fits_unpacked_bits(s, row_bytes, map.bounds, map.pixel_size);
    }
}

// What each opcode below 0xa2 that the reader does not handle itself
// takes after it: a length word (-1), or so many bytes.
constexpr signed char opcode_data[0xa2] = {
    0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,            // 0x00
    8, 1, 0, 0, 0, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,            // 0x10
    8, 4, 6, 2, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1,    // 0x20
    8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0,            // 0x30
    8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0,            // 0x40
    8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0,            // 0x50
    12, 12, 12, 12, 12, 12, 12, 12, 4, 4, 4, 4, 4, 4, 4, 4,    // 0x60
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // 0x80
    0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, -1, -1, -1, -1, -1, // 0x90
    2, 0,                                                      // 0xa0
};

enum class pict_kind { none, direct, jpeg, pixmap, bitmap };

} // namespace

bool pict_fits(QIODevice& in)
{
    pict_stream s(in);
    s.seek(512);
    s.skip(2);
    read_rect(s); // the frame
    unsigned b = 0;
    while ((b = s.u8()) == 0 && s.ok()) {
    }
    const unsigned version = s.u8();
    if (!s.ok() || b != 0x11 || (version == 2 && s.u8() != 0xff))
        return false;

    pict_kind kind = pict_kind::none;
    pict_pixmap map;
    unsigned row_bytes = 0;
    bool region = false;
    while (kind == pict_kind::none) {
        const qint64 current = s.pos();
        unsigned op = 0;
        if (version == 1 || current % 2)
            op = s.u8();
        if (version == 2)
            op = s.u16();
        if (op == 0xff || op == 0xffff) {
            return false; // no picture: FreeImage gives up
        } else if (op < 0xa2) {
            switch (op) {
            case 0x01: {
                const unsigned len = s.u16();
                s.seek(s.pos() + (len == 0x0a ? 8 : qint64(len) - 2));
                break;
            }
            case 0x12: case 0x13: case 0x14: {
                const unsigned type = s.u16();
                if (type == 2) {
                    s.skip(13);
                } else if (type == 1) {
                    s.skip(8);
                    const unsigned pattern_row_bytes = s.u16();
                    pict_pixmap pattern;
                    pattern.bounds = read_rect(s);
                    read_pixmap(s, pattern);
                    if (!read_colour_table(s, false))
                        return false;
                    skip_pattern_bits(s, pattern.bounds, pattern_row_bytes, pattern.pixel_size);
                } else {
                    return false;
                }
                break;
            }
            case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
                s.seek(s.pos() + ((s.u16() - 2) & 0xffff));
                break;
            case 0x90: case 0x98: case 0x91: case 0x99:
                row_bytes = s.u16();
                region = op == 0x91 || op == 0x99;
                kind = (row_bytes & 0x8000) ? pict_kind::pixmap : pict_kind::bitmap;
                break;
            case 0x9a:
                s.skip(4 + 2);
                map.bounds = read_rect(s);
                read_pixmap(s, map);
                s.skip(8 + 8 + 2);
                kind = pict_kind::direct;
                break;
            case 0xa1:
                s.skip(2);
                s.seek(s.pos() + s.u16());
                break;
            default:
                s.seek(s.pos() + (opcode_data[op] < 0 ? s.u16() : unsigned(opcode_data[op])));
            }
        } else if (op == 0x0c00) {
            s.skip(24);
        } else if (op == 0x8200) {
            // QuickTime: FreeImage's JPEG reader takes the file from the
            // first start-of-image marker within the opcode's data.
            const quint32 len = s.u32();
            for (quint32 i = 0;; ++i) {
                if (i >= len)
                    return false;
                const qint64 at = s.pos();
                const unsigned first = s.u8(), second = s.u8();
                if (!s.ok())
                    return false;
                if (first == 0xff && second == 0xd8) {
                    s.seek(at);
                    break;
                }
                s.seek(at + 1);
            }
            kind = pict_kind::jpeg;
        } else if (op >= 0xa2 && op <= 0xaf) {
            s.seek(s.pos() + s.u16());
        } else if ((op >= 0xb0 && op <= 0xcf) || (op >= 0x8000 && op <= 0x80ff)) {
            // no data
        } else if ((op >= 0xd0 && op <= 0xfe) || op >= 8100) { // FreeImage's decimal 8100
            s.seek(s.pos() + qint32(s.u32()));
        } else if (op >= 0x100 && op <= 0x7fff) {
            s.seek(s.pos() + ((op >> 7) & 0xff));
        } else {
            return false;
        }
        // Every opcode moves on: one that goes back could loop the reader.
        if (!s.ok() || s.pos() <= current)
            return false;
    }

    if (kind == pict_kind::jpeg) {
        if (!in.seek(s.pos()))
            return false;
        return embedded_jpeg_fits(in.read(in.size() - s.pos()));
    }
    if (kind == pict_kind::pixmap) {
        map.bounds = read_rect(s);
        read_pixmap(s, map);
    } else if (kind == pict_kind::bitmap) {
        map.bounds = read_rect(s);
        map.pixel_size = 1;
        s.skip(8 + 8); // source and destination
    }
    const pict_rect& bounds = map.bounds;
    if (!s.ok() || bounds.width() <= 0 || bounds.height() <= 0 ||
        !pixels_within_bound(bounds.width(), bounds.height()))
        return false;
    switch (kind) {
    case pict_kind::direct:
        return fits_pixmap(s, 0, map);
    case pict_kind::pixmap:
        if (!read_colour_table(s, map.pixel_size <= 8))
            return false;
        s.skip(8 + 8 + 2);
        if (region)
            s.seek(s.pos() + ((s.u16() - 2) & 0xffff));
        return s.ok() && fits_pixmap(s, row_bytes, map);
    default: // bitmap
        s.skip(2);
        if (region)
            s.seek(s.pos() + ((s.u16() - 2) & 0xffff));
        return s.ok() && fits_unpacked_bits(s, row_bytes, bounds, 1);
    }
}

} // namespace tl::header_check
