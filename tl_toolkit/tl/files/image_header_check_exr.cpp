// OpenEXR: the first part's header against the bytes after it. Every chunk
// has an eight-byte entry in the offset table and a header of its own, and
// the compressions with a stated best case hold at least that much data.
// The other parts' headers and chunks only add to what follows.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <cmath>
#include <iterator>

namespace tl::header_check {

namespace {

qint32 int32_at(const QByteArray& b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return qint32(v);
}

// A channel list's bytes of pixels for the data window, as sampled and at
// the window's full size, how many channels it holds, whether it holds only
// 16-bit samples and whether any is sampled more sparsely than every pixel.
struct channel_bytes
{
    double raw = 0;
    double full = 0;
    int count = 0;
    bool all_half = true;
    bool subsampled = false;
    bool sound = true;
};

channel_bytes channels(const QByteArray& list, double width, double height)
{
    channel_bytes out;
    int at = 0;
    while (at < list.size() && list[at] != 0) {
        const int name_end = list.indexOf('\0', at);
        if (name_end < 0 || name_end + 1 + 16 > list.size()) {
            out.sound = false;
            return out;
        }
        const qint32 type = int32_at(list, name_end + 1);
        const qint32 x_sampling = int32_at(list, name_end + 9), y_sampling = int32_at(list, name_end + 13);
        if (type < 0 || type > 2 || x_sampling < 1 || y_sampling < 1) {
            out.sound = false;
            return out;
        }
        out.raw += std::ceil(width / x_sampling) * std::ceil(height / y_sampling) * (type == 1 ? 2 : 4);
        out.full += width * height * (type == 1 ? 2 : 4);
        out.all_half = out.all_half && type == 1;
        out.subsampled = out.subsampled || x_sampling > 1 || y_sampling > 1;
        ++out.count;
        at = name_end + 1 + 16;
    }
    return out;
}

// OpenEXR reads an attribute of a type it knows by the type, not by the
// size the file gives it: a value read longer or shorter than that size puts
// it out of step with the file, and on through its end, where FreeImage's
// stream hands it the same bytes for ever. The two must agree; a type it
// does not know it reads by the size.
bool value_read_whole(const QByteArray& type, const QByteArray& value, int name_max)
{
    static const struct
    {
        const char* type;
        int size;
    } fixed[] = {
        {"box2i", 16},   {"box2f", 16},    {"chromaticities", 32}, {"compression", 1}, {"double", 8},
        {"envmap", 1},   {"float", 4},     {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
        {"m33f", 36},    {"m33d", 72},     {"m44f", 64},           {"m44d", 128},      {"rational", 8},
        {"tiledesc", 9}, {"timecode", 8},  {"v2i", 8},             {"v2f", 8},         {"v2d", 16},
        {"v3i", 12},     {"v3f", 12},      {"v3d", 24},            {"deepImageState", 1},
    };
    for (const auto& f : fixed)
        if (type == f.type)
            return value.size() == f.size;
    if (type == "floatvector")
        return value.size() % 4 == 0;
    if (type == "chlist") { // names with 16 bytes each, up to an empty name: the value's last byte
        int at = 0;
        while (at < value.size() && value[at] != 0) {
            const int name_end = value.indexOf('\0', at);
            if (name_end < 0 || name_end - at > name_max)
                return false;
            at = name_end + 1 + 16;
        }
        return at == value.size() - 1;
    }
    if (type == "stringvector") { // a length and its bytes, up to the value's end
        for (int at = 0; at < value.size();) {
            const qint32 length = at + 4 <= value.size() ? int32_at(value, at) : -1;
            if (length < 0 || length > value.size() - at - 4)
                return false;
            at += 4 + length;
        }
        return true;
    }
    if (type == "preview") // width and height, then 4 bytes a pixel
        return value.size() >= 8 &&
               8 + 4.0 * quint32(int32_at(value, 0)) * quint32(int32_at(value, 4)) == double(value.size());
    return true;
}

// The attributes of one header after another, each header ended by an
// empty name, the last by an empty header.
bool skip_headers(QIODevice& in, int name_max)
{
    for (bool empty = false; !empty;) {
        empty = true;
        for (;;) {
            const QByteArray name = in.peek(name_max + 1);
            const int name_end = name.indexOf('\0');
            if (name_end < 0)
                return false;
            in.skip(name_end + 1);
            if (name_end == 0)
                break;
            empty = false;
            const QByteArray type = in.peek(name_max + 1);
            const int type_end = type.indexOf('\0');
            const QByteArray size = type_end < 0 ? QByteArray() : (in.skip(type_end + 1), in.read(4));
            if (size.size() < 4 || int32_at(size, 0) < 0 || int32_at(size, 0) > in.size() - in.pos())
                return false;
            if (!value_read_whole(type.left(type_end), in.read(int32_at(size, 0)), name_max))
                return false;
        }
    }
    return true;
}

// Tiles of all levels: one level, mipmap levels halving both sides, or
// ripmap levels halving each side on its own (bit 4: sides rounded up).
double tile_count(double width, double height, double tile_width, double tile_height, int level_mode)
{
    const bool round_up = level_mode & 0x10;
    auto levels = [round_up](double side) {
        return (round_up ? std::ceil(std::log2(side)) : std::floor(std::log2(side))) + 1;
    };
    auto level_side = [round_up](double side, double level) {
        const double s = side / std::pow(2, level);
        return qMax(round_up ? std::ceil(s) : std::floor(s), 1.0);
    };
    auto tiles = [&](double x_level, double y_level) {
        return std::ceil(level_side(width, x_level) / tile_width) *
               std::ceil(level_side(height, y_level) / tile_height);
    };
    double count = 0;
    switch (level_mode & 0x0f) {
    case 0:
        return tiles(0, 0);
    case 1:
        for (double l = 0; l < levels(qMax(width, height)); ++l)
            count += tiles(l, l);
        return count;
    case 2:
        for (double x = 0; x < levels(width); ++x)
            for (double y = 0; y < levels(height); ++y)
                count += tiles(x, y);
        return count;
    default:
        return -1; // OpenEXR knows no other
    }
}

// The offset table from the current position: where OpenEXR finds an entry
// of 0 or less, it rebuilds the table by walking the chunks, skipping each
// chunk's stated size a kilobyte at a time; FreeImage's stream does not
// stop it at the file's end, so a few garbled bytes cost minutes. Every
// entry must point into the file, past the table.
bool offsets_within(QIODevice& in, double count)
{
    if (count < 0 || count * 8 > double(in.size() - in.pos()))
        return false;
    const qint64 table_end = in.pos() + qint64(count) * 8;
    for (qint64 left = qint64(count); left > 0;) {
        const QByteArray block = in.read(qMin<qint64>(left, 8192) * 8);
        if (block.isEmpty() || block.size() % 8)
            return false;
        for (int at = 0; at < block.size(); at += 8) {
            const quint64 high = quint32(int32_at(block, at + 4));
            const qint64 offset = qint64(high << 32 | quint32(int32_at(block, at)));
            if (offset < table_end || offset > in.size() - 8)
                return false;
        }
        left -= block.size() / 8;
    }
    return true;
}

} // namespace

bool exr_fits(QIODevice& in)
{
    const QByteArray start = in.read(8);
    if (start.size() < 4 || !start.startsWith("\x76\x2f\x31\x01"))
        return true; // not OpenEXR: FreeImage refuses it itself
    if (start.size() < 8)
        return false;
    const quint32 flags = quint32(int32_at(start, 4));
    if (flags & 0x800)
        return false; // deep data: FreeImage's reader refuses it, after OpenEXR has walked it (for minutes)
    // OpenEXR reads a name or type of at most 31 characters, 255 with long
    // names: past that it reads on out of step, through the file's end,
    // where FreeImage's stream gives it the last bytes again and again.
    const int name_max = flags & 0x400 ? 255 : 31;
    // Attributes: name, type, size, value; an empty name ends the header.
    double width = -1, height = -1, top = 0, tile_width = 0, tile_height = 0;
    int level_mode = 0;
    int compression = -1;
    QByteArray channel_list;
    for (;;) {
        QByteArray name, type;
        char c = 0;
        while (in.getChar(&c) && c != 0 && name.size() <= name_max)
            name += c;
        if (c != 0 || name.size() > name_max)
            return false;
        if (name.isEmpty())
            break;
        while (in.getChar(&c) && c != 0 && type.size() <= name_max)
            type += c;
        const QByteArray size_field = in.read(4);
        if (c != 0 || type.size() > name_max || size_field.size() < 4)
            return false;
        const qint32 size = int32_at(size_field, 0);
        if (size < 0 || size > in.size() - in.pos())
            return false;
        const QByteArray value = in.read(size);
        if (!value_read_whole(type, value, name_max))
            return false;
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            width = double(int32_at(value, 8)) - int32_at(value, 0) + 1;
            top = int32_at(value, 4);
            height = double(int32_at(value, 12)) - int32_at(value, 4) + 1;
        } else if (name == "compression" && size == 1) {
            compression = quint8(value[0]);
        } else if (name == "channels") {
            channel_list = value;
        } else if (name == "tiles" && size == 9) {
            tile_width = quint32(int32_at(value, 0));
            tile_height = quint32(int32_at(value, 4));
            level_mode = quint8(value[8]);
        }
    }
    // The other parts' headers, up to the empty one that ends them.
    if (flags & 0x1000 && !skip_headers(in, name_max))
        return false;
    if (width <= 0 || height <= 0 || compression < 0 || !pixels_within_bound(width, height))
        return false;
    const channel_bytes pixels = channels(channel_list, width, height);
    if (!pixels.sound)
        return false;
    // Scan lines a chunk for each compression; tiles take the tile size.
    static const double lines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    if (compression >= int(std::size(lines)))
        return true; // a compression FreeImage's OpenEXR does not know: it refuses it
    const bool tiled = tile_width > 0 && tile_height > 0;
    // Tiles of a picture whose data window starts above row 0: FreeImage's
    // reader, through OpenEXR's, writes gigabytes away from its bitmap.
    if (tiled && top < 0)
        return false;
    const double chunks = tiled ? std::ceil(width / tile_width) * std::ceil(height / tile_height)
                                : std::ceil(height / lines[compression]);
    const double chunk_head = (flags & 0x1000 ? 4 : 0) + (tiled ? 20 : 8);
    double data = 0;
    bool budget = false; // no least size of data: the decode budget instead
    switch (compression) {
    case 0: // none
        data = pixels.raw;
        break;
    case 1: // run-length: at most 128 bytes in two
        data = pixels.raw / 64;
        break;
    case 2: case 3: // deflate
        data = least_bytes(pixels.raw, deflate_ratio);
        break;
    case 5: // 24 bits a float sample, then deflate
        data = least_bytes(pixels.raw * 3 / 4, deflate_ratio);
        break;
    case 6: // 14 bytes a 4 x 4 block of 16-bit samples
        data = pixels.raw / 32 * 14;
        budget = !pixels.all_half;
        break;
    case 7: // 3 bytes a flat 4 x 4 block
        data = pixels.raw / 32 * 3;
        budget = !pixels.all_half;
        break;
    default: // PIZ and DWA: only their chunks
        budget = true;
        break;
    }
    if (budget)
        data = 0;
    if (chunks * (8 + chunk_head) + data > double(in.size() - in.pos()))
        return false;
    if (!offsets_within(in, tiled ? tile_count(width, height, tile_width, tile_height, level_mode) : chunks))
        return false;
    // OpenEXR sizes a tile's buffers by the tile, however small the picture
    // (a 16 x 16 picture in tiles 16 million rows tall took a gigabyte): a
    // tiled file is held to the budget whatever its coding. So is one whose
    // channels are sampled sparsely: their data is counted by the samples,
    // while FreeImage allocates the whole picture before it reads any (a
    // 16384-square picture sampled every 16384 pixels took 3.1 GB).
    if (!budget && !tiled && !pixels.subsampled)
        return true;
    // FreeImage decodes to 32-bit floats: grey, RGB or RGBA (16 bytes a
    // pixel), at the picture's full size whatever the channels' sampling.
    // OpenEXR reads scan lines a few at a time, but a tile whole, and a row
    // of tiles into a buffer at the bitmap's depth: for one huge tile, the
    // picture twice more.
    const double pixel_bytes = 4.0 * (pixels.count <= 2 ? 1 : qMin(pixels.count, 4));
    double bytes = width * height * pixel_bytes;
    if (tiled)
        bytes += pixels.full / (width * height) * tile_width * tile_height + tile_height * width * pixel_bytes;
    return within_decode_budget(bytes, double(in.size()), 16);
}

} // namespace tl::header_check
