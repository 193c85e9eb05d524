#include "snippet_multi_collection.h"

#include "snippets_utils.h"
#include "storage_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace tl {

SnippetMultiCollection::SnippetMultiCollection(QObject* parent)
    : QObject(parent)
{
}

void SnippetMultiCollection::connectChildSignals(SnippetCollection* collection)
{
    if (!collection)
        return;
    connect(collection, &SnippetCollection::collectionChanged, this,
            &SnippetMultiCollection::scheduleCollectionChangedEmit, Qt::UniqueConnection);
}

void SnippetMultiCollection::scheduleCollectionChangedEmit()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &SnippetMultiCollection::emitPending);
}

void SnippetMultiCollection::emitPending()
{
    m_pending = false;
    emit collectionChanged();
}

void SnippetMultiCollection::insert(const QString& key, SnippetCollection* collection)
{
    m_collections.insert(key, collection);
    connectChildSignals(collection);
    scheduleCollectionChangedEmit();
}

void SnippetMultiCollection::remove(const QString& key)
{
    SnippetCollection* collection = m_collections.take(key);
    if (collection) {
        disconnect(collection, &SnippetCollection::collectionChanged, this, nullptr);
        collection->deleteLater();
    }
    scheduleCollectionChangedEmit();
}

bool SnippetMultiCollection::renameKey(const QString& oldKey, const QString& newKey)
{
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey || !m_collections.contains(oldKey)
        || m_collections.contains(newKey))
        return false;
    m_collections.insert(newKey, m_collections.take(oldKey));
    scheduleCollectionChangedEmit();
    return true;
}

QString SnippetMultiCollection::renameCategory(const QString& oldKey, const QString& newKey, const QString& rootPath)
{
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey || !m_collections.contains(oldKey)
        || m_collections.contains(newKey) || !m_collections.value(oldKey))
        return QString();
    SnippetCollection* collection = m_collections.value(oldKey);
    const QString oldFolder = collection->getStoragePath();
    const QString newFolder = QDir(rootPath).absoluteFilePath(folderNameForCategory(newKey));

    const bool sameFolder = QDir::cleanPath(QFileInfo(oldFolder).absoluteFilePath()) == QDir::cleanPath(newFolder);
    if (sameFolder) {
        // Both keys name one folder: only the stored categories change.
    } else if (QDir(oldFolder).exists()) {
        if (!QDir(rootPath).rename(QFileInfo(oldFolder).fileName(), folderNameForCategory(newKey))) {
            // The new folder exists already: merge the files into it. The
            // index files are not moved; loading the folder rebuilds its index.
            QDir().mkpath(newFolder);
            QDirIterator walk(oldFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            QStringList oldIndexes;
            while (walk.hasNext()) {
                const QString path = walk.next();
                const QString name = QFileInfo(path).fileName();
                if (name.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0) {
                    oldIndexes << path;
                    continue;
                }
                if (!QFile::rename(path, QDir(newFolder).filePath(name)))
                    return QString();
            }
            for (const QString& index : qAsConst(oldIndexes))
                QFile::remove(index);
            // Only empty folders go; anything left over stays where it is.
            QStringList folders;
            QDirIterator dirs(oldFolder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (dirs.hasNext())
                folders << dirs.next();
            std::sort(folders.begin(), folders.end(),
                      [](const QString& a, const QString& b) { return a.size() > b.size(); });
            for (const QString& folder : qAsConst(folders))
                QDir().rmdir(folder);
            QDir().rmdir(oldFolder);
        }
    } else {
        QDir().mkpath(newFolder);
    }

    collection->setStoragePath(newFolder);
    collection->loadSnippets(SnippetLoadDepth::Full);
    bool failed = false;
    const QList<Snippet> items = collection->items();
    for (const Snippet& s : items) {
        if (!collection->updateSnippetCategory(s.seed, newKey))
            failed = true;
    }
    collection->loadSnippets(SnippetLoadDepth::Full);
    if (failed)
        return QString();
    return renameKey(oldKey, newKey) ? newFolder : QString();
}

void SnippetMultiCollection::loadFromDirectoryLayout(const QString& rootPath, unsigned int option,
                                                     SnippetLoadDepth depth)
{
    for (SnippetCollection* c : qAsConst(m_collections)) {
        if (c)
            c->deleteLater();
    }
    m_collections = SnippetsUtils::scanAndOrganizeSnippetsByCategory(rootPath, this, option);
    for (SnippetCollection* c : qAsConst(m_collections)) {
        c->loadSnippets(depth);
        connectChildSignals(c);
    }
    emit collectionChanged();
}

void SnippetMultiCollection::reloadCategoryFromDirectoryLayout(const QString& rootPath, const QString& category,
                                                               unsigned int option, SnippetLoadDepth depth)
{
    const QString key = category.trimmed();
    if (key.isEmpty()) {
        scheduleCollectionChangedEmit();
        return;
    }
    SnippetCollection* collection = m_collections.value(key, nullptr);
    if (collection) {
        collection->setSnippetCollectionOptions(option);
    } else {
        const QString folder = QDir(rootPath).absoluteFilePath(folderNameForCategory(key));
        QDir().mkpath(folder);
        collection = new SnippetCollection(this);
        collection->setStoragePath(folder);
        collection->setSnippetCollectionOptions(option);
        m_collections.insert(key, collection);
        connectChildSignals(collection);
    }
    collection->loadSnippets(depth);
    scheduleCollectionChangedEmit();
}

int SnippetMultiCollection::totalCount() const
{
    int total = 0;
    for (const SnippetCollection* c : m_collections) {
        if (c)
            total += c->size();
    }
    return total;
}

QList<Snippet> SnippetMultiCollection::asSnippetList() const
{
    QList<Snippet> all;
    for (const SnippetCollection* c : m_collections) {
        if (c)
            all += c->items();
    }
    return all;
}

bool SnippetMultiCollection::tryGetBySeed(const QString& categoryHint, const QString& seed,
                                          SnippetCollection** outCollection, Snippet* outSnippet)
{
    if (outCollection)
        *outCollection = nullptr;
    if (outSnippet)
        *outSnippet = Snippet();
    if (seed.isEmpty())
        return false;
    auto attempt = [&](SnippetCollection* c) {
        Snippet found;
        if (!c || !c->tryGetFullyLoadedSnippet(seed, &found))
            return false;
        if (outCollection)
            *outCollection = c;
        if (outSnippet)
            *outSnippet = found;
        return true;
    };
    if (!categoryHint.isEmpty() && attempt(m_collections.value(categoryHint, nullptr)))
        return true;
    for (SnippetCollection* c : qAsConst(m_collections)) {
        if (attempt(c))
            return true;
    }
    return false;
}

bool SnippetMultiCollection::tryGetBySeed(const QString& seed, SnippetCollection** outCollection, Snippet* outSnippet)
{
    return tryGetBySeed(QString(), seed, outCollection, outSnippet);
}

QString SnippetMultiCollection::keyForCollection(const SnippetCollection* collection) const
{
    if (!collection)
        return QString();
    for (auto it = m_collections.cbegin(); it != m_collections.cend(); ++it) {
        if (it.value() == collection)
            return it.key();
    }
    return QString();
}

} // namespace tl
