#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class QObject;
class QTranslator;
class QWidget;

namespace tl {

// Settings key of the user's language.
inline constexpr char language_setting_key[] = "lang";

// The UI languages offered, in menu order.
QList<QLocale> const& supported_languages();

// The language code to use: the setting `key` when set, else the system
// language when supported, else "en".
QString get_language_suffix(QString const& key);
// The same with the given system locale.
QString get_language_suffix(QString const& key, QLocale const& system);

// The code of the locale's language ("en", "fr", "de", "kr"), or empty.
QString get_lang_value_for_locale(QLocale const& locale);

// Asks to quit when code differs from the language in use; true when the user
// chose to quit (the application is then already asked to quit).
bool ask_for_application_restart_if_language_changed(QWidget* parent, QString const& code);

// macOS key names: "Ctrl"/"Strg" become "Cmd", "CtXrl"/"StXrg" name the real Control key.
QString replace_ctrl_on_mac(QString text);

// The text with shortcut key names as this platform shows them: the macOS
// rewrite on macOS; elsewhere only the Control-key markers are resolved.
QString shortcut_text_for_platform(QString text);

// Creates a translator with the given parent, loads file_name (from directory
// when given) and installs it. A missing catalogue is not an error: the
// translator is installed all the same and translates nothing.
QTranslator* install_translator(QObject* parent, QString const& file_name, QString const& directory = QString());

} // namespace tl
