// Model catalogue, prices, token display and the Create/Edit mode icon.
#include "main_window.h"

#include "header_painting.h"
#include "model_choice.h"
#include "settings_keys.h"

#include "prompt_box.h"
#include "ref_image_bar.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/label.h"
#include "tl/widgets/native_button_combobox.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
// Takes the image models from the proxy, sets aside those switched off in the settings and fills
// the model dropdown with the rest. Whether a model comes from a rebuild of the list or from a
// click on an entry, it passes through set_ai_model, which carries it to the active tab, the
// reference limit and the aspect ratio dropdown. That method ends in set_gen_size, so the ratio
// follows the model. ai_models and ai_models_disabled must be filled, in that order, before the
// other methods read them.
Q_LOGGING_CATEGORY(log_model_list, "vireo.model_list")

QString const popup_entry_style = QStringLiteral("QPushButton{text-align:left;background:transparent;}");

void add_entry_style(QPushButton* entry)
{
    if (entry)
        entry->setStyleSheet(entry->styleSheet() + popup_entry_style);
}
} // namespace

void MainWindow::update_model_list()
{
    ai_models = proxy.get_available_models(tl::api_proxy::ai_model_type::image);
    ai_models_disabled = vireo::update_model_switches(settings, ai_models);
    QMap<QString, tl::api_proxy::ai_model_info> const enabled = ai_models_enabled();
    if (!combo_ai_model)
        return;
    combo_ai_model->clear();
    QStringList names;
    for (tl::api_proxy::ai_model_info const& model : qAsConst(ai_models))
        names << model.name;
    // Names of the whole catalogue, switched-off models included, unlike the entries added below.
    combo_ai_model->setProperty(dropdown_model_names, names);
    // Two cases share this row: an empty catalogue, or one whose models are all switched off. The
    // row does nothing when clicked, and the current model stays as it was.
    if (enabled.isEmpty()) {
        combo_ai_model->add_button(ai_models.isEmpty() ? tr("No models available")
                                                       : tr("No models activated, check your settings."),
                                   [] {});
        combo_ai_model->setCurrentIndex(0);
        return;
    }

    // Ends as the largest limit among the enabled models, but at least 1: limits of 0, 4 and 10
    // give 10, a lone 0 gives 1.
    max_reference_slots = 1;
    model_reference_limit = 0;
    for (QString const& id : vireo::ids_by_name(enabled)) {
        // enabled is const, so operator[] returns a copy, which this reference keeps alive for one
        // pass of the loop.
        tl::api_proxy::ai_model_info const& model = enabled[id];
        qCDebug(log_model_list, "Model: %s (id=%s)", qUtf8Printable(model.name), qUtf8Printable(id));
        max_reference_slots = std::max(max_reference_slots, model.max_reference_images);
        QString const name = model.name;
        add_entry_style(combo_ai_model->add_button(name, [this, id, name] { set_ai_model(id, name); }));
    }
    combo_ai_model->add_separator();
    add_entry_style(combo_ai_model->add_button(tr("Activate More"), [this] {
        if (button_settings)
            button_settings->click();
    }));
    syncRefSlotUIToCurrentTab();

    // The model chosen in this session stays chosen when the list is rebuilt
    // (after the settings dialog); at start it is the one saved last.
    QString const preferred = current_ai_model_id.isEmpty()
                                  ? settings.value(vireo::settings::current_ai_model_id.name).toString()
                                  : current_ai_model_id;
    QString const chosen = vireo::choose_model(ai_models, ai_models_disabled, preferred);
    set_ai_model(chosen, ai_models.value(chosen).name);
    update_gen_edit_warning_icon();
    update_token_prices(false);
}

QMap<QString, tl::api_proxy::ai_model_info> MainWindow::ai_models_enabled() const
{
    return vireo::enabled_models(ai_models, ai_models_disabled);
}

void MainWindow::set_ai_model(QString const& id, QString const& name)
{
    QString chosen = id;
    QString chosen_name = name;
    // A model switched off in the settings never becomes current.
    if (ai_models_disabled.contains(id)) {
        // Asks for a replacement with the switched-off id as the preference; if there is none, the
        // current model and the controls stay unchanged.
        chosen = vireo::choose_model(ai_models, ai_models_disabled, id);
        if (chosen.isEmpty())
            return;
        chosen_name = ai_models.value(chosen).name;
    }

    current_ai_model_id = chosen;
    if (prompt_box)
        prompt_box->setActiveVariantModel(chosen, chosen_name);
    tl::api_proxy::ai_model_info const model = ai_models.value(chosen);
    if (combo_ai_model) {
        combo_ai_model->text = chosen_name;
        // The box is narrower than many names: the whole name is its tool tip.
        combo_ai_model->setToolTip(chosen_name);
        combo_ai_model->update();
    }
    model_reference_limit = model.max_reference_images;
    if (reference_bar)
        reference_bar->setCurrentModelLimit(model_reference_limit);
    syncRefSlotUIToCurrentTab();
    update_gen_edit_warning_icon();
    update_token_prices(false);

    if (combo_aspect_ratio) {
        combo_aspect_ratio->clear();
        for (tl::api_proxy::aspect_ratio const ratio : model.aspect_ratios) {
            QString const text = QStringLiteral("%1:%2").arg(ratio.first).arg(ratio.second);
            tl::button_dark_flat* entry =
                combo_aspect_ratio->add_button(text, [this, ratio](QString const& label) { set_gen_size(ratio, label); });
            if (entry)
                entry->custom_paint_ex = [ratio](QPainter& p, QPushButton* b) { draw_ratio_icon(p, b, ratio); };
        }
    }
    // The ratio in use is matched against the new model's list, so a switch of model does not
    // simply fall back to a fixed ratio.
    tl::api_proxy::aspect_ratio const current(gen_aspect_ratio.x(), gen_aspect_ratio.y());
    set_gen_size(vireo::closest_ratio(model.aspect_ratios, current), QString());
}

// Stores the ratio for the window and the active tab. The caption is built from the numbers, 16
// and 9 giving "16:9"; when either is 0 or less the label stands in, and with an empty label, as
// set_ai_model passes, the old caption stays.
void MainWindow::set_gen_size(tl::api_proxy::aspect_ratio ratio, QString const& label)
{
    gen_aspect_ratio = QPoint(ratio.first, ratio.second);
    if (prompt_box)
        prompt_box->setActiveVariantRatio(ratio.first, ratio.second);
    if (combo_aspect_ratio) {
        if (ratio.first > 0 && ratio.second > 0)
            set_dropdown_caption(combo_aspect_ratio, QStringLiteral("%1:%2").arg(ratio.first).arg(ratio.second));
        else if (!label.isEmpty())
            set_dropdown_caption(combo_aspect_ratio, label);
    }
    update_gen_edit_warning_icon();
    update_token_prices(false);
}
