#pragma once

// Reading pictures through Qt's own image readers with the same size check
// the FreeImage loads make: the size the reader takes from the header must be
// known, within image_pixels_max, and one the file's bytes can hold (see
// image_header_fits), before a reader allocates anything for the pixels.

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace tl {

// Whether Qt can read the picture on the device, and its header passes the
// check; format gets the reader's format name (lower case). Reads the device
// from its start.
bool checked_image_header(QIODevice& in, QByteArray* format = nullptr);

// The picture, or a null image when it cannot be read or fails the check.
// Only regular files are opened: a FIFO or a device would block.
QImage read_image_checked(QString const& path);
QImage read_image_checked(QByteArray const& bytes);

} // namespace tl
