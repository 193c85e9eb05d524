#include "tl/files/jpeg_exif_guard.h"

#include <QBuffer>
#include <QIODevice>

namespace tl {

namespace {

quint32 read_u16(const unsigned char* p, bool big)
{
    return big ? quint32(p[0]) << 8 | p[1] : quint32(p[1]) << 8 | p[0];
}

quint32 read_u32(const unsigned char* p, bool big)
{
    return big ? read_u16(p, true) << 16 | read_u16(p + 2, true) : read_u16(p + 2, false) << 16 | read_u16(p, false);
}

// The payload of an APP1 segment that starts with the Exif signature: whether
// every read FreeImage makes before its own bounds checks stays inside it.
bool exif_block_sound(QByteArray const& payload)
{
    const auto* tiff = reinterpret_cast<const unsigned char*>(payload.constData()) + 6;
    const qint64 length = payload.size() - 6;
    if (length < 8)
        return false; // the byte order and the first directory's offset
    const bool little = tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42;
    if (!little && !big)
        return true; // refused by the reader
    const qint64 first = read_u32(tiff + 4, big);
    if (first > length)
        return true; // refused by the reader
    if (first + 2 > length)
        return false;
    // The entries and the offset of the next (thumbnail) directory are read
    // without a check of their own.
    const qint64 next_at = first + 2 + 12 * qint64(read_u16(tiff + first, big));
    if (next_at + 4 > length)
        return false;
    const qint64 next = read_u32(tiff + next_at, big);
    return next == 0 || next >= length || next + 2 <= length;
}

} // namespace

std::vector<qint64> jpeg_unsound_exif_blocks(QIODevice& in)
{
    std::vector<qint64> found;
    unsigned char start[2] = {};
    if (!in.seek(0) || in.read(reinterpret_cast<char*>(start), 2) != 2 || start[0] != 0xff || start[1] != 0xd8)
        return found;
    for (;;) {
        unsigned char marker[2] = {};
        if (in.read(reinterpret_cast<char*>(marker), 2) != 2 || marker[0] != 0xff)
            break;
        while (marker[1] == 0xff) // fill bytes
            if (!in.getChar(reinterpret_cast<char*>(&marker[1])))
                return found;
        if (marker[1] == 0x01 || (marker[1] >= 0xd0 && marker[1] <= 0xd8))
            continue;
        if (marker[1] == 0xda || marker[1] == 0xd9)
            break; // the scan: no more metadata before it
        unsigned char size[2] = {};
        if (in.read(reinterpret_cast<char*>(size), 2) != 2)
            break;
        const qint64 payload = qint64(size[0] << 8 | size[1]) - 2;
        const qint64 at = in.pos();
        if (payload < 0)
            break;
        if (marker[1] == 0xe1 && payload >= 6) {
            const QByteArray block = in.read(payload);
            if (block.startsWith(QByteArray("Exif\0\0", 6)) && !exif_block_sound(block))
                found.push_back(at);
        }
        if (!in.seek(at + payload))
            break;
    }
    return found;
}

std::vector<qint64> jpeg_unsound_exif_blocks(QByteArray const& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return jpeg_unsound_exif_blocks(buffer);
}

QByteArray jpeg_with_exif_blocks_hidden(QByteArray bytes, std::vector<qint64> const& signatures)
{
    for (const qint64 at : signatures)
        if (at >= 0 && at + 6 <= bytes.size())
            bytes[int(at + 5)] = 'x';
    return bytes;
}

} // namespace tl
