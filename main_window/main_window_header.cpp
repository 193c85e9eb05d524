// Header bar: logo, prompt box, model and ratio drop-downs, Create and Edit,
// Selection and True Size toggles, settings and info, fold button and handle.
#include "main_window.h"

#include "glow_effect.h"
#include "header_layout.h"
#include "header_painting.h"
#include "panel.h"
#include "settings_keys.h"
#include "widget_with_events.h"

#include "prompt_box.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/label.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/widget_resize_handle.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The settings and info buttons: a 20-pixel icon without frame.
tl::button_dark* make_header_icon_button(QString const& icon, QString const& tooltip)
{
    // The button is created without a parent. It gets one when the column it sits in joins the
    // header layout, and from then on the header's widget tree deletes it.
    auto* button = new tl::button_dark;
    button->setFixedSize(20, 20);
    button->set_icon(icon, -1, -1, tl::pixel_argb::from_rgba(240, 240, 240), tl::pixel_argb::from_rgba(129, 136, 133));
    button->set_type(QStringLiteral("blank"));
    button->scale_icon = true;
    button->scaled_icon_width = 20;
    button->setToolTip(tooltip);
    return button;
}

} // namespace

// Builds the whole bar and stores its widgets in members that fold_header and the width
// measurement below rely on, so it has to run before either of them. The returned header has no
// parent yet; the caller must place it in a layout or give it an owner.
QWidget* MainWindow::setup_layout_header()
{
    header = new tl::widget_with_events;
    header->setObjectName(QStringLiteral("header"));
    // A plain QWidget subclass paints its style sheet only when asked to.
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(
        QStringLiteral("#header{border-bottom:1px solid rgb(100,100,100);background-color:rgb(47,47,47);}"));
    // A missing setting falls back to the default, and a value that is not a number becomes 0
    // through toInt, so the helper has to cope with 0 as well as with real heights.
    int const height = header_height_from_stored(
        settings.value(vireo::settings::header_height.name, vireo::settings::header_height_default).toInt());
    // Only the lower bound follows the stored height. The upper bound stays open so that the bar
    // can grow.
    header->setMinimumHeight(height);
    header->setMaximumHeight(QWIDGETSIZE_MAX);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);

    header_inner = new tl::widget_with_events;
    // The inner area asks for 10 pixels less than the header, which leaves room for the resize
    // handle under it: a height of 120 gives 110 here.
    header_inner->setMinimumHeight(height - 10);
    header_inner->setMaximumHeight(QWIDGETSIZE_MAX);
    header_inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* outer = new QVBoxLayout(header);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Stretch 1 hands surplus height to the inner area, while the handle, added without stretch,
    // gets none of it.
    outer->addWidget(header_inner, 1);
    header_resize_handle = new widget_resize_handle(header, header_inner);
    outer->addWidget(header_resize_handle);
    // A new height is stored at once, so the next start picks it up. The image update waits for a
    // 1 ms timer so that pending layout work can run first; with the window as context, the timer
    // does nothing once the window is gone.
    connect(header_resize_handle, &widget_resize_handle::heightChanged, this, [this](int h) {
        settings.setValue(vireo::settings::header_height.name, h);
        tour.update_widgets();
        QTimer::singleShot(1, this, [this] { update_image(QRect()); });
    });

    // A child of the window, so it stays visible over the folded strip.
    header_fold_button = new tl::button_dark_flat(QString(), this);
    header_fold_button->move(10, 0);
    header_fold_button->setFixedSize(header_fold_button_size);
    header_fold_button->setCheckable(true);
    header_fold_button->set_type(QStringLiteral("blank"));
    header_fold_button->custom_paint_ex = [this](QPainter& p, QPushButton*) {
        draw_button_fold(header_fold_button, p, image_arrow_up, image_arrow_down);
    };
    // This listens to clicked and not toggled, because fold_header may call setChecked itself.
    // That emits toggled but not clicked, so the handler is not entered again.
    connect(header_fold_button, &QPushButton::clicked, this, [this](bool checked) { fold_header(checked); });
    // The button belongs to no layout, so it has to be repositioned by hand whenever the header
    // changes size, folding included. Raising it keeps it above sibling widgets that would
    // otherwise cover it.
    header->on_resize = [this](QResizeEvent*) {
        header_fold_button->move(header_fold_button_position(header->geometry(), header_fold_button->size()));
        header_fold_button->raise();
    };

    header_layout = new QHBoxLayout(header_inner);
    header_layout->setContentsMargins(20, 10, 20, 10);
    header_layout->setSpacing(20);
    header_layout->setAlignment(Qt::AlignTop);

    auto* logo = new tl::label;
    // The logo takes half the pixel size of its image, so a 300 by 80 image would fill 150 by 40.
    // Integer division drops the odd pixel.
    logo->setFixedSize(header_logo_image().width() / 2, header_logo_image().height() / 2);
    // The pointer is captured by value, since the local variable is gone by the time painting
    // happens.
    logo->custom_paint = [logo](QPainter& p) { draw_header_logo(p, logo); };
    header_layout->addWidget(logo, 0, Qt::AlignTop);
    header_layout->addSpacing(5);

    prompt_box = new tl::PromptBox(this, true, make_prompt_action_button);
    prompt_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    prompt_box->setAllowVariants(true);
    // Variant 0 is preset only from a usable ratio. This comes before variantsChanged is
    // connected, so the preset cannot trigger a price update while the Create and Edit buttons do
    // not exist yet.
    if (vireo::settings::usable_aspect_ratio(gen_aspect_ratio))
        prompt_box->setVariantModelAndRatio(0, current_ai_model_id, ai_models.value(current_ai_model_id).name,
                                            gen_aspect_ratio.x(), gen_aspect_ratio.y());
    prompt_box->setActionButtonState(tl::PromptBox::LoadFromPicture, tl::PromptBox::Dimmed);
    connect(prompt_box, &tl::PromptBox::backButtonClicked, this, &MainWindow::loadPromptFromExifToGui);
    connect(prompt_box, &tl::PromptBox::plusButtonClicked, this, &MainWindow::addCurrentPromptToLibraryFromGui);
    connect(prompt_box, &tl::PromptBox::promptSettingsButtonClicked, this, &MainWindow::show_image_system_prompt_dialog);
    connect(prompt_box, &tl::PromptBox::aiChatButtonClicked, this, &MainWindow::show_prompt_assistant);
    connect(prompt_box, &tl::PromptBox::variantsChanged, this, [this] { update_token_prices(false); });
    // As the one item here with a stretch factor, the prompt box absorbs the spare width of the
    // window.
    header_layout->addWidget(prompt_box, 1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto row = [] {
        auto* r = new QHBoxLayout;
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(5);
        return r;
    };
    // A row of a round button before a drop-down.
    auto request_row = [this, &row, &column](QString const& caption, QString const& button_caption,
                                             tl::native_button_combobox*& dropdown, button_round_vireo*& button) {
        // The last two parameters are references to member pointers, so each call fills in the
        // members passed to it. They are null or unset until then.
        auto* r = row();
        r->addSpacing(15);
        dropdown = new tl::native_button_combobox(caption, this);
        dropdown->wheel_enabled = false;
        style_dropdown(dropdown);
        dropdown->setFixedSize(160, 30);
        dropdown->custom_paint = [d = dropdown](QPainter& p) { draw_button_combobox(p, d); };
        r->addWidget(dropdown);
        button = new button_round_vireo(button_caption, QStringLiteral(":/images/button_gen_edit_create.png"));
        // Inserting at index 0 puts the button ahead of the spacing and the drop-down that were
        // added earlier.
        r->insertWidget(0, button, 0, Qt::AlignVCenter);
        column->addLayout(r);
    };
    request_row(QStringLiteral("Nano Banana"), tr("Create (★8)"), combo_ai_model, button_create);
    // Model names are shortened so that the part that tells them apart shows.
    combo_ai_model->setProperty(dropdown_model_names, QStringList());
    request_row(tr("Select Aspect Ratio"), tr("Edit (★12)"), combo_aspect_ratio, button_edit);
    set_dropdown_caption(combo_aspect_ratio, combo_aspect_ratio->text);

    // Measuring borrows button_create, so this must come after the first request_row call. Both
    // buttons get the same width, which keeps the two drop-downs aligned and stops them moving
    // when a caption changes.
    int const button_width = getMaxGenCreateEditReplaceCropButtonWidth();
    button_create->setFixedWidth(button_width);
    button_edit->setFixedWidth(button_width);
    // The flag tells the shared handler which button was pressed: true for Create, false for Edit.
    connect(button_create, &QPushButton::clicked, this, [this] { ai_button_clicked(true); });
    connect(button_edit, &QPushButton::clicked, this, [this] { ai_button_clicked(false); });

    auto* row_toggles = row();
    button_selection = new checkbox_special(tr("Selection"), nullptr, false);
    row_toggles->addWidget(button_selection);
    row_toggles->addSpacing(15);
    row_toggles->addSpacing(10);
    button_true_size = new checkbox_special(tr("True Size Editing"), nullptr, false);
    button_true_size->setToolTip(tr("When enabled, the AI result is center-cropped to the original aspect ratio "
                                    "and scaled to the original image size."));
    row_toggles->addWidget(button_true_size);
    row_toggles->addStretch(1);
    column->addLayout(row_toggles);
    // Using toggled means that changes made from code refresh the prices, image and warning icon
    // too, not just clicks by the user.
    connect(button_selection, &QCheckBox::toggled, this, [this] {
        update_token_prices(false);
        update_image(QRect());
        update_gen_edit_warning_icon();
    });

    header_layout->addLayout(column);
    header_layout->setAlignment(column, Qt::AlignTop);
    button_selection->setFixedWidth(button_width);
    // The fixed size set in request_row makes this minimum width 160, so the toggle is as wide as
    // the drop-downs above it.
    button_true_size->setFixedWidth(combo_ai_model->minimumWidth());

    header_layout->addSpacing(header_column_spacing(button_edit->sizeHint().width()));

    auto* last = new QVBoxLayout;
    last->setContentsMargins(0, 0, 0, 0);
    last->setSpacing(5);
    last->addSpacing(5);
    button_settings = make_header_icon_button(QStringLiteral(":/images/icon_settings.png"), tr("Show settings dialog"));
    last->addWidget(button_settings);
    last->addSpacing(9);
    button_info =
        make_header_icon_button(QStringLiteral(":/images/icon_info.png"), tr("Show informations about this program"));
    last->addWidget(button_info);
    connect(button_settings, &QPushButton::clicked, this, &MainWindow::show_settings_dialog);
    connect(button_info, &QPushButton::clicked, this, &MainWindow::show_program_info);
    header_layout->addLayout(last);
    header_layout->setAlignment(last, Qt::AlignTop);

    return header;
}

void MainWindow::setup_layout_ai_actions(QVBoxLayout* layout)
{
    // The row and its widgets pass to the given layout, which must not be null.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);
    row->addWidget(new tl::panel(new QHBoxLayout, false));
    row->addWidget(new tl::button_dark(tr("Remove BG")));
    row->addWidget(new tl::button_dark(tr("AI Upscale")));
    layout->addLayout(row);
}

void MainWindow::fold_header(bool folded)
{
    // A step of 0 or more means the tour is running, and then the bar is kept open: the button is
    // unchecked again and the request is treated as unfolding.
    if (tour.current_step >= 0) {
        header_fold_button->setChecked(false);
        folded = false;
    }
    if (folded) {
        // setFixedHeight pins both the minimum and the maximum to 12, which is why the other
        // branch has to set both again before the bar can grow.
        header->setFixedHeight(12);
        header_inner->hide();
    } else {
        header->setMinimumHeight(85);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        header_inner->show();
    }
    // The image is refreshed after the event loop has had a chance to apply the new header height,
    // as with the resize handle.
    QTimer::singleShot(1, this, [this] { update_image(QRect()); });
}

void MainWindow::style_dropdown(tl::native_button_combobox* dropdown)
{
    // A null pointer is ignored.
    if (dropdown)
        dropdown->popup_style = dark_dropdown_popup_style;
}

void MainWindow::applyGlowEffect(QWidget* widget, int duration_ms) { apply_glow_effect(widget, duration_ms); }

int MainWindow::getMaxGenCreateEditReplaceCropButtonWidth()
{
    // The live button serves as the measuring device, so its caption is saved here and put back
    // before returning. Its size hint then reflects the real font and style.
    QString const kept = button_create->text();
    int widest = 0;
    // Captions are measured in their translated form. A longer caption used on these buttons must
    // be listed here too, or it may not fit the fixed width.
    for (QString const& caption : {tr("Create (★%1)"), tr("Edit (★%1)"), tr("Replace (★%1)"), tr("Crop (★%1)"),
                                   tr("Edit to Ratio (★%1)"), tr("Edit Original (★%1)")}) {
        // Three digits stand in for the price, so "Crop (★%1)" is measured as "Crop (★000)" and
        // there is room for prices up to 999.
        button_create->setText(caption.arg(QStringLiteral("000")));
        widest = std::max(widest, button_create->sizeHint().width());
    }
    button_create->setText(kept);
    return widest;
}


