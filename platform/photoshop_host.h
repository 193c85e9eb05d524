#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// What the system knows about installed Photoshop applications and how a
// script reaches one. Photoshop exists only on macOS and Windows: on Linux no
// application is found and no script is delivered.

// Whether Photoshop can be installed on this system at all.
bool photoshop_supported();

// The URL text of the system's default Photoshop; empty when there is none.
QString photoshop_default_url();

// The URL texts of every installed Photoshop; nullopt when the system could
// not be asked.
std::optional<QStringList> photoshop_installed_urls();

// The bundle path of the application at url; nullopt when there is no bundle.
std::optional<QString> application_bundle_path(QString const& url);

// Sends a prepared script to the Photoshop at app_url (empty: the system's
// default) and returns what it evaluates to; an empty text when nothing
// answered.
QString photoshop_run_script(QString const& app_url, QString const& script);

// Replaces how scripts are delivered (tests); an empty function restores the
// real one. Returns the previous replacement.
using photoshop_script_runner = std::function<QString(QString const& app_url, QString const& script)>;
photoshop_script_runner set_photoshop_script_runner(photoshop_script_runner runner);

} // namespace platform
