// Opening a whole prompt in the prompt box (library, history, Quick Start,
// Visual Inspiration), the prompt of the current image's metadata, and a new
// tab's model and ratio.
#include "main_window.h"

#include "prompt_box.h"
#include "ref_image_bar.h"

#include "tl/app/message_box.h"
#include "tl/widgets/native_button_combobox.h"

#include <QDir>
#include <QTemporaryFile>

// Puts a whole prompt into the prompt box, whichever source it comes from. A stored snippet is
// loaded in full from its collection, and downloaded prompt JSON is validated and read through a
// temporary file; both end in the second openSnippetInMainUi, which fills the tabs, the reference
// pictures and the side bar. The prompt from an image's metadata takes a shorter way and passes on
// just text and model. A newly added tab gets the model and ratio in use.
bool MainWindow::openSnippetInMainUi(tl::Snippet const& snippet, tl::SnippetCollection* collection)
{
    if (!collection || !prompt_box)
        return false;
    tl::Snippet full;
    // The snippet passed in may carry index data alone, as the history rows do, so nothing but its
    // seed is used here.
    if (!collection->tryGetFullyLoadedSnippet(snippet.seed, &full))
        return false;
    return openSnippetInMainUi(full, collection->fetchReferencePicturesForSnippet(full.seed));
}

bool MainWindow::openSnippetInMainUi(tl::Snippet const& snippet, QMap<QString, tl::SnippetPicture> pictures)
{
    if (!prompt_box)
        return false;
    prompt_box->setActiveVariant(0);
    prompt_box->setPromptText(snippet.text);
    // Built while pictures is still whole: the call further down moves it into the reference bar.
    QList<tl::PromptVariant> variants = tl::buildPromptVariantsForMainUiOpen(snippet, pictures);
    QString const fallback_name =
        ai_models.contains(current_ai_model_id) ? ai_models.value(current_ai_model_id).name : QString();
    for (tl::PromptVariant& v : variants) {
        if (v.aiModelId.isEmpty()) {
            v.aiModelId = current_ai_model_id;
            if (v.aiModelName.isEmpty())
                v.aiModelName = fallback_name;
        }
        // One bad side replaces both: 16 by 0 with a current ratio of 3:2 becomes 3:2, not a mix
        // of the two.
        if (v.aspectRatioW < 1 || v.aspectRatioH < 1) {
            v.aspectRatioW = gen_aspect_ratio.x();
            v.aspectRatioH = gen_aspect_ratio.y();
        }
    }
    prompt_box->setVariants(variants);
    if (reference_bar)
        reference_bar->loadReferencePicturesFromBase64(std::move(pictures));
    int const active = prompt_box->activeVariantIndex();
    if (active >= 0 && active < prompt_box->variants().size()) {
        // A copy, so the values passed on do not depend on the tab list staying unchanged during
        // the call.
        tl::PromptVariant const v = prompt_box->variants()[active];
        setGenParamsInUI(v.aiModelId, v.aiModelName, v.aspectRatioW, v.aspectRatioH, true);
    }
    applyActiveVariantToSidebar();
    return true;
}

// Tries the text as prompt JSON first, then as plain text. On failure it returns false with the
// reason in error, which may be null and is left empty after a success.
bool MainWindow::openVisualizerPromptInMainUi(QString const& prompt, QString const&, QString* error)
{
    if (error)
        error->clear();
    auto fail = [error](QString const& text) {
        if (error)
            *error = text;
        return false;
    };
    QString const text = prompt.trimmed();
    if (text.isEmpty())
        return fail(tr("Downloaded prompt data was empty."));
    QByteArray const bytes = text.toUtf8();
    bool const is_object = tl::SnippetCollection::promptPayloadIsJsonObject(bytes);
    QString validation_error;
    if (tl::SnippetCollection::validatePromptJson(bytes, &validation_error, nullptr)) {
        // The loader reads prompt files, so the download passes through one
        // that nobody can guess or reuse, removed when this returns.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vireo-visualizer-prompt-XXXXXX.json"));
        file.setAutoRemove(true);
        if (!file.open())
            return fail(tr("Could not create a temporary file for the downloaded prompt."));
        // write() returns the number of bytes taken, or -1, so a partial write fails here too.
        if (file.write(bytes) != bytes.size())
            return fail(tr("Could not write the downloaded prompt to a temporary file."));
        // The loader opens the file by name, and bytes still in this object's buffer would be
        // missing there.
        file.flush();
        tl::Snippet snippet;
        QString version;
        tl::SnippetCollection reader;
        if (!reader.loadSnippetFromFile(file.fileName(), snippet, version))
            return fail(tr("Downloaded prompt JSON passed validation but could not be loaded."));
        if (!openSnippetInMainUi(snippet, tl::SnippetCollection::referencePicturesFromPromptFile(file.fileName())))
            return fail(tr("The prompt editor is not available."));
        return true;
    }
    // A JSON object that fails validation is refused with the reason; falling through would put
    // its raw JSON into the prompt box as text.
    if (is_object) {
        QString const reason = validation_error.trimmed();
        return fail(reason.isEmpty() ? tr("Downloaded prompt JSON did not match the expected prompt format.") : reason);
    }
    // Plain text, or JSON that is no prompt object: one tab holding the text.
    tl::Snippet snippet;
    snippet.text = text;
    tl::SnippetVariant a;
    a.label = QStringLiteral("A");
    a.text = text;
    snippet.variants.append(a);
    if (!openSnippetInMainUi(snippet, QMap<QString, tl::SnippetPicture>()))
        return fail(tr("The prompt editor is not available."));
    return true;
}

void MainWindow::loadPromptFromExifToGui()
{
    if (file_prompt.isEmpty()) {
        tl::message_box::information(this, tr("No prompt data"),
                                     tr("This image does not contain any prompt information in its metadata."));
        return;
    }
    if (prompt_box) {
        prompt_box->setPromptText(file_prompt);
        applyGlowEffect(prompt_box, 500);
    }
    // The metadata yields a prompt and a model string, so the id is passed empty and the ratio as
    // 0 by 0.
    setGenParamsInUI(QString(), file_model, 0, 0, true);
}

void MainWindow::onPromptVariantAdded(int index)
{
    if (index < 0 || !prompt_box)
        return;
    QString name;
    // The catalogue's name comes first; for an id it lacks, the dropdown's caption stands in.
    if (ai_models.contains(current_ai_model_id))
        name = ai_models.value(current_ai_model_id).name;
    else if (combo_ai_model)
        name = combo_ai_model->text;
    prompt_box->setVariantModelAndRatio(index, current_ai_model_id, name, gen_aspect_ratio.x(), gen_aspect_ratio.y());
}
