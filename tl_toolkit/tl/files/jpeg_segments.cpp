/*
 * Walks a JPEG from marker to marker by the declared segment lengths and decodes its frame header.
 * walk_jpeg_markers does the walking, and the other two walks are visitors on top of it that stop
 * early. The visitor reads from the same device as the walker, so block_reader keeps its own
 * position and does not rely on the device's. Data that ends early still counts as a JPEG: only a
 * missing start marker gives false.
 */
#include "tl/files/jpeg_segments.h"

#include <QIODevice>

#include <cstring>

namespace tl {

namespace {

// Reads a device forward in blocks. Seeks before each block, so the device
// may be read elsewhere between calls.
class block_reader
{
public:
    block_reader(QIODevice& in, qint64 at) : in_(in), start_(at) {}

    // The next byte, or -1 at the end.
    int next()
    {
        if (at_ == block_.size() && !fill())
            return -1;
        // The cast keeps a byte of 0xff at 255, apart from the -1 that means the end.
        return quint8(block_[at_++]);
    }

    // Moves past the next 0xff byte; false at the end.
    bool past_next_ff()
    {
        for (;;) {
            if (at_ == block_.size() && !fill())
                return false;
            const char* data = block_.constData();
            const void* ff = std::memchr(data + at_, 0xff, size_t(block_.size() - at_));
            if (ff) {
                at_ = int(static_cast<const char*>(ff) - data) + 1;
                return true;
            }
            at_ = block_.size();
        }
    }

    qint64 pos() const
    {
        return start_ + at_;
    }

    void seek(qint64 to)
    {
        // A target inside the block, or right at its end, keeps the block. Any other empties it,
        // so the next fill reads from there and a long payload is skipped unread.
        if (to >= start_ && to <= start_ + block_.size()) {
            at_ = int(to - start_);
        } else {
            start_ = to;
            block_.clear();
            at_ = 0;
        }
    }

private:
    bool fill()
    {
        // Moves on by the old block's size, so this has to come before block_ is replaced. After a
        // seek the block is empty and start_ stays where it was set.
        start_ += block_.size();
        at_ = 0;
        block_ = in_.seek(start_) ? in_.read(64 * 1024) : QByteArray();
        return !block_.isEmpty();
    }

    QIODevice& in_;
    QByteArray block_;
    qint64 start_;
    int at_ = 0;
};

} // namespace

bool walk_jpeg_markers(QIODevice& in, std::function<bool(unsigned marker, qint64 at, qint64 size)> const& visit)
{
    unsigned char start[2] = {};
    if (!in.seek(0) || in.read(reinterpret_cast<char*>(start), 2) != 2 || start[0] != 0xff || start[1] != 0xd8)
        return false;
    block_reader bytes(in, 2);
    for (;;) {
        // Fill bytes before a marker, and zeros stuffed after a coded 0xff.
        int marker = 0;
        // In ff 00 the zero sends the loop on to the next 0xff, while in ff ff d9 the inner loop
        // skips the fill byte and yields d9.
        while (marker == 0) {
            if (!bytes.past_next_ff())
                return true;
            do
                marker = bytes.next();
            while (marker == 0xff);
        }
        if (marker < 0)
            return true;
        if (marker == int(jpeg_end_of_image)) {
            visit(jpeg_end_of_image, bytes.pos(), 0);
            return true;
        }
        // Restart markers and the other markers without a payload.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        const int high = bytes.next(), low = bytes.next();
        if (high < 0 || low < 0)
            return true;
        const qint64 at = bytes.pos();
        // The length counts its own two bytes: 00 10 means 14 bytes of payload, and 00 01 is held
        // at 0 so the walk never steps back.
        const qint64 size = qMax(0, (high << 8 | low) - 2);
        if (!in.seek(at) || !visit(unsigned(marker), at, size))
            return true;
        // Goes by the declared size, wherever the visitor left the device. After a scan header
        // this lands in the coded data, which the search for the next marker passes over.
        bytes.seek(at + size);
    }
}

bool walk_jpeg_segments(QIODevice& in, std::function<void(unsigned marker, qint64 at, qint64 size)> const& visit)
{
    return walk_jpeg_markers(in, [&](unsigned marker, qint64 at, qint64 size) {
        if (marker == jpeg_start_of_scan || marker == jpeg_end_of_image)
            return false;
        visit(marker, at, size);
        return true;
    });
}

bool is_jpeg_frame_marker(unsigned marker)
{
    // DHT, JPG and DAC share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<jpeg_frame> parse_jpeg_frame(unsigned marker, QByteArray const& payload)
{
    const auto* p = reinterpret_cast<const unsigned char*>(payload.constData());
    // The size is tested first because p[5], the component count, is the sixth byte. Three
    // components need exactly 6 + 9 = 15 bytes.
    if (payload.size() < 6 || payload.size() != 6 + 3 * p[5])
        return std::nullopt;
    jpeg_frame frame;
    frame.marker = marker;
    frame.precision = p[0];
    // The high byte comes first: 04 38 gives 1080.
    frame.height = p[1] << 8 | p[2];
    frame.width = p[3] << 8 | p[4];
    for (int i = 0; i < p[5]; ++i) {
        const unsigned char* c = p + 6 + 3 * i;
        // One byte holds both sampling factors, so 0x22 means 2 across and 2 down. The component's
        // identifier in c[0] is not kept.
        frame.components.push_back({c[1] >> 4, c[1] & 0x0f, c[2]});
    }
    return frame;
}

std::optional<jpeg_frame> read_jpeg_frame(QIODevice& in)
{
    std::optional<jpeg_frame> frame;
    walk_jpeg_markers(in, [&](unsigned marker, qint64, qint64 size) {
        if (!is_jpeg_frame_marker(marker))
            return marker != jpeg_start_of_scan; // the frame comes before the scans
        // A payload cut short by the end of the file fails the length test and leaves the frame
        // empty. The walk ends here either way.
        frame = parse_jpeg_frame(marker, in.read(size));
        return false;
    });
    return frame;
}

} // namespace tl
