#pragma once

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
// Whether anything has the name path: a file, a folder, a link that points
// nowhere. Such a name is taken for a new file.
bool entryExists(const QString& path);

} // namespace tl::storage_paths

namespace tl {

// Room left in a 255-byte name for "_999999", an extension and a temporary suffix.
constexpr int kMaxFileNameStemBytes = 200;

// The one rule for turning a name into a file or folder name: NUL and every
// other control character, the nine characters file systems refuse
// (/ \ : * ? " < > |) and a lone surrogate (which has no UTF-8 form) become
// "_"; so does a leading dot, which would hide the file from the next listing.
// The result is cut to maxUtf8Bytes of UTF-8 between whole characters. No
// trimming; an empty name gives an empty text.
QString fileNameForName(const QString& name, int maxUtf8Bytes = kMaxFileNameStemBytes);

// The folder name of a category key, by the rule above; an empty key becomes
// "category", and names that would leave the parent folder ("." and "..")
// stay inside it.
QString folderNameForCategory(const QString& key);

} // namespace tl
