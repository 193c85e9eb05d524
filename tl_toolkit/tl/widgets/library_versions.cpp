/*
 * Asks linked libraries for their versions at run time and returns them as text; ExifTool is
 * queried through a task that is waited for.
 */
#include "tl/widgets/library_versions.h"

#include "tl/files/exiftool.h"

#include <lcms2.h>
#include <zip.h>
#include <zlib.h>

namespace tl {

QString qt_runtime_version()
{
    return QString::fromLatin1(qVersion());
}

QString little_cms_runtime_version()
{
    // Encoded as major * 1000 + minor * 10 (2140 is 2.14).
    const int encoded = cmsGetEncodedCMMversion();
    // The remainder loses its last digit and is not padded: 2140 gives 140 / 10 = 14, and 2050
    // would give 2.5.
    return QStringLiteral("%1.%2").arg(encoded / 1000).arg(encoded % 1000 / 10);
}

QString libzip_runtime_version()
{
    return QString::fromLatin1(zip_libzip_version());
}

QString zlib_runtime_version()
{
    return QString::fromLatin1(zlibVersion());
}

QString exiftool_runtime_version(int timeout_ms)
{
    exif_response* response = exiftool::start_task(QString(), QStringLiteral("version"), "-ver\n");
    QString version;
    if (response->await(timeout_ms))
        version = QString::fromUtf8(response->get_data()).trimmed();
    // Released after a timeout too; version is then still empty.
    response->deleteLater();
    return version;
}

} // namespace tl
