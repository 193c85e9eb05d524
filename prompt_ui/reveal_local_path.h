#pragma once

#include <QString>

class QWidget;

namespace tl {

// "Show in file browser" of a Quick Start card; a missing file gets a warning box.
void revealLocalPathInSystemFileBrowser(QWidget* parent, const QString& path);

} // namespace tl
