// Reference bar and the prompt variants' reference states.
#include "main_window.h"

#include "prompt_box.h"
#include "ref_image_bar.h"
#include "variant_gen_params.h"
#include "widget_reference.h"

#include "tl/widgets/native_button_combobox.h"

namespace {

using picture_states = QMap<QString, tl::SnippetPictureVariant>;

// The three copies of the rectangle always hold the same value here.
void set_crop(tl::grabbable_rect& state, QRectF const& rect)
{
    state.rect_unclipped = rect;
    state.rect = rect;
    state.rect_extra = rect;
}

// Keeps just the eye and the crop, so a tab remembers how a picture is used while the picture
// itself stays in the slot. applyActiveVariantToSidebar writes the same two values back.
tl::SnippetPictureVariant state_of(widget_reference const* slot)
{
    tl::SnippetPictureVariant state;
    state.active = slot->isEyeChecked();
    state.rectCrop = slot->crop_state.rect;
    return state;
}

} // namespace

ref_image_bar* MainWindow::setup_reference_bar()
{
    reference_bar = new ref_image_bar;
    reference_bar->setHost(this);
    reference_bar->setCurrentModelLimit(model_reference_limit);
    reference_bar->setWidgetCount(max_reference_slots);
    // A newly loaded picture must reach the stored states of the tabs as well as the bar, which
    // onReferenceImageLoaded sees to.
    connect(reference_bar, &ref_image_bar::referenceImageLoaded, this, &MainWindow::onReferenceImageLoaded);
    return reference_bar;
}

void MainWindow::fixup_reference_image(tl::image_unified<tl::image_crossbreed>& image) const
{
    // The assignment goes through the QImage base, so it replaces the pixels and leaves the
    // wrapper's own members alone. A null image skips the conversion but is still handed to
    // fixup_image.
    if (!image.isNull() && image.format() != QImage::Format_ARGB32)
        static_cast<QImage&>(image) = image.convertToFormat(QImage::Format_ARGB32);
    fixup_image(image);
}

void MainWindow::connect_prompt_variants()
{
    if (!prompt_box)
        return;
    // The bar's states go into the tab being left while it is still the active one.
    connect(prompt_box, &tl::PromptBox::variantAboutToChange, this, [this](int, int) { syncSidebarToActiveVariant(); });
    // Runs once the new tab is active: its model and ratio are put into the window first, then its
    // slot states. An index outside the list skips the first part, and applyActiveVariantToSidebar
    // makes its own check for a missing active tab.
    connect(prompt_box, &tl::PromptBox::variantChanged, this, [this](int index, int) {
        if (index >= 0 && index < prompt_box->variants().size()) {
            // A copy, because setGenParamsInUI takes the strings by reference and they must stay
            // valid while the model and ratio change.
            tl::PromptVariant const v = prompt_box->variants()[index];
            setGenParamsInUI(v.aiModelId, v.aiModelName, v.aspectRatioW, v.aspectRatioH, true);
        }
        applyActiveVariantToSidebar();
    });
    connect(prompt_box, &tl::PromptBox::variantAdded, this, &MainWindow::onPromptVariantAdded);
}

void MainWindow::update_prompt_references()
{
    if (!prompt_box || !reference_bar)
        return;
    // The list starts with the main picture, then the names from the bar, then the markings if
    // there are some.
    QStringList names{QStringLiteral("main")};
    names += reference_bar->getReferenceNames(true);
    // A markings layer of one uniform value counts as nothing drawn, so it gets no name to refer
    // to.
    if (!image_markings.isNull() && !vireo::image_is_uniform(image_markings))
        names << QStringLiteral("annotations");
    prompt_box->updateReferences(names);
    syncSidebarToActiveVariant();
}

// Copies from the bar to the active tab; applyActiveVariantToSidebar goes the other way. Calling
// the wrong one overwrites the newer state with the older.
void MainWindow::syncSidebarToActiveVariant()
{
    if (!prompt_box || !reference_bar || prompt_box->activeVariantIndex() < 0)
        return;
    // Built afresh from the slots that hold a picture, so a name whose slot was emptied is not
    // carried over. Readers of these maps in this class take a missing name as switched on.
    picture_states states;
    for (int i = 0; i < reference_bar->widgetCount(); ++i)
        if (widget_reference const* slot = reference_bar->widgetAt(i); slot && slot->hasImage())
            states.insert(slot->name(), state_of(slot));
    prompt_box->setVariantPictureVariants(prompt_box->activeVariantIndex(), states);
}

// Loads the active tab's stored states into the slots. Empty slots are skipped and keep whatever
// eye and crop they had.
void MainWindow::applyActiveVariantToSidebar()
{
    if (!prompt_box || !reference_bar || prompt_box->activeVariantIndex() < 0)
        return;
    picture_states const states = getCurrentTabPictureVariants();
    for (int i = 0; i < reference_bar->widgetCount(); ++i) {
        widget_reference* slot = reference_bar->widgetAt(i);
        if (!slot || !slot->hasImage())
            continue;
        auto const it = states.constFind(slot->name());
        // A tab that never saw the slot shows it on and uncropped.
        tl::SnippetPictureVariant const state = it == states.constEnd() ? tl::SnippetPictureVariant() : *it;
        slot->setButtonEyeChecked(state.active);
        set_crop(slot->crop_state, state.rectCrop);
    }
    // The reference on view may just have been given another crop, so the view has to be redrawn.
    if (viewed_reference_index >= 0)
        update_image(QRect());
    syncRefSlotUIToCurrentTab();
}

void MainWindow::syncRefSlotUIToCurrentTab()
{
    if (reference_bar)
        reference_bar->applySlotStatesToUI(getCurrentTabPictureVariants(), model_reference_limit);
}

// Without an active tab the map is empty, which the callers read as no slot switched off and no
// slot cropped.
QMap<QString, tl::SnippetPictureVariant> MainWindow::getCurrentTabPictureVariants() const
{
    if (!prompt_box || prompt_box->activeVariantIndex() < 0)
        return {};
    return prompt_box->getVariantPictureVariants(prompt_box->activeVariantIndex());
}

// Gives the other tabs the state one slot has now. The active tab is left out because
// syncSidebarToActiveVariant writes it: with three tabs and tab 1 active, tabs 0 and 2 are changed
// here.
void MainWindow::syncOneRefSlotToAllVariants(QString const& ref_name)
{
    if (!prompt_box || !reference_bar)
        return;
    // Stays at its defaults when no slot has this name, and those defaults are then stored. With a
    // duplicate name the first slot counts.
    tl::SnippetPictureVariant state;
    for (int i = 0; i < reference_bar->widgetCount(); ++i)
        if (widget_reference const* slot = reference_bar->widgetAt(i); slot && slot->name() == ref_name) {
            state = state_of(slot);
            break;
        }
    int const active = prompt_box->activeVariantIndex();
    for (int i = 0; i < prompt_box->variants().size(); ++i) {
        if (i == active)
            continue;
        // Read, changed and written back whole, so that the tab's entries for other references
        // survive.
        picture_states states = prompt_box->getVariantPictureVariants(i);
        states.insert(ref_name, state);
        prompt_box->setVariantPictureVariants(i, states);
    }
}

void MainWindow::onReferenceImageLoaded(QString const& ref_name)
{
    if (!reference_bar || !prompt_box || prompt_box->activeVariantIndex() < 0)
        return;
    // Both calls are needed: the first stores the bar in the active tab, the second skips that tab
    // and updates the rest.
    syncSidebarToActiveVariant();
    syncOneRefSlotToAllVariants(ref_name);
}

// Decides model and ratio in two separate passes, and touches a setting just when its pass reports
// a change. The glow is an extra for drop-downs that exist; the values are set without them too.
void MainWindow::setGenParamsInUI(QString const& model_id, QString const& model_name, int ratio_w, int ratio_h,
                                  bool glow)
{
    // The fallback by name only works with the header's model drop-down.
    QString const fallback_name = combo_ai_model ? model_name : QString();
    // A function, not a stored value, so that the second pass reads the ratio as it is after the
    // model was set. If the new model moved 16:9 to 4:3, the second pass compares the wanted ratio
    // with 4:3.
    auto const current_ratio = [this] { return qMakePair(gen_aspect_ratio.x(), gen_aspect_ratio.y()); };
    // The zeros leave the ratio out of this pass, as the empty strings leave the model out of the
    // next one.
    vireo::gen_params_change const model =
        vireo::decide_gen_params(ai_models, current_ai_model_id, current_ratio(), model_id, fallback_name, 0, 0);
    if (model.changes_model()) {
        set_ai_model(model.model_id, model.model_name);
        if (glow && combo_ai_model)
            applyGlowEffect(combo_ai_model, 500);
    }
    // Decided after the model: a new model may have moved the ratio to its closest one.
    vireo::gen_params_change const ratio =
        vireo::decide_gen_params(ai_models, current_ai_model_id, current_ratio(), QString(), QString(), ratio_w, ratio_h);
    if (ratio.ratio) {
        set_gen_size(qMakePair(ratio.ratio_w, ratio.ratio_h), QString());
        if (glow && combo_aspect_ratio)
            applyGlowEffect(combo_aspect_ratio, 500);
    }
}

void MainWindow::applyActiveVariantToGenParams()
{
    if (!prompt_box)
        return;
    int const index = prompt_box->activeVariantIndex();
    if (index < 0 || index >= prompt_box->variants().size())
        return;
    tl::PromptVariant const v = prompt_box->variants()[index];
    setGenParamsInUI(v.aiModelId, v.aiModelName, v.aspectRatioW, v.aspectRatioH, true);
}

QString MainWindow::formatTabValidationMessage(int enabled_count, QStringList const& tab_names, QString const& single,
                                               QString const& multiple) const
{
    return vireo::format_tab_validation_message(enabled_count, tab_names, single, multiple);
}

// An empty id means that the tab has no model of its own, so the window's current one stands in.
QString MainWindow::modelIdForVariantOrDefault(tl::SnippetVariant const& variant) const
{
    return variant.aiModelId.isEmpty() ? current_ai_model_id : variant.aiModelId;
}

QPair<int, int> MainWindow::aspectRatioForVariantOrDefault(tl::SnippetVariant const& variant) const
{
    // Both sides must be positive, otherwise the whole pair comes from the window. A stored 16 by
    // 0 gives the window's ratio, not a mixture of the two.
    if (variant.aspectRatioW > 0 && variant.aspectRatioH > 0)
        return qMakePair(variant.aspectRatioW, variant.aspectRatioH);
    return qMakePair(gen_aspect_ratio.x(), gen_aspect_ratio.y());
}

// Writes the window's value and the active tab's together, so that tabs without a model of their
// own fall back to the latest choice. The window's value is set even when there is no prompt box.
void MainWindow::setModelInActiveVariantAndDefault(QString const& id, QString const& name)
{
    current_ai_model_id = id;
    if (prompt_box)
        prompt_box->setActiveVariantModel(id, name);
}

void MainWindow::setRatioInActiveVariantAndDefault(int w, int h)
{
    gen_aspect_ratio = QPoint(w, h);
    if (prompt_box)
        prompt_box->setActiveVariantRatio(w, h);
}

// Tells whether at least one filled slot would be visible under these states. A filled slot
// missing from the map counts as visible: with one slot switched off and another not listed, the
// answer is true.
bool MainWindow::hasSidebarReferenceImagesForVisibilityMap(QMap<QString, tl::SnippetPictureVariant> const& states) const
{
    if (!reference_bar)
        return false;
    for (int i = 0; i < reference_bar->widgetCount(); ++i) {
        widget_reference const* slot = reference_bar->widgetAt(i);
        if (!slot || !slot->hasImage())
            continue;
        auto const it = states.constFind(slot->name());
        if (it == states.constEnd() || it->active)
            return true;
    }
    return false;
}

// Collects the pictures to send: it describes the slots, lets pick_reference_slots choose among
// them, and reads pictures, crops and names from the chosen ones. A null states pointer stands for
// no stored tab state, and the slot states are then computed as if each filled slot were on.
vireo::ReferenceImagesResult MainWindow::getReferenceImagesFromSidebar(tl::api_proxy::ai_model_info const& model,
                                                                       bool labels, QSize main_size,
                                                                       picture_states const* states,
                                                                       QPair<int, int> aspect) const
{
    QVector<vireo::reference_slot_brief> briefs;
    picture_states all_visible;
    int const count = reference_bar ? reference_bar->widgetCount() : 0;
    for (int i = 0; i < count; ++i) {
        widget_reference const* slot = reference_bar->widgetAt(i);
        bool const has_picture = slot && slot->hasImage();
        // Empty and missing slots get an entry too, so that a position in this list equals the
        // slot's index in the bar. The loop below passes the picked numbers straight to widgetAt.
        briefs.append({slot ? slot->name() : QString(), has_picture});
        if (has_picture)
            all_visible.insert(slot->name(), tl::SnippetPictureVariant());
    }
    // Uses the limit of the model passed in, which need not be the current model whose limit the
    // bar shows.
    ref_image_bar::SlotStates const slot_states = reference_bar
        ? reference_bar->computeSlotStates(states ? *states : all_visible, model.max_reference_images)
        : ref_image_bar::SlotStates();

    QList<vireo::ReferenceImageEntry> entries;
    for (int i : vireo::pick_reference_slots(briefs, slot_states, states)) {
        widget_reference const* slot = reference_bar->widgetAt(i);
        vireo::ReferenceImageEntry e;
        e.image = slot->getImageAsFreeimage();
        e.path = slot->filePath();
        e.crop = slot->crop_state.rect;
        e.name = slot->name();
        e.slot_number = slot->index();
        entries << std::move(e);
    }
    return vireo::prepare_reference_images(std::move(entries), model, labels, main_size, aspect,
                                           create_expand_aspect_ratio());
}
