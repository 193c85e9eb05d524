/*
 * Wraps QFile::moveToTrash and collects the new path in a local string, copied out after success.
 */
#include "move_to_trash.h"

#include <QFile>
#include <QFileInfo>

namespace tl {

bool move_to_trash(QString const& path, QString* trashed_path)
{
    QString in_trash;
    if (!QFile::moveToTrash(QFileInfo(path).filePath(), &in_trash))
        return false;
    if (trashed_path)
        *trashed_path = in_trash;
    return true;
}

} // namespace tl
