#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Folders where a resource folder shipped with the program (for example
// "quickstart") may lie, most specific first, for a program in `appDir`:
// the macOS bundle's "../Resources/<name>", an installed tree's
// "../share/vireo/<name>" and a copy beside the program (build tree).
QStringList bundled_resource_candidates(const QString& appDir, const QString& name);

// The first candidate folder that exists, as a clean absolute path; when none
// exists, the first candidate (so callers can report where they looked).
// An empty `appDir` means the running program's folder.
QString bundled_resource_dir(const QString& name, const QString& appDir = QString());

// The shipped Quick Start prompts ("quickstart").
QString bundled_quickstart_dir(const QString& appDir = QString());

} // namespace platform
