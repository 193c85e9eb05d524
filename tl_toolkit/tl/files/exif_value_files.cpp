#include "tl/files/exif_value_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tl {

QString exif_value_files::add(const QString& value)
{
    if (!dir_) {
        // Created with owner-only access; other users can neither read the
        // values nor swap the files.
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vireo-exif-XXXXXX"));
        if (!dir->isValid())
            return {};
        dir_ = std::move(dir);
    }
    QTemporaryFile file(dir_->filePath(QStringLiteral("value-XXXXXX")));
    if (!file.open())
        return {};
    // The directory removes the file; this object only creates it.
    file.setAutoRemove(false);
    const QByteArray bytes = value.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString path = QFileInfo(file.fileName()).absoluteFilePath();
    file.close();
    if (!written) {
        QFile::remove(path);
        return {};
    }
    ++count_;
    return path;
}

QString exif_value_files::directory() const
{
    return dir_ ? dir_->path() : QString();
}

} // namespace tl
