/*
 * Tidies stored string lists as they are loaded, keeping the order of what remains.
 */
#include "settings_keys.h"

#include <QDir>
#include <QFileInfo>

namespace vireo::settings {

QStringList clean_previous_folders(QStringList const& stored)
{
    QStringList result;
    for (QString const& entry : stored) {
        QFileInfo info(entry);
        QString path = info.isDir() ? entry : info.path();
        // QDir reads an empty path as the current directory, which would otherwise enter the list.
        if (entry.isEmpty())
            continue;
        path = QDir(path).absolutePath();
        // Compared once absolute, so a folder and a file in it give one entry.
        if (path.isEmpty() || result.contains(path))
            continue;
        result.append(path);
    }
    return result;
}

QStringList disabled_model_ids(QStringList const& stored)
{
    QStringList result;
    for (QString const& id : stored)
        if (!id.isEmpty())
            result.append(id);
    return result;
}

} // namespace vireo::settings
