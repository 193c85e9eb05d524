#pragma once

#include <Qt>

namespace platform {

// How the platform's usual file systems compare file names: macOS and
// Windows volumes fold case, Linux ones do not. Code that compares paths of
// files it owns must use the file system's rule, or two names that differ only
// in case end up as two files where one was meant.
constexpr Qt::CaseSensitivity file_name_case_sensitivity()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

} // namespace platform
