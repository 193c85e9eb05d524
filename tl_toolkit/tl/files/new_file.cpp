#include "tl/files/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace tl {

QString create_temporary_file(QString const& folder, QString const& suffix)
{
    QDir const dir(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString const name = QStringLiteral(".%1.%2")
                                 .arg(QRandomGenerator::global()->generate64() & 0xffffffffffffull, 12, 16,
                                      QLatin1Char('0'))
                                 .arg(suffix);
        QFile file(dir.filePath(name));
        // O_EXCL: fails on any entry at the name, a dangling link included.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (QFileInfo(file.fileName()).isSymLink() || QFileInfo::exists(file.fileName()))
            continue;
        break;
    }
    return {};
}

bool move_into_place(QString const& from, QString const& target, bool replace)
{
    QByteArray const source = QFile::encodeName(from);
    QByteArray const destination = QFile::encodeName(target);
    if (replace)
        // rename(2) replaces the entry itself (never what a link points to).
        return std::rename(source.constData(), destination.constData()) == 0;
    // link(2) refuses any existing entry; the rename fallback is for file
    // systems without hard links.
    if (::link(source.constData(), destination.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat st;
    if (::lstat(destination.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return std::rename(source.constData(), destination.constData()) == 0;
}

bool write_through_temporary(QString const& target, bool replace, std::function<bool(QString const& temp)> const& write,
    QString* failed_path)
{
    if (failed_path)
        failed_path->clear();
    QFileInfo const info(target);
    QString const temp = create_temporary_file(info.absolutePath(), info.suffix());
    if (!temp.isEmpty() && write(temp) && move_into_place(temp, target, replace))
        return true;
    if (!temp.isEmpty())
        QFile::remove(temp);
    if (failed_path)
        *failed_path = target;
    return false;
}

} // namespace tl
