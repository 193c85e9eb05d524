#pragma once

#include <QMap>
#include <QString>

namespace tl {

// Metadata tag name to value, as ExifTool prints them.
using exif_tag_map = QMap<QString, QString>;

} // namespace tl
