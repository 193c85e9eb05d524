#pragma once

#include <QString>
#include <QtGlobal>

namespace tl {

// What a file was when the program read or wrote it, to tell later whether it
// changed since. A write in place changes the size or the modification time
// (kept to the nanosecond: QFileInfo stops at milliseconds, and a rewrite
// within one of them happens), a replacement through rename the inode.
struct file_state
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified_ns = 0;

    // What a reader of path sees: a link is followed.
    static file_state of(QString const& path);
    // The entry itself, never what a link points to.
    static file_state of_entry(QString const& path);

    bool operator==(file_state const& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && modified_ns == other.modified_ns;
    }
    bool operator!=(file_state const& other) const { return !(*this == other); }
};

} // namespace tl
