/*
 * Keeps thumbnails as PNG files whose names follow from id and size, so no index is needed and a
 * lookup is just a path computation. The file's modification time is the only record of its age.
 * load() drops an entry it finds too old or unreadable, store() writes one, and cleanupExpired()
 * removes old files that nobody asks for again.
 */
#include "visualizer_thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QLoggingCategory const& visualizer_thumb_cache_log()
{
    static QLoggingCategory const category("vireo.visualizer.thumbnail_cache");
    return category;
}

namespace visualizer_thumbnail_cache {

namespace {

constexpr qint64 max_age_seconds = 86400;

char size_letter(tl::api_proxy::prompt_visualizer::thumbnail_size size)
{
    switch (size) {
    case tl::api_proxy::prompt_visualizer::large: return 'l';
    case tl::api_proxy::prompt_visualizer::medium: return 'm';
    case tl::api_proxy::prompt_visualizer::small: return 's';
    }
    // Reached only by a value outside the three sizes.
    return '?';
}

bool file_expired(QFileInfo const& info)
{
    return isExpired(info.fileTime(QFileDevice::FileModificationTime), QDateTime::currentDateTimeUtc());
}

} // namespace

QString folder()
{
    QString const base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/visualizer_thumbnails");
}

QString filePath(QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size)
{
    if (id.isEmpty())
        return QString();
    QString const dir = folder();
    if (dir.isEmpty())
        return QString();
    // Hashing turns any id, whatever characters or length it has, into 40 hex digits that are
    // valid in a file name. A large thumbnail ends in "_l.png".
    QByteArray const digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex();
    return dir + "/" + QString::fromLatin1(digest) + "_" + QLatin1Char(size_letter(size)) + ".png";
}

bool isExpired(QDateTime const& lastModified, QDateTime const& now)
{
    // A file exactly 86400 seconds old is still good; at 86401 it has expired. An unreadable time
    // counts as expired.
    if (!lastModified.isValid())
        return true;
    if (lastModified.secsTo(now) > max_age_seconds)
        return true;
    // A file dated more than a day ahead (clock changes, copied caches) would
    // otherwise never expire.
    return now.msecsTo(lastModified) > max_age_seconds * 1000;
}

QPixmap load(QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size)
{
    QString const path = filePath(id, size);
    if (path.isEmpty())
        return QPixmap();
    QFileInfo const info(path);
    if (!info.exists() || !info.isFile())
        return QPixmap();
    // Deleted at once, so that the caller fetches a new picture and store() can write it in its
    // place.
    if (file_expired(info)) {
        QFile::remove(path);
        return QPixmap();
    }
    QPixmap picture;
    if (picture.load(path, "PNG"))
        return picture;
    qCWarning(visualizer_thumb_cache_log, "Failed to decode cached thumbnail, dropping %s", qUtf8Printable(path));
    QFile::remove(path);
    return QPixmap();
}

void store(QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size, QPixmap const& pixmap)
{
    // Failure is logged but not reported to the caller, since the cache is only a convenience.
    // Writing an existing entry again renews its modification time and so starts its day afresh.
    if (id.isEmpty() || pixmap.isNull())
        return;
    QString const dir = folder();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    QString const path = filePath(id, size);
    if (!pixmap.save(path, "PNG"))
        qCWarning(visualizer_thumb_cache_log, "Failed to write cached thumbnail %s", qUtf8Printable(path));
}

void cleanupExpired()
{
    QString const dir = folder();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    // Looks only at PNG files directly in the folder; subfolders and other files are left alone.
    QFileInfoList const entries =
        QDir(dir).entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (QFileInfo const& entry : entries)
        if (file_expired(entry))
            QFile::remove(entry.absoluteFilePath());
}

} // namespace visualizer_thumbnail_cache
