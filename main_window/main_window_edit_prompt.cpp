// Editing a stored prompt of the library or of Quick Start, and duplicating a
// library prompt. An edit keeps the prompt's uuid, date and card texts; the
// stored prompt stays on disk until its new version has been written.
#include "main_window.h"

#include "dialog_edit_prompt.h"
#include "prompt_dialog_options.h"

#include "tl/app/message_box.h"
#include "tl/widgets/native_button_combobox.h"

namespace {

using pictures_map = QMap<QString, tl::SnippetPicture>;

// Gathers what the dialog holds now into one request, for an edit and for a duplicate alike. The
// caller supplies identity and date: an edit passes the stored uuid and datetime, a duplicate
// passes UUID_NONE and a null QDateTime.
tl::PromptSaveRequest save_request(QString const& category, QString const& name, QString const& uuid,
                                   DialogEditPrompt const& dialog, pictures_map const& pictures,
                                   QDateTime const& datetime)
{
    tl::PromptSaveRequest request;
    request.category = category;
    request.name = name;
    request.uuid = uuid;
    request.variants = dialog.getAllVariants();
    request.fallbackText = dialog.promptText();
    request.includeReferenceImages = dialog.isIncludeReferenceImages();
    // With the option off the picture map stays empty, so the request carries no pictures even
    // when the stored prompt had some.
    if (request.includeReferenceImages)
        request.pictures = pictures;
    request.datetime = datetime;
    return request;
}

} // namespace

// Loads the full prompt and its pictures, then shows the dialog until the prompt is saved or the
// user gives up. Of the snippet passed in, only the seed is used; name, uuid, date and variants
// come from the copy loaded here. Cancelling, or accepting with an empty category, name or text,
// ends the edit with nothing written.
void MainWindow::editSavedPromptFromGui(tl::Snippet const& snippet, QString const& category, bool quickStart)
{
    vireo::prompt_dialog_options const options = vireo::prompt_dialog_options_for(ai_models_enabled());
    tl::SnippetMultiCollection& store = quickStart ? quick_start_collection : library_collection;
    QString const area = quickStart ? tr("Quick Start") : tr("My Prompt Library");
    // A lookup instead of a kept pointer, because it is repeated after the dialog has run. A
    // category that is not in the store gives null.
    auto home_collection = [&store, &category] { return store.contains(category) ? store[category] : nullptr; };

    tl::SnippetCollection* home = home_collection();
    tl::Snippet stored;
    if (!home || !home->tryGetFullyLoadedSnippet(snippet.seed, &stored)) {
        tl::message_box::warning(this, area, tr("Could not load the full prompt for editing."));
        return;
    }
    // An empty map alone cannot tell a prompt without pictures from a failed read; this flag does.
    bool pictures_readable = false;
    pictures_map const pictures = home->fetchReferencePicturesForSnippet(stored.seed, &pictures_readable);
    // Saving an edit rewrites the file: pictures that could not be read would be lost.
    if (!pictures_readable) {
        tl::message_box::warning(this, area, tr("Could not load the full prompt for editing."));
        return;
    }

    DialogEditPrompt dialog(store.keys(), category, !pictures.isEmpty(), options.models, options.ratios, this);
    // Duplicating below saves into the library only, so a Quick Start prompt does not offer it.
    if (quickStart)
        dialog.setDuplicateButtonInEdit(false);
    dialog.setWindowTitleForEdit();
    dialog.setCategoryName(category);
    dialog.setPromptName(stored.name);
    dialog.setVariants(tl::buildPromptVariantsForMainUiOpen(stored, pictures));
    dialog.setActiveVariantIndex(0);
    dialog.setReferencePicturesForPreview(pictures);

    // Each continue shows the same dialog again with what the user has entered; every other way
    // through the body returns.
    for (;;) {
        int const result = dialog.exec();
        // Tested before the result, so a duplicate request counts whatever code the dialog closed
        // with.
        if (dialog.duplicateRequested() && !quickStart) {
            DialogEditPrompt copy(library_collection.keys(), category, !pictures.isEmpty(), options.models,
                                  options.ratios, this);
            // The copy starts from the edit dialog's current contents, unsaved changes included;
            // the stored prompt is not touched.
            copy.setVariants(dialog.getAllVariants());
            copy.setActiveVariantIndex(dialog.activeVariantIndex());
            copy.setPromptText(dialog.promptText().trimmed());
            copy.setReferencePicturesForPreview(pictures);
            // This loop is left only by returning, so the edit dialog does not come back once a
            // duplicate was requested.
            for (;;) {
                if (copy.exec() != QDialog::Accepted)
                    return;
                QString const chosen = copy.categoryName();
                QString const name = copy.promptName();
                if (chosen.isEmpty() || name.isEmpty() || copy.promptText().isEmpty())
                    return;
                tl::SnippetCollection* target = collectionForLibraryCategory(chosen);
                // Nothing excluded: keeping the stored name asks to replace the stored prompt.
                if (savePromptWithConflictResolution(
                        name, QString(), target,
                        save_request(chosen, name, tl::Snippet::UUID_NONE, copy, pictures, QDateTime()),
                        tr("My Prompt Library"),
                        tr("Could not duplicate prompt \"%1\" in category \"%2\".").arg(name, chosen), nullptr,
                        nullptr))
                    continue;
                last_manually_selected_category = chosen;
                refreshPromptLibraryUiFromCollections();
                return;
            }
        }
        if (result != QDialog::Accepted)
            return;
        QString const chosen = dialog.categoryName();
        QString const name = dialog.promptName();
        if (chosen.isEmpty() || name.isEmpty() || dialog.promptText().isEmpty())
            return;
        tl::SnippetCollection* target =
            quickStart ? quickStartCollectionForCategory(chosen) : collectionForLibraryCategory(chosen);
        // The dialog ran its own event loop, in which the collections may have changed, so the
        // pointer fetched before it is not relied on.
        home = home_collection();
        // Case and outer spaces do not count: "Sunset " edited to "sunset" is still the same name,
        // and within its category it is replaced in place instead of moved.
        bool const same_name = name.trimmed().compare(stored.name.trimmed(), Qt::CaseInsensitive) == 0;
        // Filled while the name is checked and handed on to the save below. The stored prompt's
        // seed goes along, so that its own name is not taken for a conflict with another prompt.
        PromptNameConflictResolution record;
        if (!preparePromptNameReplacement(target, name.trimmed(), stored.seed, &record))
            continue;
        // The new version, card texts included, is written over the stored
        // file, which stays as it was when that fails; a moved or renamed
        // prompt's file then gets its new name by one rename, so a crash
        // leaves one copy of the prompt, never two.
        bool const in_place = home && home == target && same_name;
        // Stays empty when the old category is gone: there is then no stored prompt to replace or
        // move.
        prompt_writer write;
        // With category A and name "Sunset" unchanged the prompt is replaced in A; a new name in
        // A, or any name in category B, takes the move, which needs both collections.
        if (in_place)
            write = [target, seed = stored.seed](tl::PromptSaveRequest&& request) {
                return tl::replacePromptRequest(target, seed, std::move(request));
            };
        else if (home)
            write = [home, target, seed = stored.seed](tl::PromptSaveRequest&& request) {
                return tl::movePromptRequest(home, seed, target, std::move(request));
            };
        QString const error = quickStart ? tr("Saving edited quick start prompt failed. Original prompt was kept.")
                                         : tr("Saving edited prompt failed. Original prompt was kept.");
        tl::Snippet written;
        if (savePromptWithConflictResolution(name, stored.seed, target,
                                             save_request(chosen, name, stored.uuid, dialog, pictures, stored.datetime),
                                             area, error, &written, &record, write))
            continue;
        if (quickStart) {
            // A move changes two categories: from A to B, B is reloaded first and then A. An edit
            // that stays in A reloads A once.
            quick_start_collection.reloadCategoryFromDirectoryLayout(
                data_folder_quick_start, chosen, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
            if (category != chosen)
                quick_start_collection.reloadCategoryFromDirectoryLayout(
                    data_folder_quick_start, category, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
        } else {
            if (library_prompt_select)
                library_prompt_select->hidePopup();
            refreshPromptLibraryUiFromCollections();
        }
        return;
    }
}
