// Saving the prompt being worked on into the library (the prompt box's "+"),
// and the name-conflict resolution that saving, editing and duplicating share:
// a prompt of the same name is replaced only after the new one was written.
#include "main_window.h"

#include "dialog_edit_prompt.h"
#include "prompt_box.h"
#include "prompt_dialog_options.h"
#include "ref_image_bar.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_round_vireo.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Shows the dialog until the prompt is saved or the user gives up. After a save, the prompt box
// takes over the tabs edited in the dialog and the text that was written.
void MainWindow::addCurrentPromptToLibraryFromGui()
{
    if (!prompt_box)
        return;
    vireo::prompt_dialog_options const options = vireo::prompt_dialog_options_for(ai_models_enabled());
    QString const text = prompt_box->promptText().trimmed();
    bool const has_pictures = reference_bar && reference_bar->hasReferenceImages(false);
    QMap<QString, tl::SnippetPicture> const preview =
        reference_bar ? reference_bar->getReferencePictureBase64(false) : QMap<QString, tl::SnippetPicture>();

    DialogEditPrompt dialog(library_collection.keys(), last_manually_selected_category, has_pictures, options.models,
                            options.ratios, this);
    // The active index refers to a position among the tabs, so the tabs go in first.
    dialog.setVariants(prompt_box->variants());
    dialog.setActiveVariantIndex(prompt_box->activeVariantIndex());
    dialog.setPromptText(text);
    dialog.setReferencePicturesForPreview(preview);

    // The same dialog object serves each round, so after a failed save or a refused replacement it
    // comes back with what the user had entered.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        QString const category = dialog.categoryName().trimmed();
        QString const name = dialog.promptName();
        QString const prompt = dialog.promptText();
        // Remembered before the checks and the save, so the choice is kept even if this round
        // saves nothing.
        last_manually_selected_category = category;
        if (category.isEmpty() || name.isEmpty() || prompt.isEmpty())
            return;
        // Looked up in each round, since the user may pick another category when the dialog comes
        // back.
        tl::SnippetCollection* target = collectionForLibraryCategory(category);
        tl::PromptSaveRequest request;
        request.category = category;
        request.name = name;
        request.uuid = tl::Snippet::UUID_NONE;
        request.variants = dialog.getAllVariants();
        request.fallbackText = prompt;
        if (reference_bar && dialog.isIncludeReferenceImages())
            request.pictures = reference_bar->getReferencePictureBase64(false);
        request.includeReferenceImages = dialog.isIncludeReferenceImages();
        // Copied before the request is moved from; afterwards its variants can no longer be relied
        // on.
        QList<tl::PromptVariant> const tabs = request.variants;
        tl::Snippet written;
        // True means not saved, so the loop goes round again.
        if (savePromptWithConflictResolution(name, QString(), target, std::move(request), tr("My Prompt Library"),
                                             tr("Could not save prompt \"%1\" in category \"%2\".").arg(name, category),
                                             &written, nullptr))
            continue;
        prompt_box->setVariants(tabs);
        prompt_box->setPromptText(written.text);
        return;
    }
}

// Asks before a name is reused and notes which prompts would be replaced, but changes nothing in
// the collection. True means go ahead, with an empty resolution if there was no conflict. False
// means that the user declined or that no resolution was passed in.
bool MainWindow::preparePromptNameReplacement(tl::SnippetCollection* collection, QString const& name,
                                              QString const& excludeSeed, PromptNameConflictResolution* resolution)
{
    if (!resolution)
        return false;
    *resolution = PromptNameConflictResolution();
    // A null collection is treated as having no conflict.
    if (!collection || !tl::promptNameExistsInCollection(collection, name, excludeSeed))
        return true;

    QDialog ask(this);
    ask.setWindowTitle(tr("Prompt already exists"));
    ask.setMinimumWidth(420);
    ask.setStyleSheet(QStringLiteral("QDialog {    background-color:rgb(40,40,40);    color:rgb(228,228,228);}"));
    auto* layout = new QVBoxLayout(&ask);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* question = new QLabel(tr("A prompt named \"%1\" already exists. Do you want to replace it?").arg(name), &ask);
    question->setWordWrap(true);
    question->setStyleSheet(QStringLiteral("color:rgb(228,228,228);"));
    layout->addWidget(question);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    buttons->addStretch();
    auto* cancel = new button_round_vireo(tr("Cancel"), &ask);
    auto* replace = new button_round_vireo(tr("Replace"), &ask);
    for (button_round_vireo* b : {cancel, replace}) {
        b->setFixedSize(110, 30);
        buttons->addWidget(b);
    }
    replace->setDefault(true);
    connect(cancel, &QPushButton::clicked, &ask, &QDialog::reject);
    connect(replace, &QPushButton::clicked, &ask, &QDialog::accept);
    layout->addLayout(buttons);
    // Closing the window counts as Cancel. The resolution is still empty at this point.
    if (ask.exec() != QDialog::Accepted)
        return false;

    // Setting the collection is what makes applyPromptNameReplacement act; with a null one it
    // returns at once.
    resolution->collection = collection;
    QString const wanted = name.trimmed();
    // Collects each match, as several prompts may share the name. Names are compared trimmed and
    // without regard to case, so " Sunset " matches "sunset". Seeds are stored instead of pointers
    // because the save that follows may change the collection.
    for (tl::Snippet const& s : collection->items()) {
        // The prompt being edited must not count as its own conflict. An empty excludeSeed leaves
        // nothing out.
        if (!excludeSeed.isEmpty() && s.seed == excludeSeed)
            continue;
        if (s.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            resolution->seeds << s.seed;
    }
    return true;
}

// Returns true when the prompt was not saved, be it declined or failed, and false on success. The
// order is ask, write, then trash the old ones, so a failed write costs the user no existing
// prompt.
bool MainWindow::savePromptWithConflictResolution(QString const& name, QString const& excludeSeed,
                                                  tl::SnippetCollection* collection, tl::PromptSaveRequest&& request,
                                                  QString const& errorTitle, QString const& errorText,
                                                  tl::Snippet* written, PromptNameConflictResolution const* resolution,
                                                  prompt_writer const& write)
{
    PromptNameConflictResolution own;
    // A caller that passes a resolution has settled the conflict already, so no question is asked.
    // The local one is declared outside this block because the pointer to it is used until the
    // end.
    if (!resolution) {
        if (!preparePromptNameReplacement(collection, name, excludeSeed, &own))
            return true;
        resolution = &own;
    }
    // The request is consumed here whether or not the write succeeds, so another attempt needs a
    // new one.
    tl::PromptSaveResult const result =
        write ? write(std::move(request)) : tl::savePromptRequest(collection, std::move(request));
    if (!tl::savePromptRequestSucceeded(result)) {
        tl::message_box::critical(
            this, errorTitle,
            result.changedOnDisk
                ? tr("The prompt file was changed by another program since it was opened, so your changes were not "
                     "saved over it. Save again to replace that version with yours.")
                : errorText);
        return true;
    }
    // Filled on success alone; after a failure the caller's snippet is unchanged.
    if (written)
        *written = result.snippet;
    // The new prompt carries the same name as those being replaced, so its seed is passed along to
    // keep it out of the trash.
    applyPromptNameReplacement(*resolution, result.snippet.seed, errorTitle);
    return false;
}

void MainWindow::applyPromptNameReplacement(PromptNameConflictResolution const& resolution, QString const& keepSeed,
                                            QString const& errorTitle)
{
    if (!resolution.collection)
        return;
    // Each seed is looked up again, because a prompt noted at the time of the question may be gone
    // by now. Empty seeds and the one to keep are passed over.
    for (QString const& seed : resolution.seeds) {
        tl::Snippet const* held =
            seed.isEmpty() || seed == keepSeed ? nullptr : resolution.collection->findSnippetWithSeed(seed);
        if (!held)
            continue;
        // A replaced prompt goes to the trash, as one the user removes does.
        tl::Snippet const old = *held;
        // The message reads from the copy, since held may no longer be valid after the move. A
        // failure is reported and the loop goes on: the new prompt stays saved, and the old one
        // remains beside it.
        if (!resolution.collection->moveSnippetToTrash(seed))
            tl::message_box::critical(this, errorTitle.isEmpty() ? tr("My Prompt Library") : errorTitle,
                                      tr("Could not move the prompt \"%1\" to the trash:\n%2")
                                          .arg(old.name, QDir::toNativeSeparators(old.filePath)));
    }
}
