#pragma once

#include "tl/files/file_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QSettings;

namespace tl {

// One system prompt: appended to image prompts or handed to the prompt assistant.
struct SystemPromptRecord
{
    QString id;   // stable identity
    QString name; // shown in the selector; names the file
    QString text;
};

// One set of system prompts kept as one JSON file per record in one folder,
// with file names that follow the record names.
class SystemPromptFileStore : public QObject
{
    Q_OBJECT
public:
    explicit SystemPromptFileStore(QObject* parent = nullptr);

    bool setStoragePath(const QString& path);
    QString storagePath() const { return m_storagePath; }
    bool ensureStorageDirectory();

    bool load();
    QList<SystemPromptRecord> items() const { return m_items; }
    SystemPromptRecord itemById(const QString& id) const;
    // Path of the record's file, empty for an unknown id.
    QString filePathForId(const QString& id) const { return m_pathById.value(id); }

    // Writes the record's file; a renamed record's file is renamed in the same
    // step. Refused, with lastError() telling why, when the record's file was
    // changed on disk since it was read: the record is then read again, so a
    // second upsert replaces that version knowingly.
    bool upsert(const SystemPromptRecord& record);
    // Why the last upsert failed, for the user; empty when it gives no reason.
    QString lastError() const { return m_lastError; }
    // Deletes the record's file for good.
    bool remove(const QString& id);
    // Moves the record's file to the desktop trash, so a deletion can be undone there.
    bool moveToTrash(const QString& id);

    // Takes the records an older version kept in the settings under `key`
    // over into files, once: only while the store is empty. The key goes only
    // when every complete record was written; a repeated id gets a new one.
    int migrateFromLegacyQSettings(QSettings* settings, const QString& key);

    static QString sanitizeNameForFile(const QString& name);
    static bool serializeToFile(const SystemPromptRecord& record, const QString& path);
    static bool deserializeFromFile(const QString& path, SystemPromptRecord& record);

signals:
    void itemsChanged();

private:
    // Drops the record after removeFile(path) succeeded on its existing file.
    bool removeWith(const QString& id, bool (*removeFile)(const QString& path));
    QString ownerIdForPath(const QString& path) const;
    QString chooseFilePathForRecord(const SystemPromptRecord& record, const QString& currentPath,
                                    const QString& ownerId) const;
    void normalizeFileNames();
    void rebuildIndex();

    QString m_storagePath;
    QList<SystemPromptRecord> m_items;
    QHash<QString, int> m_indexById;
    QHash<QString, QString> m_pathById;
    QHash<QString, tl::file_state> m_stampById; // the file as last read or written
    QString m_lastError;
};

} // namespace tl
