#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

struct file_browser_command
{
    QString program;
    QStringList arguments;
};

// The command that shows an existing file in the system's file browser:
// the Finder selects it on macOS; on Linux the desktop's handler opens the
// folder that holds it. Used on Linux when no file manager answers on D-Bus.
file_browser_command reveal_command(const QString& absolutePath);

// Shows the file in the system's file browser: on Linux the file manager's
// D-Bus call org.freedesktop.FileManager1.ShowItems selects it when a file
// manager offers it, else the folder is opened with reveal_command. No shell
// is involved. False when nothing could be started.
bool reveal_in_file_browser(const QString& absolutePath);

// Replaces what reveal_in_file_browser does (tests); an empty function
// restores the real one. Returns the previous replacement.
using file_browser_revealer = std::function<bool(const QString& absolutePath)>;
file_browser_revealer set_file_browser_revealer(file_browser_revealer revealer);

} // namespace platform
