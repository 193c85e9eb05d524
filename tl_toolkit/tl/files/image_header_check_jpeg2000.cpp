// JPEG 2000: a codestream's packets may be empty, so no size of data tells a
// real picture from a few bytes claiming a large one. Its size, read from the
// codestream's SIZ segment (what the decoder allocates for, whatever a JP2
// file's own header box says), is held to the decode budget instead.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

namespace tl::header_check {

namespace {

quint64 be_at(const QByteArray& b, int at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

const QByteArray codestream_start("\xff\x4f\xff\x51", 4);
const QByteArray jp2_signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);

// Moves to the contiguous codestream box of a JP2 file; false when the
// boxes end, or break off, before it.
bool seek_codestream_box(QIODevice& in)
{
    qint64 at = 0;
    for (;;) {
        if (!in.seek(at))
            return false;
        const QByteArray head = in.read(16);
        if (head.size() < 8)
            return false;
        qint64 length = qint64(be_at(head, 0, 4));
        qint64 header = 8;
        if (length == 1) { // the length in the next eight bytes
            if (head.size() < 16 || be_at(head, 8, 8) > quint64(in.size()))
                return false;
            length = qint64(be_at(head, 8, 8));
            header = 16;
        }
        if (head.mid(4, 4) == "jp2c")
            return in.seek(at + header);
        if (length == 0 || length < header) // the last box, or a length that would not move on
            return false;
        at += length;
    }
}

} // namespace

bool jpeg2000_fits(QIODevice& in)
{
    const QByteArray start = in.read(12);
    if (start.startsWith(jp2_signature)) {
        if (!seek_codestream_box(in))
            return false;
    } else if (!start.startsWith(codestream_start)) {
        return true; // neither form: FreeImage refuses it itself
    } else if (!in.seek(0)) {
        return false;
    }
    // SOC, SIZ and its length, capabilities, then the grid's size and the
    // picture's offset on it.
    const QByteArray siz = in.read(2 + 2 + 2 + 2 + 4 * 4);
    if (siz.size() < 24 || !siz.startsWith(codestream_start))
        return false;
    const double grid_width = double(be_at(siz, 8, 4)), grid_height = double(be_at(siz, 12, 4));
    const double width = grid_width - double(be_at(siz, 16, 4)), height = grid_height - double(be_at(siz, 20, 4));
    if (width <= 0 || height <= 0 || !pixels_within_bound(width, height))
        return false;
    return within_decode_budget(width, height, double(in.size()));
}

} // namespace tl::header_check
