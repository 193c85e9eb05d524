#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <cmath>
#include <optional>

namespace tl::header_check {

namespace {

// A TIFF directory (the first, or one it links to), read in the file's byte
// order. Classic entries
// are 12 bytes with a 4-byte value field, BigTIFF's 20 with an 8-byte one;
// a value that does not fit the field lies at the offset the field holds.
class tiff_directory
{
public:
    explicit tiff_directory(QIODevice& in) : in_(in) {}

    // Reads the header and the first directory's entries; false when either
    // is cut off or points outside the file.
    bool read()
    {
        const QByteArray head = in_.read(16);
        if (head.size() < 8 || (head[0] != head[1]) || (head[0] != 'I' && head[0] != 'M'))
            return false;
        little_ = head[0] == 'I';
        const quint64 version = number(head.constData() + 2, 2);
        big_ = version == 43;
        if (!big_ && version != 42)
            return false;
        if (big_ && (head.size() < 16 || number(head.constData() + 4, 2) != 8 || number(head.constData() + 6, 2)))
            return false;
        return read_entries(big_ ? number(head.constData() + 8, 8) : number(head.constData() + 4, 4));
    }

    // Reads the directory at ifd in the byte order and kind of file that
    // first, whose read succeeded, found.
    bool read_linked(const tiff_directory& first, quint64 ifd)
    {
        little_ = first.little_;
        big_ = first.big_;
        return read_entries(ifd);
    }

    // Whether every entry with tag that libtiff would keep as text holds
    // at least length bytes with the NUL that ends it. libtiff takes the
    // integer types as text too, a value a byte, and drops other types.
    bool text_holds(quint64 tag, quint64 length)
    {
        const int entry_bytes = big_ ? 20 : 12;
        const int field_bytes = big_ ? 8 : 4;
        const quint64 wanted = length - 1; // characters before the NUL
        for (int at = 0; at + entry_bytes <= entries_.size(); at += entry_bytes) {
            const char* e = entries_.constData() + at;
            if (number(e, 2) != tag)
                continue;
            const quint64 type = number(e + 2, 2);
            const int bytes = (type == 2 || type == 7) ? 1 : (type == 13 || type == 18) ? 0 : type_bytes(type);
            if (bytes == 0)
                continue;
            const quint64 count = number(e + 4, field_bytes);
            if (count < wanted)
                return false;
            QByteArray text;
            if (count <= quint64(field_bytes / bytes)) {
                text = QByteArray(e + 4 + field_bytes, int(count) * bytes);
            } else {
                const quint64 offset = number(e + 4 + field_bytes, field_bytes);
                const quint64 size = quint64(in_.size());
                if (offset > size || size - offset < wanted * bytes || !in_.seek(qint64(offset)))
                    return false;
                text = in_.read(qint64(wanted * bytes));
            }
            if (quint64(text.size()) < wanted * bytes)
                return false;
            for (quint64 i = 0; i < wanted; ++i)
                if (number(text.constData() + i * bytes, bytes) == 0)
                    return false;
        }
        return true;
    }

    // Value index of the entry with tag: a whole number of any integer type
    // the format has. Empty when the tag is missing; unreadable (a negative,
    // a non-integer type, a value outside the file) sets broken.
    std::optional<quint64> value(quint64 tag, quint64 index = 0)
    {
        const int entry_bytes = big_ ? 20 : 12;
        const int field_bytes = big_ ? 8 : 4;
        for (int at = 0; at + entry_bytes <= entries_.size(); at += entry_bytes) {
            const char* e = entries_.constData() + at;
            if (number(e, 2) != tag)
                continue;
            const quint64 type = number(e + 2, 2);
            const quint64 count = number(e + 4, big_ ? 8 : 4);
            const int bytes = type_bytes(type);
            if (bytes == 0 || index >= count) {
                broken = true;
                return std::nullopt;
            }
            QByteArray held;
            const char* p = nullptr;
            if (count <= quint64(field_bytes / bytes)) {
                p = e + 4 + (big_ ? 8 : 4) + index * quint64(bytes);
            } else {
                const quint64 offset = number(e + 4 + (big_ ? 8 : 4), field_bytes);
                const quint64 size = quint64(in_.size());
                const quint64 at_value = offset + index * quint64(bytes);
                if (offset > size || index > size / quint64(bytes) || at_value > size - quint64(bytes) ||
                    !in_.seek(qint64(at_value))) {
                    broken = true;
                    return std::nullopt;
                }
                held = in_.read(bytes);
                if (held.size() != bytes) {
                    broken = true;
                    return std::nullopt;
                }
                p = held.constData();
            }
            const quint64 v = number(p, bytes);
            const bool is_signed = type == 6 || type == 8 || type == 9 || type == 17;
            if (is_signed && (v >> (8 * bytes - 1)) & 1) {
                broken = true;
                return std::nullopt;
            }
            return v;
        }
        return std::nullopt;
    }

    bool broken = false;

private:
    bool read_entries(quint64 ifd)
    {
        const quint64 size = quint64(in_.size());
        const int count_bytes = big_ ? 8 : 2;
        if (ifd < 8 || ifd > size || size - ifd < quint64(count_bytes) || !in_.seek(qint64(ifd)))
            return false;
        const QByteArray count_field = in_.read(count_bytes);
        if (count_field.size() != count_bytes)
            return false;
        const quint64 count = number(count_field.constData(), count_bytes);
        const quint64 entry_bytes = big_ ? 20 : 12;
        if (count > (size - ifd - quint64(count_bytes)) / entry_bytes)
            return false;
        entries_ = in_.read(qint64(count * entry_bytes));
        return entries_.size() == qint64(count * entry_bytes);
    }

    // Bytes of one value of the integer types: BYTE, SHORT, LONG, SBYTE,
    // SSHORT, SLONG, IFD, LONG8, SLONG8, IFD8. 0 for every other type.
    static int type_bytes(quint64 type)
    {
        switch (type) {
        case 1: case 6: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 13: return 4;
        case 16: case 17: case 18: return 8;
        default: return 0;
        }
    }

    quint64 number(const char* p, int bytes) const
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint64 b = quint8(p[i]);
            if (little_)
                v |= b << (8 * i);
            else
                v = v << 8 | b;
        }
        return v;
    }

    QIODevice& in_;
    QByteArray entries_;
    bool little_ = true;
    bool big_ = false;
};

// The most bytes of pixels one byte of a compression's data can stand for;
// 0 when no bound can be stated (LZMA, WebP, LERC, JBIG, the Log codings,
// PixarLog, ThunderScan, NeXT, CCITT RLEW), or the coding is unknown.
double tiff_ratio(quint64 compression)
{
    switch (compression) {
    case 1: // none
        return 1;
    case 32773: // PackBits: a two-byte packet repeats a byte at most 128 times
        return 64;
    case 5: // LZW: a code of at least 9 bits stands for at most 4096 bytes
        return 4096 * 8 / 9.0;
    case 8: case 32946: // deflate
        return deflate_ratio;
    case 50000: // zstd: an RLE block of at most 128 KiB in 4 bytes
        return 32768;
    default:
        return 0;
    }
}

// The bytes FreeImage's reader allocates for a picture in a coding without
// a stated best case: its bitmap (Log-coded samples as floats; YCbCr and
// CIE Lab read as 32-bit RGBA beside the bitmap) and the strip or tile the
// coding decodes into.
double tiff_decode_bytes(tiff_directory& dir, double width, double height, double bits, double samples,
                         quint64 planar)
{
    const quint64 photometric = dir.value(262).value_or(0);
    double pixel_bytes = samples * bits / 8;
    if (photometric == 32844 || photometric == 32845) // LogL, LogLuv
        pixel_bytes = samples * 4;
    else if (photometric == 6 || (photometric >= 8 && photometric <= 10))
        pixel_bytes = qMax(pixel_bytes, 8.0);
    const double chunk_samples = planar == 2 ? 1 : samples;
    const auto tile_width = dir.value(322), tile_height = dir.value(323);
    double chunk = 0;
    if (tile_width && tile_height) {
        chunk = double(*tile_height) * std::ceil(double(*tile_width) * bits * chunk_samples / 8);
    } else {
        const double rows = qMin(double(dir.value(278).value_or(quint64(height))), height);
        chunk = rows * std::ceil(width * bits * chunk_samples / 8);
    }
    return width * height * pixel_bytes + chunk;
}

// Texts libtiff reads with a length of their own (DateTime, the Exif
// directory's dates and time offsets, RelatedSoundFile, ImageUniqueID):
// FreeImage's metadata reader copies that many bytes whatever libtiff holds,
// past the end of a shorter text.
struct fixed_text
{
    quint16 tag;
    quint8 length;
};
constexpr fixed_text first_directory_texts[] = {{306, 20}};
constexpr fixed_text exif_directory_texts[] = {{36867, 20}, {36868, 20}, {36880, 7}, {36881, 7},
                                               {36882, 7},  {40964, 13}, {42016, 33}};

bool fixed_texts_whole(QIODevice& in, tiff_directory& first)
{
    for (const fixed_text& t : first_directory_texts)
        if (!first.text_holds(t.tag, t.length))
            return false;
    const std::optional<quint64> exif_ifd = first.value(34665);
    if (first.broken)
        return false;
    tiff_directory exif(in);
    // A directory libtiff cannot read gives FreeImage nothing either.
    if (!exif_ifd || !exif.read_linked(first, *exif_ifd))
        return true;
    for (const fixed_text& t : exif_directory_texts)
        if (!exif.text_holds(t.tag, t.length))
            return false;
    return true;
}

bool is_tiff(QIODevice& in)
{
    const QByteArray magic = in.peek(4);
    return magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4) || magic == QByteArray("II+\0", 4) ||
           magic == QByteArray("MM\0+", 4);
}

} // namespace

bool tiff_metadata_sound(QIODevice& in)
{
    if (!is_tiff(in))
        return true;
    tiff_directory dir(in);
    return dir.read() && fixed_texts_whole(in, dir);
}

bool tiff_fits(QIODevice& in)
{
    if (!is_tiff(in))
        return true; // not TIFF: FreeImage refuses it itself
    tiff_directory dir(in);
    if (!dir.read())
        return false;
    const auto width = dir.value(256), height = dir.value(257);
    const quint64 bits = dir.value(258).value_or(1);
    const quint64 samples = dir.value(277).value_or(1);
    const quint64 compression = dir.value(259).value_or(1);
    const quint64 planar = dir.value(284).value_or(1);
    if (dir.broken || !width || !height || *width == 0 || *height == 0 || bits == 0 || samples == 0)
        return false;
    if (!fixed_texts_whole(in, dir))
        return false;
    // Without the samples a pixel, FreeImage chooses how to read a grey or
    // palette picture as if it said 65535, and reads it as if it said 1: its
    // 8-bit samples go through the grey-and-alpha reader one sample a pixel,
    // which reads a byte past the strip (and makes transparency of pixels).
    const std::optional<quint64> photometric = dir.value(262);
    if (!dir.value(277) && bits == 8 && photometric && (*photometric <= 1 || *photometric == 3))
        return false;
    // Planes apart at fewer than 8 bits a sample: FreeImage's generic and
    // CMYK readers step through a plane by bits / 8 bytes a sample, 0 (an
    // assertion aborts the program, or the loop never moves). libtiff's RGBA
    // reader (YCbCr and the Lab kinds) and the LogLuv reader do not.
    const quint64 kind = photometric.value_or(0);
    const bool rgba_or_logluv_reader = kind == 6 || (kind >= 8 && kind <= 10) || kind == 32845;
    if (planar == 2 && bits < 8 && !rgba_or_logluv_reader)
        return false;
    const double w = double(*width), h = double(*height), b = double(bits), s = double(samples);
    const double size = double(in.size());
    const double ratio = tiff_ratio(compression);
    const bool fax = compression >= 2 && compression <= 4 && bits == 1 && samples == 1;
    const bool jpeg = compression == 6 || compression == 7;
    // Codings without a stated best case, and those the check does not know,
    // are held to the budget; so is every tiled file, whatever its coding:
    // FreeImage allocates and clears one whole tile, however few pixels the
    // picture has (a 16 x 16 picture in one 65536 x 65536 tile took 12.9 GB).
    const bool tiled = dir.value(322) && dir.value(323);
    const bool least_size = ratio > 0 || fax || jpeg;
    if ((!least_size || tiled) && !within_decode_budget(tiff_decode_bytes(dir, w, h, b, s, planar), size))
        return false;
    // Fax codings pay at least a bit a row of a bilevel picture (and
    // decode no other, after FreeImage sizes its bitmap).
    if (fax)
        return h / 8 <= size;
    // JPEG pays at least two bits for every 8 x 8 block.
    if (jpeg)
        return std::ceil(w / 8) * std::ceil(h / 8) * 2 / 8 <= size;
    if (ratio == 0)
        return true;
    // Rows of whole bytes, each plane its own rows; in double, as the
    // product of the header's numbers can pass 64 bits.
    const double raw = planar == 2 ? s * h * std::ceil(w * b / 8) : h * std::ceil(w * b * s / 8);
    return least_bytes(raw, ratio) <= size;
}

} // namespace tl::header_check
