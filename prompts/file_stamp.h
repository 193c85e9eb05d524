#pragma once

#include <QString>
#include <QtGlobal>

namespace tl {

// What the entry at a path was when the program read or wrote it: a later
// replacing write tells by it whether another program changed the file since.
// A replacement through rename gives a new inode, a write in place a new size
// or modification time.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    // The entry itself, never what a link points to.
    static FileStamp of(const QString& path);

    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

} // namespace tl
