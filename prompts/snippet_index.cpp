/*
 * Keeps a JSON index of one folder's prompt files in memory and on disk, so that metadata and
 * checksums can be taken from it instead of from the files. Loading fills a flat vector of
 * entries, and three hash tables map names and uuids to positions in that vector. Since the tables
 * hold positions, a change that shifts entries must end in a rebuild before the next lookup.
 * Whether an entry still describes its file is decided by size and modification time first, and by
 * a CRC-32 of the content when those differ or are unknown. Changes reach the disk only through
 * saveToDirectory.
 */
#include "snippet_index.h"

#include "atomic_file.h"
#include "prompt_zip.h"
#include "regular_file.h"
#include "snippet_collection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace tl {

const QString kSnippetIndexFileName = QStringLiteral("snippets.index.json");

namespace {

// Only '/' separates: "a/b.json" gives "b.json", a bare name gives itself, and "a/" gives an empty
// string, which the callers take as no name.
QString fileNameOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Expects text that is trimmed already. Prompts without a uuid share the UUID_NONE mark, so it
// cannot identify one of them and must not become a table key.
bool isStableUuid(const QString& trimmed)
{
    return !trimmed.isEmpty() && trimmed != Snippet::UUID_NONE;
}

} // namespace

bool computeFileCrc32(const QString& path, quint32* out)
{
    if (!out)
        return false;
    *out = 0;
    QFile file;
    if (!openRegularFileForReading(path, file))
        return false;
    // No prompt file is larger; and a file that holds more than its size
    // says (/proc/self/pagemap says 0) would be read without end.
    const qint64 size = file.size();
    if (size > prompt_zip::maxArchiveBytes())
        return false;
    // One 64 KiB buffer per thread is kept between calls, so hashing a whole folder does not
    // allocate for each file. It may start uninitialized because only the n bytes just read are
    // hashed.
    static thread_local QByteArray buffer(65536, Qt::Uninitialized);
    // The start value is 0, so an empty file succeeds with a CRC of 0. Callers must test the
    // return value, not the number, to notice a failure.
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 total = 0;
    for (;;) {
        // Asks for at most one byte more than the size. With size 10 and 10 bytes read, the next
        // request is for 1 byte: getting none is the normal end, getting one makes total 11 and
        // the file is refused.
        const qint64 n = file.read(buffer.data(), qMin<qint64>(buffer.size(), size + 1 - total));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
        if (total > size)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.constData()), uInt(n));
    }
    *out = quint32(crc);
    return true;
}

void SnippetIndex::clear()
{
    m_entries.clear();
    m_byName.clear();
    m_byLowerName.clear();
    m_byUuid.clear();
}

namespace {

// Integers a double holds exactly; larger ones cannot come from a file's size or time.
constexpr double kMaxExact = 9007199254740992.0;

// Both bounds are inclusive and must fit into T, since converting a double outside T's range is
// undefined. The negated test also refuses NaN, and floor refuses fractions: 12 is stored, 12.5 is
// not. On failure *out keeps its value.
template<typename T>
bool wholeNumberIn(const QJsonValue& v, double low, double high, T* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!(d >= low && d <= high) || d != std::floor(d))
        return false;
    *out = T(d);
    return true;
}

} // namespace

// A document that cannot be used as a whole gives false and leaves the index empty; a single bad
// entry is skipped and the rest still load. True can therefore also mean an index without entries.
bool SnippetIndex::loadFromDirectory(const QString& folder)
{
    clear();
    if (folder.isEmpty())
        return false;
    // One short entry per prompt: an index past a prompt file's limit is no index.
    QByteArray bytes;
    if (!readRegularFile(QDir(folder).filePath(kSnippetIndexFileName), prompt_zip::maxEntryBytes(), &bytes))
        return false;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    // Without its list this is no index (a prompt file, say), not an empty one.
    const QJsonValue list = doc.object().value(QLatin1String("entries"));
    if (!list.isArray())
        return false;
    const QJsonArray entries = list.toArray();
    for (const QJsonValue& v : entries) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        SnippetIndexEntry e;
        e.relativePath = o.value(QLatin1String("relativePath")).toString();
        // An entry speaks only for a file of this folder: a path that leads
        // elsewhere must not vouch for a local file of the same name.
        if (e.relativePath.isEmpty() || e.relativePath.contains(QLatin1Char('/'))
            || e.relativePath.contains(QLatin1Char('\\')) || e.relativePath == QLatin1String(".")
            || e.relativePath == QLatin1String(".."))
            continue;
        // A number no real file has makes the entry stale: it is left out
        // and the file is read again.
        const QJsonValue crc = o.value(QLatin1String("crc32"));
        bool ok = false;
        // saveToDirectory writes the CRC as hexadecimal text, so the string "12" is read as 18. A
        // JSON number yields an empty string here, fails to parse, and is then taken by its plain
        // value: the number 12 stays 12.
        const quint32 parsed = crc.toString().toUInt(&ok, 16);
        e.crc32 = parsed;
        if (!ok && crc.isDouble() && !wholeNumberIn(crc, 0, 4294967295.0, &e.crc32))
            continue;
        // A missing size leaves the default -1, which makes sizeAndTimeMatch refuse and the CRC
        // decide. Only a size that is present but impossible drops the entry.
        if (o.contains(QLatin1String("fileSize")) && !wholeNumberIn(o.value(QLatin1String("fileSize")), 0, kMaxExact, &e.fileSize))
            continue;
        if (o.contains(QLatin1String("mtimeMs")) && !wholeNumberIn(o.value(QLatin1String("mtimeMs")), -kMaxExact, kMaxExact, &e.mtimeMs))
            continue;
        e.uuid = o.value(QLatin1String("uuid")).toString();
        e.name = o.value(QLatin1String("name")).toString();
        e.category = o.value(QLatin1String("category")).toString();
        const QString dt = o.value(QLatin1String("datetime")).toString();
        if (!dt.isEmpty())
            e.datetime = QDateTime::fromString(dt, Qt::ISODate);
        e.textPreview = o.value(QLatin1String("textPreview")).toString();
        m_entries.append(e);
    }
    // The tables are built once after the last append, so lookups must not be made while the loop
    // runs.
    rebuildLookups();
    return true;
}

// Fields that hold their empty or unknown default are left out, and loadFromDirectory arrives at
// the same defaults when they are missing.
bool SnippetIndex::saveToDirectory(const QString& folder) const
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QJsonArray entries;
    for (const SnippetIndexEntry& e : m_entries) {
        QJsonObject o;
        o.insert(QLatin1String("relativePath"), e.relativePath);
        o.insert(QLatin1String("crc32"), QString::number(e.crc32, 16));
        // Size 0 is a real size and is written, whereas a time of 0 means unknown and is not.
        if (e.fileSize >= 0)
            o.insert(QLatin1String("fileSize"), double(e.fileSize));
        if (e.mtimeMs > 0)
            o.insert(QLatin1String("mtimeMs"), double(e.mtimeMs));
        if (!e.uuid.isEmpty())
            o.insert(QLatin1String("uuid"), e.uuid);
        if (!e.name.isEmpty())
            o.insert(QLatin1String("name"), e.name);
        if (!e.category.isEmpty())
            o.insert(QLatin1String("category"), e.category);
        if (e.datetime.isValid())
            o.insert(QLatin1String("datetime"), e.datetime.toString(Qt::ISODate));
        if (!e.textPreview.isEmpty())
            o.insert(QLatin1String("textPreview"), e.textPreview);
        entries.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("formatVersion"), QStringLiteral("1.1"));
    root.insert(QLatin1String("entries"), entries);
    return writeFileAtomically(QDir(folder).filePath(kSnippetIndexFileName),
                               QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Insert overwrites, so the last entry of a name wins, while the contains test lets the first
// entry of a uuid win. With "a.json" at positions 0 and 3, m_byName gives 3. upsert adds to the
// tables by itself and must follow the same rules.
void SnippetIndex::rebuildLookups()
{
    m_byName.clear();
    m_byLowerName.clear();
    m_byUuid.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const SnippetIndexEntry& e = m_entries[i];
        const QString name = fileNameOf(e.relativePath);
        if (!name.isEmpty()) {
            m_byName.insert(name, i);
            const QString lower = name.toLower();
            // Only names that are lower case already go into this table: "cat.json" can answer for
            // "Cat.json", but "Cat.json" never answers for "cat.json".
            if (lower == name)
                m_byLowerName.insert(lower, i);
        }
        const QString uuid = e.uuid.trimmed();
        if (isStableUuid(uuid) && !m_byUuid.contains(uuid))
            m_byUuid.insert(uuid, i);
    }
}

// Looks at the last part of path only, so the folder plays no role. An exact name wins over a
// lower-cased one, and -1 means not found.
int SnippetIndex::positionOf(const QString& path) const
{
    const QString name = fileNameOf(path);
    if (name.isEmpty())
        return -1;
    auto it = m_byName.constFind(name);
    if (it != m_byName.constEnd())
        return it.value();
    // An entry written with a lower-cased key answers for this spelling.
    return m_byLowerName.value(name.toLower(), -1);
}

// The pointer leads into m_entries and is valid only until the index is next changed. Copy the
// entry before calling upsert with a changed version of it.
const SnippetIndexEntry* SnippetIndex::findByRelativePath(const QString& path) const
{
    const int pos = positionOf(path);
    return pos >= 0 && pos < m_entries.size() ? &m_entries[pos] : nullptr;
}

const SnippetIndexEntry* SnippetIndex::findByUuid(const QString& uuid) const
{
    const QString key = uuid.trimmed();
    if (!isStableUuid(key))
        return nullptr;
    const int pos = m_byUuid.value(key, -1);
    return pos >= 0 && pos < m_entries.size() ? &m_entries[pos] : nullptr;
}

void SnippetIndex::upsert(const SnippetIndexEntry& entry)
{
    if (entry.relativePath.isEmpty())
        return;
    // Only an entry of exactly this name is replaced; a lower-cased legacy
    // entry may belong to another file and is dropped by the folder loader.
    const QString name = fileNameOf(entry.relativePath);
    const int pos = m_byName.value(name, -1);
    if (pos >= 0 && pos < m_entries.size()) {
        // Compared before the assignment overwrites the old uuid. Replacing in place keeps name
        // and position, so the name tables stay right. A changed uuid needs a rebuild, because
        // another entry may now be the first to hold the old one.
        const bool sameUuid = m_entries[pos].uuid.trimmed() == entry.uuid.trimmed();
        m_entries[pos] = entry;
        if (!sameUuid)
            rebuildLookups();
        return;
    }
    // Appending keeps the tables' rules without a full rebuild: the new entry
    // is the last of its name and the first only of a new uuid.
    m_entries.append(entry);
    const int last = m_entries.size() - 1;
    if (!name.isEmpty()) {
        m_byName.insert(name, last);
        if (name.toLower() == name)
            m_byLowerName.insert(name, last);
    }
    const QString uuid = entry.uuid.trimmed();
    if (isStableUuid(uuid) && !m_byUuid.contains(uuid))
        m_byUuid.insert(uuid, last);
}

int SnippetIndex::retainExactNames(const QSet<QString>& names)
{
    const int before = m_entries.size();
    // remove_if keeps the order of the remaining entries, so which one is the last of its name or
    // the first of its uuid is decided among them as before. Their positions shift, hence the
    // rebuild below.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const SnippetIndexEntry& e) { return !names.contains(e.relativePath); }),
                    m_entries.end());
    if (m_entries.size() != before)
        rebuildLookups();
    return before - m_entries.size();
}

// Uses the same fallback as the lookups: without an exact entry for "Cat.json", the one for
// "cat.json" is removed. Of several entries with one name only the last goes, and the one before
// it answers after the rebuild.
void SnippetIndex::removeByRelativePath(const QString& path)
{
    const int pos = positionOf(path);
    if (pos < 0 || pos >= m_entries.size())
        return;
    m_entries.remove(pos);
    rebuildLookups();
}

// Asks for equality rather than for a newer time, so a file replaced by an older copy does not
// match either. The content is not read.
bool SnippetIndex::sizeAndTimeMatch(const SnippetIndexEntry& entry, const QString& filePath) const
{
    if (entry.fileSize < 0 || entry.mtimeMs <= 0)
        return false;
    const QFileInfo info(filePath);
    return info.size() == entry.fileSize && info.lastModified().toMSecsSinceEpoch() == entry.mtimeMs;
}

// A file that was only touched costs one full read here and still matches through its CRC.
bool SnippetIndex::entryMatchesFile(const SnippetIndexEntry& entry, const QString& folder) const
{
    if (entry.relativePath.isEmpty() || folder.isEmpty())
        return false;
    const QString filePath = QDir(folder).filePath(entry.relativePath);
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return false;
    if (sizeAndTimeMatch(entry, filePath))
        return true;
    quint32 crc = 0;
    return computeFileCrc32(filePath, &crc) && crc == entry.crc32;
}

bool SnippetIndex::unchangedEntryForFile(const QString& folder, const QString& fileName, SnippetIndexEntry* out) const
{
    const SnippetIndexEntry* entry = findByRelativePath(fileName);
    if (!entry)
        return false;
    // Works on a copy, so the index keeps the legacy spelling until a caller upserts the entry
    // under the real name.
    SnippetIndexEntry copy = *entry;
    if (fileNameOf(copy.relativePath) != fileName) {
        // A lower-cased legacy entry: it is ours only when no file of its own
        // spelling exists beside ours.
        const QFileInfo legacy(QDir(folder).filePath(copy.relativePath));
        // Equal canonical paths mean that both spellings lead to one file, so the entry may be
        // used. Different ones mean it describes the other file.
        if (legacy.exists() && QFileInfo(QDir(folder).filePath(fileName)).canonicalFilePath() != legacy.canonicalFilePath())
            return false;
        copy.relativePath = fileName;
    }
    if (!entryMatchesFile(copy, folder))
        return false;
    if (out)
        *out = copy;
    return true;
}

// The index is searched by file name alone, so path should lie in the folder this index was loaded
// from. The stored CRC is used only for an exact name with matching size and time; otherwise the
// file is read, and the index is not updated with the result.
bool SnippetIndex::crc32ForFile(const QString& path, quint32* out) const
{
    if (!out)
        return false;
    *out = 0;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const SnippetIndexEntry* entry = findByRelativePath(info.fileName());
    if (entry && entry->relativePath == info.fileName() && sizeAndTimeMatch(*entry, path)) {
        *out = entry->crc32;
        return true;
    }
    return computeFileCrc32(path, out);
}

void SnippetIndex::fillSizeAndMtime(SnippetIndexEntry& entry, const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        entry.fileSize = info.size();
        entry.mtimeMs = info.lastModified().toMSecsSinceEpoch();
    } else {
        // The marks for unknown, so that later checks of this entry go by its CRC.
        entry.fileSize = -1;
        entry.mtimeMs = 0;
    }
}

QString SnippetIndex::textPreview(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Collapses runs of white space and trims both ends, so "a\r\n  b" becomes "a b". This comes
    // before the cut, so the 200 characters are not spent on indentation.
    line = line.simplified();
    if (line.size() > 200)
        line.truncate(200);
    return line;
}

// The caller supplies the CRC of the file at snippet.filePath, while size and time are read from
// disk at this moment. All three should describe the same state of the file.
SnippetIndexEntry SnippetIndex::entryFromSnippet(const Snippet& snippet, quint32 crc)
{
    SnippetIndexEntry e;
    e.relativePath = QFileInfo(snippet.filePath).fileName();
    e.crc32 = crc;
    fillSizeAndMtime(e, snippet.filePath);
    e.uuid = snippet.uuid;
    e.name = snippet.name;
    e.category = snippet.category;
    e.datetime = snippet.datetime;
    e.textPreview = textPreview(snippet.text);
    return e;
}

// The text is only the stored preview, so the result must not be treated as a fully loaded prompt.
// The seed is derived from the cleaned absolute path.
Snippet SnippetIndex::snippetFromEntry(const SnippetIndexEntry& entry, const QString& filePath)
{
    Snippet s;
    s.filePath = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    s.seed = SnippetCollection::seedFromFilePath(s.filePath);
    s.uuid = entry.uuid.isEmpty() ? Snippet::UUID_NONE : entry.uuid;
    s.name = entry.name;
    s.category = entry.category;
    s.datetime = entry.datetime;
    s.text = entry.textPreview;
    return s;
}

} // namespace tl
