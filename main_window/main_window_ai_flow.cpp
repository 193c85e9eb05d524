// Create and Edit: the request modes, the checks before anything is sent,
// the history entry, the lock, and one proxy request per enabled variant.
#include "main_window.h"

#include "prompt_box.h"
#include "prompt_library.h"
#include "prompt_references.h"
#include "ref_image_bar.h"
#include "request_image_preparation.h"
#include "request_preparer.h"
#include "settings_keys.h"
#include "variant_gen_params.h"
#include "widget_thumbnail.h"

#include "tl/app/message_box.h"
#include "tl/core/timer.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/fader_long_round.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace {

using image = tl::image_unified<tl::image_freeimage>;

// Nearest integer, halves upward (also below zero).
int round_half_up(double v) { return int(std::floor(v + 0.5)); }

// Whether the prompt refers to pictures by tag, so the pictures carry labels:
// "@main" or "@annotations" only while a side-bar picture goes along.
bool prompt_wants_labels(MainWindow const& window, QString const& prompt,
                         QMap<QString, tl::SnippetPictureVariant> const& states)
{
    // The search is a plain case-sensitive substring test. Without a side-bar picture these two
    // tags alone do not ask for labels; the prompt is then judged by the general tag test below.
    if ((prompt.contains(QLatin1String("@main")) || prompt.contains(QLatin1String("@annotations"))) &&
        window.hasSidebarReferenceImagesForVisibilityMap(states))
        return true;
    return vireo::prompt_has_reference_tag(prompt);
}

// The files of the listed tiles in list order; the empty entry of "no tile
// selected" is passed over.
QStringList thumbnail_paths(std::vector<widget_thumbnail*> const& tiles)
{
    // The batch keeps paths instead of tile pointers, so its later steps, which run from the event
    // loop, do not depend on the tiles still existing.
    QStringList paths;
    for (widget_thumbnail const* tile : tiles)
        if (tile)
            paths.append(tile->path);
    return paths;
}

} // namespace

QString MainWindow::model_recommendation_text()
{
    // One paragraph that the box wraps; a model name is never split across
    // lines (Qt breaks "Flux.3" after the dot).
    auto whole = [](QString name) {
        // U+2060 is the invisible word joiner, which forbids a break after the dot; U+00A0 is the
        // no-break space. Both are for display only, so the returned name no longer equals the
        // plain model name in a comparison.
        QString const joined_dot = QStringLiteral(".") + QChar(0x2060);
        return name.replace(QLatin1Char(' '), QChar(0x00A0)).replace(QLatin1Char('.'), joined_dot);
    };
    // The names are passed to one two-argument arg call, which fills both uses of %1 and of %2 in
    // a single pass.
    return tr("Currently, only the %1 and %2 models deliver results consistent enough that, once the result is "
              "adjusted, there is usually no visible transition. We recommend choosing a %1 or %2 model for this "
              "feature.")
        .arg(whole(QStringLiteral("Nano Banana Pro")), whole(QStringLiteral("Flux.3")));
}

// The index counts from zero, so an unlabelled variant at index 2 is called "Tab 3". A label of
// spaces only counts as no label.
QString MainWindow::variant_tab_name(tl::PromptVariant const& variant, int index)
{
    QString const label = variant.label.trimmed();
    return label.isEmpty() ? tr("Tab %1").arg(index + 1) : label;
}

// Decides between cancelling, a selection edit, a batch and a single request. The order matters: a
// running request is tested first, so while one runs a click on either button cancels and never
// starts another.
void MainWindow::ai_button_clicked(bool create_button)
{
    button_round_vireo* const button = create_button ? button_create : button_edit;
    if (ai_processing) {
        ai_cancel_jobs();
        return;
    }
    // A single selected tile is not a batch; it takes the same path as no selected tile and works
    // on the picture in the window.
    bool const several = get_selected_thumbnails().size() >= 2;
    // With an active selection both buttons edit, so create is passed as false. The Create button
    // then means replace = false and the Edit button replace = true.
    if (selection_active()) {
        if (several) {
            if (tl::message_box::warning(this, tr("Continue with single image edit?"),
                                         tr("The Multi Image Edit feature can't be used together with the Selection "
                                            "Crop or Replace feature.\nContinue with single image edit?"),
                                         QMessageBox::Ok | QMessageBox::Cancel,
                                         QMessageBox::NoButton) != QMessageBox::Ok)
                return;
            // The tiles are deselected only after the user agreed; on Cancel the selection of
            // tiles stays as it was.
            deselect_thumbnails();
        }
        // Crop or Replace.
        ai_generate_or_edit_image(false, !create_button, button, false, false);
    } else if (several) {
        // The batch gets multi_image = true, which makes a Create request carry the loaded tile's
        // picture along with the references.
        ai_generate_or_edit_multiple_images(create_button, false, button, true);
    } else {
        ai_generate_or_edit_image(create_button, false, button, false, false);
    }
}

void MainWindow::ai_generate_or_edit_multiple_images(bool create, bool replace, button_round_vireo* button,
                                                     bool multi_image)
{
    // The tiles are read before the question below is shown, so the batch works on what was
    // selected at the click.
    std::vector<widget_thumbnail*> const thumbnails = get_selected_thumbnails();
    if (!vireo::image_is_uniform(image_markings) &&
        tl::message_box::warning(this, tr("Discard markings?"),
                                 tr("If you want to process multiple images at the same time, unfortunately, you "
                                    "won't be able to use in-image markings.\nIf you continue, your in-image "
                                    "markings will be deleted. Continue?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton) != QMessageBox::Ok)
        return;
    // Stays off for the whole batch and is switched on again in ai_batch_end, so each way out of
    // the batch has to pass through there.
    newcomer_detection_enabled = false;
    // The started button spins and cancels from the click on; the tiles
    // follow one after the other while the window keeps painting.
    active_ai_button = button;
    set_ai_processing_locked(true);
    // The batch stores the current cancel count; a later difference means the user cancelled in
    // between. Its guard lives as long as the batch runs and bridges the gaps between tiles, when
    // no request of its own may be running.
    auto batch = std::make_shared<ai_batch>(ai_batch{thumbnail_paths(thumbnails), 0, ai_cancel_count, create, replace,
                                                     button, multi_image, std::make_shared<ai_sending_guard>(*this)});
    QTimer::singleShot(0, this, [this, batch] { ai_batch_next_tile(batch); });
}

// Handles one tile and arranges for the next: load it, start its requests, and let the callback
// either queue this method again or end the batch. A tile that is refused ends the batch, so the
// remaining tiles are not tried.
void MainWindow::ai_batch_next_tile(std::shared_ptr<ai_batch> const& batch)
{
    if (batch->cancels == ai_cancel_count && batch->next < batch->paths.size()) {
        // Loading a tile lets events run: a reply or a cancel may come meanwhile.
        do_load_image(batch->paths[batch->next++]);
        // The cancel count is compared a second time because the load above may have let a cancel
        // through. A true result means the callback has run or will run, so this method must not
        // end the batch itself.
        if (batch->cancels == ai_cancel_count &&
            ai_generate_or_edit_image(batch->create, batch->replace, batch->button, true, batch->multi_image,
                                      [this, batch](bool sent) {
                                          // The next tile is queued instead of called directly:
                                          // the callback can run while ai_generate_or_edit_image
                                          // is still on the stack, and a direct call would nest
                                          // one tile inside another.
                                          if (sent)
                                              QTimer::singleShot(0, this, [this, batch] { ai_batch_next_tile(batch); });
                                          else
                                              ai_batch_end(batch);
                                      }))
            return;
    }
    ai_batch_end(batch);
}

void MainWindow::ai_batch_end(std::shared_ptr<ai_batch> const& batch)
{
    // The guard doubles as the "still running" mark. When a request without pictures to prepare
    // fails to send, the callback gets false and the start also returns false, so this method is
    // reached twice for one batch.
    if (!batch->sending)
        return; // ended already
    // The batch moved the view through its tiles, and its results take it:
    // the marks would now name another set than the user chose. The batch
    // used them up, so they all go, whether it ended, stopped or was cancelled.
    deselect_thumbnails();
    update_gen_edit_warning_icon();
    newcomer_detection_enabled = true;
    batch->sending.reset();
}

// Checks the settings and tabs, prepares the history entry and then starts the requests, at once
// if synchronous, otherwise from a timer. False means refused or not sent; true in the deferred
// case only means that the start is scheduled. The done callback is used in the synchronous case
// only, and a refusal reports through the return value without calling it.
bool MainWindow::ai_generate_or_edit_image(bool create, bool replace, button_round_vireo* button, bool synchronous,
                                           bool multi_image, std::function<void(bool sent)> done)
{
    set_viewed_reference_image(-1);
    if (drawing_tools)
        for (QAbstractButton* tool : drawing_tools->buttons())
            if (tool->isChecked())
                tool->setChecked(false);
    if (!history_collection || !prompt_box)
        return false;
    if (!validate_dir_save())
        return false;
    // Returns false so that a check can show its message and leave in one statement.
    auto critical = [this](QString const& title, QString const& text) {
        tl::message_box::critical(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        return false;
    };
    if (current_ai_model_id.isEmpty())
        return critical(tr("No AI model selected"), tr("You have to select an AI model."));
    // Only Create needs the ratio chosen in the window; an edit takes its shape from the picture.
    if (create && !vireo::settings::usable_aspect_ratio(gen_aspect_ratio))
        return critical(tr("No aspect ratio selected"), tr("You have to select an aspect ratio."));

    QList<tl::PromptVariant> const all = prompt_box->variants();
    QList<tl::PromptVariant> enabled;
    QStringList without_prompt;
    // The loop runs over all tabs, not just the enabled ones, so that i is the tab's real
    // position. With tabs 1 and 3 enabled and the unlabelled third one empty, the message names
    // "Tab 3".
    for (int i = 0; i < all.size(); ++i) {
        if (!all[i].enabled)
            continue;
        enabled.append(all[i]);
        // A prompt of blanks and line breaks only counts as missing, in line with the trimming
        // done before sending.
        if (all[i].text.trimmed().isEmpty())
            without_prompt.append(variant_tab_name(all[i], i));
    }
    if (!without_prompt.isEmpty())
        return critical(tr("No prompt entered"),
                        vireo::format_tab_validation_message(
                            enabled.size(), without_prompt,
                            tr("You have to enter a prompt for the AI where you describe what you want."),
                            tr("The following enabled tab(s) have no prompt: %1")));
    // Nothing to send would leave the window locked with no reply to unlock it.
    if (enabled.isEmpty())
        return critical(tr("No prompt entered"), tr("Switch on at least one tab to send a request."));

    // The history entry, with the side bar's states taken into the active tab
    // first; entered once a request of it was sent, so a refused one leaves none.
    QString const history_text = prompt_box->promptText();
    // This can change the active variant, so the variants are read again afterwards, both for the
    // history and for the requests; the lists taken for the checks above would be out of date.
    syncSidebarToActiveVariant();
    QList<tl::PromptVariant> const history_variants = prompt_box->variants();
    QMap<QString, tl::SnippetPicture> const history_pictures =
        reference_bar ? reference_bar->getReferencePictureBase64(false) : QMap<QString, tl::SnippetPicture>();
    // Everything the entry needs is captured by value, because it may be written long after this
    // method returned and the user may have edited the prompt by then. The captured counter is
    // compared with the live one: still equal means nothing was sent and no entry is made. If the
    // first of three tabs was sent and the second refused, the counter has moved and the entry is
    // written.
    auto enter_history = [this, history_text, history_variants, history_pictures, sent = ai_requests_sent] {
        if (sent == ai_requests_sent || !history_collection || !prompt_box)
            return;
        tl::Snippet const entry = tl::appendPromptToHistoryCollection(
            history_collection, history_text, history_variants, tl::SnippetPictures(history_pictures));
        // Not written (a full disk): no row stands for it, and nothing older goes.
        if (entry.seed.isEmpty()) {
            tl::message_box::warning(this, tr("Prompt History"),
                                     tr("The prompt could not be added to the history in:\n\n%1\n\nThe disk may be "
                                        "full.")
                                         .arg(QDir::toNativeSeparators(data_folder_history)));
            return;
        }
        // Pruning follows the append, so the new entry counts towards the limit. The buttons of
        // the pruned entries go before the new row is added.
        prompt_box->removePopupButtons(tl::pruneHistoryAfterAppend(history_collection, entry, history_limit()));
        add_history_row(entry);
    };

    tl::timer const timing("AI: Start generating or editing image");
    // The list is built anew from the variants as they stand after the side bar was synchronised.
    enabled.clear();
    for (tl::PromptVariant const& v : prompt_box->variants())
        if (v.enabled)
            enabled.append(v);

    // Asks at most once per start: the first enabled tab with another model raises the question,
    // and the break leaves the remaining tabs unasked. Tabs with an unknown model id are passed
    // over here; the check of the model ids follows in ai_generate_or_edit_image_inner.
    if (replace && !create) {
        for (tl::PromptVariant const& v : enabled) {
            QString const id = v.aiModelId.isEmpty() ? current_ai_model_id : v.aiModelId;
            if (!ai_models.contains(id))
                continue;
            QString const name = ai_models.value(id).name;
            if (name.contains(QLatin1String("Banana Pro")) || name.contains(QLatin1String("FLUX.3")))
                continue;
            // Any answer but Yes stops the start. This happens before the lock below is taken, so
            // there is nothing to undo here.
            if (tl::message_box::question(
                    this, tr("Nano Banana Pro or Flux.3 recommended"),
                    model_recommendation_text(),
                    tr("Ignore"), tr("Cancel"), QMessageBox::NoButton) != QMessageBox::Yes)
                return false;
            break;
        }
    }

    active_ai_button = button;
    set_ai_processing_locked(true);
    // Read once at the start, so switching the button while the request runs does not change the
    // result of that request.
    bool const true_size = button_true_size && button_true_size->isChecked();
    // The history entry is written before done is called, so in a batch each tile's entry is in
    // place before the next tile is queued.
    if (synchronous)
        return ai_generate_or_edit_image_inner(create, enabled, replace, true_size, &MainWindow::variant_tab_name,
                                               multi_image, [enter_history, done](bool sent) {
                                                   enter_history();
                                                   if (done)
                                                       done(sent);
                                               });
    // A cancel before the deferred start means this start never sends; until
    // it had its turn, jobs of cancelled requests leaving do not unlock.
    auto sending = std::make_shared<ai_sending_guard>(*this);
    // The cancel count and the guard are captured at the click. The guard is released only after
    // the inner call, which by then holds guards of its own as far as it needs them, so there is
    // no gap in between.
    QTimer::singleShot(1, Qt::PreciseTimer, this,
                       [this, create, enabled, replace, true_size, multi_image, cancels = ai_cancel_count, sending,
                        enter_history]() mutable {
        if (cancels == ai_cancel_count)
            ai_generate_or_edit_image_inner(create, enabled, replace, true_size, &MainWindow::variant_tab_name,
                                            multi_image, [enter_history](bool) { enter_history(); });
        sending.reset();
    });
    return true;
}

// Validates and prepares each variant first, then sends them together. Failures found while
// preparing show a message and return false without calling done. Once sending is tried, done gets
// the outcome, either before the return or later from the picture preparation.
bool MainWindow::ai_generate_or_edit_image_inner(bool create, QList<tl::PromptVariant> const& variants, bool replace,
                                                 bool true_size,
                                                 std::function<QString(tl::PromptVariant const&, int)> tab_name,
                                                 bool multi_image, std::function<void(bool sent)> done)
{
    // Held in an optional so that it can be released before the end of the function, ahead of a
    // message box or of the done callback.
    std::optional<ai_sending_guard> sending;
    sending.emplace(*this);
    // Requests sent before (other tiles of a batch) keep the lock until they end.
    auto fail = [this, &sending](QString const& title, QString const& text) {
        // Released before the modal box opens, so this start does not hold the lock while the user
        // reads the message.
        sending.reset();
        tl::message_box::critical(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        return false;
    };
    // Nothing to send counts as success, so a batch would go on to its next tile.
    if (variants.isEmpty()) {
        if (done)
            done(true);
        return true;
    }
    try {
        QMap<QString, tl::api_proxy::ai_model_info> const models =
            proxy.get_available_models(tl::api_proxy::ai_model_type::image);
        QPair<int, int> const header_ratio(gen_aspect_ratio.x(), gen_aspect_ratio.y());
        // A tab without a model of its own uses the one chosen for the window.
        auto model_of = [this](tl::PromptVariant const& v) {
            return v.aiModelId.isEmpty() ? current_ai_model_id : v.aiModelId;
        };
        // A tab's own ratio counts only if both numbers are positive. With 1:1 in the window, a
        // tab of 16:9 keeps 16:9, while one of 16:0 falls back to 1:1.
        auto ratio_of = [&](tl::PromptVariant const& v) {
            return v.aspectRatioW > 0 && v.aspectRatioH > 0 ? QPair<int, int>(v.aspectRatioW, v.aspectRatioH)
                                                             : header_ratio;
        };
        // The failing tabs are collected first, so one message names them together instead of
        // stopping at the first.
        QStringList bad_models;
        QStringList bad_ratios;
        for (int i = 0; i < variants.size(); ++i) {
            QString const id = model_of(variants[i]);
            if (id.isEmpty() || !models.contains(id))
                bad_models.append(tab_name(variants[i], i));
            QPair<int, int> const ratio = ratio_of(variants[i]);
            if (create && (ratio.first <= 0 || ratio.second <= 0))
                bad_ratios.append(tab_name(variants[i], i));
        }
        if (!bad_models.isEmpty())
            return fail(tr("No AI model selected"),
                        vireo::format_tab_validation_message(
                            variants.size(), bad_models, tr("You have to select an AI model."),
                            tr("The following enabled tab(s) have no valid AI model selected: %1")));
        if (!bad_ratios.isEmpty())
            return fail(tr("No aspect ratio selected"),
                        vireo::format_tab_validation_message(
                            variants.size(), bad_ratios, tr("You have to select an aspect ratio."),
                            tr("The following enabled tab(s) have no valid aspect ratio selected: %1")));
        if (!create && !image_current)
            return fail(tr("No image loaded"), tr("You have to load a main image to edit."));

        tl::image_access<tl::pixel_argb> const input = get_input_image();
        // The selection is stored as fractions of the picture and turned into pixels here. On a
        // picture of 2000 x 1000, x 0.25, y 0.1, width 0.5 and height 0.4 give the rectangle at
        // 500, 100 with the size 1000 x 400.
        QRectF const n = selection_rect.rect;
        QRectF const selection(n.x() * input.width, n.y() * input.height, n.width() * input.width,
                               n.height() * input.height);
        // Only the last suffix is dropped: "shot.v2.jpg" gives "shot.v2". A created picture has no
        // source file and gets an empty name.
        QString const base_name = create ? QString() : QFileInfo(image_current_path).completeBaseName();
        // The faders count only while the button is on, and only if at least one is off zero. The
        // flag also decides below whether the file on disk still matches what the window would
        // send.
        bool const colour_effects =
            button_color_eye && button_color_eye->isChecked() &&
            ((fader_chroma && fader_chroma->value_float() != 0.f) ||
             (fader_contrast && fader_contrast->value_float() != 0.f) ||
             (fader_luminance && fader_luminance->value_float() != 0.f));
        // A Replace result is blended into the image the request was made
        // from, not into whatever the window shows when the reply comes; with
        // colour effects into the same rendering the region was cut from.
        std::shared_ptr<image const> source;
        // The one copy is shared by the contexts of all variants, and it is const because several
        // replies may read it. Outside Replace it stays null.
        if (replace && !create)
            source = colour_effects ? std::make_shared<image const>(generate_full_image(
                                          false, QRect(0, 0, image_current.width(), image_current.height()), false))
                                    : std::make_shared<image const>(image_current);
        bool const annotations = !vireo::image_is_uniform(image_markings);

        // Every tab is checked and prepared before the first is sent, so a
        // refused tab leaves nothing running (and charged) behind it.
        // The pictures the window rendered are scaled and encoded off the
        // GUI thread; call gets them back in the order they were listed.
        using encoded = QList<tl::api_proxy::api_proxy::encoded_picture>;
        // One tab, ready to go: the pictures still to be encoded, and a call that expects exactly
        // those pictures back in the same order. The list may be empty, in which case the call
        // gets an empty one.
        struct prepared_request
        {
            ai_job_context context;
            QList<vireo::request_picture> rendered;
            std::function<QPointer<tl::api_proxy::handle>(encoded const&)> call;
            QString name;
        };
        std::vector<prepared_request> prepared;
        for (int i = 0; i < variants.size(); ++i) {
            tl::PromptVariant const& v = variants[i];
            QString const id = model_of(v);
            tl::api_proxy::ai_model_info const model = models.value(id);
            QString const prompt = v.text.trimmed();
            QPair<int, int> const ratio = ratio_of(v);
            bool const labels = prompt_wants_labels(*this, prompt, v.pictureStates);

            ai_job_context context;
            context.window = this;
            context.create = create;
            context.variant_count = variants.size();
            context.replace = replace;
            context.true_size = true_size;
            context.base_name = base_name;
            context.prompt = prompt;
            context.label = v.label;
            context.model_id = id;
            context.selection = selection;
            context.variant_index = i;
            context.project_folder = dir_save;
            context.source = source;

            // The sent text is a separate copy: names, extra sentences and the system prompt are
            // added to it, while context.prompt keeps what the user typed, trimmed.
            QString text = prompt;
            QList<tl::api_proxy::api_proxy::picture> references;
            QList<vireo::request_picture> rendered;
            std::function<QPointer<tl::api_proxy::handle>(encoded const&)> call;
            if (create) {
                vireo::ReferenceImagesResult const refs =
                    getReferenceImagesFromSidebar(model, labels, QSize(-1, -1), &v.pictureStates, ratio);
                if (!refs.ok)
                    return fail(refs.error_title, refs.error_text);
                for (vireo::ReferenceImageEntry const& e : refs.images)
                    references.append(tl::api_proxy::api_proxy::picture(std::in_place_index<0>, e.image));
                // Has to follow the collecting of the references, since the numbers put into the
                // prompt come from that result.
                replace_refs_with_names_in_prompt(text, refs.picture_numbers(), labels);
                if (refs.padded)
                    vireo::append_sentence(text, vireo::padding_sentence);
                if (multi_image) {
                    // The current picture goes last, scaled to fit the model.
                    QImage const current = generate_full_image(false, QRect(), false);
                    rendered.append({current, vireo::fit_size_to_model(model, current.size()), false});
                }
                context.region = selection;
                QString const final_text = vireo::append_system_prompt(text, image_system_prompt());
                // The encoded pictures are added behind the references, which puts the current
                // picture last. The list belongs to the closure and grows when it runs, so one
                // closure must run only once.
                call = [this, id, final_text, ratio, references](encoded const& pictures) mutable {
                    for (tl::api_proxy::api_proxy::encoded_picture const& p : pictures)
                        references.append(tl::api_proxy::api_proxy::picture(std::in_place_index<1>, p));
                    return proxy.generate_image_prepared(id, final_text, ratio, references);
                };
            } else {
                QRect rect;
                QRectF region;
                if (replace) {
                    // Replace sends 25 pixels more on each side than was selected. The selection
                    // at 500, 100 with 1000 x 400 becomes 475, 75 with 1050 x 450. Near an edge
                    // the region can reach past the picture, down to negative coordinates.
                    region = selection.adjusted(-25, -25, 25, 25);
                    // The validated catalogue entry: a variant is never passed over
                    // silently, or its batch would wait for a reply that never comes.
                    QSize const closest = model.find_closest_edit_aspect_ratio(
                        QSize(round_half_up(region.width()), round_half_up(region.height())));
                    // A height of zero gives a ratio of 0, which leaves the region as it is
                    // instead of dividing by zero.
                    float const r = closest.height() > 0 ? float(closest.width()) / float(closest.height()) : 0.f;
                    float const c = float(region.width() / region.height());
                    if (r > 0.f && std::fabs(c - r) > 0.001f) {
                        // The region only ever grows to meet the ratio, so the selection and its
                        // margin stay inside. For 1050 x 450 and a ratio of 16:9, c is 2.33 and r
                        // is 1.78, so the height becomes 590.6. Around the kept centre at 1000,
                        // 300 the top lies at 4.7, which rounds to 5, and the height rounds to
                        // 591.
                        QPointF const centre = region.center();
                        if (c > r)
                            region.setHeight(region.width() / r);
                        else
                            region.setWidth(region.height() * r);
                        region.moveCenter(centre);
                    }
                    // Rendering needs whole pixels, while context.region keeps the unrounded
                    // values. For an edit without Replace the rectangle stays null.
                    rect = QRect(round_half_up(region.x()), round_half_up(region.y()), round_half_up(region.width()),
                                 round_half_up(region.height()));
                }
                // The region is checked before it is rendered, so one that is refused costs no
                // rendering; the size of the rendered picture is then checked separately.
                QString const outside =
                    vireo::check_request_region(model, request_region(rect), tr("Main image"));
                if (!outside.isEmpty())
                    return fail(tr("Image Size Error"), outside);
                QImage const main = generate_full_image(false, rect, false);
                QSize const original = main.size();
                vireo::size_check const check =
                    vireo::check_size(model, original, tr("Main image"), tr("Image Size Error"),
                                      tr("Aspect Ratio Error"));
                if (!check.ok())
                    return fail(check.title, check.text);
                // The size the main picture will be sent in. The references are collected with it,
                // and if it equals the original size, no scaling is needed.
                QSize const fitted = vireo::fit_size_to_model(model, original);
                vireo::ReferenceImagesResult const refs =
                    getReferenceImagesFromSidebar(model, labels, fitted, &v.pictureStates, ratio);
                if (!refs.ok)
                    return fail(refs.error_title, refs.error_text);
                replace_refs_with_names_in_prompt(text, refs.picture_numbers(), labels);
                for (vireo::ReferenceImageEntry const& e : refs.images)
                    references.append(tl::api_proxy::api_proxy::picture(std::in_place_index<0>, e.image));
                // The annotated picture goes first among the references.
                QImage const marked = annotations ? QImage(generate_full_image(true, QRect(), false)) : QImage();
                if (annotations)
                    vireo::append_sentence(text, vireo::annotations_sentence);
                if (refs.padded)
                    vireo::append_sentence(text, vireo::padding_sentence);

                context.region = replace ? region : QRectF(0, 0, 0, 0);
                // True Size gives the result the size of the picture sent: the
                // selection only while "Selection" is on.
                if (!replace && !selection_active())
                    context.selection = QRectF(0, 0, original.width(), original.height());
                // The size before scaling to the model is recorded, not the size sent.
                context.original_width = original.width();
                context.original_height = original.height();
                QString const final_text = vireo::append_system_prompt(text, image_system_prompt());
                QFileInfo const file(image_current_path);
                QString const suffix = file.suffix().toLower();
                // A JPEG is sent straight from disk, without encoding it again, only if the file
                // shows just what would be rendered: the whole picture, no colour effects, no
                // markings and no scaling. If one of these fails, the rendered picture is sent.
                bool const send_file = !selection_active() && !replace && !colour_effects && fitted == original &&
                                       file.isFile() && file.size() > 0 && !annotations &&
                                       (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"));
                if (send_file) {
                    QString const path = image_current_path;
                    // The file changed on disk since it was loaded: it goes as it is
                    // now, and the view follows.
                    bool const reload = tl::file_state::of(path) != image_file_state;
                    // Nothing was listed for encoding in this case, so the pictures passed in are
                    // ignored. The reload is queued, so the picture in the window does not change
                    // in the middle of sending the remaining tabs.
                    call = [this, id, final_text, path, references, reload](encoded const&) {
                        if (reload)
                            QTimer::singleShot(0, this, [this, path] { load_image(path); });
                        return proxy.edit_image_prepared(id, final_text, path, references);
                    };
                } else {
                    // The order is fixed: the main picture is number 0 and the annotated one
                    // number 1, and the call below picks them by these positions.
                    rendered.append({main, fitted, true});
                    if (annotations)
                        rendered.append({marked, fitted, false});
                    call = [this, id, final_text, references](encoded const& pictures) mutable {
                        // Prepending puts the annotated picture ahead of the references from the
                        // side bar. A single picture means there were no markings.
                        if (pictures.size() > 1)
                            references.prepend(tl::api_proxy::api_proxy::picture(std::in_place_index<1>, pictures[1]));
                        return proxy.edit_image_prepared(id, final_text, pictures.value(0), references);
                    };
                }
            }
            prepared.push_back({context, rendered, call, tab_name(v, i)});
        }
        // The pictures of the tabs are joined into one list in tab order, so they can be prepared
        // in a single pass and divided up again by count.
        QList<vireo::request_picture> pictures;
        for (prepared_request const& r : prepared)
            pictures.append(r.rendered);
        // Sends the tabs with their encoded pictures; false after a tab that
        // could not be sent (told), or when nothing could be prepared.
        auto send_all = [this, prepared](vireo::prepared_pictures const& ready) {
            auto critical = [this](QString const& text) {
                tl::message_box::critical(this, tr("AI Processing Error"), text, QMessageBox::Ok, QMessageBox::NoButton);
                return false;
            };
            if (!ready.ok)
                return critical(tr("The request could not be prepared."));
            // Start of the current tab's share. With tabs of 2, 0 and 1 pictures the shares start
            // at 0, 2 and 2, and the second tab gets an empty list.
            int next = 0;
            for (prepared_request const& r : prepared) {
                encoded const own = ready.pictures.mid(next, r.rendered.size());
                next += r.rendered.size();
                // The lambda refers to locals of this loop, so send_ai_request has to call it
                // before it returns. The first failure ends the loop, and the tabs after it are
                // not sent.
                if (!send_ai_request(r.context, [&] { return r.call(own); }))
                    // The tabs sent before keep the lock until they end.
                    return critical(tr("The request for %1 could not be sent.").arg(r.name));
            }
            return true;
        };
        // With nothing to encode, the tabs are sent at once. The empty result passes the check in
        // send_all only because its ok flag starts out true.
        if (pictures.isEmpty()) {
            bool const sent = send_all(vireo::prepared_pictures{});
            sending.reset();
            if (done)
                done(sent);
            return sent;
        }
        // The pictures are made ready off the GUI thread, which keeps
        // painting; a cancel meanwhile drops them unsent.
        auto still_sending = std::make_shared<ai_sending_guard>(*this);
        // Released only after the second guard exists, so the lock is covered without a gap until
        // the callback has run.
        sending.reset();
        request_preparation->prepare(
            pictures, [this, send_all, done, still_sending, cancels = ai_cancel_count](
                          quint64, vireo::prepared_pictures const& ready) mutable {
                // After a cancel the comparison fails first and send_all is not called. The
                // callback still reports false, which is how a batch learns that it has to end.
                bool const sent = cancels == ai_cancel_count && send_all(ready);
                still_sending.reset();
                if (done)
                    done(sent);
            });
        // The requests are not sent yet; this only says that the preparation has taken over and
        // that done will report the outcome.
        return true;
    } catch (std::exception const& e) {
        // An exception while checking or preparing is turned into a message and the guard is
        // released. If it was released before, releasing it again does nothing.
        return fail(tr("AI Processing Error"), tr("The request could not be prepared:\n\n%1").arg(e.what()));
    } catch (...) {
        return fail(tr("AI Processing Error"), tr("The request could not be prepared."));
    }
}
