#include "tl/app/settings_format.h"

#include "tl/app/settings_ini.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

// Larger settings files are refused, never read whole.
constexpr qint64 max_settings_bytes = 64 * 1024 * 1024;

// The files whose last read failed: a save would replace them with the keys
// set since, losing every other one.
QMutex& unread_mutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& unread_files()
{
    static QSet<QString> files;
    return files;
}

void note_read(QString const& path, bool ok)
{
    QMutexLocker const lock(&unread_mutex());
    if (ok)
        unread_files().remove(path);
    else
        unread_files().insert(path);
}

bool read_settings(QIODevice& device, QSettings::SettingsMap& map)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    QByteArray const text = device.size() > max_settings_bytes ? QByteArray() : device.read(max_settings_bytes + 1);
    bool const ok = file && device.size() <= max_settings_bytes && text.size() <= max_settings_bytes &&
                    device.atEnd() && file->error() == QFileDevice::NoError;
    if (file)
        note_read(file->fileName(), ok);
    if (!ok)
        return false;
    map = settings_from_ini_text(text);
    return true;
}

// Qt hands in its save file, which it renames into place when this returns
// true; its own flush ignores a failed write, so the bytes are flushed and
// synced here and the file's size checked.
bool write_settings(QIODevice& device, QSettings::SettingsMap const& map)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file)
        return false;
    {
        QMutexLocker const lock(&unread_mutex());
        if (unread_files().contains(file->fileName()))
            return false;
    }
    QByteArray const bytes = settings_ini_text(map);
    if (file->write(bytes) != bytes.size() || !file->flush())
        return false;
    int const fd = file->handle();
    struct stat st;
    return fd >= 0 && ::fdatasync(fd) == 0 && ::fstat(fd, &st) == 0 && st.st_size == bytes.size();
}

QString user_settings_file(QString const& application)
{
    return QSettings(settings_format(), QSettings::UserScope, QCoreApplication::organizationName(), application)
        .fileName();
}

} // namespace

QSettings::Format settings_format()
{
    static QSettings::Format const format =
        QSettings::registerFormat(QStringLiteral("conf"), read_settings, write_settings, Qt::CaseSensitive);
    return format;
}

void use_settings_format() { QSettings::setDefaultFormat(settings_format()); }

bool user_settings_saved()
{
    bool saved = true;
    for (QString const& application : {QCoreApplication::applicationName(), QString()}) {
        // A settings object of the file alone: one of the application scope
        // would also read the system's files, whose errors are not a save's.
        // It shares what others set for the file, and its status is its own.
        QSettings file(user_settings_file(application), settings_format());
        file.sync();
        saved = saved && file.status() == QSettings::NoError;
    }
    return saved;
}

} // namespace tl
