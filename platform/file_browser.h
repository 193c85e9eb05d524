#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct file_browser_command
{
    QString program;
    QStringList arguments;
};

// The command that shows an existing file in the system's file browser:
// the Finder selects it on macOS; on Linux the desktop's handler opens the
// folder that holds it (selecting the file is not portable there).
file_browser_command reveal_command(const QString& absolutePath);

// Starts that command detached; false when it could not be started.
bool reveal_in_file_browser(const QString& absolutePath);

} // namespace platform
