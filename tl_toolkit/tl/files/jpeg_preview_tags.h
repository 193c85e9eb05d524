#pragma once

#include "tl/image/exif_tag_map.h"

#include <QString>

class QIODevice;

namespace tl {

// The tags a JPEG's preview and its tile use, read from the file's own
// segments before the first scan instead of through ExifTool: the
// orientation and the description, under the names and in the text ExifTool
// gives them when it reads the file with group names ("IFD0:Orientation" =
// "Rotate 90 CW", "XMP-dc:Description"), and with its choice when several
// are present (the main picture's EXIF, then the thumbnail's, then XMP).
// Reads at most the metadata segments; empty for bytes that are not JPEG.
exif_tag_map jpeg_preview_tags(QString const& path);
exif_tag_map jpeg_preview_tags(QIODevice& in);

} // namespace tl
