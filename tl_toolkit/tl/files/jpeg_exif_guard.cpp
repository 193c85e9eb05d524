/*
 * Checks by arithmetic alone whether an Exif block is long enough for its header, its first
 * directory and the start of the next. The walk over the segments ends at the first scan and
 * collects the offsets of the blocks that fail, which can then be passed on to have their
 * signatures changed in a copy of the bytes.
 */
#include "tl/files/jpeg_exif_guard.h"

#include "tl/files/jpeg_segments.h"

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

} // namespace

bool exif_tiff_sound(QByteArray const& block)
{
    const auto* tiff = reinterpret_cast<const unsigned char*>(block.constData());
    const qint64 length = block.size();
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
    // With the first directory at 8 and two entries, next_at is 8 + 2 + 24 = 34, so the block
    // needs at least 38 bytes.
    if (next_at + 4 > length)
        return false;
    const qint64 next = read_u32(tiff + next_at, big);
    // Zero means no further directory, and an offset past the end passes as it does above.
    // Otherwise its two-byte count must fit: in 38 bytes 36 passes and 37 does not.
    return next == 0 || next >= length || next + 2 <= length;
}

std::vector<qint64> jpeg_unsound_exif_blocks(QIODevice& in)
{
    std::vector<qint64> found;
    walk_jpeg_segments(in, [&](unsigned marker, qint64 at, qint64 size) {
        if (marker != 0xe1 || size < 6)
            return;
        const QByteArray block = in.read(size);
        if (block.startsWith(QByteArray("Exif\0\0", 6)) && !exif_tiff_sound(block.mid(6)))
            found.push_back(at);
    });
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
    // One byte is overwritten and none added, so the other offsets and the segment lengths still
    // hold.
    for (const qint64 at : signatures)
        if (at >= 0 && at + 6 <= bytes.size())
            bytes[int(at + 5)] = 'x';
    return bytes;
}

} // namespace tl
