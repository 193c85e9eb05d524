#include "storage_paths.h"

#include "file_names.h"
#include "generated_file_names.h"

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

QString pathKey(const QString& path)
{
    const QString clean = cleanAbsolute(path);
    return platform::file_name_case_sensitivity() == Qt::CaseSensitive ? clean : clean.toCaseFolded();
}

bool samePath(const QString& a, const QString& b)
{
    return pathKey(a) == pathKey(b);
}

bool entryExists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace tl::storage_paths

namespace tl {

QString fileNameForName(const QString& name, int maxUtf8Bytes)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString out = name;
    for (int i = 0; i < out.size(); ++i) {
        const QChar ch = out.at(i);
        if (ch.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i; // a whole pair is one character
            continue;
        }
        // A NUL would end the name the system gets; other control characters
        // spoil it, and a lone surrogate is written as "?" and read back as
        // another name.
        if (ch.isSurrogate() || ch.category() == QChar::Other_Control || reserved.contains(ch))
            out[i] = QLatin1Char('_');
    }
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return leftWithinUtf8Bytes(out, maxUtf8Bytes);
}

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
