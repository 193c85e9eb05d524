#pragma once

#include "snippet.h"

#include <QHash>
#include <QSet>
#include <QVector>

namespace tl {

extern const QString kSnippetIndexFileName; // "snippets.index.json"

// CRC-32 (zlib polynomial) of a whole file; false and 0 when it cannot be
// read, is no regular file, is larger than a prompt zip may be
// (prompt_zip::maxArchiveBytes) or holds more bytes than its size says.
bool computeFileCrc32(const QString& path, quint32* out);

struct SnippetIndexEntry
{
    QString relativePath; // the prompt file's name inside the indexed folder
    quint32 crc32 = 0;
    qint64 fileSize = -1; // -1: unknown
    qint64 mtimeMs = 0;   // 0: unknown
    QString uuid;
    QString name;
    QString category;
    QDateTime datetime;
    QString textPreview; // one line, at most 200 characters
};

// One folder's "snippets.index.json" in memory. File names are told apart
// exactly (Linux names are case-sensitive); an entry whose name is all lower
// case also answers for other spellings that have no entry of their own,
// which is how indexes written on case-insensitive file systems look.
class SnippetIndex
{
public:
    void clear();
    bool loadFromDirectory(const QString& folder);
    bool saveToDirectory(const QString& folder) const;

    const SnippetIndexEntry* findByRelativePath(const QString& path) const;
    const SnippetIndexEntry* findByUuid(const QString& uuid) const;
    void upsert(const SnippetIndexEntry& entry);
    void removeByRelativePath(const QString& path);
    // Drops every entry whose relativePath is not exactly one of names; returns how many.
    int retainExactNames(const QSet<QString>& names);

    bool entryMatchesFile(const SnippetIndexEntry& entry, const QString& folder) const;
    // The entry that describes exactly the file fileName of folder, with its
    // relativePath set to that name, when the file is unchanged since indexed.
    bool unchangedEntryForFile(const QString& folder, const QString& fileName, SnippetIndexEntry* out) const;
    bool crc32ForFile(const QString& path, quint32* out) const;

    static void fillSizeAndMtime(SnippetIndexEntry& entry, const QString& path);
    static SnippetIndexEntry entryFromSnippet(const Snippet& snippet, quint32 crc);
    static Snippet snippetFromEntry(const SnippetIndexEntry& entry, const QString& filePath);
    static QString textPreview(const QString& text);

    void rebuildLookups();

    const QVector<SnippetIndexEntry>& entries() const { return m_entries; }

private:
    int positionOf(const QString& path) const;
    bool sizeAndTimeMatch(const SnippetIndexEntry& entry, const QString& filePath) const;

    QVector<SnippetIndexEntry> m_entries;
    QHash<QString, int> m_byName;       // exact file name -> last entry
    QHash<QString, int> m_byLowerName;  // lower-cased name -> last all-lower-case entry
    QHash<QString, int> m_byUuid;       // trimmed uuid -> first entry
};

} // namespace tl
