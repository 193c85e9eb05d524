#pragma once

#include <QString>

#include <functional>

class MainWindow;
class QApplication;
class QObject;

namespace vireo {

// Process set-up that has to happen before the application object exists:
// log format and handler, the names and version (they fix where settings
// live) and the settings format, the logo path and high-DPI scaling.
void start_up_before_application();

// The lock file in the application data folder that one running copy holds.
QString data_folder_lock_path();

// Everything between the application object and the event loop: style,
// translations, in-app log, the data folder's lock, account layer and the
// shown main window, which then checks the stored sign-in (or asks for one).
// keep_window gets the window before it is shown, so the application object
// can hand its events on from the first one.
// Null, after telling the user, when another copy of the program holds the
// data folder: then no window is made and the program should end. A data
// folder that takes no lock file (a full disk) is told in the window.
MainWindow* start_up_with_application(QApplication& app, std::function<void(MainWindow*)> const& keep_window,
                                      QString const& lock_path = data_folder_lock_path());

// Locks the data folder at lock_path for as long as owner lives. False, after
// telling the user, when another running copy of the program holds it; a lock
// left by a copy that is gone is taken over. locked tells whether the folder
// is locked now: true is returned too when no lock file can be written there.
bool lock_data_folder(QString const& lock_path, QObject* owner, bool* locked = nullptr);

} // namespace vireo
