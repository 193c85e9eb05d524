/*
 * Holds a list of records in memory and one JSON file per record in a folder, and keeps the two in
 * step. A caller names the folder with setStoragePath and then calls load, which reads the files,
 * settles duplicate ids and renames files to match their records. A successful upsert or removal
 * changes the disk first, then the memory, and then emits itemsChanged. Hashes keyed by id run
 * beside the list with each record's position, path and file stamp; the stamp lets upsert notice a
 * file that changed since the store last read or wrote it.
 */
#include "system_prompt_file_store.h"

#include "atomic_file.h"
#include "move_to_trash.h"
#include "prompt_zip.h"
#include "regular_file.h"
#include "storage_paths.h"

#include "tl/files/free_file_name.h"
#include "tl/files/new_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>
#include <QUuid>
#include <QVariant>

namespace tl {

namespace {

const QString kFormatVersion = QStringLiteral("1.0");
const QString kType = QStringLiteral("systemprompt");
const QString kFallbackStem = QStringLiteral("system_prompt");
constexpr int kMaxFileNumber = 999999;

using storage_paths::samePath;

bool complete(const SystemPromptRecord& r)
{
    return !r.id.isEmpty() && !r.name.isEmpty() && !r.text.isEmpty();
}

} // namespace

SystemPromptFileStore::SystemPromptFileStore(QObject* parent)
    : QObject(parent)
{
}

// Only remembers the folder and creates it. The records, paths and stamps held so far stay as they
// were until load() replaces them, so call load() next.
bool SystemPromptFileStore::setStoragePath(const QString& path)
{
    m_storagePath = path;
    return ensureStorageDirectory();
}

bool SystemPromptFileStore::ensureStorageDirectory()
{
    if (m_storagePath.isEmpty())
        return false;
    return QDir().mkpath(m_storagePath);
}

SystemPromptRecord SystemPromptFileStore::itemById(const QString& id) const
{
    const auto it = m_indexById.constFind(id);
    if (it == m_indexById.cend())
        return {};
    return m_items.at(*it);
}

QString SystemPromptFileStore::sanitizeNameForFile(const QString& name)
{
    // The library's rule, so that ".notes" is saved under a name load lists.
    const QString stem = fileNameForName(name.trimmed());
    return stem.isEmpty() ? kFallbackStem : stem;
}

// Scans the known paths, since m_pathById is keyed by id and paths must be compared by samePath.
// An empty result means that no record has this file; something may still lie at that path on
// disk.
QString SystemPromptFileStore::ownerIdForPath(const QString& path) const
{
    const QString wanted = storage_paths::cleanAbsolute(path);
    for (auto it = m_pathById.cbegin(); it != m_pathById.cend(); ++it) {
        if (!it.value().isEmpty() && samePath(storage_paths::cleanAbsolute(it.value()), wanted))
            return it.key();
    }
    return {};
}

// Tries names made from the record's name until one may be used: the record's current file, a path
// owned by ownerId, or a path where nothing exists. Because the current path counts as usable, a
// record in a numbered file keeps it while another record owns the plain name, and is not
// renumbered at each load.
QString SystemPromptFileStore::chooseFilePathForRecord(const SystemPromptRecord& record,
                                                       const QString& currentPath,
                                                       const QString& ownerId) const
{
    const QString stem = sanitizeNameForFile(record.name);
    const QString current = currentPath.isEmpty() ? QString() : storage_paths::cleanAbsolute(currentPath);
    const QString chosen = choose_file_name(
        m_storagePath, stem, QStringLiteral(".json"), name_numbering::underscore(2, kMaxFileNumber),
        [&](const QString& path, QString* error) {
            const QString candidate = storage_paths::cleanAbsolute(path);
            if (!current.isEmpty() && samePath(candidate, current))
                return name_answer::take;
            const QString owner = ownerIdForPath(candidate);
            if (!owner.isEmpty())
                return owner == ownerId ? name_answer::take : name_answer::taken;
            // A file nobody owns is never overwritten, nor a link that points nowhere written through.
            return entry_free(candidate, error);
        });
    // With no usable name an existing record stays where it is; for a new one currentPath is
    // empty, and upsert takes the empty result as failure.
    return chosen.isEmpty() ? currentPath : storage_paths::cleanAbsolute(chosen);
}

void SystemPromptFileStore::normalizeFileNames()
{
    for (const SystemPromptRecord& record : qAsConst(m_items)) {
        const QString oldPath = m_pathById.value(record.id);
        if (oldPath.isEmpty())
            continue;
        const QString newPath = chooseFilePathForRecord(record, oldPath, record.id);
        if (newPath.isEmpty() || samePath(newPath, oldPath))
            continue;
        QDir().mkpath(QFileInfo(newPath).absolutePath());
        bool ok = rename_without_replacing(oldPath, newPath);
        // Where a plain rename fails, a copy does the same job; QFile::copy refuses to replace an
        // existing file, so nothing is overwritten here either.
        if (!ok && QFile::copy(oldPath, newPath)) {
            ok = true;
            QFile::remove(oldPath);
        }
        if (ok) {
            m_pathById.insert(record.id, newPath);
            // The moved file may be a fresh copy with its own time; with the old stamp the next
            // upsert could report a change by another program.
            m_stampById.insert(record.id, tl::file_state::of_entry(newPath));
        }
        else
            qWarning() << "SystemPromptFileStore: failed to normalize filename" << oldPath << "->" << newPath;
    }
}

void SystemPromptFileStore::rebuildIndex()
{
    m_indexById.clear();
    for (int i = 0; i < m_items.size(); ++i)
        m_indexById.insert(m_items.at(i).id, i);
}

// Emits no itemsChanged, so a caller that shows the list must refresh it. False means only that
// the folder is unusable; an unreadable or incomplete file is skipped, stays on disk, and does not
// fail the load.
bool SystemPromptFileStore::load()
{
    m_items.clear();
    m_indexById.clear();
    m_pathById.clear();
    m_stampById.clear();
    if (!ensureStorageDirectory())
        return false;
    // What a crash left while a file was written, before the listing.
    remove_stale_temporary_files(m_storagePath);

    const QDir dir(m_storagePath);
    // Hidden files too: an earlier version saved names starting with "." so;
    // the rename below gives them names that are listed.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name);
    QStringList stale;
    for (const QFileInfo& info : files) {
        SystemPromptRecord record;
        // Taken before the file is read: if someone writes it in between, the stamp is already out
        // of date and the next upsert refuses, instead of overwriting content never seen here.
        const tl::file_state stamp = tl::file_state::of_entry(info.filePath());
        if (!deserializeFromFile(info.filePath(), record))
            continue;
        const QString path = storage_paths::cleanAbsolute(info.filePath());
        const auto seen = m_indexById.constFind(record.id);
        if (seen != m_indexById.cend()) {
            // Two files of one record, as an older version left them when it
            // was stopped in the middle of a rename: the newer one holds the edit.
            const tl::file_state held = m_stampById.value(record.id);
            // On equal times the file listed first stays. With cat.json at time 100 and cat_2.json
            // at time 200, the second fails this test, its content replaces the record at the same
            // list position, and cat.json goes to the stale list.
            if (stamp.modified_ns <= held.modified_ns) {
                stale << path;
                continue;
            }
            stale << m_pathById.value(record.id);
            m_items[*seen] = record;
        } else {
            m_indexById.insert(record.id, m_items.size());
            m_items.append(record);
        }
        m_pathById.insert(record.id, path);
        m_stampById.insert(record.id, stamp);
    }
    // To the trash, not deleted: they are the user's files.
    for (const QString& path : qAsConst(stale)) {
        if (!move_to_trash(path, nullptr))
            qWarning() << "SystemPromptFileStore: could not move an older copy to the trash" << path;
    }
    // Comes last, when the paths of all records are known and the older copies have been sent to
    // the trash, so that their names can be taken by the records that remain.
    normalizeFileNames();
    return true;
}

bool SystemPromptFileStore::upsert(const SystemPromptRecord& record)
{
    m_lastError.clear();
    if (!complete(record) || !ensureStorageDirectory())
        return false;
    const QString oldPath = m_pathById.value(record.id);
    const auto stamp = m_stampById.constFind(record.id);
    if (!oldPath.isEmpty() && stamp != m_stampById.cend() && tl::file_state::of_entry(oldPath) != *stamp) {
        // Another program (or another copy) changed the file: its version
        // would be lost without a word.
        m_lastError = tr("The system prompt \"%1\" was changed by another program since it was loaded, so your "
                         "changes were not saved over it. Save again to replace that version with yours.")
                          .arg(record.name);
        // What is on disk now, the record renamed or removed there included.
        load();
        // load() does not emit this itself. A record whose file was deleted is gone from the store
        // now, and saving it again creates it as new.
        emit itemsChanged();
        return false;
    }
    const QString newPath = chooseFilePathForRecord(record, oldPath, record.id);
    if (newPath.isEmpty())
        return false;
    // Tracks where the content really ended up. When the rename fails the save still counts as
    // done and the record keeps its old path; the next load tries the rename again.
    QString writtenPath = newPath;
    if (!oldPath.isEmpty() && !samePath(oldPath, newPath) && QFileInfo::exists(oldPath)) {
        // Renamed: the new version replaces the old file under its old name,
        // then one rename gives it the new name; no moment holds two copies.
        if (!serializeToFile(record, oldPath))
            return false;
        writtenPath = oldPath;
        if (rename_without_replacing(oldPath, newPath))
            writtenPath = newPath;
        else
            qWarning() << "SystemPromptFileStore: saved under the old name, rename failed" << oldPath << newPath;
    } else if (!serializeToFile(record, newPath)) {
        return false;
    }
    const auto it = m_indexById.constFind(record.id);
    if (it != m_indexById.cend()) {
        m_items[*it] = record;
    } else {
        m_indexById.insert(record.id, m_items.size());
        m_items.append(record);
    }
    m_pathById.insert(record.id, writtenPath);
    // Stamped after the last write or rename, so that the store's own save is not mistaken for a
    // foreign change next time.
    m_stampById.insert(record.id, tl::file_state::of_entry(writtenPath));
    emit itemsChanged();
    return true;
}

bool SystemPromptFileStore::remove(const QString& id)
{
    return removeWith(id, [](const QString& path) { return QFile::remove(path); });
}

bool SystemPromptFileStore::moveToTrash(const QString& id)
{
    return removeWith(id, [](const QString& path) { return move_to_trash(path, nullptr); });
}

bool SystemPromptFileStore::removeWith(const QString& id, bool (*removeFile)(const QString& path))
{
    const auto it = m_indexById.constFind(id);
    if (it == m_indexById.cend())
        return false;
    const QString path = m_pathById.value(id);
    // A file that is already gone counts as removed. When disposal fails, the record stays in the
    // store, so the user can try again.
    if (!path.isEmpty() && QFileInfo::exists(path) && !removeFile(path)) {
        qWarning() << "SystemPromptFileStore: failed to remove" << path;
        return false;
    }
    // removeAt moves later records down one place: with ids a, b, c at 0, 1, 2, removing b leaves
    // c at 1 while m_indexById still says 2, until rebuildIndex corrects it.
    m_items.removeAt(*it);
    m_pathById.remove(id);
    m_stampById.remove(id);
    rebuildIndex();
    emit itemsChanged();
    return true;
}

// Call it after load(): before that the list is empty whatever the folder holds, and the check
// below would let the import run. Returns the number of records written.
int SystemPromptFileStore::migrateFromLegacyQSettings(QSettings* settings, const QString& key)
{
    if (!settings || key.isEmpty() || !m_items.isEmpty())
        return 0;
    const QVariantList legacy = settings->value(key).toList();
    int count = 0;
    int failed = 0;
    for (const QVariant& element : legacy) {
        const QVariantMap map = element.toMap();
        SystemPromptRecord record;
        record.id = map.value(QStringLiteral("id")).toString().trimmed();
        record.name = map.value(QStringLiteral("name")).toString().trimmed();
        record.text = map.value(QStringLiteral("text")).toString().trimmed();
        if (!complete(record))
            continue;
        // A repeated id would overwrite the earlier record's file.
        if (m_indexById.contains(record.id))
            record.id = QUuid::createUuid().toString();
        if (upsert(record))
            ++count;
        else
            ++failed;
    }
    // The settings are the only other copy: keep them while any record is missing.
    if (count > 0 && failed == 0)
        settings->remove(key);
    return count;
}

bool SystemPromptFileStore::serializeToFile(const SystemPromptRecord& record, const QString& path)
{
    QJsonObject root;
    root.insert(QStringLiteral("formatVersion"), kFormatVersion);
    root.insert(QStringLiteral("type"), kType);
    root.insert(QStringLiteral("id"), record.id);
    root.insert(QStringLiteral("name"), record.name);
    root.insert(QStringLiteral("text"), record.text);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        qWarning() << "SystemPromptFileStore: cannot write" << path << error;
        return false;
    }
    return true;
}

// On false the record may be partly filled, so pass a fresh one and ignore it on failure.
bool SystemPromptFileStore::deserializeFromFile(const QString& path, SystemPromptRecord& record)
{
    // No system prompt is larger than a prompt file may be; do not read more.
    QByteArray bytes;
    QString reason;
    if (!readRegularFile(path, prompt_zip::kMaxEntryBytes, &bytes, &reason)) {
        qWarning() << "SystemPromptFileStore: cannot read" << path << reason;
        return false;
    }

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "SystemPromptFileStore: invalid JSON" << path << error.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    const auto type = root.constFind(QStringLiteral("type"));
    // A file without a type is accepted, but a type that is present must be a string equal to
    // kType apart from case and outer blanks: "SystemPrompt " passes, the number 1 does not.
    if (type != root.constEnd()
        && (!type->isString()
            || QString::compare(type->toString().trimmed(), kType, Qt::CaseInsensitive) != 0)) {
        qWarning() << "SystemPromptFileStore: unexpected type in" << path;
        return false;
    }
    // toString() gives an empty string for a missing field or one that is not a string, so
    // complete() rejects such a file too.
    record.id = root.value(QStringLiteral("id")).toString().trimmed();
    record.name = root.value(QStringLiteral("name")).toString().trimmed();
    record.text = root.value(QStringLiteral("text")).toString().trimmed();
    return complete(record);
}

} // namespace tl
