// The Quick Start prompts on disk: the shipped set copied into the user's
// folder, editing a card's prompt, importing a prompt file, and saving a
// card's texts or thumbnail.
#include "main_window.h"

#include "atomic_file.h"
#include "bundle_resources.h"
#include "prompt_library.h"
#include "quick_start_import.h"
#include "quick_start_thumbnail.h"
#include "storage_paths.h"

#include "tl/app/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(log_quick_start_files, "vireo.main_window.quick_start")

// The first "name", "name_1", "name_2", ... (suffix kept) free in folder, by
// the library's rules for new prompt files.
QString free_destination(QDir const& folder, QFileInfo const& source)
{
    // Only the last extension counts as the suffix: "portrait.v2.json" gives ".json", and the stem
    // keeps "portrait.v2". A file without an extension gets no dot.
    QString const suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    // The library's rule for names: a file named ".x.json" would be hidden from the next load.
    QString stem = tl::fileNameForName(source.completeBaseName());
    // The naming rule can leave nothing of the original name, and a file still needs a stem to be
    // numbered from.
    if (stem.isEmpty())
        stem = QStringLiteral("prompt");
    return tl::SnippetCollection::freePromptFilePath(folder.absolutePath(), stem, suffix, 999999, 1);
}

} // namespace

// Copies the shipped prompts into the user's folder and returns false only for a real failure, on
// which quick_start_first_show logs a warning and carries on.
bool MainWindow::extractBundledQuickStartPrompts()
{
    QString const source =
        quick_start_bundled_path.isEmpty() ? platform::bundled_quickstart_dir() : quick_start_bundled_path;
    if (!QFileInfo(source).isDir()) {
        qCInfo(log_quick_start_files, "Quick Start extract: bundled source '%s' not found, skipping.",
               qUtf8Printable(source));
        // A missing source counts as success: there is nothing to copy, and the prompts already in
        // the user's folder remain usable.
        return true;
    }
    if (!QDir().mkpath(data_folder_quick_start)) {
        qCWarning(log_quick_start_files, "Quick Start extract: failed to create target '%s'.",
                  qUtf8Printable(data_folder_quick_start));
        return false;
    }
    return tl::extractQuickStartPromptsFromDirectory(source, data_folder_quick_start, nullptr);
}

void MainWindow::editQuickStartPromptFromGui(QString seed)
{
    tl::SnippetCollection* collection = nullptr;
    tl::Snippet prompt;
    if (!quick_start_collection.tryGetBySeed(seed, &collection, &prompt))
        return;
    // The key the collection is stored under comes first, because removal and saving look the
    // store up by key. The prompt's own category may be spelled differently and serves only when
    // no key is found.
    QString category = quick_start_collection.keyForCollection(collection);
    if (category.isEmpty())
        category = prompt.category;
    editSavedPromptFromGui(prompt, category, true);
}

// Takes a file through choosing, reading, validating, writing and reloading. Each failure ends the
// import with a message, and a cancelled file choice ends it silently.
void MainWindow::importQuickStartPromptFromGui()
{
    QString const title = tr("Add Quick Start prompt");
    QString const filter = tr("JSON prompts (*.json);;All files (*)");
    QString const chosen = choose_open_file ? choose_open_file(this, title, QString(), filter)
                                            : QFileDialog::getOpenFileName(this, title, QString(), filter);
    if (chosen.isEmpty())
        return;
    // The lambda returns nothing, which lets each failing step show its message and leave the
    // function in one return statement.
    auto critical = [this](QString const& text) {
        tl::message_box::critical(this, tr("Quick Start"), text, QMessageBox::Ok);
    };
    QFile in(chosen);
    if (!in.open(QIODevice::ReadOnly))
        return critical(tr("Could not read source file:\n%1").arg(chosen));
    QByteArray const bytes = in.readAll();
    in.close();
    QString error;
    QString category;
    // Validation comes before any folder is made, so a rejected file leaves no trace on disk. It
    // also delivers the category that decides the folder.
    if (!tl::SnippetCollection::validatePromptJson(bytes, &error, &category))
        return critical(tr("%1\n%2").arg(error, chosen));

    // One folder directly below the Quick Start folder, whatever the file says.
    QString const folder = tl::quickStartCategoryFolderFromPayloadCategory(category);
    QDir const destination_folder(QDir(data_folder_quick_start).filePath(folder));
    QDir().mkpath(destination_folder.path());
    QString const destination = free_destination(destination_folder, QFileInfo(chosen));

    QString write_error;
    // The bytes are written just as they were read, so fields this program does not know survive
    // the import.
    if (!tl::writeFileAtomically(destination, bytes, &write_error))
        return critical(tr("Could not write destination file:\n%1").arg(destination) + QStringLiteral("\n\n") +
                        write_error);
    // The category is the key the Quick Start page lists the folder under,
    // as loading names it; the folder name differs for names such as "A/B".
    QString key = category.trimmed();
    // The name from the file is kept only if it maps to the folder just written to. An empty
    // category, or one whose folder came out differently, is listed under the folder name.
    if (key.isEmpty() || tl::folderNameForCategory(key) != folder)
        key = folder;
    // Reloading reads from disk and therefore has to follow the write. Only the one category is
    // read again, and the others keep their loaded state.
    quick_start_collection.reloadCategoryFromDirectoryLayout(data_folder_quick_start, key,
                                                             tl::SnippetCollectionOptionListZip,
                                                             tl::SnippetLoadDepth::Full);
}

// Changes the card's texts in its file and then reloads the collection from disk, so memory does
// not run ahead of what was really saved. A name of spaces only is refused, while the description
// is passed on untrimmed.
void MainWindow::saveQuickStartCardTextFromGui(QString seed, QString name, QString titleDescription)
{
    tl::SnippetCollection* collection = nullptr;
    tl::Snippet prompt;
    if (!quick_start_collection.tryGetBySeed(seed, &collection, &prompt))
        return;
    name = name.trimmed();
    if (name.isEmpty()) {
        tl::message_box::warning(this, tr("Quick Start"), tr("Prompt name must not be empty."), QMessageBox::Ok);
        return;
    }
    // On failure the collection is not reloaded and keeps the old texts, and the message names the
    // file concerned.
    if (tl::SnippetCollection::updateCardTextFields(prompt.filePath, name, titleDescription))
        collection->loadSnippets(tl::SnippetLoadDepth::IndexMetadata);
    else
        tl::message_box::critical(this, tr("Quick Start"), tr("Could not save card text for:\n%1").arg(prompt.filePath),
                                  QMessageBox::Ok);
}

// Follows the same path as the text save: look up by seed, change the file, reload the collection.
// The store gives out a copy of the prompt, so changing that copy would not reach the card.
void MainWindow::updateQuickStartThumbnailFromGui(QString seed, QImage image)
{
    tl::SnippetCollection* collection = nullptr;
    tl::Snippet prompt;
    if (!quick_start_collection.tryGetBySeed(seed, &collection, &prompt))
        return;
    QString data_url;
    // The image is encoded before the file is touched, so one that cannot be encoded leaves the
    // old thumbnail in place.
    if (!quick_start_thumbnail::encodeDataUrl(image, &data_url, nullptr)) {
        tl::message_box::critical(this, tr("Quick Start"),
                                  tr("Could not encode thumbnail for:\n%1").arg(prompt.filePath), QMessageBox::Ok);
        return;
    }
    if (tl::SnippetCollection::updateTitlePicture(prompt.filePath, data_url))
        collection->loadSnippets(tl::SnippetLoadDepth::IndexMetadata);
    else
        tl::message_box::critical(this, tr("Quick Start"), tr("Could not save thumbnail for:\n%1").arg(prompt.filePath),
                                  QMessageBox::Ok);
}
