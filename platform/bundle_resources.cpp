/*
 * Locates resource folders relative to the application's folder: the candidates are built in order
 * of preference and the first that is an existing directory wins.
 */
#include "bundle_resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QStringList bundled_resource_candidates(const QString& appDir, const QString& name)
{
    const QDir dir(appDir);
    QStringList out;
#if defined(Q_OS_MACOS)
    out << dir.absoluteFilePath(QStringLiteral("../Resources/") + name);
#endif
    out << dir.absoluteFilePath(QStringLiteral("../share/vireo/") + name)
        << dir.absoluteFilePath(name);
    // Resolves the ".." in the text alone, without touching the disk:
    // /opt/bin/../share/vireo/quickstart becomes /opt/share/vireo/quickstart.
    for (QString& path : out)
        path = QDir::cleanPath(path);
    return out;
}

QString bundled_resource_dir(const QString& name, const QString& appDir)
{
    const QString base = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    const QStringList candidates = bundled_resource_candidates(base, name);
    for (const QString& path : candidates) {
        if (QFileInfo(path).isDir())
            return path;
    }
    // The list has at least two entries on each platform, so first() is valid. The path returned
    // here is not an existing directory, which the caller has to allow for.
    return candidates.first();
}

QString bundled_quickstart_dir(const QString& appDir)
{
    return bundled_resource_dir(QStringLiteral("quickstart"), appDir);
}

} // namespace platform
