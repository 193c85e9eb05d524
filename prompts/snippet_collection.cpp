/*
 * Holds the prompts of one folder as rows in memory and writes changes through to one file per
 * prompt and to the folder's index. Rows are found by seed, a key made from the file path. Beside
 * the rows it tracks which are fully loaded and the file state at the last read or write, which
 * reveals changes by other programs. Edits load the prompt in full, write the file, then update
 * stamp, row and index, so a failed write leaves the row alone. The storage path must be set
 * before prompts are added.
 */
#include "snippet_collection.h"

#include "file_names.h"
#include "move_to_trash.h"
#include "storage_paths.h"

#include "tl/files/free_file_name.h"
#include "tl/files/new_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tl {

SnippetCollection::SnippetCollection(QObject* parent)
    : QObject(parent)
{
}

// Only the path changes and the folder is created if needed; rows already held stay as they are,
// and nothing is loaded here.
void SnippetCollection::setStoragePath(const QString& folder)
{
    m_storagePath = folder;
    ensureStorageDirectory();
}

// False means that no path is set or the folder couldn't be made. Missing parent folders are
// created too.
bool SnippetCollection::ensureStorageDirectory()
{
    if (m_storagePath.isEmpty())
        return false;
    if (QDir().exists(m_storagePath))
        return true;
    return QDir().mkpath(m_storagePath);
}

// Gives -1 for an unknown seed and for a mapped row outside the list. It doesn't compare the seed
// stored in that row; findSnippetWithSeed does.
int SnippetCollection::rowOfSeed(const QString& seed) const
{
    const int row = m_seedToRow.value(seed, -1);
    return row >= 0 && row < m_items.size() ? row : -1;
}

} // namespace tl

namespace tl {

QString SnippetCollection::sanitizeFileName(const QString& name) const
{
    return fileNameForName(name);
}

QString SnippetCollection::getBaseFileName(const Snippet& snippet) const
{
    const QString stem = sanitizeFileName(snippet.name);
    // A name of one character longer than the limit leaves nothing.
    return stem.isEmpty() ? QStringLiteral("snippet") : stem;
}

// The plain path before any numbering: a stem "Cat" gives Cat.json, or Cat.zip when the zip bit is
// set. That file may exist already.
QString SnippetCollection::genereateSnippetFileNameNoSeed(const Snippet& snippet) const
{
    const QString suffix = (snippet.options & SnippetOptionZip) ? QStringLiteral(".zip") : QStringLiteral(".json");
    return QDir(m_storagePath).absoluteFilePath(QStringLiteral("%1%2").arg(getBaseFileName(snippet), suffix));
}

QString SnippetCollection::generateNextSnippetFilePath(const Snippet& snippet) const
{
    // The split is at the last dot: "photo.v2.json" gives the stem "photo.v2" and the extension
    // ".json", so dots in a prompt's name survive.
    const QFileInfo info(genereateSnippetFileNameNoSeed(snippet));
    const QString extension = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return freePromptFilePath(info.absolutePath(), info.completeBaseName(), extension, m_maximumFileNumber);
}

// Returns the first path whose name isn't taken, or an empty string, which callers must treat as
// failure. Nothing is created, so the path is free only as of this listing.
QString SnippetCollection::freePromptFilePath(const QString& folder, const QString& stem, const QString& extension,
                                              int maximumNumber, int firstNumber)
{
    // Every name of the folder is taken, hidden ones and links that point
    // nowhere included (a write would create their targets).
    const QDir dir(folder);
    const Qt::CaseSensitivity cs = platform::file_name_case_sensitivity();
    // Where the file system ignores case, "Cat.json" and "cat.json" are the same file, so both
    // must give one key.
    auto key = [cs](const QString& name) { return cs == Qt::CaseSensitive ? name : name.toCaseFolded(); };
    QSet<QString> names;
    QSet<QString> zipBaseNames;
    QSet<QString> jsonBaseNames;
    // This base name ends at the first dot, unlike completeBaseName: "photo.v2.json" gives
    // "photo".
    const auto baseNameOf = [](const QString& name) { return name.section(QLatin1Char('.'), 0, 0); };
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        names.insert(key(name));
        if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            zipBaseNames.insert(baseNameOf(name));
        else if (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            jsonBaseNames.insert(baseNameOf(name));
    }
    // Loading passes over a JSON file whose base name (up to the first dot)
    // is that of a zip beside it, and a new zip would hide such JSON files:
    // those names are taken as well.
    const bool zip = extension.compare(QLatin1String(".zip"), Qt::CaseInsensitive) == 0;
    // A new zip is checked against the JSON files and a new JSON file against the zips. With
    // another extension there are no twins, and the empty set stands in.
    const bool json = extension.compare(QLatin1String(".json"), Qt::CaseInsensitive) == 0;
    const QSet<QString> noBaseNames;
    const QSet<QString>& twinBaseNames = zip ? jsonBaseNames : json ? zipBaseNames : noBaseNames;
    // The folder index and the old list file own these stems in any letter
    // case: a prompt under one would be overwritten, swept or never listed.
    const bool reserved = stem.compare(QLatin1String("prompts"), Qt::CaseInsensitive) == 0
                          || stem.compare(QLatin1String("snippets.index"), Qt::CaseInsensitive) == 0;
    // The reserved rule blocks just the unnumbered name: "prompts.json" is taken, while
    // "prompts_2.json" passes unless the folder has it.
    auto taken = [&](const QString& fileName) {
        return (reserved && fileName.compare(stem + extension, Qt::CaseInsensitive) == 0)
               || names.contains(key(fileName)) || twinBaseNames.contains(baseNameOf(fileName));
    };
    // A number after the whole stem leaves its base name as it is: when that
    // base name is a twin's ("photo.v2" beside "photo.zip"), the number goes
    // before the first dot ("photo_2.v2") or no number would ever help.
    const int dot = stem.indexOf(QLatin1Char('.'));
    // A stem that begins with a dot has nothing in front to number, hence dot > 0.
    const bool numberTheBase = dot > 0 && twinBaseNames.contains(stem.left(dot));
    // A name of the folder blocks one or two numbers at most: this ends after
    // a few tries per name. When every numbered name is taken: no path rather
    // than one that would overwrite a prompt.
    QString error;
    // Split or not, the parts join to the same unnumbered name: "photo" and ".v2.json" again make
    // "photo.v2.json".
    const QString path = free_file_path(folder, numberTheBase ? stem.left(dot) : stem,
                                        (numberTheBase ? stem.mid(dot) : QString()) + extension,
                                        name_numbering::underscore(firstNumber, maximumNumber), &error, taken);
    if (path.isEmpty())
        qWarning() << "No free name for a prompt file in" << folder << error;
    return path;
}

// Without variants, the longer overload gives the prompt a single tab "A" holding the text.
Snippet SnippetCollection::addSnippet(const QString& text, const QString& name, const QString& category,
                                      const QDateTime& datetime, const QString& uuid)
{
    return addSnippet(text, SnippetPictures(), name, category, datetime, uuid);
}

// The form and the presence of the file choose the writer: a zip that exists is rewritten in
// place, a new zip is built, and JSON takes the same way in both cases. The snippet is passed by
// reference, and addSnippet and replaceSnippet go on to keep the object as the writer left it.
bool SnippetCollection::writeSnippetFile(Snippet& snippet, SnippetPictures&& pictures, const QString& path, bool zip)
{
    if (zip && QFileInfo::exists(path))
        return rewritePromptEntryOfZip(snippet, std::move(pictures), path);
    return zip ? serializeSnippetWithRefPicturesToZip(snippet, std::move(pictures), path)
               : serializeSnippetWithRefPicturesToJson(snippet, std::move(pictures), path);
}

// The prompt gets its row only after its file is written. On failure the result is an empty
// Snippet, with no row and no signal. The caller's pictures are emptied in either case.
Snippet SnippetCollection::addSnippet(const QString& text, SnippetPictures&& pictures, const QString& name,
                                      const QString& category, const QDateTime& datetime, const QString& uuid,
                                      const QList<SnippetVariant>& variants)
{
    Snippet prompt;
    prompt.text = text;
    // Without a name the text itself becomes the name, and so the source of the file name.
    prompt.name = name.isEmpty() ? text : name;
    prompt.category = category;
    prompt.uuid = uuid;
    prompt.datetime = datetime.isValid() ? datetime : QDateTime::currentDateTime();
    prompt.options = int(m_defaultSnippetOptions);
    prompt.variants = variants;
    if (prompt.variants.isEmpty()) {
        SnippetVariant tab;
        tab.label = QStringLiteral("A");
        tab.text = text;
        prompt.variants.append(tab);
    }

    // A moved-from map has no promised content, so the caller's map is explicitly set to empty.
    SnippetPictures taken = std::move(pictures);
    pictures = SnippetPictures();
    const QString path = generateNextSnippetFilePath(prompt);
    if (path.isEmpty()) {
        qWarning() << "Failed to save snippet to file: every numbered name is taken for"
                   << genereateSnippetFileNameNoSeed(prompt);
        return Snippet();
    }
    // The seed has to be set before the write, because the picture cache just below uses it as its
    // key.
    prompt.seed = seedFromFilePath(path);
    const bool cache = (prompt.options & SnippetOptionCachePictures) && !taken.isEmpty();
    if (cache) // the writer empties its map's texts; this copy keeps its own
        s_cachedPictures.insert(prompt.seed, taken);
    if (!writeSnippetFile(prompt, std::move(taken), path, prompt.options & SnippetOptionZip)) {
        qWarning() << "Failed to save snippet to file" << path;
        // The cache was filled ahead of the write, so a failed write has to take the entry back.
        if (prompt.options & SnippetOptionCachePictures)
            s_cachedPictures.remove(prompt.seed);
        return Snippet();
    }
    prompt.filePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Stamped after the write; otherwise the collection's own write would look like a change by
    // another program.
    m_readStamps.insert(prompt.seed, tl::file_state::of_entry(prompt.filePath));
    // The size before the append is the new row's number: with three rows held, the prompt becomes
    // row 3. Appending first would map the seed one row too far.
    m_seedToRow.insert(prompt.seed, m_items.size());
    m_items.append(prompt);
    m_fullyLoadedSeeds.insert(prompt.seed);
    upsertIndexEntryForSnippet(prompt);
    // The signals come last, when rows, maps and index already agree.
    emit snippetAdded(text);
    emit collectionChanged();
    return prompt;
}

// Call this after the file is written, since the entry stores a checksum of what is on disk. The
// index is read afresh, one entry is replaced and the whole is saved, which keeps the entries of
// other files. If the checksum can't be computed, the index stays as it is.
void SnippetCollection::upsertIndexEntryForSnippet(const Snippet& snippet)
{
    if (m_storagePath.isEmpty() || snippet.filePath.isEmpty())
        return;
    quint32 crc = 0;
    if (!computeFileCrc32(snippet.filePath, &crc))
        return;
    SnippetIndex index;
    index.loadFromDirectory(m_storagePath);
    index.upsert(SnippetIndex::entryFromSnippet(snippet, crc));
    index.saveToDirectory(m_storagePath);
}

// The row leaves the list and the index; its file is the caller's business.
void SnippetCollection::forgetRow(int row, const Snippet& snippet)
{
    removeIndexEntryForSnippet(snippet);
    m_fullyLoadedSeeds.remove(snippet.seed);
    m_readStamps.remove(snippet.seed);
    m_items.removeAt(row);
    // Rows behind the removed one move up, for example from 2 to 1, so the seed map must be
    // rebuilt before listeners run. The number they receive is the row's former place.
    rebuildSeedIndex();
    emit snippetRemoved(row);
    emit collectionChanged();
}

void SnippetCollection::removeIndexEntryForSnippet(const Snippet& snippet)
{
    if (m_storagePath.isEmpty())
        return;
    SnippetIndex index;
    index.loadFromDirectory(m_storagePath);
    // Index entries are found by file name alone, without the folder.
    index.removeByRelativePath(QFileInfo(snippet.filePath).fileName());
    index.saveToDirectory(m_storagePath);
}

// The pointer leads into the row list and is good only until that list changes. Null means that
// the seed isn't held.
const Snippet* SnippetCollection::findSnippetWithSeed(const QString& seed) const
{
    const int row = rowOfSeed(seed);
    return row >= 0 && m_items[row].seed == seed ? &m_items[row] : nullptr;
}

// A file that is already missing is no obstacle: the row still goes. With an unknown seed or a
// file that can't be deleted, nothing changes and the result is false.
bool SnippetCollection::removeSnippetWithSeed(const QString& seed)
{
    const int row = rowOfSeed(seed);
    if (row < 0 || m_items[row].seed != seed)
        return false;
    // This is a copy, so the prompt handed to forgetRow doesn't vanish with its row.
    const Snippet prompt = m_items[row];
    // A file that stays would bring the prompt back at the next load: keep it held.
    if (!prompt.filePath.isEmpty() && QFileInfo::exists(prompt.filePath) && !QFile::remove(prompt.filePath)) {
        qWarning() << "Failed to delete snippet file" << prompt.filePath;
        return false;
    }
    s_cachedPictures.remove(seed);
    forgetRow(row, prompt);
    return true;
}

// Once the file is in the trash, removeSnippetWithSeed finds nothing at the path to delete and
// just drops the row, index entry and cached pictures. If the trash refuses the file, the prompt
// stays held.
bool SnippetCollection::moveSnippetToTrash(const QString& seed)
{
    const Snippet* held = findSnippetWithSeed(seed);
    if (!held)
        return false;
    if (!held->filePath.isEmpty() && QFileInfo::exists(held->filePath) && !move_to_trash(held->filePath, nullptr)) {
        qWarning() << "Failed to move snippet file to the trash:" << held->filePath;
        return false;
    }
    return removeSnippetWithSeed(seed);
}

void SnippetCollection::rebuildSeedIndex()
{
    m_seedToRow.clear();
    for (int i = 0; i < m_items.size(); ++i)
        m_seedToRow.insert(m_items[i].seed, i);
}

bool SnippetCollection::isSnippetFullyLoaded(const QString& seed) const
{
    return m_fullyLoadedSeeds.contains(seed);
}

// Makes the row hold the prompt as its file has it. A row already loaded is kept while its file is
// unchanged, and also when the file has vanished, since memory then has the remaining copy. A row
// never loaded in full fails without its file.
bool SnippetCollection::ensureSnippetFullyLoaded(const QString& seed)
{
    if (seed.isEmpty())
        return false;
    const int row = rowOfSeed(seed);
    // A file another program changed since is read again: an edit starts from what is on disk.
    if (m_fullyLoadedSeeds.contains(seed)
        && (row < 0 || !changedOnDiskSinceRead(seed) || !QFileInfo::exists(m_items[row].filePath)))
        return true;
    if (row < 0)
        return false;
    const Snippet& held = m_items[row];
    if (held.filePath.isEmpty() || !QFileInfo::exists(held.filePath)) {
        qWarning() << "ensureSnippetFullyLoaded: missing file for seed" << seed;
        return false;
    }
    // Taken before the read: if another program writes during the load, the older stamp differs at
    // the next check and the file is read again. Taken afterwards, it would hide that write.
    const tl::file_state stamp = tl::file_state::of_entry(held.filePath);
    Snippet full;
    QString version;
    if (!loadSnippetFromFile(held.filePath, full, version)) {
        qWarning() << "ensureSnippetFullyLoaded: failed to load" << held.filePath;
        return false;
    }
    // Options and seed are carried over from the held row, with the collection's defaults in place
    // of options of 0. The variable refers to the row itself, so both are copied before the row is
    // overwritten.
    full.options = held.options != 0 ? held.options : int(m_defaultSnippetOptions);
    full.seed = held.seed;
    m_items[row] = full;
    m_fullyLoadedSeeds.insert(seed);
    m_readStamps.insert(seed, stamp);
    upsertIndexEntryForSnippet(full);
    return true;
}

// Without a stamp the answer is false: a file whose state was never recorded can't be said to have
// changed.
bool SnippetCollection::changedOnDiskSinceRead(const QString& seed) const
{
    const auto stamp = m_readStamps.constFind(seed);
    const Snippet* held = findSnippetWithSeed(seed);
    return stamp != m_readStamps.cend() && held && tl::file_state::of_entry(held->filePath) != *stamp;
}

bool SnippetCollection::tryGetFullyLoadedSnippet(const QString& seed, Snippet* out)
{
    // Cleared first, so a failed call leaves an empty Snippet and not an older one. With a null
    // pointer the call only loads.
    if (out)
        *out = Snippet();
    if (!ensureSnippetFullyLoaded(seed))
        return false;
    // A seed marked as loaded counts as loaded even without a row, so the row needs its own check.
    const int row = rowOfSeed(seed);
    if (row < 0)
        return false;
    if (out)
        *out = m_items[row];
    return true;
}

// Rewrites the prompt's file with the new tabs and its existing pictures. On failure the held row
// keeps its old tabs. No signal is emitted here.
bool SnippetCollection::updateSnippetVariants(const QString& seed, QList<SnippetVariant> variants)
{
    if (!ensureSnippetFullyLoaded(seed))
        return false;
    const int row = rowOfSeed(seed);
    if (row < 0)
        return false;
    Snippet copy = m_items[row];
    copy.variants = variants;
    if (copy.filePath.isEmpty())
        return false;
    // An empty picture map is ambiguous: the prompt may have no pictures, or they couldn't be
    // read. This flag tells the two apart.
    bool readable = false;
    SnippetPictures pictures = fetchReferencePicturesForSnippet(copy, &readable);
    // Rewriting without pictures that could not be read would lose them.
    if (!readable)
        return false;
    // The file's suffix decides its form, so a prompt always stays readable.
    const bool zip = copy.filePath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    if (!writeSnippetFile(copy, std::move(pictures), copy.filePath, zip))
        return false;
    m_readStamps.insert(seed, tl::file_state::of_entry(copy.filePath));
    Snippet& held = m_items[row];
    held.variants = variants;
    if (!variants.isEmpty())
        held.text = variants.first().text;
    upsertIndexEntryForSnippet(held);
    return true;
}

// Puts a new prompt into the existing file and row. An empty Snippet means that it was not
// replaced.
Snippet SnippetCollection::replaceSnippet(const QString& seed, Snippet replacement, SnippetPictures&& pictures)
{
    // Another program's change would be lost without a word.
    if (changedOnDiskSinceRead(seed))
        return Snippet();
    // This must follow the check above: it would read the changed file again and renew the stamp,
    // and the other program's change would go unnoticed.
    if (!ensureSnippetFullyLoaded(seed))
        return Snippet();
    const int row = rowOfSeed(seed);
    if (row < 0 || m_items[row].filePath.isEmpty())
        return Snippet();
    const Snippet& held = m_items[row];
    // Path, seed and options come from the held row, whatever the caller filled in. A new name
    // therefore doesn't rename the file; moveSnippetFileInto does that.
    replacement.filePath = held.filePath;
    replacement.seed = held.seed;
    replacement.options = held.options;
    // The copy is made before the write because the pictures are moved into the writer.
    SnippetPictures cached = (replacement.options & SnippetOptionCachePictures) ? pictures : SnippetPictures();
    const bool zip = replacement.filePath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    if (!writeSnippetFile(replacement, std::move(pictures), replacement.filePath, zip))
        return Snippet();
    m_readStamps.insert(seed, tl::file_state::of_entry(replacement.filePath));
    // The old entry goes even if there are no new pictures, or the replaced ones would stay in the
    // cache under this seed.
    s_cachedPictures.remove(seed);
    if (!cached.isEmpty())
        s_cachedPictures.insert(seed, cached);
    m_items[row] = replacement;
    upsertIndexEntryForSnippet(replacement);
    emit collectionChanged();
    return replacement;
}

// Renames the file to suit the prompt's name in the target's folder and hands the row over,
// without rewriting the content. The target may be this same collection. The seed changes with the
// path, so callers must go on with the returned one; an empty Snippet means nothing was moved.
Snippet SnippetCollection::moveSnippetFileInto(const QString& seed, SnippetCollection* target)
{
    const Snippet* held = findSnippetWithSeed(seed);
    if (!target || !held || held->filePath.isEmpty())
        return Snippet();
    // A copy is needed because forgetRow below removes the row that the pointer leads to.
    Snippet moved = *held;
    const QFileInfo from(moved.filePath);
    // The file keeps its own extension, so a zip stays a zip whatever the target's default options
    // say.
    const QString extension = QStringLiteral(".") + from.suffix();
    const QString stem = target->getBaseFileName(moved);
    // If the name fits already, this collection gets the prompt back unchanged. Another collection
    // object on the same folder gets an empty Snippet, as nothing passed to it.
    const bool sameFolder = storage_paths::samePath(from.absolutePath(), target->getStoragePath());
    // A name that already fits stays.
    if (sameFolder && from.completeBaseName() == stem)
        return target == this ? moved : Snippet();
    const QString path = freePromptFilePath(target->getStoragePath(), stem, extension, target->m_maximumFileNumber);
    // The row is given up only after the rename has worked, so a failure leaves the prompt where
    // it was.
    if (path.isEmpty() || !rename_without_replacing(moved.filePath, path))
        return Snippet();

    // Nothing is deleted here: the file has its new name already.
    const int row = rowOfSeed(seed);
    // Read before forgetRow, which erases this mark.
    const bool full = m_fullyLoadedSeeds.contains(seed);
    forgetRow(row, moved);

    moved.filePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    moved.seed = seedFromFilePath(moved.filePath);
    moved.options = int(target->m_defaultSnippetOptions);
    // The cache is shared by the collections, so the pictures only change their key from the old
    // seed to the new one.
    if (s_cachedPictures.contains(seed))
        s_cachedPictures.insert(moved.seed, s_cachedPictures.take(seed));
    // In a move within one collection, forgetRow has already closed the gap: of three rows two are
    // left, and the prompt returns as row 2.
    target->m_seedToRow.insert(moved.seed, target->m_items.size());
    target->m_items.append(moved);
    // A row that was only partly loaded stays so and is read in full when the target first needs
    // it.
    if (full)
        target->m_fullyLoadedSeeds.insert(moved.seed);
    target->m_readStamps.insert(moved.seed, tl::file_state::of_entry(moved.filePath));
    target->upsertIndexEntryForSnippet(moved);
    emit target->collectionChanged();
    return moved;
}

// Changes a single key of the stored prompt, where updateSnippetVariants writes the prompt anew.
// An empty category removes the key, so the file never gets an empty string for it from here.
bool SnippetCollection::updateSnippetCategory(const QString& seed, const QString& category)
{
    if (!ensureSnippetFullyLoaded(seed))
        return false;
    const int row = rowOfSeed(seed);
    if (row < 0 || m_items[row].filePath.isEmpty())
        return false;
    const bool ok = patchPromptFile(m_items[row].filePath, [&](QJsonObject& o) {
        if (category.isEmpty())
            o.remove(QLatin1String("category"));
        else
            o.insert(QLatin1String("category"), category);
    });
    if (!ok)
        return false;
    // The patch altered the file, so its new state is recorded; with the old stamp, replaceSnippet
    // would refuse the next edit.
    m_readStamps.insert(seed, tl::file_state::of_entry(m_items[row].filePath));
    m_items[row].category = category;
    upsertIndexEntryForSnippet(m_items[row]);
    return true;
}

} // namespace tl
