// The guided tour's tips over the window, and the hooks that keep every panel
// open while it runs.

#include "main_window.h"

#include "prompt_box.h"
#include "scrollarea_with_events.h"
#include "settings_keys.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/widget_fold.h"
#include "tl/widgets/widget_resize_handle.h"

#include <QScrollBar>
#include <QTimer>

// Builds the tour's tips, installs the hooks that hold the panels open while it runs, and starts
// it after setup if the settings ask for it. The tips take their target widgets as they are at
// this moment, so the buttons, sidebars and prompt box have to be made before this is called. Each
// step change opens and locks the panels again, and closing the tour releases the locks and
// switches off the automatic start.
void MainWindow::setup_guided_tour()
{
    // For tips whose target sits far down the right sidebar. It scrolls to the end first and then
    // back just far enough to show the target; the ancestor test is there because
    // ensureWidgetVisible() works only for widgets inside the scroll area's content.
    auto scroll_right_to_end = [this](tl::guided_tour_widget& tip) {
        if (!sidebar_right)
            return;
        sidebar_right->verticalScrollBar()->setValue(sidebar_right->verticalScrollBar()->maximum());
        // In a low window the end of the bar can cut the target off at the top.
        if (tip.target && sidebar_right->widget() && sidebar_right->widget()->isAncestorOf(tip.target))
            sidebar_right->ensureWidgetVisible(tip.target, 0, 0);
    };
    // Without a prompt box these three targets are null, and their tips are still added.
    QWidget* add_to_library = prompt_box ? prompt_box->actionButton(tl::PromptBox::AddToLibrary) : nullptr;
    QWidget* history = prompt_box ? prompt_box->actionButton(tl::PromptBox::History) : nullptr;
    QWidget* tabs = prompt_box ? prompt_box->variantTabRow() : nullptr;

    // The arrow ends right of the folder icon, the part of the button that
    // shows while no folder is chosen; the icon stays free to click.
    tour.add(button_folder, {0.16, 0.5}, {0, 1.0}, tr("Choose\nWorkspace"), false, false, 80, 5, {75, 70}, {5, 140})
        ->anchor_at_arrow_tip();
    tour.add(combo_aspect_ratio, {0.05, 1.0}, {1.0, 0}, tr("Choose\nAI Model and\nAspect Ratio"), true, true, 0, 100,
             {5, 95}, {95, 5});
    tour.add(button_info, {0.3, 1.0}, {1.0, 0}, tr("Watch Tutorials or Reopen\nthis Guided Tour here."), true, true, 0,
             60, {0, 55}, {55, 5});
    tour.add(sidebar_left_scroll, {1.0, 0.5}, {0, 0.5}, tr("Drag & Drop\nReference\nImages here."), false, false, 120,
             20, {105, 55}, {5, 55});
    tour.add(button_edit, {0.05, 0.6}, {1.0, 0},
             tr("\"Edit\" includes the main image,\nwhile \"Create\" does not.\nReference images are always sent."),
             true, true, 0, 100, {0, 95}, {95, 5});
    tour.add(button_text_tool, {0, 0.1}, {1.0, 0}, tr("Make in-image annotations\nto tell the AI what to do."), true,
             true, 0, 50, {0, 25}, {100, 25})
        ->on_start(scroll_right_to_end);
    tour.add(add_to_library, {0.7, 0.8}, {1.0, 0}, tr("Save good prompts\nto your library."), true, true, 0, 65,
             {5, 70}, {70, 5});
    tour.add(tabs, {0.5, 1.0}, {0, 0},
             tr("Use tabs to use different\nprompts, aspect ratios, AI models\nor reference images in parallel."),
             false, false, 0, 70, {70, 70}, {5, 5});
    tour.add(fader_chroma, {0, 0.2}, {1.0, 0},
             tr("Make simple edits to your image without AI.\nDon't forget to save the result via the disk icon."),
             true, true, 0, 50, {0, 25}, {100, 25})
        ->on_start(scroll_right_to_end);
    tour.add(history, {0.6, 0.9}, {1.0, 0}, tr("Find used prompts\nin your history."), true, true, 0, 65, {5, 70},
             {70, 5});

    // A checked toggle means a collapsed panel. It is opened with click(), not setChecked(),
    // because only a click emits clicked, the signal on which the thumbnail bar's handler does the
    // resizing. That handler in turn refuses to collapse the bar while tour.current_step is 0 or
    // more.
    tour.on_step_changed = [this](int) {
        if (fold_photo) {
            // Unfolded before it is locked, so that the lock holds it in the open state.
            fold_photo->set_folded(false);
            fold_photo->locked = true;
        }
        if (header_resize_handle)
            header_resize_handle->resize_disabled = true;
        // Every panel stays open while a tip points into it.
        for (QAbstractButton* toggle : {static_cast<QAbstractButton*>(button_collapse_left),
                                        static_cast<QAbstractButton*>(button_collapse_right),
                                        static_cast<QAbstractButton*>(header_fold_button),
                                        static_cast<QAbstractButton*>(button_collapse_thumbnails)})
            if (toggle && toggle->isChecked())
                toggle->click();
    };
    // Undoes only the locks: panels opened for the tour stay open, whatever their state was before
    // it.
    tour.on_close = [this] {
        // Stored on every close, however far the tour got, so the next start of the window doesn't
        // bring it up by itself.
        settings.setValue(vireo::settings::start_tour.name, false);
        if (fold_photo)
            fold_photo->locked = false;
        if (header_resize_handle)
            header_resize_handle->resize_disabled = false;
    };

    // Started from the event loop, so the code that is setting up the window returns first.
    if (settings.value(vireo::settings::start_tour.name, vireo::settings::start_tour_default).toBool())
        QTimer::singleShot(1, this, [this] { start_guided_tour(); });
}

// Doesn't look at the start setting, so the tour can be run again after it has been closed once;
// it begins at the first tip each time.
void MainWindow::start_guided_tour()
{
    tour.set_step(0);
    tour.update_widgets();
}
