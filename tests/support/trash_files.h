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

} // namespace vireo_test
