/*
 * Gives the targets a scratch folder that is emptied on each call and a helper that fills files in
 * it.
 */
#include "target_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vireo_fuzz {

QString scratch()
{
    static QTemporaryDir dir;
    QDir d(dir.path());
    for (const QFileInfo& info : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A link to a folder takes the other branch, so the link goes and its target stays.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            d.remove(info.fileName());
    }
    return dir.path();
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace vireo_fuzz
