// Prices on the Create and Edit buttons, their mode tooltips and resolution
// indicators, the token balance, and the visualizer's action prices.
#include "main_window.h"

#include "prompt_box.h"
#include "ref_image_bar.h"
#include "token_prices.h"
#include "variant_gen_params.h"
#include "visualizer_widget.h"
#include "widget_reference.h"

#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/label.h"

// Keeps the window's AI buttons and token texts in step with its state. The Create and Edit
// captions are worked out from the prompt variants, the references that hold an image, the
// markings layer, the marked thumbnails and the selection, and give way to "Cancel" while a
// request runs. The warning icons and tooltips are refreshed separately, from the fit check and
// the same thumbnails and selection. Nothing here watches for changes, so code that alters one of
// these inputs has to call the matching update itself.
void MainWindow::update_token_prices(bool processing)
{
    if (!button_create || !button_edit)
        return;
    // While locked the started button stays "Cancel", whatever asks for prices.
    if (processing || ai_processing) {
        // When the request was started from one of these two buttons, only that one turns into
        // "Cancel"; when it came from elsewhere, both do.
        bool const one = active_ai_button == button_create || active_ai_button == button_edit;
        for (button_round_vireo* button : {button_create, button_edit})
            if (!one || button == active_ai_button)
                button->setText(tr("Cancel"));
        return;
    }
    // Names of the reference slots that really hold an image; empty slots are left out, and
    // without a bar the set stays empty.
    QSet<QString> loaded;
    if (reference_bar)
        for (int i = 0; i < reference_bar->widgetCount(); ++i)
            if (widget_reference* slot = reference_bar->widgetAt(i); slot && slot->hasImage())
                loaded.insert(slot->name());
    QList<tl::PromptVariant> const variants = prompt_box ? prompt_box->variants() : QList<tl::PromptVariant>();
    vireo::token_totals const totals = vireo::compute_token_totals(
        variants, current_ai_model_id, prices_proxy, loaded, !vireo::image_is_uniform(image_markings));
    // At least 1, because the list begins with the tile of the current picture even when nothing
    // is marked; two other marked tiles make it 3.
    int const edit_images = int(get_selected_thumbnails().size());
    vireo::button_captions const captions = vireo::price_captions(totals, edit_images, selection_active());
    button_create->setText(captions.create);
    button_edit->setText(captions.edit);
}

void MainWindow::update_ai_token_display()
{
    if (!label_tokens)
        return;
    vireo::token_label_look const look = vireo::token_label_look_for(token_state);
    label_tokens->setToolTip(look.tooltip);
    label_tokens->setText(look.text);
    label_tokens->setStyleSheet(look.style);
}

void MainWindow::update_visualizer_action_button_prices()
{
    // The service's prices are taken over only while the window has none of its own, and only once
    // they are valid; a filled table is not replaced here.
    if (prices_visualizer.isEmpty()) {
        tl::api_proxy::full_token_info const& info = visualizer_service.current_full_token_info();
        if (info.valid)
            prices_visualizer = info.prices;
    }
    int const price = prices_visualizer.value(QStringLiteral("prompt_visualizer")).base_cost;
    // Both actions share one price, and anything below 1 is shown as 0.
    visualizer_image_price = visualizer_prompt_price = price < 1 ? 0 : price;
    if (visualizer)
        visualizer->updateActionButtonPrices(visualizer_image_price, visualizer_prompt_price);
}

void MainWindow::update_gen_edit_warning_icon()
{
    if (!button_edit)
        return;
    bool const fits = check_fit_for_edit().first;
    bool const selection = selection_active();
    // Repaints a button only when its flag really changes, so frequent calls cost little.
    auto set_warning = [](button_round_vireo* button, bool warning) {
        if (button && button->icon_warning != warning) {
            button->icon_warning = warning;
            button->update();
        }
    };
    set_warning(button_edit, !fits);
    // Create uses the main image only through a selection, so without one a poor fit doesn't
    // concern it.
    set_warning(button_create, !fits && selection);

    QString const indicator =
        tr("If the resolution indicator is orange the resolution of your image does not match the selected AI model "
           "ideally:\n- If your selected AI model delivers a lower resolution than the image, you may get blurry "
           "results.\n- If your selected AI model delivers a higher resolution than the image, you may be able to "
           "save tokens\n  or processing time by selecting an AI model with a lower resolution.\n- If the indicator "
           "is white, the selected AI model fits to the resolution.");
    QString create_tip;
    QString edit_tip;
    // The current picture counts as the first entry, so one other marked tile is enough for multi
    // image mode. This is tested before the selection, whose tips therefore don't show while
    // several images are marked.
    if (get_selected_thumbnails().size() >= 2) {
        create_tip = tr("Multi Image Edit Mode. Similar to the normal Edit button but edits all marked images\nand "
                        "uses the selected aspect ratio instead of the aspect ratio of the main image.");
        edit_tip = tr("Multi Image Edit Mode. Just like the normal Edit button but edits all marked images.");
    } else if (selection) {
        create_tip = tr("Only send the part within the selection to the AI. The rest of the image will be ignored.\n"
                        "Any reference images are also included, and the AI is guided by the aspect ratio of the "
                        "main image.\n") +
                     indicator;
        edit_tip = tr("Only send the part within the selection to the AI, and the result will then be placed within "
                      "this selection.\nAny reference images are also included, and the AI is guided by the aspect "
                      "ratio of the main image.\n") +
                   indicator;
    } else {
        // The indicator text is left off here: without a selection Create doesn't send the main
        // image, so its resolution plays no part.
        create_tip = tr("Creates a new image using any selected reference images and the selected aspect ratio. The "
                        "main image is not used in this process.");
        edit_tip = tr("Includes the main image and processes it.\nAny reference images are also included, and the AI "
                      "is guided by the aspect ratio of the main image.\n") +
                   indicator;
    }
    // Only button_edit was checked on entry, so button_create still needs its own test.
    if (button_create)
        button_create->setToolTip(create_tip);
    button_edit->setToolTip(edit_tip);
}
