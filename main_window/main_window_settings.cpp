/*
 * Restores the window's state from the stored settings and writes it back. Loading fills members
 * and widgets, then starts a chain of timers that fits the view, computes the display and last of
 * all connects the view-change handler. A process-wide flag ties the two directions together:
 * loading with reopening switched on raises it, the first step of the chain lowers it, and a save
 * in between stops after the project folder. The save at quit also flushes the settings and
 * reports a failure once.
 */
#include "main_window.h"

#include "header_painting.h"

#include "settings_keys.h"
#include "widget_with_events.h"

#include "tl/app/message_box.h"
#include "tl/app/settings_format.h"
#include "tl/core/global_storage.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/widget_image_area.h"

#include "prompt_box.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace keys = vireo::settings;

namespace {

// While set, a save writes only the project folder: the window is still
// settling from the last session and must not overwrite it half-built.
const std::string dont_save_flag = "lc_dont_save_settings";

void set_dont_save() { tl::global_bools::insert(dont_save_flag, true); }
bool dont_save() { return tl::global_bools::value(dont_save_flag, false); }
void clear_dont_save() { tl::global_bools::erase(dont_save_flag); }

// The colour panel's faders and x8 toggles with their keys, in the order
// they are read and written.
std::array<std::pair<tl::fader_long_round*, keys::key>, 3> stored_faders(MainWindow const& w)
{
    // The pointers are read from the window at the time of the call, and both loops skip a null
    // one. Loading and saving share this table, so a fader added here, with the array size raised,
    // is covered in both directions.
    return {{{w.fader_contrast, keys::slider_contrast},
             {w.fader_chroma, keys::slider_chroma},
             {w.fader_luminance, keys::slider_luminance}}};
}

std::array<std::pair<tl::button_dark_flat*, keys::key>, 3> stored_toggles(MainWindow const& w)
{
    return {{{w.cb_multiply_chroma, keys::cb_multiply_chroma},
             {w.cb_multiply_contrast, keys::cb_multiply_contrast},
             {w.cb_multiply_luminance, keys::cb_multiply_luminance}}};
}

} // namespace

void MainWindow::load_settings(bool last_image)
{
    dir_save = settings.value(keys::dir_save.name).toString();

    auto const faders = stored_faders(*this);
    // A key that was never stored leaves the fader at its present value; toFloat() on the missing
    // value would force it to 0.
    for (auto const& [fader, key] : faders)
        if (fader && settings.contains(key.name))
            fader->setValue_float(settings.value(key.name).toFloat(), true);

    auto const toggles = stored_toggles(*this);
    for (auto const& [toggle, key] : toggles)
        if (toggle && settings.contains(key.name))
            toggle->setChecked(settings.value(key.name).toBool());

    view_background_color_custom =
        settings.value(keys::view_background_color_custom.name, keys::view_background_color_custom_default)
            .value<QColor>();
    view_background_color =
        settings.value(keys::view_background_color.name, keys::view_background_color_default).value<QColor>();

    project_folder_previous = keys::clean_previous_folders(settings.value(keys::project_folder_previous.name).toStringList());

    last_manually_selected_category = settings.value(keys::last_manually_selected_category.name).toString();

    QPoint const ratio = settings.value(keys::gen_aspect_ratio.name, QPoint(0, 0)).toPoint();
    // (0, 0) is what the check sees when nothing is stored. A stored (16, 9) that passes sets the
    // member, the prompt box and the caption "16:9"; a ratio that fails leaves all three as they
    // are.
    if (keys::usable_aspect_ratio(ratio)) {
        gen_aspect_ratio = ratio;
        if (prompt_box)
            prompt_box->setActiveVariantRatio(ratio.x(), ratio.y());
        if (combo_aspect_ratio)
            set_dropdown_caption(combo_aspect_ratio, QStringLiteral("%1:%2").arg(ratio.x()).arg(ratio.y()));
        update_gen_edit_warning_icon();
        update_token_prices(false);
    }

    bool const reopen = settings.value(keys::settings_reopen.name, keys::settings_reopen_default).toBool();
    if (reopen) {
        // Stays up for about 100 ms, until start_display_chain() lowers it as its first act. The
        // two lines belong together: without the timer, later saves would go on writing the
        // project folder alone.
        set_dont_save();
        QTimer::singleShot(100, this, [this] { start_display_chain(); });
    } else {
        // Without the chain nothing would ever compute the display: run it
        // once, without the save suppression.
        QTimer::singleShot(0, this, [this] { start_display_chain(); });
    }

    // Cleared first, so that loading again without a stored list gives an empty set and not the
    // old one.
    ai_models_disabled.clear();
    if (settings.contains(keys::ai_models_disabled.name))
        for (QString const& id : keys::disabled_model_ids(settings.value(keys::ai_models_disabled.name).toStringList()))
            ai_models_disabled.insert(id);

    if (!last_image)
        return;
    QString path = settings.value(keys::image_loaded.name).toString();
    // With reopening on, three candidates are tried in turn: the stored loaded image, the last
    // image written by save_settings(), and the preview picture under data_root. With it off, the
    // stored path is passed on as it is, whether or not the file exists.
    if (reopen && !QFileInfo(path).isFile()) {
        path = settings.value(keys::settings_file_last_image.name).toString();
        if (!QFileInfo(path).isFile())
            path = QDir(data_root).filePath(QStringLiteral("image_preview_data.png"));
    }
    // The folder's snapshot first: its listing serves the picture's neighbours.
    QString const folder = QFileInfo(dir_save).isDir() && !dir_save.isEmpty() ? dir_save
                                                                               : QFileInfo(path).absolutePath();
    set_newcomer_detector_path(folder);
    load_image(path);
    update_menu_project_folder();
}

void MainWindow::start_display_chain()
{
    clear_dont_save();
    zoom_to_fit();
    QTimer::singleShot(50, this, [this] {
        display_dirty = true;
        display_ready = true;
        update_icc_lut();
        update_image(QRect());
        QTimer::singleShot(50, this, [this] {
            // Fitted again before the handler is connected, so the view changes made by this chain
            // do not reach lambda_view_change. Each run of the chain adds a connection; a second
            // run would call the handler twice for one change.
            zoom_to_fit();
            if (navigator)
                connect(navigator, &tl::navigator_zoom_widget_2::view_changed, this, lambda_view_change);
        });
    });
}

void MainWindow::save_settings()
{
    settings.setValue(keys::dir_save.name, dir_save);
    if (dont_save())
        return;

    QString last_image;
    // Without a loaded picture an empty string is stored, which load_settings() passes over as not
    // being a file.
    if (image_area && !image_area->last_folder.isEmpty() && !image_area->last_file_name.isEmpty())
        last_image = QDir(image_area->last_folder).filePath(image_area->last_file_name);
    settings.setValue(keys::settings_file_last_image.name, last_image);

    auto const faders = stored_faders(*this);
    for (auto const& [fader, key] : faders)
        if (fader)
            settings.setValue(key.name, fader->value_float());

    auto const toggles = stored_toggles(*this);
    for (auto const& [toggle, key] : toggles)
        if (toggle)
            settings.setValue(key.name, toggle->isChecked());

    settings.setValue(keys::project_folder_previous.name, project_folder_previous);
    settings.setValue(keys::last_manually_selected_category.name, last_manually_selected_category);
    settings.setValue(keys::window_geometry.name, saveGeometry());
    settings.setValue(keys::gen_aspect_ratio.name, gen_aspect_ratio);
    settings.setValue(keys::current_ai_model_id.name, current_ai_model_id);
    if (header)
        settings.setValue(keys::header_height.name, header->height());
}

void MainWindow::save_settings_at_quit()
{
    save_settings();
    // sync() has to come before the check, so that the answer covers the values just written.
    settings.sync();
    if (tl::user_settings_saved() || told_settings_not_saved)
        return;
    // Set before the box opens: a second call that arrives while it is on screen finds the flag
    // set and shows no other box.
    told_settings_not_saved = true;
    tl::message_box::warning(this, tr("Settings not saved"),
                             tr("The settings could not be saved to:\n\n%1\n\nThe disk may be full. The settings "
                                "saved before are kept.")
                                 .arg(QDir::toNativeSeparators(settings.fileName())));
}

bool MainWindow::validate_settings()
{
    // True means that there is no project folder to use: dir_save was empty or its path is gone,
    // and it is now cleared. False means that the path exists and is kept.
    if (dir_save.isEmpty() || !QFileInfo::exists(dir_save)) {
        dir_save.clear();
        return true;
    }
    return false;
}
