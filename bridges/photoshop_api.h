#pragma once

#include "tl/core/settings_key.h"

#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <memory>

class QSettings;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(psapi_log)

namespace tl {

class lut_rgba_variable;
class photoshop_version_selector;

// The bridge to Photoshop: fills the program's JSX scripts and runs them in
// the chosen Photoshop, blocking until it answers. A script has succeeded
// exactly when it evaluates to "undefined".
class photoshop_api
{
public:
    enum ImageResolution { reduced = 0, full = 1 };

    // "photoshop_version": the application URL text of the chosen Photoshop;
    // empty or missing means the system's default one.
    static settings_key::entry const default_ps_version_key;

    photoshop_api(QString const& app_url, bool unused);
    ~photoshop_api();
    photoshop_api(photoshop_api const&) = delete;
    photoshop_api& operator=(photoshop_api const&) = delete;

    QString current_version() const;

    QString prepare_js(QString const& script, bool wrap) const;
    QString eval_js(QString const& script, bool wrap) const;

    // Photoshop opens the PNG at path as a new document (and deletes the file).
    bool load_document(QString const& path);
    // The path of the PNG Photoshop wrote from its active layer(s), empty on
    // failure; an empty path asks for a new temporary file.
    QString save_active_layer(ImageResolution resolution, QString path);
    bool apply_lut(lut_rgba_variable const& lut);

    // The hint that failure messages append.
    static QString get_platform_start_hint(bool leading_break);

    // The selector of installed versions for the settings dialog; null where
    // Photoshop cannot be installed, so the dialog leaves its rows out.
    static photoshop_version_selector* create_version_selector(QSettings* settings, bool show_label, bool flat,
                                                               settings_key::entry const& entry, QWidget* parent);

    void dump_js(bool on);
    void debug_js(bool on);

    // Script pieces, exposed for their tests.
    // text as the content of a JavaScript string literal.
    static QString escape_js_string(QString const& text);
    // Every "%1" … "%9" replaced by its value in one pass over script, so a
    // value that itself holds "%2" stays as it is; placeholders without a
    // value stay.
    static QString fill_placeholders(QString const& script, QStringList const& values);
    // The display name of an installed Photoshop from its bundle path.
    static QString version_display_name(QString const& bundle_path);
    // The 3DL text of the table sampled on a 17-point grid.
    static QByteArray lut_as_3dl(lut_rgba_variable const& lut);
    // Bytes as JavaScript escapes, "\x" and two lower-case hex digits each.
    static QString bytes_as_js_escapes(QByteArray const& bytes);

private:
    struct impl;
    std::unique_ptr<impl> d;
};

// Stand-ins for other editors: the same operations, always failing.
class affinity_api
{
public:
    enum Resolution { reduced = 0, full = 1 };
    bool load_document(QString const&) { return false; }
    QString save_active_layer(Resolution, QString const&) { return {}; }
};

class gimp_api
{
public:
    enum Resolution { reduced = 0, full = 1 };
    bool load_document(QString const&) { return false; }
    QString save_active_layer(Resolution, QString const&) { return {}; }
};

} // namespace tl
