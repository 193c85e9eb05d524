#include "file_browser.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {

file_browser_command reveal_command(const QString& absolutePath)
{
#if defined(Q_OS_MACOS)
    return {QStringLiteral("open"), {QStringLiteral("-R"), absolutePath}};
#else
    const QFileInfo info(absolutePath);
    return {QStringLiteral("xdg-open"), {info.isDir() ? info.absoluteFilePath() : info.absolutePath()}};
#endif
}

bool reveal_in_file_browser(const QString& absolutePath)
{
    const file_browser_command cmd = reveal_command(absolutePath);
    return QProcess::startDetached(cmd.program, cmd.arguments);
}

} // namespace platform
