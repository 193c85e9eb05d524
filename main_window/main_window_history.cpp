// The prompt history pop-up of the prompt box: one row per sent prompt,
// newest first, each opening its entry or deleting it; trimmed to the limit
// of the settings.
#include "main_window.h"

#include "popup_combos.h"
#include "popup_rows.h"
#include "prompt_box.h"
#include "settings_keys.h"

QHBoxLayout* MainWindow::createHistoryItemUI(tl::Snippet const& entry)
{
    QHBoxLayout* row = vireo::make_popup_row();
    tl::button_dark_flat* open = vireo::make_popup_name_button(QString());
    if (prompt_box)
        prompt_box->configurePopupButton(open, entry.text, entry.seed);
    connect(open, &QPushButton::clicked, this, [this, entry] { restorePromptFromHistory(entry); });
    row->addWidget(open);
    auto* trash = vireo::make_popup_icon_button<tl::button_dark_flat>(QStringLiteral(":/images/icon_trash.png"),
                                                                      QString(), QSize(17, 16));
    connect(trash, &QPushButton::clicked, this,
            [this, entry, row] { removeSavedPromptFromGui(entry, QString(), false, row); });
    row->addWidget(trash);
    return row;
}

void MainWindow::add_history_row(tl::Snippet const& entry)
{
    if (prompt_box && prompt_box->combo())
        prompt_box->combo()->add_layout(createHistoryItemUI(entry), true);
}

void MainWindow::populatePromptHistory()
{
    if (!history_collection || !prompt_box)
        return;
    history_collection->loadSnippets(tl::SnippetLoadDepth::IndexMetadata);
    // A history left over its limit (a crash between a request's entry and its
    // trimming) is trimmed before it is shown.
    history_collection->removeOldestBeyond(history_limit());
    // Oldest first, each inserted at the top: the newest ends up first.
    for (tl::Snippet const& entry : history_collection->getSortedItems(false))
        add_history_row(entry);
}

void MainWindow::restorePromptFromHistory(tl::Snippet const& entry)
{
    if (openSnippetInMainUi(entry, history_collection) && prompt_box && prompt_box->combo())
        prompt_box->combo()->hidePopup();
}

int MainWindow::history_limit() const
{
    return settings.value(vireo::settings::prompt_history_limit.name, vireo::settings::prompt_history_limit_default)
        .toInt();
}

void MainWindow::onPromptHistorySettingsChanged()
{
    if (!history_collection)
        return;
    // An entry whose file cannot be deleted is passed over, never tried forever.
    QSet<QString> const removed = history_collection->removeOldestBeyond(history_limit());
    if (prompt_box && !removed.isEmpty())
        prompt_box->removePopupButtons(removed);
}
