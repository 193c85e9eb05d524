#pragma once

#include <QtGlobal>

#include <functional>

class QIODevice;

namespace tl {

// Walks the marker segments of a JPEG up to its first scan (where metadata
// ends), from the device's start. visit gets each segment's marker and the
// position and declared size of its payload, with the device at the payload's
// start; it may read it. Standalone markers and fill bytes are skipped; a
// broken marker or length ends the walk. False when the bytes are no JPEG.
bool walk_jpeg_segments(QIODevice& in, std::function<void(unsigned marker, qint64 at, qint64 size)> const& visit);

} // namespace tl
