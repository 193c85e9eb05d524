#pragma once

// Reading pictures through Qt's own image readers with the same size check
// the FreeImage loads make: the size the reader takes from the header must be
// known, within image_pixels_max, and one the file's bytes can hold (see
// image_header_fits), before a reader allocates anything for the pixels.
// Only raster formats whose header that check reads are taken (PNG, JPEG,
// TIFF, BMP, GIF, PNM, ICO, Targa, WebP, PSD, Radiance HDR), told by their
// bytes and read by Qt's reader for that format alone; everything else is
// refused, whatever the file is named: Qt's plug-ins also read vector
// pictures (SVG, PDF, EPS), drawn at whatever size a few bytes declare.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;
class QMimeData;

namespace tl {

// Whether Qt can read the picture on the device, and its header passes the
// check; format gets the reader's format name (lower case). Reads the device
// from its start.
bool checked_image_header(QIODevice& in, QByteArray* format = nullptr);

// The picture, or a null image when it cannot be read or fails the check;
// decoded in a decoder process (tl/decoder).
// Only regular files are opened: a FIFO or a device would block.
QImage read_image_checked(QString const& path);
QImage read_image_checked(QByteArray const& bytes);
// The read itself, which those run in a decoder process.
QImage read_image_checked_in_process(QIODevice& in);

// A picture file read by whichever of Qt's readers takes it, without the
// check, as the plain image stores read files (a watermark, their previews);
// in a decoder process, whose limits stand in for the check.
QImage read_image_any_format(QString const& path);

// The size the header of a picture file declares, read only from a format of
// the checked read; invalid for any other file. Reads no pixels.
QSize declared_image_size(QString const& path);

// Whether pasted or dropped data offers a picture: as encoded bytes (an
// image/... type) or as a picture object.
bool mime_offers_image(QMimeData const& mime);
// That picture, read through the checked read: the bytes of the first
// image/... type that passes it (PNG first). A picture object, which Qt may
// have decoded from those same bytes unchecked, is taken only when the data
// offers no bytes, and only within image_pixels_max. Null when nothing passes.
QImage read_mime_image_checked(QMimeData const& mime);

} // namespace tl
