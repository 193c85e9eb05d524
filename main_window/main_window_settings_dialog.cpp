// The header's settings button (the settings dialog and what changes after it)
// and its information button (the about box with shortcuts and the tour).

#include "main_window.h"

#include "dialog_settings.h"
#include "photoshop_api.h"
#include "settings_keys.h"

#include "tl/app/languages.h"
#include "tl/image/image_freeimage.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/dialog_about.h"
#include "tl/widgets/text_fields.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

namespace keys = vireo::settings;

namespace {
Q_LOGGING_CATEGORY(log_settings_dialog, "vireo.settings_dialog")

// Where "Watch tutorials" leads.
QString const tutorials_url = QStringLiteral("https://tessaloom.com/vireo/tutorials");

// Either branch has to return only once the dialog is finished: the caller reads the settings
// right afterwards, and the dialog is a local object that is destroyed with its block. A function
// put into run_dialog must keep to that.
void run(MainWindow* window, QDialog& dialog)
{
    if (window->run_dialog)
        window->run_dialog(dialog);
    else
        dialog.exec();
}

} // namespace

// Values that need a comparison are read before the dialog opens and again after it has closed.
// The language is dealt with before the Photoshop version, because a restart ends the method
// early.
void MainWindow::show_settings_dialog()
{
    photoshop_bridge();
    QString const language_before = tl::get_language_suffix(keys::lang.name);
    auto const& version_key = tl::photoshop_api::default_ps_version_key;
    QString const version_before = settings.value(version_key.key, version_key.default_value).toString();

    {
        // The block destroys the dialog before the bridge can be replaced further down. The dialog
        // is given a plain pointer to that bridge, which must not outlive it.
        SettingsDialogParameters parameters;
        parameters.photoshop = photoshop.get();
        parameters.history_item_count = history_collection ? history_collection->size() : 0;
        dialog_settings dialog(parameters, this);
        dialog.set_color(view_background_color_custom);
        connect(&dialog, &dialog_settings::settingsChanged, this, &MainWindow::onPromptHistorySettingsChanged);
        run(this, dialog);
    }

    updateSendToButtonLabels();

    // Compared before the custom colour is read again. If the custom colour was red and on view, a
    // new custom blue is shown at once; if grey was on view, it stays grey. Compared after the
    // reload, red would no longer match blue and the first case would be missed.
    bool const custom_shown = view_background_color == view_background_color_custom;
    view_background_color_custom =
        settings.value(keys::view_background_color_custom.name, keys::view_background_color_custom_default)
            .value<QColor>();
    if (custom_shown)
        view_background_color = view_background_color_custom;

    QString const fallback =
        settings.value(keys::d50_fallback_profile.name, keys::d50_fallback_profile_default).toString();
    // Any other stored text leaves the shared fallback unchanged.
    if (fallback == QLatin1String("srgb"))
        tl::image_freeimage::non_d50_profile_fallback = 0;
    else if (fallback == QLatin1String("adobe"))
        tl::image_freeimage::non_d50_profile_fallback = 1;

    // A true result ends the method here: the bridge is not replaced, and the model list, picture
    // and thumbnails are not refreshed.
    if (tl::ask_for_application_restart_if_language_changed(this, language_before))
        return;

    QString const version_after = settings.value(version_key.key, version_key.default_value).toString();
    if (version_after != version_before) {
        qCInfo(log_settings_dialog, "Selected Photoshop version changed from '%s' to '%s'.",
               qUtf8Printable(version_before), qUtf8Printable(version_after));
        replace_photoshop_bridge(version_after);
    }

    // Refreshed even if the user changed nothing, since no record is kept here of which settings
    // the dialog touched.
    update_model_list();
    update_image(QRect());
    update_thumbnail_bar();
}

void MainWindow::show_program_info()
{
    tl::dialog_about about(this, true, QStringLiteral("#logobg{background-color:rgb(25,25,25);}"), 70, 20);

    auto* row = new QWidget(&about);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setSpacing(5);
    row_layout->addStretch();
    auto* tour_again = new button_round_vireo(tr("Show guided tour again"), row);
    auto* tutorials = new button_round_vireo(tr("Watch tutorials"), row);
    // The round ends take more than the plain button's margins: wide enough for the whole caption.
    for (button_round_vireo* b : {tour_again, tutorials})
        b->setMinimumWidth(b->caption_width_needed());
    row_layout->addWidget(tour_again, 0, Qt::AlignCenter);
    row_layout->addWidget(tutorials, 0, Qt::AlignCenter);
    row_layout->addStretch();
    about.layout->addWidget(row);
    // Fixes the size from the current hint and adds a fifth to the width: a hint of 500 gives 600.
    // A fixed size does not grow with widgets added later, so this is called again once the
    // shortcut table is in the layout.
    auto fix_size = [&about] {
        about.setFixedHeight(about.sizeHint().height());
        about.setFixedWidth(int(about.sizeHint().width() * 1.2));
    };
    fix_size();

    about.default_3rdparty_libs(true, true);

    auto* shortcuts = new tl::textedit(QString(), &about);
    shortcuts->setText(tr(
        "<h3>Shortcuts:</h3>\n<table>\n"
        "<tr><td>Left arrow key or A:</td><td>Loads the previous image (sorted by name)</td></tr>\n"
        "<tr><td>Right arrow key or D:</td><td>Loads the next image (sorted by name)</td></tr>\n"
        "<tr><td>CtXrl+0:</td><td>Fit image to view</td></tr>\n"
        "<tr><td>Alt+0:</td><td>Zoom to 1:1 (100%)</td></tr>\n"
        "<tr><td>Z:</td><td>Zoom to 1:1 (100%) view at the mouse cursor</td></tr>\n"
        "<tr><td>Q:</td><td>Toggles the photo editing area (eye icon)</td></tr>\n"
        "<tr><td>W:</td><td>Toggles color limit highlight mode</td></tr>\n"
        "<tr><td>CtXrl+C:</td><td>Copies the currently viewed image into the clipboard (without drawings)</td></tr>\n"
        "<tr><td>CtXrl+V:</td><td>Pastes an image from the clipboard</td></tr>\n"
        "<tr><td>F2 or Enter or Return:</td><td>Rename the currently loaded image file.</td></tr>\n"
        "<tr><td>F11:</td><td>Toggles fullscreen mode</td></tr>\n"
        "<tr><td>Escape:</td><td>Cancels dialog boxes, drawing mode and fullscreen mode. In this order one by "
        "one.</td></tr>\n"
        "<tr><td>Alt+I:</td><td>Toggles if image and monitor color profiles should be applied for the view</td></tr>\n"
        "</table>\n<br><br>\n"));
    // The marked names survive the Cmd rewrite of macOS; here the keys keep
    // their own names.
    QString html = shortcuts->toHtml();
    // The source text holds the Ctrl marker alone; this one can only come in through a
    // translation, since the text passes through tr().
    html.replace(QLatin1String("StXrg"), QLatin1String("Strg"));
    html.replace(QLatin1String("CtXrl"), QLatin1String("Ctrl"));
    // Replaces the whole document, so the cell padding has to be applied after it.
    shortcuts->setHtml(html);
    // The widest key cell would otherwise touch its description.
    for (QTextFrame* frame : shortcuts->document()->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            for (int row = 0; row < table->rows(); ++row) {
                // Column 0 holds the key names. The format is a copy and takes effect only when it
                // is set back into the cell. Inside this loop "row" is the table row and hides the
                // button row of the same name.
                QTextTableCell cell = table->cellAt(row, 0);
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                format.setRightPadding(12);
                cell.setFormat(format);
            }
    shortcuts->setReadOnly(true);
    shortcuts->setContextMenuPolicy(Qt::NoContextMenu);
    shortcuts->setFixedHeight(int(shortcuts->sizeHint().height() * 2.2));
    about.layout->addWidget(shortcuts);
    fix_size();

    // The dialog is the context object of both connections, so they end with it and the captured
    // reference is not used after its life. The tour starts while the dialog is still open;
    // close() then lets the call that shows it return.
    connect(tour_again, &QPushButton::clicked, &about, [this, &about] {
        start_guided_tour();
        about.close();
    });
    connect(tutorials, &QPushButton::clicked, &about, [this] {
        QUrl const url(tutorials_url);
        if (open_url)
            open_url(url);
        else
            QDesktopServices::openUrl(url);
    });

    // The helper run() does not fit here, because the fallback differs: this box is centred on the
    // window.
    if (run_dialog)
        run_dialog(about);
    else
        about.exec_centered_on(this);
}
