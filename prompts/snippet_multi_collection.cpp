/*
 * Holds one prompt collection per category under the category's name, and looks up, reloads and
 * renames across them. Loading the root folder replaces the whole map, while reloading a category
 * touches one collection and creates it when needed. Changes in the children pass through a
 * zero-delay timer, so that several in a row reach listeners as one signal. A category rename
 * moves the files first, then rewrites the stored categories and changes the key last, so a step
 * that fails leaves the old key in place.
 */
#include "snippet_multi_collection.h"

#include "snippets_utils.h"
#include "storage_paths.h"

#include "tl/files/new_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace tl {

namespace {

// Moves file into folder under its own name, or a numbered one when that is taken.
bool moveIntoFolder(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    const QString name = info.fileName();
    // The test for more than 0 keeps a name such as ".hidden" whole, as a stem without extension.
    // "cat.v2.json" splits into "cat.v2" and ".json", so a number goes before the last extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString target = SnippetCollection::freePromptFilePath(folder, stem, extension);
    return !target.isEmpty() && rename_without_replacing(file, target);
}

} // namespace

SnippetMultiCollection::SnippetMultiCollection(QObject* parent)
    : QObject(parent)
{
}

void SnippetMultiCollection::connectChildSignals(SnippetCollection* collection)
{
    if (!collection)
        return;
    // The unique connection makes a second call for the same collection harmless: without it each
    // change would arrive twice.
    connect(collection, &SnippetCollection::collectionChanged, this,
            &SnippetMultiCollection::scheduleCollectionChangedEmit, Qt::UniqueConnection);
}

// The first change starts the timer and later ones find m_pending set, so three changes before the
// event loop runs again give one signal.
void SnippetMultiCollection::scheduleCollectionChangedEmit()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &SnippetMultiCollection::emitPending);
}

void SnippetMultiCollection::emitPending()
{
    // Cleared before the signal, so that a change made by a listener schedules another one instead
    // of being swallowed.
    m_pending = false;
    emit collectionChanged();
}

// A null collection can be stored: no signal is connected for it, and the counting and listing
// loops skip it.
void SnippetMultiCollection::insert(const QString& key, SnippetCollection* collection)
{
    m_collections.insert(key, collection);
    connectChildSignals(collection);
    scheduleCollectionChangedEmit();
}

void SnippetMultiCollection::remove(const QString& key)
{
    // Taken out of the map first, so no lookup can return a collection that is about to go.
    // Deletion waits for the event loop, and the disconnect keeps its signals from arriving until
    // then.
    SnippetCollection* collection = m_collections.take(key);
    if (collection) {
        disconnect(collection, &SnippetCollection::collectionChanged, this, nullptr);
        collection->deleteLater();
    }
    scheduleCollectionChangedEmit();
}

// Changes only the key in the map; folders and stored categories are renameCategory's work. A
// newKey in use is refused, since the insert would push out the collection held there.
bool SnippetMultiCollection::renameKey(const QString& oldKey, const QString& newKey)
{
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey || !m_collections.contains(oldKey)
        || m_collections.contains(newKey))
        return false;
    m_collections.insert(newKey, m_collections.take(oldKey));
    scheduleCollectionChangedEmit();
    return true;
}

// Returns the new folder, or an empty string when the rename was refused or a step failed.
// Afterwards the collection has been reloaded from disk, so prompts and seeds taken from it
// earlier may be out of date.
QString SnippetMultiCollection::renameCategory(const QString& oldKey, const QString& newKey, const QString& rootPath)
{
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey || !m_collections.contains(oldKey)
        || m_collections.contains(newKey) || !m_collections.value(oldKey))
        return QString();
    SnippetCollection* collection = m_collections.value(oldKey);
    const QString oldFolder = collection->getStoragePath();
    const QString newFolder = QDir(rootPath).absoluteFilePath(folderNameForCategory(newKey));
    // A folder that holds another category stays that category's.
    const QString folderOwner = keyForFolder(newFolder);
    if (!folderOwner.isEmpty() && folderOwner != oldKey)
        return QString();

    // Prompts of another category whose name maps to the same folder stay
    // where they are; a prompt without a category belongs to its folder.
    collection->loadSnippets(SnippetLoadDepth::Full);
    // Seeds come from file paths, so this set can be matched again only while the files stay in
    // their folder. That is why it is consulted below only when keepsFolder is true.
    QSet<QString> renamedSeeds;
    QStringList renamedFiles;
    QString otherCategory;
    for (const Snippet& s : collection->items()) {
        if (s.category == oldKey || s.category.isEmpty()) {
            renamedSeeds.insert(s.seed);
            renamedFiles << s.filePath;
        } else if (otherCategory.isEmpty()) {
            otherCategory = s.category;
        }
    }

    bool moved = true;
    if (storage_paths::samePath(oldFolder, newFolder)) {
        // Both keys name one folder: only the stored categories change.
    } else if (!otherCategory.isEmpty()) {
        // The folder is shared with another category, so it cannot be renamed as a whole and the
        // files go one by one. One that fails does not stop the others, but it does fail the
        // rename.
        QDir().mkpath(newFolder);
        for (const QString& file : qAsConst(renamedFiles)) {
            if (!moveIntoFolder(file, newFolder))
                moved = false;
        }
    } else if (QDir(oldFolder).exists()) {
        // The usual case: one rename takes the folder along with its subfolders and index. The old
        // folder is addressed by its last name under rootPath, so it has to lie directly there.
        if (!QDir(rootPath).rename(QFileInfo(oldFolder).fileName(), folderNameForCategory(newKey))) {
            // The new folder exists already: merge the files into it, a file
            // whose name is taken there under a numbered name. The index
            // files are not moved; loading the folder rebuilds its index.
            QDir().mkpath(newFolder);
            QDirIterator walk(oldFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            // Collected and not deleted at once, because the old indexes may go only after every
            // prompt has been moved.
            QStringList oldIndexes;
            while (walk.hasNext()) {
                const QString path = walk.next();
                const QString name = QFileInfo(path).fileName();
                if (name.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0) {
                    oldIndexes << path;
                    continue;
                }
                if (!moveIntoFolder(path, newFolder))
                    moved = false;
            }
            if (!moved)
                return QString();
            for (const QString& index : qAsConst(oldIndexes))
                QFile::remove(index);
            // Only empty folders go; anything left over stays where it is.
            QStringList folders;
            QDirIterator dirs(oldFolder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (dirs.hasNext())
                folders << dirs.next();
            // Longest path first puts a folder before its parent, whose path is shorter: "old/a/b"
            // goes before "old/a". In the other order the parent would not be empty yet and rmdir
            // would leave it.
            std::sort(folders.begin(), folders.end(),
                      [](const QString& a, const QString& b) { return a.size() > b.size(); });
            for (const QString& folder : qAsConst(folders))
                QDir().rmdir(folder);
            QDir().rmdir(oldFolder);
        }
    } else {
        // The category had no folder on disk, so there is nothing to move.
        QDir().mkpath(newFolder);
    }
    if (!moved) {
        // Files moved so far go back to their category's folder at the next load.
        collection->loadSnippets(SnippetLoadDepth::Full);
        return QString();
    }

    const bool keepsFolder = storage_paths::samePath(oldFolder, newFolder);
    // In a folder that is kept, the other category's prompts stay in this collection, and no
    // second one is made.
    const bool split = !otherCategory.isEmpty() && !keepsFolder;
    collection->setStoragePath(newFolder);
    // Paths and seeds have changed with the folder, so the prompts are read again before they are
    // updated by seed.
    collection->loadSnippets(SnippetLoadDepth::Full);
    bool failed = false;
    // A list of its own, so that the loop does not depend on what updateSnippetCategory does to
    // the collection's items.
    const QList<Snippet> items = collection->items();
    for (const Snippet& s : items) {
        // In a new folder every prompt is the renamed category's.
        const bool renamed = !keepsFolder || renamedSeeds.contains(s.seed);
        if (renamed && !collection->updateSnippetCategory(s.seed, newKey))
            failed = true;
    }
    // Runs after a failed update too, so that memory shows what the files really say.
    collection->loadSnippets(SnippetLoadDepth::Full);
    if (failed)
        return QString();
    if (!renameKey(oldKey, newKey))
        return QString();
    // The other category keeps its folder and gets a collection of its own.
    if (split)
        reloadCategoryFromDirectoryLayout(rootPath, otherCategory, collection->getSnippetCollectionOptions(),
                                          SnippetLoadDepth::Full);
    return newFolder;
}

// The earlier collections are handed over for deletion, so pointers to them, such as those from
// tryGetBySeed, must not be kept across this call.
void SnippetMultiCollection::loadFromDirectoryLayout(const QString& rootPath, unsigned int option,
                                                     SnippetLoadDepth depth)
{
    for (SnippetCollection* c : qAsConst(m_collections)) {
        if (c)
            c->deleteLater();
    }
    // What a crash left beside the category folders (the Quick Start list of
    // shipped files); each category's folder is tidied as it loads.
    remove_stale_temporary_files(rootPath);
    m_collections = SnippetsUtils::scanAndOrganizeSnippetsByCategory(rootPath, this, option);
    for (SnippetCollection* c : qAsConst(m_collections)) {
        // Loaded before it is connected: the signal each load emits is not forwarded, and
        // listeners get the single one below.
        c->loadSnippets(depth);
        connectChildSignals(c);
    }
    emit collectionChanged();
}

// Looks for a collection under the key, then for one that holds the category's folder, and creates
// one only when both fail. This keeps two collections from working on the same folder. An empty
// category loads nothing and only schedules the signal.
void SnippetMultiCollection::reloadCategoryFromDirectoryLayout(const QString& rootPath, const QString& category,
                                                               unsigned int option, SnippetLoadDepth depth)
{
    const QString key = category.trimmed();
    if (key.isEmpty()) {
        scheduleCollectionChangedEmit();
        return;
    }
    const QString folder = QDir(rootPath).absoluteFilePath(folderNameForCategory(key));
    SnippetCollection* collection = m_collections.value(key, nullptr);
    // A category whose folder another key holds already is that key's.
    if (!collection)
        collection = m_collections.value(keyForFolder(folder), nullptr);
    if (collection) {
        collection->setSnippetCollectionOptions(option);
    } else {
        QDir().mkpath(folder);
        // Made a child of this object, which deletes it at the latest with itself.
        collection = new SnippetCollection(this);
        collection->setStoragePath(folder);
        collection->setSnippetCollectionOptions(option);
        m_collections.insert(key, collection);
        connectChildSignals(collection);
    }
    collection->loadSnippets(depth);
    // The load has already scheduled a signal when the collection is connected, and m_pending
    // folds the two into one.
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

// Collections follow each other in the map's order. Prompts loaded at IndexMetadata depth may
// carry only their preview as text.
QList<Snippet> SnippetMultiCollection::asSnippetList() const
{
    QList<Snippet> all;
    for (const SnippetCollection* c : m_collections) {
        if (c)
            all += c->items();
    }
    return all;
}

// Both outputs are reset first, so a failure leaves a null collection and an empty prompt. The
// hint only saves time: with a wrong one the search goes on through all collections.
bool SnippetMultiCollection::tryGetBySeed(const QString& categoryHint, const QString& seed,
                                          SnippetCollection** outCollection, Snippet* outSnippet)
{
    if (outCollection)
        *outCollection = nullptr;
    if (outSnippet)
        *outSnippet = Snippet();
    if (seed.isEmpty())
        return false;
    // Each try uses a prompt of its own and copies it out only on success, so a failed one leaves
    // nothing in the caller's outputs.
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

// Compares pointers, not contents, and goes through the map one by one. An empty string means that
// the collection is not held here.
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

// Compares with samePath and not as text, as the rename and reload code does for folders. An empty
// result means that no collection holds the folder.
QString SnippetMultiCollection::keyForFolder(const QString& folder) const
{
    if (folder.isEmpty())
        return QString();
    for (auto it = m_collections.cbegin(); it != m_collections.cend(); ++it) {
        if (it.value() && storage_paths::samePath(it.value()->getStoragePath(), folder))
            return it.key();
    }
    return QString();
}

} // namespace tl
