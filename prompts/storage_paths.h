#pragma once

#include "tl/files/file_name_rule.h"

#include <QString>
#include <QStringList>

namespace tl::storage_paths {

// Folders under the application data folder, as lists of path components.
extern const QStringList kHistory;                 // "history"
extern const QStringList kLibrary;                 // "library"
extern const QStringList kQuickstart;              // "quickstart"
extern const QStringList kSystemPromptsGeneral;    // "systemprompts", "general"
extern const QStringList kSystemPromptsAssistant;  // "systemprompts", "assistant"

// The writable application data folder of the platform.
QString appDataRoot();
// root with the components appended, absolute and clean.
QString pathUnder(const QString& root, const QStringList& components);
// The folder of components under the application data folder.
QString path(const QStringList& components);
// path made absolute and clean, for comparing folders.
QString cleanAbsolute(const QString& path);
// The one rule for "the same file or folder": equal clean absolute paths,
// compared as the platform's file systems compare names (by case on Linux).
// pathKey is that rule as a key for hashes and sets.
QString pathKey(const QString& path);
bool samePath(const QString& a, const QString& b);

} // namespace tl::storage_paths

namespace tl {

// The folder name of a category key, by fileNameForName; an empty key becomes
// "category", and names that would leave the parent folder ("." and "..")
// stay inside it.
QString folderNameForCategory(const QString& key);

} // namespace tl
