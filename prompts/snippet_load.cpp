// Loading a folder of prompt files with the help of its index.
#include "snippet_collection.h"

#include "tl/files/new_file.h"

#include <QDebug>

#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace tl {

// With IndexMetadata the index is tried first, and the file itself is read when no unchanged entry
// is found. Other depths go straight to the file. fromIndex tells the caller which way was taken,
// and so whether the text may be only a preview.
bool SnippetCollection::loadOneSnippetFile(const QString& path, SnippetLoadDepth depth, Snippet& out, bool* fromIndex,
                                           const SnippetIndex* index)
{
    if (fromIndex)
        *fromIndex = false;
    out = Snippet();
    const QFileInfo info(path);
    if (depth == SnippetLoadDepth::IndexMetadata) {
        SnippetIndex own;
        const SnippetIndex* use = index;
        // A caller that loads many files passes its index, so that it is parsed once for the
        // folder and not again for each file.
        if (!use && own.loadFromDirectory(info.absolutePath()))
            use = &own;
        SnippetIndexEntry entry;
        if (use && use->unchangedEntryForFile(info.absolutePath(), info.fileName(), &entry)) {
            out = SnippetIndex::snippetFromEntry(entry, path);
            out.options = int(m_defaultSnippetOptions);
            if (fromIndex)
                *fromIndex = true;
            return true;
        }
    }
    QString version;
    const bool ok = loadSnippetFromFile(path, out, version);
    if (ok)
        out.options = int(m_defaultSnippetOptions);
    return ok;
}

// False means only that the storage folder could not be had; a prompt that fails to load is logged
// and skipped. The index is brought in line with the folder along the way and saved when something
// in it changed.
bool SnippetCollection::loadSnippets(SnippetLoadDepth depth)
{
    if (!ensureStorageDirectory()) {
        qWarning() << "Failed to ensure storage directory exists:" << m_storagePath;
        return false;
    }
    // What a crash left while a prompt or the index was written.
    remove_stale_temporary_files(m_storagePath);
    // Must run before m_items is cleared, because the seeds of the cached pictures are taken from
    // it.
    for (const Snippet& s : qAsConst(m_items))
        s_cachedPictures.remove(s.seed);
    m_items.clear();
    m_seedToRow.clear();
    m_fullyLoadedSeeds.clear();
    m_readStamps.clear();

    SnippetIndex index;
    bool dirty = !index.loadFromDirectory(m_storagePath);

    const QDir dir(m_storagePath);
    QStringList zips;
    if (m_collectionOptions & SnippetCollectionOptionListZip)
        zips = dir.entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    QStringList jsons = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // The index matches *.json too but is no prompt, whatever the case of its name.
    jsons.erase(std::remove_if(jsons.begin(), jsons.end(),
                               [](const QString& n) { return n.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0; }),
                jsons.end());

    auto process = [&](const QString& fileName) {
        const QString path = dir.absoluteFilePath(fileName);
        Snippet prompt;
        bool fromIndex = false;
        // Taken before the file is read, so that a write during the read leaves a stamp from
        // before that write and does not go unnoticed behind a newer one.
        const tl::file_state stamp = tl::file_state::of_entry(path);
        if (!loadOneSnippetFile(path, depth, prompt, &fromIndex, &index)) {
            qWarning() << "Failed to load snippet from:" << path;
            return false;
        }
        prompt.options = int(m_defaultSnippetOptions);
        m_items.append(prompt);
        // A prompt from the index holds only a preview, so its seed stays out of the fully loaded
        // set and it gets no stamp.
        if (depth == SnippetLoadDepth::Full || !fromIndex) {
            m_fullyLoadedSeeds.insert(prompt.seed);
            m_readStamps.insert(prompt.seed, stamp);
        }
        if (fromIndex) {
            const SnippetIndexEntry* entry = index.findByRelativePath(fileName);
            // Entries matched by CRC only get size and time for a quicker next
            // check; a lower-cased legacy entry gets one under the real name.
            if (entry && (entry->fileSize < 0 || entry->mtimeMs <= 0 || entry->relativePath != fileName)) {
                SnippetIndexEntry copy = *entry;
                copy.relativePath = fileName;
                SnippetIndex::fillSizeAndMtime(copy, path);
                index.upsert(copy);
                dirty = true;
            }
        } else {
            // Every file that was really read comes here, so a Full load computes all their
            // checksums anew and saves the index again.
            quint32 crc = 0;
            if (computeFileCrc32(path, &crc))
                index.upsert(SnippetIndex::entryFromSnippet(prompt, crc));
            dirty = true;
        }
        return true;
    };

    // Only a zip that loaded stands in for the JSON files of its base name.
    QSet<QString> zipBaseNames;
    // Zips go first, since the JSON loop needs to know which of them loaded. baseName ends at the
    // first dot, so "cat.zip" stands in for "cat.json" and for "cat.v2.json".
    for (const QString& name : qAsConst(zips)) {
        if (process(name))
            zipBaseNames.insert(QFileInfo(name).baseName());
    }
    for (const QString& name : qAsConst(jsons)) {
        if (!zipBaseNames.contains(QFileInfo(name).baseName()))
            process(name);
    }

    // Entries of files not held any more; names compare exactly.
    QSet<QString> held;
    // Built from the prompts that loaded, so files that failed and JSON files replaced by a zip
    // lose their entries as well.
    for (const Snippet& s : qAsConst(m_items))
        held.insert(QFileInfo(s.filePath).fileName());
    if (index.retainExactNames(held) > 0)
        dirty = true;
    if (dirty)
        index.saveToDirectory(m_storagePath);

    // Comes after the last append and before the signal, so that listeners can already look
    // prompts up by seed.
    rebuildSeedIndex();
    emit collectionChanged();
    return true;
}

} // namespace tl
