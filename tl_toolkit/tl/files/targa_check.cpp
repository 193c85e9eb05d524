#include "tl/files/targa_check.h"

namespace tl {

namespace {

constexpr qint64 header_bytes = 18;

quint32 le16(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8;
}

} // namespace

bool targa_data_fits(const unsigned char* head, qint64 head_size, qint64 file_size)
{
    if (head_size < header_bytes || file_size < header_bytes)
        return false;
    const qint64 id_bytes = head[0];
    const bool has_map = head[1] != 0;
    const int type = head[2];
    const qint64 map_bytes = has_map ? qint64(le16(head + 5)) * ((head[7] + 7) / 8) : 0;
    const qint64 pixels = qint64(le16(head + 12)) * le16(head + 14);
    const qint64 pixel_bytes = (head[16] + 7) / 8;
    qint64 least = 0; // the fewest bytes the pixels can take
    switch (type) {
    case 1: case 2: case 3: // uncompressed: every pixel is there
        least = pixels * pixel_bytes;
        break;
    case 9: case 10: case 11: // run-length: one packet repeats at most 128 pixels
        least = (pixels + 127) / 128 * (1 + pixel_bytes);
        break;
    default:
        return true;
    }
    if (pixel_bytes == 0)
        return false;
    return header_bytes + id_bytes + map_bytes + least <= file_size;
}

} // namespace tl
