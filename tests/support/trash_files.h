#pragma once

// The files in the desktop trash of the test's temporary home.

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

namespace vireo_test {

inline QString trash_files_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
}

// Paths of every file in the trash.
inline QStringList trashed_files()
{
    QStringList paths;
    QDir const dir(trash_files_folder());
    for (QString const& name : dir.entryList(QDir::Files | QDir::Hidden))
        paths << dir.filePath(name);
    return paths;
}

// Paths of the files put in the trash since before was taken.
inline QStringList trashed_since(QStringList const& before)
{
    QStringList added;
    for (QString const& path : trashed_files())
        if (!before.contains(path))
            added << path;
    return added;
}

} // namespace vireo_test
