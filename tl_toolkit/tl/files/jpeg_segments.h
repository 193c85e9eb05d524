#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace tl {

inline constexpr unsigned jpeg_start_of_scan = 0xda;
inline constexpr unsigned jpeg_end_of_image = 0xd9;

// Walks the marker segments of a JPEG from the device's start to its end of
// image, the way its decoder finds them: whatever stands between segments (a
// scan's coded data with its stuffed zeros and restart markers, fill bytes,
// stray bytes) is passed over up to the next marker, and a length too short
// to hold itself counts as none. visit gets each segment's marker and the
// position and declared size of its payload, with the device at the
// payload's start, and last the end of image (size 0, at the byte after
// it); it returns false to end the walk. The bytes are read in blocks, so
// that a walk over megabytes of scan data stays quick. False when the
// bytes are no JPEG.
bool walk_jpeg_markers(QIODevice& in, std::function<bool(unsigned marker, qint64 at, qint64 size)> const& visit);

// The same walk up to the first scan, where metadata ends.
bool walk_jpeg_segments(QIODevice& in, std::function<void(unsigned marker, qint64 at, qint64 size)> const& visit);

// Whether marker starts a frame header (every SOFn kind).
bool is_jpeg_frame_marker(unsigned marker);

// A frame header: the picture's size, its samples' precision and, for each
// component, its sampling factors and quantisation table.
struct jpeg_frame
{
    struct component
    {
        int horizontal = 0, vertical = 0, table = 0;
    };
    unsigned marker = 0;
    int precision = 0;
    int width = 0, height = 0;
    std::vector<component> components;
};

// The frame header in the payload of a segment of marker; empty when the
// payload's length is not that of the components it declares.
std::optional<jpeg_frame> parse_jpeg_frame(unsigned marker, QByteArray const& payload);

// The frame header before the first scan, read from the device's start.
std::optional<jpeg_frame> read_jpeg_frame(QIODevice& in);

} // namespace tl
