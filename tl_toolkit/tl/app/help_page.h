#pragma once

#include <QString>

namespace tl {

// Opens the localised help page in the default browser. path_template holds
// %1 for the language code; the "en" page is the fallback. The page is copied
// to a fresh temporary file (removed when the application ends) and that copy
// is opened. Returns the copy's path, empty when nothing was opened.
QString open_help(QString const& path_template);

} // namespace tl
