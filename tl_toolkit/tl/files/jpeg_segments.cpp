#include "tl/files/jpeg_segments.h"

#include <QIODevice>

namespace tl {

bool walk_jpeg_segments(QIODevice& in, std::function<void(unsigned marker, qint64 at, qint64 size)> const& visit)
{
    unsigned char start[2] = {};
    if (!in.seek(0) || in.read(reinterpret_cast<char*>(start), 2) != 2 || start[0] != 0xff || start[1] != 0xd8)
        return false;
    for (;;) {
        unsigned char marker[2] = {};
        if (in.read(reinterpret_cast<char*>(marker), 2) != 2 || marker[0] != 0xff)
            break;
        while (marker[1] == 0xff) // fill bytes
            if (!in.getChar(reinterpret_cast<char*>(&marker[1])))
                return true;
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
        visit(marker[1], at, payload);
        if (!in.seek(at + payload))
            break;
    }
    return true;
}

} // namespace tl
