/*
 * Merges a tree of shipped prompt files into the user's own tree while keeping what the user
 * changed. The destination is first indexed by uuid and by category plus file name; then each
 * source file gets a target path, and CRC, uuid and the shipped manifest decide whether it is
 * copied there. Two things persist between runs: the folder indexes, which spare parsing unchanged
 * files again, and the manifest, which holds the CRC of each file as last shipped. A destination
 * file is deleted or overwritten only if its bytes still match that manifest.
 */
#include "quick_start_import.h"

#include "atomic_file.h"
#include "prompt_library.h"
#include "prompt_zip.h"
#include "regular_file.h"
#include "snippet_collection.h"
#include "snippet_index.h"
#include "storage_paths.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <memory>

namespace tl {

const QString kQuickStartShippedManifestFileName = QStringLiteral(".quickstart-shipped.json");

namespace {

bool isIndexFile(const QString& fileName)
{
    return fileName.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0;
}

// Only prompt files are read: a ".json" or ".zip" that is a regular file (or
// a link to one) of at most the size a prompt file may have, judged before
// anything is opened. Videos, FIFOs, devices and links to /proc never are.
bool isPromptFileToRead(const QString& path)
{
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    const bool zip = path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    // Under the default limits a 300 MiB ".json" is turned away, while a ".zip" of that size
    // passes.
    return (json || zip)
           && isRegularFileWithin(path, zip ? prompt_zip::maxArchiveBytes() : prompt_zip::maxEntryBytes());
}

// A blank uuid and UUID_NONE both count as no uuid, and meta.uuid is then left empty. Trimming
// makes " abc " and "abc" the same uuid for the lookups and comparisons that follow.
void applyUuidRule(const QString& rawUuid, QuickStartFileMeta& meta)
{
    const QString uuid = rawUuid.trimmed();
    meta.hasStableUuid = !uuid.isEmpty() && uuid != Snippet::UUID_NONE;
    meta.uuid = meta.hasStableUuid ? uuid : QString();
}

// The folder indexes one operation works with: loaded on first use, changed
// in memory, written back together.
class FolderIndexCache
{
public:
    // The pointer stays owned by the cache and is valid as long as the cache lives, because slots
    // are never removed. Using the cleaned absolute folder as key lets different spellings of one
    // folder share an index, so that no two copies overwrite each other on saving.
    SnippetIndex* forFile(const QString& filePath)
    {
        const QString folder = QDir::cleanPath(QFileInfo(filePath).absolutePath());
        auto& slot = m_indexes[folder];
        if (!slot) {
            slot = std::make_unique<SnippetIndex>();
            slot->loadFromDirectory(folder);
        }
        return slot.get();
    }

    // Has to be called explicitly: without it, changes made through forFile() are lost with the
    // cache.
    void saveAll() const
    {
        for (const auto& [folder, index] : m_indexes)
            index->saveToDirectory(folder);
    }

    bool crc32ForFile(const QString& path, quint32* out) { return forFile(path)->crc32ForFile(path, out); }

    // Refreshes the CRC, size and time of a file's existing entry. A file
    // without an entry is not a prompt the index knows, and an entry made up
    // here would claim it is one (without a uuid).
    void refreshEntry(const QString& path, quint32 crc)
    {
        SnippetIndex* index = forFile(path);
        const QString fileName = QFileInfo(path).fileName();
        const SnippetIndexEntry* found = index->findByRelativePath(fileName);
        if (!found)
            return;
        // The entry is changed as a copy and put back through upsert, so its uuid and category
        // survive the refresh.
        SnippetIndexEntry entry = *found;
        entry.relativePath = fileName;
        entry.crc32 = crc;
        SnippetIndex::fillSizeAndMtime(entry, path);
        index->upsert(entry);
    }

private:
    std::map<QString, std::unique_ptr<SnippetIndex>> m_indexes;
};

// Names compared in their file-name-safe spelling (blanks read as underscores,
// case folded); of two names equal that way the safe spelling comes first.
bool walkOrderLess(const QString& a, const QString& b)
{
    // "My Prompt.json" and "my_prompt.json" both get the key "my_prompt.json"; with one blank
    // against none, the second comes first. The final plain comparison separates names that still
    // tie, so the order never depends on how the folder was listed.
    QString keyA = a.toCaseFolded();
    QString keyB = b.toCaseFolded();
    keyA.replace(QLatin1Char(' '), QLatin1Char('_'));
    keyB.replace(QLatin1Char(' '), QLatin1Char('_'));
    const int byKey = keyA.compare(keyB);
    if (byKey != 0)
        return byKey < 0;
    return a.count(QLatin1Char(' ')) != b.count(QLatin1Char(' ')) ? a.count(QLatin1Char(' ')) < b.count(QLatin1Char(' '))
                                                                  : a < b;
}

QStringList sortedEntries(const QDir& dir, QDir::Filters filters)
{
    // Leaving out "." and ".." is essential for indexFolder, which would otherwise recurse into
    // the same or the parent folder without end.
    QStringList names = dir.entryList(filters | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(), walkOrderLess);
    return names;
}

// Files of a folder first, then its sub-folders, each in walk order, so that
// which of two equal uuids is kept does not depend on the file system.
void indexFolder(const QString& root, const QString& folder, FolderIndexCache& cache, QuickStartExistingFileIndex& out)
{
    const QDir dir(folder);
    for (const QString& fileName : sortedEntries(dir, QDir::Files)) {
        if (isIndexFile(fileName))
            continue;
        const QString path = dir.filePath(fileName);
        const QuickStartFileMeta meta = readQuickStartFileMeta(path, cache.forFile(path), true);
        // Done before the readable check, so a file that cannot be parsed still occupies its name
        // and can be found as a target; lacking a category, it is keyed by its folder. The first
        // path found for a key is kept.
        const QString key = quickStartFileKey(meta.category, QDir(root).relativeFilePath(path));
        if (!out.pathsByFileName.contains(key))
            out.pathsByFileName.insert(key, path);
        if (!meta.readable)
            continue;
        if (!meta.hasStableUuid)
            out.filesWithoutStableUuid.append(path);
        else if (!out.pathsByUuid.contains(meta.uuid))
            out.pathsByUuid.insert(meta.uuid, path);
    }
    // Linked folders are not entered, so a link back to a parent cannot cause endless recursion.
    for (const QString& sub : sortedEntries(dir, QDir::Dirs | QDir::NoSymLinks))
        indexFolder(root, dir.filePath(sub), cache, out);
}

QuickStartExistingFileIndex buildExistingFileIndex(const QString& root, FolderIndexCache& cache)
{
    QuickStartExistingFileIndex out;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return out;
    indexFolder(root, root, cache, out);
    return out;
}

// CRC of every shipped prompt as last copied in, by path relative to the
// Quick Start folder. A file whose CRC still matches is an untouched copy.
class ShippedManifest
{
public:
    explicit ShippedManifest(const QString& root)
        : m_root(root)
        , m_path(QDir(root).filePath(kQuickStartShippedManifestFileName))
    {
        QByteArray bytes;
        // A missing or unreadable manifest leaves m_crcs empty. No file then counts as an
        // untouched copy, so the merge neither deletes nor overwrites until matching files are
        // recorded again.
        if (!readRegularFile(m_path, prompt_zip::maxEntryBytes(), &bytes))
            return;
        const QJsonObject files = QJsonDocument::fromJson(bytes).object().value("files").toObject();
        for (auto it = files.begin(); it != files.end(); ++it) {
            bool ok = false;
            // CRCs are stored as hexadecimal text, "1a2b" being 6699. A value that is no such
            // string is dropped, and its file is then treated as the user's.
            const quint32 crc = it.value().toString().toUInt(&ok, 16);
            if (ok)
                m_crcs.insert(it.key(), crc);
        }
    }

    QString relative(const QString& path) const { return QDir::cleanPath(QDir(m_root).relativeFilePath(path)); }

    void record(const QString& path, quint32 crc)
    {
        const QString key = relative(path);
        const auto it = m_crcs.constFind(key);
        if (it == m_crcs.cend() || *it != crc) {
            m_crcs.insert(key, crc);
            m_changed = true;
        }
    }

    // The |= operator does not short-circuit, so the removal happens even when m_changed is
    // already true.
    void forget(const QString& path) { m_changed |= m_crcs.remove(relative(path)) > 0; }

    // Read from the file itself: an edit that keeps size and time would
    // pass the index check, and this decides about deleting the file.
    bool isUntouchedCopy(const QString& path) const
    {
        const auto it = m_crcs.constFind(relative(path));
        quint32 crc = 0;
        // A file the manifest does not list, or one that cannot be read, counts as changed and is
        // therefore kept.
        return it != m_crcs.cend() && computeFileCrc32(path, &crc) && crc == *it;
    }

    void saveIfChanged() const
    {
        if (!m_changed)
            return;
        QJsonObject files;
        for (auto it = m_crcs.cbegin(); it != m_crcs.cend(); ++it)
            files.insert(it.key(), QString::number(it.value(), 16));
        QJsonObject root{{"formatVersion", "1.0"}, {"files", files}};
        if (!writeFileAtomically(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented)))
            qWarning("Quick Start extract: failed to write '%s'.", qUtf8Printable(m_path));
    }

private:
    QString m_root;
    QString m_path;
    QHash<QString, quint32> m_crcs;
    bool m_changed = false;
};

// The hashes are searched by value, so path must be spelled as it is in the index.
// filesWithoutStableUuid is left alone because the caller is iterating over it.
void forgetPath(QuickStartExistingFileIndex& existing, const QString& path)
{
    for (auto it = existing.pathsByFileName.begin(); it != existing.pathsByFileName.end();) {
        if (it.value() == path)
            it = existing.pathsByFileName.erase(it);
        else
            ++it;
    }
    for (auto it = existing.pathsByUuid.begin(); it != existing.pathsByUuid.end();) {
        if (it.value() == path)
            it = existing.pathsByUuid.erase(it);
        else
            ++it;
    }
}

} // namespace

// The length in front keeps owner and file name apart: "ab" with "c.json" gives "2:abc.json",
// while "a" with "bc.json" gives "1:abc.json". Only the file name is lower-cased; the owner keeps
// its case.
QString quickStartFileKey(const QString& category, const QString& relativePath)
{
    QString owner = category;
    if (owner.isEmpty()) {
        const QStringList parts = QDir::cleanPath(relativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Without a category the topmost folder is the owner: "Work/Sub/a.json" belongs to "Work",
        // and a file directly in the root to "Uncategorized".
        owner = parts.size() > 1 ? parts.first() : QStringLiteral("Uncategorized");
    }
    const QString fileName = relativePath.section(QLatin1Char('/'), -1);
    return QString::number(owner.size()) + QLatin1Char(':') + owner + fileName.toLower();
}

// A path that is no prompt file yields an all-default result. Otherwise an unchanged index entry
// answers without parsing the file, and only failing that is the prompt loaded. A null index
// forces the load; updateIndex stores the result for next time.
QuickStartFileMeta readQuickStartFileMeta(const QString& path, SnippetIndex* index, bool updateIndex)
{
    QuickStartFileMeta meta;
    const QFileInfo info(path);
    if (!isPromptFileToRead(path))
        return meta;
    meta.absolutePath = storage_paths::cleanAbsolute(path);

    SnippetIndexEntry entry;
    if (index && index->unchangedEntryForFile(info.absolutePath(), info.fileName(), &entry)) {
        meta.readable = true;
        meta.crc32 = entry.crc32;
        meta.hasCrc = true;
        meta.category = entry.category;
        applyUuidRule(entry.uuid, meta);
        return meta;
    }

    // Taken before parsing, so the result can carry a CRC although readable is false.
    meta.hasCrc = computeFileCrc32(meta.absolutePath, &meta.crc32);
    SnippetCollection reader;
    Snippet prompt;
    QString version;
    if (!reader.loadSnippetFromFile(meta.absolutePath, prompt, version))
        return meta;
    meta.readable = true;
    meta.category = prompt.category;
    applyUuidRule(prompt.uuid, meta);
    if (index && updateIndex && meta.hasCrc)
        index->upsert(SnippetIndex::entryFromSnippet(prompt, meta.crc32));
    return meta;
}

// Also writes the folder indexes below root, so that a cache created afterwards loads what was
// learned here.
QuickStartExistingFileIndex buildQuickStartExistingFileIndex(const QString& root)
{
    FolderIndexCache cache;
    QuickStartExistingFileIndex out = buildExistingFileIndex(root, cache);
    cache.saveAll();
    return out;
}

QStringList findQuickStartFilesWithoutStableUuid(const QString& root)
{
    return buildQuickStartExistingFileIndex(root).filesWithoutStableUuid;
}

// The order of the checks matters. A missing destination is copied to even if the source is
// unreadable; equal CRCs leave nothing to do; a destination without a uuid yields to the source;
// one with a uuid yields only to the same uuid. The merge asks the manifest as well before it
// overwrites.
bool shouldCopyQuickStartFile(const QuickStartFileMeta& source, const QuickStartFileMeta& destination,
                              bool destinationExists)
{
    if (!destinationExists)
        return true;
    if (!source.readable || !destination.readable)
        return false;
    if (source.hasCrc && destination.hasCrc && source.crc32 == destination.crc32)
        return false;
    if (!destination.hasStableUuid)
        return true;
    if (!source.hasStableUuid)
        return false;
    return source.uuid == destination.uuid;
}

// Passes no index, so both files are read themselves and nothing is written. The manifest is not
// consulted.
bool shouldOverwriteQuickStartFileByUuid(const QString& sourcePath, const QString& destinationPath)
{
    const bool exists = QFileInfo::exists(destinationPath);
    const QuickStartFileMeta source = readQuickStartFileMeta(sourcePath, nullptr, false);
    const QuickStartFileMeta destination =
        exists ? readQuickStartFileMeta(destinationPath, nullptr, false) : QuickStartFileMeta();
    return shouldCopyQuickStartFile(source, destination, exists);
}

bool extractQuickStartPromptsFromDirectory(const QString& sourceRootIn, const QString& destinationRootIn,
                                           QuickStartExtractStats* stats)
{
    // Reset here and filled only at the end, so a run that returns false leaves all counts at
    // zero.
    if (stats)
        *stats = QuickStartExtractStats();
    if (sourceRootIn.isEmpty() || destinationRootIn.isEmpty() || !QFileInfo(sourceRootIn).isDir())
        return false;
    const QString sourceRoot = storage_paths::cleanAbsolute(sourceRootIn);
    const QString destinationRoot = storage_paths::cleanAbsolute(destinationRootIn);
    if (!QDir().mkpath(destinationRoot))
        return false;

    QuickStartExistingFileIndex existing = buildQuickStartExistingFileIndex(destinationRoot);
    FolderIndexCache cache;
    ShippedManifest manifest(destinationRoot);
    QuickStartExtractStats counts;

    // Saving the manifest on a stopped run lets the next one recognise the files already copied as
    // untouched. The changes in cache are not saved.
    const auto fail = [&manifest]() {
        manifest.saveIfChanged();
        return false;
    };

    // Prompts without a stable uuid: untouched shipped copies give way to the
    // shipped set; anything the user imported or edited stays.
    for (const QString& path : qAsConst(existing.filesWithoutStableUuid)) {
        if (QFileInfo::exists(path) && manifest.isUntouchedCopy(path)) {
            if (!QFile::remove(path)) {
                qWarning("Quick Start extract: failed to remove '%s'.", qUtf8Printable(path));
                return fail();
            }
            manifest.forget(path);
        }
        // Applies to kept files as well: a user's "Old/a.json" without a uuid must not be picked
        // by name as the target for a shipped file stored elsewhere. One at the very path a
        // shipped file maps to is still found by the existence check.
        forgetPath(existing, path);
    }

    QDirIterator it(sourceRoot, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString sourcePath = it.next();
        const QFileInfo sourceInfo = it.fileInfo();
        const QString relative = QDir(sourceRoot).relativeFilePath(sourcePath);
        const QString destination = QDir::cleanPath(QDir(destinationRoot).filePath(relative));

        if (sourceInfo.isDir()) {
            if (!QDir().mkpath(destination)) {
                qWarning("Quick Start extract: failed to create directory '%s'.", qUtf8Printable(destination));
                return fail();
            }
            continue;
        }
        if (!sourceInfo.isFile() || isIndexFile(sourceInfo.fileName()))
            continue;
        ++counts.examined;
        // An unreadable source costs only itself: it is counted, warned about and skipped, and the
        // run can still return true. Failing to create a folder or write a file ends the run.
        if (!isPromptFileToRead(sourcePath)) {
            qWarning("Quick Start extract: failed to read source metadata '%s'.", qUtf8Printable(sourcePath));
            continue;
        }

        quint32 sourceCrc = 0;
        if (!computeFileCrc32(sourcePath, &sourceCrc)) {
            qWarning("Quick Start extract: failed to CRC source '%s'.", qUtf8Printable(sourcePath));
            continue;
        }
        quint32 crc = 0;
        if (QFileInfo::exists(destination) && cache.crc32ForFile(destination, &crc) && crc == sourceCrc) {
            cache.refreshEntry(destination, crc);
            // The same bytes: the category of the copy's index entry is the source's.
            const SnippetIndexEntry* entry = cache.forFile(destination)->findByRelativePath(sourceInfo.fileName());
            existing.pathsByFileName.insert(quickStartFileKey(entry ? entry->category : QString(), relative), destination);
            // Recording a match also restores manifest entries that were lost, since a file with
            // the shipped bytes is by definition an untouched copy.
            manifest.record(destination, crc);
            ++counts.destinationExisted;
            continue;
        }

        QuickStartFileMeta source = readQuickStartFileMeta(sourcePath, nullptr, false);
        if (!source.readable) {
            qWarning("Quick Start extract: failed to read source metadata '%s'.", qUtf8Printable(sourcePath));
            continue;
        }
        source.crc32 = sourceCrc;
        source.hasCrc = true;
        // A file of the same name stands for the source only within its category.
        const QString nameKey = quickStartFileKey(source.category, relative);

        QString target = destination;
        // A known uuid beats the mirrored path: if the user moved "Work/a.json" to "Mine/a.json",
        // the file there is the target and no second copy appears.
        if (source.hasStableUuid && !existing.pathsByUuid.value(source.uuid).isEmpty())
            target = existing.pathsByUuid.value(source.uuid);
        // The name is tried only when the target is still the mirrored path and nothing exists
        // there, so it overrides neither a uuid match elsewhere nor a file already in place.
        if (localPathsReferToSameFile(target, destination) && !QFileInfo::exists(target)
            && !existing.pathsByFileName.value(nameKey).isEmpty())
            target = existing.pathsByFileName.value(nameKey);

        const bool targetExists = QFileInfo::exists(target);
        if (targetExists && !localPathsReferToSameFile(target, destination) && cache.crc32ForFile(target, &crc)
            && crc == sourceCrc) {
            cache.refreshEntry(target, crc);
            existing.pathsByFileName.insert(nameKey, target);
            if (source.hasStableUuid)
                existing.pathsByUuid.insert(source.uuid, target);
            manifest.record(target, crc);
            ++counts.destinationExisted;
            continue;
        }

        if (targetExists) {
            const QuickStartFileMeta current = readQuickStartFileMeta(target, cache.forFile(target), true);
            // Counted before the decision, so a file that is then replaced appears in both
            // destinationExisted and copied.
            ++counts.destinationExisted;
            if (!shouldCopyQuickStartFile(source, current, true))
                continue;
            // Only an untouched earlier copy is replaced; the user's edits and
            // imports win over the shipped version.
            if (!manifest.isUntouchedCopy(target)) {
                // The manifest keeps the old CRC, so the file counts as untouched again if its
                // shipped bytes come back.
                qInfo("Quick Start extract: keeping '%s', changed since it was shipped.", qUtf8Printable(target));
                continue;
            }
        }

        QDir().mkpath(QFileInfo(target).absolutePath());
        // Replaced in one checked write: a failed one leaves the old file.
        QFile in(sourcePath);
        // Reading the whole file into memory is bounded by the size check in isPromptFileToRead
        // above.
        if (!in.open(QIODevice::ReadOnly) || !writeFileAtomically(target, in.readAll())) {
            qWarning("Quick Start extract: failed to copy '%s' -> '%s'.", qUtf8Printable(sourcePath),
                     qUtf8Printable(target));
            return fail();
        }
        // An installed tree may be read-only; the user's copy must not be.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
        // Later source files with the same uuid or name key are now led to this file instead of
        // creating another.
        existing.pathsByFileName.insert(nameKey, target);
        if (source.hasStableUuid)
            existing.pathsByUuid.insert(source.uuid, target);
        const QuickStartFileMeta copy = readQuickStartFileMeta(target, cache.forFile(target), true);
        // Uses the CRC read back from the written copy, because later runs compare against that
        // file; the source's CRC stands in if it could not be computed.
        manifest.record(target, copy.hasCrc ? copy.crc32 : sourceCrc);
        ++counts.copied;
    }

    cache.saveAll();
    manifest.saveIfChanged();
    if (stats)
        *stats = counts;
    return true;
}

QString quickStartCategoryFolderFromPayloadCategory(const QString& category)
{
    // The library's rule, so that the folder written to is the one the
    // category's collection loads from.
    const QString folder = category.trimmed();
    // As a folder name "." would mean the parent folder itself and ".." the one above it, so both
    // are treated like a blank category.
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String(".."))
        return QStringLiteral("Uncategorized");
    return folderNameForCategory(folder);
}

} // namespace tl
