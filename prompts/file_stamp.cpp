/*
 * Records what lstat reports for the entry at a path; an empty path or a failed call gives the
 * default stamp, so two missing entries compare equal.
 */
#include "file_stamp.h"

#include <QFile>

#include <sys/stat.h>

namespace tl {

FileStamp FileStamp::of(const QString& path)
{
    FileStamp stamp;
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace tl
