#include "snippets_utils.h"

#include "move_to_trash.h"
#include "prompt_category_scan.h"
#include "prompt_zip.h"
#include "regular_file.h"
#include "snippet_collection.h"
#include "storage_paths.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tl {

namespace {

const QString kLegacyListName = QStringLiteral("prompts.json");

QString categoryFromJsonFile(const QString& path)
{
    QFile file;
    if (!openRegularFileForReading(path, file))
        return {};
    PromptCategoryScan scan;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    PromptCategoryScan::Result result = PromptCategoryScan::Result::NeedMore;
    // No further than the readers would read: a file past that is no prompt.
    qint64 total = 0;
    while (result == PromptCategoryScan::Result::NeedMore && total <= prompt_zip::maxEntryBytes()) {
        const qint64 n = file.read(block.data(), block.size());
        if (n <= 0)
            break;
        total += n;
        result = scan.feed(block.constData(), n);
    }
    result = scan.finish();
    if (result == PromptCategoryScan::Result::Found)
        return scan.category();
    file.close();
    QByteArray bytes;
    if (result == PromptCategoryScan::Result::Absent || !readRegularFile(path, prompt_zip::maxEntryBytes(), &bytes))
        return {};
    // The quick scan was unsure: the loader's own reading decides.
    return peekCategoryFromJsonBytes(bytes);
}

} // namespace

bool SnippetsUtils::isLegacyPromptList(const QString& path)
{
    // Only what was read and understood may go: a file that cannot be read
    // or is too large to check could be anything, a prompt included.
    QByteArray bytes;
    if (!readRegularFile(path, prompt_zip::maxEntryBytes(), &bytes))
        return false;
    // The old list file held a JSON array of prompts; any other JSON may be a prompt.
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    SnippetCollection reader;
    Snippet prompt;
    QString version;
    return !reader.loadSnippetFromFile(path, prompt, version);
}

QMap<QString, SnippetCollection*> SnippetsUtils::scanAndOrganizeSnippetsByCategory(const QString& rootPath,
                                                                                   QObject* parent,
                                                                                   unsigned int option)
{
    QMap<QString, SnippetCollection*> result;
    if (!QDir(rootPath).exists()) {
        QDir().mkpath(rootPath);
        return result;
    }
    QStringList filters{QStringLiteral("*.json")};
    if (option & SnippetCollectionOptionListZip)
        filters << QStringLiteral("*.zip");

    QMap<QString, QStringList> pathsByCategory;
    QDirIterator walk(rootPath, filters, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = QDir::cleanPath(QFileInfo(walk.next()).absoluteFilePath());
        const QFileInfo info(path);
        // Links to FIFOs and devices are listed as files; they are no prompts.
        if (!info.isFile())
            continue;
        const QString name = info.fileName();
        // A legacy list is left for the sweep; a real prompt of that name is kept and organised.
        if (name.compare(kLegacyListName, Qt::CaseInsensitive) == 0 && isLegacyPromptList(path))
            continue;
        if (name.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0)
            continue;
        QString category;
        if (info.suffix() == QLatin1String("json")) {
            category = categoryFromJsonFile(path);
        } else if (info.suffix() == QLatin1String("zip")) {
            const QByteArray bytes = SnippetCollection::readPromptJsonFromZip(path);
            if (!bytes.isEmpty())
                category = peekCategoryFromJsonBytes(bytes);
        }
        if (category.isEmpty()) {
            const QString relative = QDir(rootPath).relativeFilePath(info.absolutePath());
            const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (relative.isEmpty() || relative == QLatin1String(".") || parts.isEmpty())
                category = QStringLiteral("Uncategorized");
            else
                category = parts.first();
        }
        pathsByCategory[category].append(path);
    }

    const QDir root(rootPath);
    QSet<QString> foldersTaken;
    for (auto it = pathsByCategory.cbegin(); it != pathsByCategory.cend(); ++it) {
        const QString folderName = folderNameForCategory(it.key());
        const QString target = root.absoluteFilePath(folderName);
        if (!QDir(target).exists())
            QDir().mkpath(target);
        for (const QString& path : it.value()) {
            const QString destination = QDir::cleanPath(QDir(target).filePath(QFileInfo(path).fileName()));
            if (path == destination || !QFileInfo::exists(path) || QFileInfo::exists(destination))
                continue;
            if (!QFile::rename(path, destination))
                qWarning() << "Failed to move file" << path << "to" << destination;
        }
        // Categories whose names map to one folder share the first one's
        // collection: a second one would list the folder's prompts again.
        const QString folderKey = storage_paths::pathKey(target);
        if (foldersTaken.contains(folderKey))
            continue;
        foldersTaken.insert(folderKey);
        auto* collection = new SnippetCollection(parent);
        collection->setStoragePath(target);
        collection->setSnippetCollectionOptions(option);
        result.insert(it.key(), collection);
    }

    // Sweep the legacy lists, but never a prompt that happens to carry the name.
    QDirIterator sweep(rootPath, {kLegacyListName}, QDir::Files, QDirIterator::Subdirectories);
    while (sweep.hasNext()) {
        const QString path = sweep.next();
        // Through the trash: a file taken for an old list can still be got back.
        if (isLegacyPromptList(path) && !move_to_trash(path, nullptr))
            qWarning() << "Failed to move legacy prompt list to the trash:" << path;
    }
    return result;
}

} // namespace tl
