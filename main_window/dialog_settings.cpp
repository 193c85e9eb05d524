/*
 * Builds the settings dialog in code and carries its values to and from the settings store. The
 * constructor fills the widgets from the stored values and from the main window's model list;
 * edits then stay in the widgets until accept() checks them, stores them through write() and emits
 * settingsChanged. Closing the dialog another way stores nothing. Two static hooks can stand in
 * for the colour dialog and watch each write.
 */
#include "dialog_settings.h"

#include "main_window.h"
#include "photoshop_api.h"
#include "photoshop_version_selector.h"
#include "scrollarea_with_events.h"
#include "settings_keys.h"

#include "tl/app/languages.h"
#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/checkbox.h"
#include "tl/widgets/combobox.h"
#include "tl/widgets/label.h"
#include "tl/widgets/text_fields.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace keys = vireo::settings;

namespace {

// The validator and accept() both use these limits, but the error message spells out 10 and 10000
// itself and has to be changed with them.
int const history_limit_min = 10;
int const history_limit_max = 10000;

// The pages each provider publishes on what it does with the data it is sent.
struct vendor_section
{
    // Compared with the vendor field of the main window's models, so the spelling must match
    // exactly.
    char const* vendor;
    char const* heading;
    char const* link;
};
// The sections appear in this order. A model is listed only under a vendor named here, so a new
// vendor needs its own row.
vendor_section const vendor_sections[] = {
    {"google", "<h3>Google</h3>", "https://ai.google.dev/gemini-api/terms"},
    {"openai", "<h3>Open AI</h3>", "https://openai.com/policies/row-terms-of-use/"},
    {"bytedance", "<h3>ByteDance</h3>", "https://www.byteplus.com/en/legal/terms-of-service"},
    {"bfl", "<h3>Black Forest Labs</h3>", "https://bfl.ai/legal/terms-of-service"},
};

// The fixed height also overrules the vertical Expanding policy that make_combo sets.
void style_editor(QWidget* w)
{
    w->setFixedHeight(22);
    w->setMinimumWidth(100);
}

tl::combobox_flat* make_combo(QWidget* parent)
{
    auto* combo = new tl::combobox_flat(parent);
    combo->setMaxVisibleItems(5);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    style_editor(combo);
    return combo;
}

QLabel* row_label(QString const& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Returns a reference to a static, so assigning to it replaces the picker for every dialog in the
// process. While it is empty, pick_colour() opens the standard colour dialog.
std::function<QColor(QColor const&)>& dialog_settings::colour_picker()
{
    static std::function<QColor(QColor const&)> picker;
    return picker;
}

// Shared by the whole process like the picker; while it is empty, write() only stores.
std::function<void(QString const&, QVariant const&)>& dialog_settings::write_observer()
{
    static std::function<void(QString const&, QVariant const&)> observer;
    return observer;
}

// The observer is called after the value is set, so it can already read the new value from the
// settings.
void dialog_settings::write(char const* key, QVariant const& value)
{
    settings.setValue(QLatin1String(key), value);
    if (auto const& observer = write_observer())
        observer(QLatin1String(key), value);
}

dialog_settings::dialog_settings(SettingsDialogParameters const& parameters, QWidget* parent)
    : QDialog(parent), history_item_count(parameters.history_item_count)
{
    // The style sheet selects the dialog by this name, which keeps the background colour off its
    // child widgets.
    setObjectName(QStringLiteral("dialog"));
    setStyleSheet(QStringLiteral(
        "#dialog{background-color:rgb(47,47,47);color:rgb(220,220,220);}QLabel{color:rgb(220,220,220);}"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Settings"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(10);

    grid->addWidget(row_label(tr("Language:"), this), 0, 0);
    language = make_combo(this);
    // The constructor later selects by position, German at 0 and English at 1, so the order of
    // these two items matters.
    language->addItem(QStringLiteral("Deutsch"), QStringLiteral("de"));
    language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    grid->addWidget(language, 0, 1, 1, 3);

    grid->addWidget(row_label(tr("Custom Background Color:"), this), 1, 0);
    color_button = new tl::button_dark(this);
    color_button->setFixedSize(24, 24);
    // Leaves 4 pixels free on each side, a 16 x 16 swatch on the 24 x 24 button. An invalid colour
    // paints no swatch.
    color_button->custom_paint = [this](QPainter& p) {
        if (chosen_color.isValid())
            p.fillRect(color_button->rect().adjusted(4, 4, -4, -4), chosen_color);
    };
    connect(color_button, &QPushButton::clicked, this, &dialog_settings::pick_colour);
    grid->addWidget(color_button, 1, 1);

    grid->addWidget(row_label(tr("Prompt History Limit:"), this), 2, 0);
    history_limit = new tl::lineedit(this);
    // Restrains typing only: a text such as "5" is an intermediate state that can stay in the
    // field, so accept() checks the range again.
    history_limit->setValidator(new QIntValidator(history_limit_min, history_limit_max, history_limit));
    style_editor(history_limit);
    grid->addWidget(history_limit, 2, 1, 1, 3);

    save_prompt = new tl::checkbox(tr("Save Prompt in Metadata"), this,
                                   settings.value(keys::metadata_save_prompt.name, keys::metadata_save_prompt_default)
                                       .toBool());
    save_prompt->setToolTip(tr("If enabled, the prompt for the AI is saved into the image metadata."));
    grid->addWidget(save_prompt, 3, 1, 1, 3);
    save_ai_model = new tl::checkbox(
        tr("Save AI Model in Metadata"), this,
        settings.value(keys::metadata_save_ai_model.name, keys::metadata_save_ai_model_default).toBool());
    save_ai_model->setToolTip(
        tr("If enabled, the AI Model used to generate the image is saved into the image metadata."));
    grid->addWidget(save_ai_model, 4, 1, 1, 3);

    grid->addWidget(row_label(tr("Thumbnail sorting:"), this), 5, 0);
    thumbnail_order = make_combo(this);
    // The second argument is what gets stored; the translated label is only shown.
    thumbnail_order->addItem(tr("Name"), QStringLiteral("name"));
    thumbnail_order->addItem(tr("Creation time (youngest left)"), QStringLiteral("creation"));
    thumbnail_order->addItem(tr("Creation time (oldest left)"), QStringLiteral("creation_rev"));
    thumbnail_order->addItem(tr("Modification time (youngest left)"), QStringLiteral("modification"));
    thumbnail_order->addItem(tr("Modification time (oldest left)"), QStringLiteral("modification_rev"));
    grid->addWidget(thumbnail_order, 5, 1, 1, 3);

    grid->addWidget(row_label(tr("When deleting a file:"), this), 6, 0);
    file_deletion = make_combo(this);
    // Trash has to stay at index 0 and permanent deletion at 1, as the selection further down
    // relies on it.
    file_deletion->addItem(tr("Move to trash"), QStringLiteral("trash"));
    file_deletion->addItem(tr("Delete permanently"), QStringLiteral("permanently"));
    grid->addWidget(file_deletion, 6, 1, 1, 3);

    // The next free grid row. Without the Photoshop rows the heading, list and OK button take rows
    // 7, 8 and 9; with them 9, 10 and 11.
    int row = 7;
    if (parameters.photoshop)
        version_selector = tl::photoshop_api::create_version_selector(
            &settings, false, true, tl::photoshop_api::default_ps_version_key, this);
    // The selector is tested itself rather than the parameter, so a null result from its creation
    // leaves out both Photoshop rows. full_resolution is created only in here, which is why
    // accept() tests it before use.
    if (version_selector) {
        grid->addWidget(row_label(tr("Photoshop Version:"), this), 7, 0);
        style_editor(version_selector);
        grid->addWidget(version_selector, 7, 1);
        grid->setRowMinimumHeight(7, 10);
        full_resolution = new tl::checkbox(
            tr("Transfer full resolution images from Photoshop"), this,
            settings.value(keys::photoshop_transfer_full_res.name, keys::photoshop_transfer_full_res_default)
                .toBool());
        full_resolution->setToolTip(
            tr("If you use the image only for color correction purposes uncheck this box for faster image "
               "transfer.\nIf you want to use the color graded image you can check this box to get the full "
               "resolution image from Photoshop (be prepared to wait several seconds)."));
        grid->addWidget(full_resolution, 8, 1, 1, 3);
        row = 9;
    }

    auto* models_heading = new QLabel(tr("Activated AI Models:"), this);
    grid->addWidget(models_heading, row, 0, 1, 4, Qt::AlignLeft);

    auto* scroll = new tl::scrollarea_with_events(this);
    scroll->setObjectName(QStringLiteral("scrollarea_widget"));
    scroll->setStyleSheet(QStringLiteral("#scrollarea_widget{background-color:rgb(40,40,40);border:none;}"));
    scroll->setFixedHeight(280);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrollarea_widget"));
    content->setStyleSheet(QStringLiteral(
        "#scrollarea_widget{background-color:rgb(40,40,40);}*{background:transparent;}QToolTip{border:1px solid "
        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    auto* list = new QGridLayout(content);
    list->setContentsMargins(10, 10, 10, 10);
    list->setSpacing(5);
    int list_row = 0;

    // Without a main window the id list stays empty, so neither the comparison nor the loop over
    // the models dereferences the null pointer.
    MainWindow* const window = MainWindow::instance_;
    QStringList ids = window ? window->ai_models.keys() : QStringList();
    // Sorts by displayed name without regard to case; equal names keep the order in which keys()
    // gave them.
    std::stable_sort(ids.begin(), ids.end(), [window](QString const& a, QString const& b) {
        return window->ai_models.value(a).name.compare(window->ai_models.value(b).name, Qt::CaseInsensitive) < 0;
    });
    for (vendor_section const& section : vendor_sections) {
        QString const vendor = QString::fromLatin1(section.vendor);
        list->addWidget(new tl::label(QString::fromLatin1(section.heading), content), list_row++, 0);
        if (vendor == QLatin1String("bfl"))
            list->addWidget(
                new tl::label(tr("<div style=\"color:#FF8080;\">Warning: Black Forest Labs reserves very extensive "
                                 "rights<br>to the images you send to their Flux AI models.<br>This includes, among "
                                 "other things, AI model training. See:</div>"),
                              content),
                list_row++, 0);
        // One arg() call replaces both %1, the target and the visible text.
        auto* link = new tl::label(QStringLiteral("<a style=\"color:#728a84;\" href=\"%1\">%1</a>")
                                       .arg(QString::fromLatin1(section.link)),
                                   content);
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        list->addWidget(link, list_row++, 0);
        for (QString const& id : ids) {
            // The sorted list is walked once per section, so the models keep their name order
            // within each vendor.
            if (window->ai_models.value(id).vendor != vendor)
                continue;
            // A tick means enabled, while the main window keeps the disabled ids, hence the
            // negation.
            auto* box = new tl::checkbox(window->ai_models.value(id).name, content,
                                         !window->ai_models_disabled.contains(id));
            list->addWidget(box, list_row++, 0);
            // accept() reads the ticks back through these pairs, so a box missing here would never
            // be stored.
            model_list.emplace_back(id, box);
        }
        // An empty label separates the sections. The test by name works because bfl is the last
        // row of the table; a section added after it would follow without a gap.
        if (vendor != QLatin1String("bfl"))
            list->addWidget(new tl::label(QString(), content), list_row++, 0);
    }
    scroll->setWidget(content);
    // Taken once the rows are in, so that the size hint covers the widest of them.
    scroll->setMinimumWidth(content->sizeHint().width() + 15);
    grid->addWidget(scroll, row + 1, 0, 1, 4, Qt::AlignTop);

    auto* ok = new tl::button_dark(tr("OK"), this);
    ok->set_extra_padding(20);
    ok->setFixedHeight(22);
    ok->setMinimumWidth(60);
    // Enter in the dialog then presses this button.
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral(
        "QPushButton{color:rgb(220,220,220);border:none;text-align:center;background-color:rgb(36,36,36);}"
        "QPushButton::hover{color:#f0f0f0;}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
        "background-color:rgb(47,47,47);}"));
    connect(ok, &QPushButton::clicked, this, &dialog_settings::accept);
    grid->addWidget(ok, row + 2, 1, 1, 3, Qt::AlignRight);
    // Column 3 takes the spare width, so the colour button in column 1 is not spread across the
    // row.
    grid->setColumnStretch(3, 1);

    history_limit->setText(QString::number(
        settings.value(keys::prompt_history_limit.name, keys::prompt_history_limit_default).toInt()));
    // Any language other than German selects English.
    language->setCurrentIndex(tl::get_language_suffix(keys::lang.name) == QLatin1String("de") ? 0 : 1);
    // Only the stored text "trash" selects the first item; anything else shows permanent deletion.
    file_deletion->setCurrentIndex(
        settings.value(keys::on_file_delete.name, keys::on_file_delete_default).toString() == QLatin1String("trash")
            ? 0
            : 1);
    // findData() gives -1 for a stored order that is not listed, and the first item, by name, is
    // chosen then.
    int const order = thumbnail_order->findData(
        settings.value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString());
    thumbnail_order->setCurrentIndex(order < 0 ? 0 : order);

    // Comes last because the hint needs all rows in place. Only the height is fixed; the width can
    // still be changed.
    setFixedHeight(sizeHint().height());
}

dialog_settings::~dialog_settings() = default;

// The constructor does not read the colour from the settings, so it reaches the dialog through
// here. update() has the button painted again, and custom_paint then uses the new colour.
void dialog_settings::set_color(QColor const& c)
{
    chosen_color = c;
    color_button->update();
}

void dialog_settings::pick_colour()
{
    auto const& picker = colour_picker();
    QColor const c = picker ? picker(chosen_color) : QColorDialog::getColor(chosen_color, nullptr, QString());
    // Cancelling the colour dialog returns an invalid colour, which keeps the previous choice.
    if (c.isValid())
        set_color(c);
}

// An open drop-down list is a window of its own, so these two are hidden before the dialog closes.
void dialog_settings::closeEvent(QCloseEvent* event)
{
    language->hidePopup();
    file_deletion->hidePopup();
    QDialog::closeEvent(event);
}

// Both checks come before the first change, so an early return leaves the settings and the main
// window's disabled models untouched and the dialog open.
void dialog_settings::accept()
{
    bool number = false;
    int const n = history_limit->text().toInt(&number, 10);
    int const stored = settings.value(keys::prompt_history_limit.name, keys::prompt_history_limit_default).toInt();
    // Empty or non-numeric text clears number. The field then returns to the stored limit.
    if (!number || n < history_limit_min || n > history_limit_max) {
        tl::message_box::critical(this, tr("Invalid Prompt History Limit"),
                                  tr("Prompt History Limit must be a number between 10 and 10000."));
        history_limit->setText(QString::number(stored));
        return;
    }
    // Asks only when the lower limit would cost items: going from 500 to 100 with 340 items warns
    // about 240, while with 80 items it asks nothing.
    if (n != stored && history_item_count > 0 && n < history_item_count) {
        auto const answer = tl::message_box::question(
            this, tr("Delete Prompt History Items"),
            tr("Reducing the prompt history limit to %1 will delete %2 history items.\n\nDo you want to continue?")
                .arg(n)
                .arg(history_item_count - n));
        // Closing the question without an answer counts as a refusal too, since only Yes goes on.
        if (answer != QMessageBox::Yes) {
            history_limit->setText(QString::number(stored));
            return;
        }
    }

    // The list to be stored and the main window's live set are rebuilt together from the boxes.
    // The set is cleared first so that models ticked again drop out of it.
    QStringList disabled;
    MainWindow* const window = MainWindow::instance_;
    if (window)
        window->ai_models_disabled.clear();
    for (auto const& [id, box] : model_list)
        if (!box->isChecked()) {
            disabled << id;
            if (window)
                window->ai_models_disabled.insert(id);
        }

    write(keys::ai_models_disabled.name, disabled);
    // currentData() gives the untranslated value attached to each item, so what is stored does not
    // depend on the display language.
    write(keys::lang.name, language->currentData().toString());
    write(keys::on_file_delete.name, file_deletion->currentData().toString());
    write(keys::view_background_color_custom.name, chosen_color);
    write(keys::prompt_history_limit.name, n);
    write(keys::thumbnail_sorting.name, thumbnail_order->currentData().toString());
    write(keys::metadata_save_prompt.name, save_prompt->isChecked());
    write(keys::metadata_save_ai_model.name, save_ai_model->isChecked());
    // Without the Photoshop rows there is no box, and the stored choice stays as it was.
    if (full_resolution)
        write(keys::photoshop_transfer_full_res.name, full_resolution->isChecked());
    // Written out before the signal, so a listener that reads the settings through its own object
    // finds the new values.
    settings.sync();

    // Emitted before the dialog is closed, so directly connected listeners run while it still
    // exists and is open.
    emit settingsChanged();
    QDialog::accept();
}
