/*
 * Builds absolute, cleaned paths under the application data folder and turns category keys into
 * folder names. path() joins component lists onto appDataRoot() through pathUnder(), while
 * samePath() compares the keys made by pathKey().
 */
#include "storage_paths.h"

#include "file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tl::storage_paths {

const QStringList kHistory{QStringLiteral("history")};
const QStringList kLibrary{QStringLiteral("library")};
const QStringList kQuickstart{QStringLiteral("quickstart")};
const QStringList kSystemPromptsGeneral{QStringLiteral("systemprompts"), QStringLiteral("general")};
const QStringList kSystemPromptsAssistant{QStringLiteral("systemprompts"), QStringLiteral("assistant")};

QString appDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString pathUnder(const QString& root, const QStringList& components)
{
    QString result = QFileInfo(root).absoluteFilePath();
    for (const QString& c : components)
        result = QDir(result).filePath(c);
    return QDir::cleanPath(result);
}

QString path(const QStringList& components)
{
    return pathUnder(appDataRoot(), components);
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The key is for comparing, not for opening files, since its case may be folded. The work is done
// on the path text, so a symbolic link and its target have different keys.
QString pathKey(const QString& path)
{
    const QString clean = cleanAbsolute(path);
    return platform::file_name_case_sensitivity() == Qt::CaseSensitive ? clean : clean.toCaseFolded();
}

bool samePath(const QString& a, const QString& b)
{
    return pathKey(a) == pathKey(b);
}

} // namespace tl::storage_paths

namespace tl {

// Always returns a non-empty name, with ".." becoming "__". Different keys can share a name: an
// empty key and "category" both may give "category", so callers must handle collisions, as
// scanAndOrganizeSnippetsByCategory does.
QString folderNameForCategory(const QString& key)
{
    if (key.isEmpty())
        return QStringLiteral("category");
    // Names that would leave the parent folder stay inside it.
    if (key == QLatin1String(".") || key == QLatin1String(".."))
        return QString(key.size(), QLatin1Char('_'));
    // Folders are not numbered or given an extension: the whole name is theirs.
    const QString name = fileNameForName(key, 255);
    return name.isEmpty() ? QStringLiteral("category") : name;
}

} // namespace tl
