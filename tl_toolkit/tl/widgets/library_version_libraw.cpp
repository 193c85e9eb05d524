// LibRaw's headers stay apart from FreeImage's.
#include "tl/widgets/library_versions.h"

#include <libraw/libraw.h>

namespace tl {

QString libraw_runtime_version()
{
    return QString::fromLatin1(libraw_version());
}

} // namespace tl
