#include "storage_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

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

bool entryExists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace tl::storage_paths

namespace tl {

QString folderNameForCategory(const QString& key)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString name = key;
    for (QChar& ch : name) {
        if (unsafe.contains(ch) || ch == QChar(0))
            ch = QLatin1Char('_');
    }
    if (name.isEmpty())
        return QStringLiteral("category");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    // A leading dot hides the folder from the next scan.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

} // namespace tl
