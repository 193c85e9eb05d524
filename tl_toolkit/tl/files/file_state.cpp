/*
 * Takes a snapshot of a path's identity, size and modification time with one stat or lstat call,
 * for later comparison field by field.
 */
#include "tl/files/file_state.h"

#include <QFile>

#include <sys/stat.h>

namespace tl {

namespace {

file_state state_of(QString const& path, bool follow_link)
{
    file_state state;
    struct stat st;
    if (path.isEmpty())
        return state;
    QByteArray const name = QFile::encodeName(path);
    // Any failure, a dangling link under stat included, gives the default state, so two failed
    // snapshots compare equal.
    if ((follow_link ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return state;
    state.exists = true;
    state.device = quint64(st.st_dev);
    state.inode = quint64(st.st_ino);
    state.size = qint64(st.st_size);
    state.modified_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return state;
}

} // namespace

file_state file_state::of(QString const& path)
{
    return state_of(path, true);
}

file_state file_state::of_entry(QString const& path)
{
    return state_of(path, false);
}

} // namespace tl
