#pragma once

// The format of every QSettings of the program. Files are in Qt's INI form,
// so those of earlier versions and of the maker's other programs (which use
// Qt's own format) read and write alike. A save is written, flushed and
// synced with each step checked: Qt's own save reports success and renames
// an empty or cut file into place when the disk fills up. A save that does
// not reach the disk fails with QSettings::AccessError and leaves the file as
// it was.

#include <QSettings>

namespace tl {

// Registered on first use.
QSettings::Format settings_format();

// Makes settings_format() the format of every QSettings constructed without one.
void use_settings_format();

// Saves what is pending for the user's settings files, the application's and
// the organisation's, and whether they now hold it all. A save that failed
// earlier (a full disk) is tried again.
bool user_settings_saved();

} // namespace tl
