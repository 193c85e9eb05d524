#pragma once

// The INI form of Qt's own settings format (QSettings::IniFormat and, on
// Linux, NativeFormat, with no codec set), in memory: what either side writes
// the other reads to the same keys and values.

#include <QByteArray>
#include <QSettings>

namespace tl {

// The text of a settings file holding map: "[General]" for keys without a
// group, one section per first group, values in Qt's "@Type(...)" encodings.
QByteArray settings_ini_text(QSettings::SettingsMap const& map);

// The keys and values of a settings file's text, read as Qt reads it: lines
// it cannot read are passed over as Qt passes them over.
QSettings::SettingsMap settings_from_ini_text(QByteArray const& text);

} // namespace tl
