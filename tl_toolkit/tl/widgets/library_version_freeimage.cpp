// FreeImage's header stays apart from LibRaw's.
#include "tl/widgets/library_versions.h"

#include <FreeImage.h>

namespace tl {

QString freeimage_runtime_version()
{
    return QString::fromLatin1(FreeImage_GetVersion());
}

} // namespace tl
