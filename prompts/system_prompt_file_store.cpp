#include "system_prompt_file_store.h"

#include "atomic_file.h"
#include "file_names.h"
#include "generated_file_names.h"
#include "move_to_trash.h"
#include "prompt_zip.h"
#include "storage_paths.h"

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
constexpr int kMaxStemBytes = 200;

bool samePath(const QString& a, const QString& b)
{
    return QString::compare(a, b, platform::file_name_case_sensitivity()) == 0;
}

bool complete(const SystemPromptRecord& r)
{
    return !r.id.isEmpty() && !r.name.isEmpty() && !r.text.isEmpty();
}

} // namespace

SystemPromptFileStore::SystemPromptFileStore(QObject* parent)
    : QObject(parent)
{
}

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
    QString stem = name.trimmed();
    for (QChar& c : stem) {
        switch (c.unicode()) {
        case '/': case '\\': case ':': case '*': case '?':
        case '"': case '<': case '>': case '|':
            c = QLatin1Char('_');
            break;
        default:
            // A control character (NUL above all) cuts or spoils the name the
            // file system gets.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('_');
            break;
        }
    }
    // The file system takes 255 bytes per name: room stays for "_999999",
    // ".json" and the temporary suffix of the saving file.
    stem = leftWithinUtf8Bytes(stem, kMaxStemBytes);
    return stem.isEmpty() ? kFallbackStem : stem;
}

QString SystemPromptFileStore::ownerIdForPath(const QString& path) const
{
    const QString wanted = storage_paths::cleanAbsolute(path);
    for (auto it = m_pathById.cbegin(); it != m_pathById.cend(); ++it) {
        if (!it.value().isEmpty() && samePath(storage_paths::cleanAbsolute(it.value()), wanted))
            return it.key();
    }
    return {};
}

QString SystemPromptFileStore::chooseFilePathForRecord(const SystemPromptRecord& record,
                                                       const QString& currentPath,
                                                       const QString& ownerId) const
{
    const QDir dir(m_storagePath);
    const QString stem = sanitizeNameForFile(record.name);
    for (int n = 1; n <= kMaxFileNumber; ++n) {
        const QString fileName = n == 1 ? stem + QStringLiteral(".json")
                                        : stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".json");
        const QString candidate = storage_paths::cleanAbsolute(dir.absoluteFilePath(fileName));
        if (!currentPath.isEmpty() && samePath(candidate, storage_paths::cleanAbsolute(currentPath)))
            return candidate;
        const QString owner = ownerIdForPath(candidate);
        if (!owner.isEmpty()) {
            if (owner == ownerId)
                return candidate;
            continue;
        }
        // A file nobody owns is never overwritten.
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return currentPath;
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
        bool ok = QFile::rename(oldPath, newPath);
        if (!ok && QFile::copy(oldPath, newPath)) {
            ok = true;
            QFile::remove(oldPath);
        }
        if (ok)
            m_pathById.insert(record.id, newPath);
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

bool SystemPromptFileStore::load()
{
    m_items.clear();
    m_indexById.clear();
    m_pathById.clear();
    if (!ensureStorageDirectory())
        return false;

    const QDir dir(m_storagePath);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        SystemPromptRecord record;
        if (!deserializeFromFile(info.filePath(), record))
            continue;
        if (m_indexById.contains(record.id))
            continue;
        m_indexById.insert(record.id, m_items.size());
        m_items.append(record);
        m_pathById.insert(record.id, storage_paths::cleanAbsolute(info.filePath()));
    }
    normalizeFileNames();
    return true;
}

bool SystemPromptFileStore::upsert(const SystemPromptRecord& record)
{
    if (!complete(record) || !ensureStorageDirectory())
        return false;
    const QString oldPath = m_pathById.value(record.id);
    const QString newPath = chooseFilePathForRecord(record, oldPath, record.id);
    if (newPath.isEmpty())
        return false;
    if (!serializeToFile(record, newPath))
        return false;
    if (!oldPath.isEmpty() && !samePath(oldPath, newPath) && QFileInfo::exists(oldPath)) {
        if (!QFile::remove(oldPath))
            qWarning() << "SystemPromptFileStore: failed to remove replaced file" << oldPath;
    }
    const auto it = m_indexById.constFind(record.id);
    if (it != m_indexById.cend()) {
        m_items[*it] = record;
    } else {
        m_indexById.insert(record.id, m_items.size());
        m_items.append(record);
    }
    m_pathById.insert(record.id, newPath);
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
    if (!path.isEmpty() && QFileInfo::exists(path) && !removeFile(path)) {
        qWarning() << "SystemPromptFileStore: failed to remove" << path;
        return false;
    }
    m_items.removeAt(*it);
    m_pathById.remove(id);
    rebuildIndex();
    emit itemsChanged();
    return true;
}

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

bool SystemPromptFileStore::deserializeFromFile(const QString& path, SystemPromptRecord& record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // No system prompt is larger than a prompt file may be; do not read more.
    const qint64 size = file.size();
    if (size > prompt_zip::kMaxEntryBytes) {
        qWarning() << "SystemPromptFileStore: file too large" << path << size;
        return false;
    }
    // read(n) makes room for n bytes first: ask for what the file holds, not the limit.
    const QByteArray bytes = file.read(size);
    file.close();

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "SystemPromptFileStore: invalid JSON" << path << error.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    const auto type = root.constFind(QStringLiteral("type"));
    if (type != root.constEnd()
        && (!type->isString()
            || QString::compare(type->toString().trimmed(), kType, Qt::CaseInsensitive) != 0)) {
        qWarning() << "SystemPromptFileStore: unexpected type in" << path;
        return false;
    }
    record.id = root.value(QStringLiteral("id")).toString().trimmed();
    record.name = root.value(QStringLiteral("name")).toString().trimmed();
    record.text = root.value(QStringLiteral("text")).toString().trimmed();
    return complete(record);
}

} // namespace tl
