#pragma once

#include <QString>

namespace tl {

// The versions the libraries linked into this build report at run time.
QString qt_runtime_version();
QString freeimage_runtime_version();
QString libraw_runtime_version();
QString little_cms_runtime_version();
QString libzip_runtime_version();
QString zlib_runtime_version();
// Asks ExifTool through the client (starting it when needed); empty when it
// does not answer within timeout_ms.
QString exiftool_runtime_version(int timeout_ms = 10000);

} // namespace tl
