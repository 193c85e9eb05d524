#pragma once

#include <functional>

class MainWindow;
class QApplication;

namespace vireo {

// Process set-up that has to happen before the application object exists:
// log format and handler, the names and version (they fix where settings
// live), the logo path and high-DPI scaling.
void start_up_before_application();

// Everything between the application object and the event loop: style,
// translations, in-app log, account layer and the shown main window, which
// then checks the stored sign-in (or asks for one).
// keep_window gets the window before it is shown, so the application object
// can hand its events on from the first one.
MainWindow* start_up_with_application(QApplication& app, std::function<void(MainWindow*)> const& keep_window);

} // namespace vireo
