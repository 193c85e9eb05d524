/*
 * Shows a file in the desktop's file browser by the first way that works: a replacement function,
 * then outside macOS the D-Bus file manager, then a detached command. A replacement, once set,
 * takes over completely, and even its false result is final. It sits in one static slot that the
 * setter swaps and reveal_in_file_browser reads.
 */
#include "file_browser.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#if !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#endif

namespace platform {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
file_browser_revealer& revealer()
{
    static file_browser_revealer r;
    return r;
}

#if !defined(Q_OS_MACOS)
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Running, or started by the bus on the first call.
bool file_manager_available(QDBusConnection& bus)
{
    QDBusConnectionInterface* bus_interface = bus.interface();
    if (!bus_interface)
        return false;
    if (bus_interface->isServiceRegistered(kFileManagerService))
        return true;
    // A file manager that is not running may still be startable by the bus; a failed reply counts
    // as none.
    const QDBusReply<QStringList> activatable = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.isValid() && activatable.value().contains(kFileManagerService);
}

// True means the message was queued, not that a window opened. False sends the caller on to
// reveal_command.
bool show_items_over_dbus(const QString& absolutePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !file_manager_available(bus))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kFileManagerService, QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not paths, and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Not waited for: the file manager may take a while to come up.
    return bus.send(call);
}
#endif

} // namespace

file_browser_command reveal_command(const QString& absolutePath)
{
#if defined(Q_OS_MACOS)
    return {QStringLiteral("open"), {QStringLiteral("-R"), absolutePath}};
#else
    // xdg-open on a file would open the file itself, so its folder is passed: "/home/u/a.png"
    // gives "/home/u". A folder is passed as it is.
    const QFileInfo info(absolutePath);
    return {QStringLiteral("xdg-open"), {info.isDir() ? info.absoluteFilePath() : info.absolutePath()}};
#endif
}

bool reveal_in_file_browser(const QString& absolutePath)
{
    if (revealer())
        return revealer()(absolutePath);
#if !defined(Q_OS_MACOS)
    // ShowItems would select a folder inside its parent; going straight to the command opens the
    // folder itself.
    if (!QFileInfo(absolutePath).isDir() && show_items_over_dbus(absolutePath))
        return true;
#endif
    const file_browser_command cmd = reveal_command(absolutePath);
    return QProcess::startDetached(cmd.program, cmd.arguments);
}

file_browser_revealer set_file_browser_revealer(file_browser_revealer replacement)
{
    file_browser_revealer previous = std::move(revealer());
    revealer() = std::move(replacement);
    return previous;
}

} // namespace platform
