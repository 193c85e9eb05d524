#include "snippet.h"

namespace tl {

const QString Snippet::UUID_NONE = QStringLiteral("0");

} // namespace tl
