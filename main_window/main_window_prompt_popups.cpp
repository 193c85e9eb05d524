// The prompt box's "s" and "ai" buttons: the image system prompt dialog with
// its selection session, and the AI prompt assistant on the text models.
#include "main_window.h"

#include "dialog_button_row.h"
#include "dialog_prompt_ai.h"
#include "prompt_assistant_models.h"
#include "prompt_box.h"
#include "settings_keys.h"
#include "storage_paths.h"
#include "system_prompt_manager.h"
#include "system_prompt_widget.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_round_vireo.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Grows the dialog with the open editor's layout requests.
class editor_size_follower : public QObject
{
public:
    // The dialog is the parent and deletes the follower with itself. Both stored pointers are
    // borrowed, and the widget is watched only once the caller installs this object as its event
    // filter.
    editor_size_follower(QDialog* dialog, SystemPromptWidget* widget) : QObject(dialog), dialog(dialog), widget(widget)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Layout requests with the editor closed are ignored, because the dialog's size for that
        // state is set by the editorVisibilityChanged handler.
        if (watched == widget && e->type() == QEvent::LayoutRequest && widget->isEditorOpen())
            SystemPromptManager::adjustDialogVerticalSizeToSizeHint(dialog);
        // Returning false lets the widget go on to handle the event; swallowing it would stop its
        // own layout from updating.
        return false;
    }

private:
    QDialog* dialog;
    SystemPromptWidget* widget;
};

// Runs the dialog through the window's run_dialog hook if one is set, else through exec. A hook
// has to finish the dialog before it returns, because show_image_system_prompt_dialog reads the
// result straight afterwards.
void run_modal(MainWindow* window, QDialog& dialog)
{
    if (window->run_dialog)
        window->run_dialog(dialog);
    else
        dialog.exec();
}

} // namespace

// Edits the selection inside a session: it begins once the widget exists, OK commits and ends it,
// and any other way out rolls it back.
void MainWindow::show_image_system_prompt_dialog()
{
    if (!image_system_prompt_manager)
        return;
    SystemPromptManager* manager = image_system_prompt_manager;
    // The dialog lives on the stack and owns its widgets, so the system prompt widget is still
    // valid for the rollback after the modal run and is gone when the function returns.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Image System Prompt"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setModal(true);
    dialog.setMinimumWidth(480);
    dialog.setStyleSheet(QStringLiteral("QDialog{background-color:rgb(40,40,40);color:rgb(228,228,228);}"));

    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(15);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* label = new QLabel(tr("Append system prompt to all image generation prompts:"), &dialog);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:rgb(148,148,148);"));
    inner->addWidget(label);
    SystemPromptWidget* widget = manager->createWidget(&dialog);
    inner->addWidget(widget);
    outer->addLayout(inner);
    // Stretch factors are set by item index, so the positions are kept for the handler below. The
    // inner layout is item 0 and the spacer item 1; the buttons follow as item 2 and do not shift
    // them.
    int const inner_index = outer->count() - 1;
    manager->beginSession(widget);
    outer->addStretch(1);
    int const stretch_index = outer->count() - 1;

    QDialog* d = &dialog;
    connect(widget, &SystemPromptWidget::editorVisibilityChanged, &dialog,
            [d, outer, inner, widget, inner_index, stretch_index] {
                bool const open = widget->isEditorOpen();
                SystemPromptManager::setEditorStretchInLayout(inner, widget);
                // The spare height belongs to one of the two items at a time. An open editor takes
                // it through the inner layout, while a closed one gives it back to the spacer,
                // which keeps the buttons at the bottom.
                outer->setStretch(inner_index, open ? 1 : 0);
                outer->setStretch(stretch_index, open ? 0 : 1);
                if (open)
                    SystemPromptManager::adjustDialogVerticalSizeToSizeHint(d);
                else
                    SystemPromptManager::shrinkDialogVerticalSizeToSizeHint(d);
            });
    widget->installEventFilter(new editor_size_follower(&dialog, widget));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new button_round_vireo(tr("Cancel"), &dialog);
    auto* ok = new button_round_vireo(tr("OK"), &dialog);
    // 80 wide unless the caption needs more ("Abbrechen").
    for (button_round_vireo* b : {cancel, ok})
        b->setFixedSize(tl::roundButtonWidth(b, 30, 80), 30);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, [d, manager, widget] {
        // A failed commit leaves the dialog open with the session still running, so the user can
        // correct the entry or cancel.
        if (!manager->commitSession(widget))
            return;
        // The session ends before the dialog is accepted, because the code after the modal run
        // does nothing more for an accepted dialog.
        manager->endSession(widget);
        d->accept();
    });

    positionDialogUnderPromptBox(&dialog);
    SystemPromptManager::adjustDialogVerticalSizeToSizeHint(&dialog);
    run_modal(this, dialog);
    // Testing for anything but acceptance covers Cancel, the Escape key and the window's close
    // button alike.
    if (dialog.result() != QDialog::Accepted)
        manager->rollbackSession(widget);
}

// Collects the models, the first choice, the prices and the current prompt for the assistant, then
// runs it. With no text model available it stops at a message, so the dialog is not built with an
// empty list.
void MainWindow::show_prompt_assistant()
{
    DialogPromptAI::ModelList const pairs =
        vireo::assistant_text_models(proxy.get_available_models(tl::api_proxy::ai_model_type::text));
    if (pairs.isEmpty()) {
        tl::message_box::information(this, tr("AI Prompt Assistant"), tr("No text models are currently available."),
                                     QMessageBox::Ok);
        return;
    }
    QStringList ids;
    for (auto const& pair : pairs)
        ids << pair.first;
    QString const key = vireo::settings::prompt_assistant_text_model_id.name;
    // The optional keeps "nothing saved" apart from "an empty id saved", and assistant_first_model
    // is handed that difference.
    std::optional<QString> saved;
    if (settings.contains(key))
        saved = settings.value(key).toString();
    QString const first = vireo::assistant_first_model(ids, saved, vireo::assistant_default_model_id());

    QString const folder = tl::storage_paths::pathUnder(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), tl::storage_paths::kSystemPromptsAssistant);
    DialogPromptAI dialog(&proxy, first, pairs, &settings, folder, this);

    tl::api_proxy::full_token_info const& info = proxy.current_full_token_info();
    // Prices tied to the current token are preferred when its information is valid; otherwise the
    // general price list is used.
    QMap<QString, tl::api_proxy::usage_price> const& source = info.valid ? info.prices : prices_proxy;
    QMap<QString, int> prices;
    // Each offered model gets an entry. An id missing from the source takes the cost of a default
    // price object.
    for (QString const& id : qAsConst(ids))
        prices.insert(id, source.value(id).base_cost);
    dialog.setModelTokenPrices(prices);
    dialog.setPromptToBeEdited(prompt_box ? prompt_box->promptText() : QString());
    positionDialogUnderPromptBox(&dialog);
    // The text comes back through this signal and not through the dialog's result, so closing the
    // dialog without applying leaves the prompt box as it was.
    connect(&dialog, &DialogPromptAI::applyRequested, this, [this](QString const& text) {
        if (prompt_box)
            prompt_box->setPromptText(text);
    });
    run_modal(this, dialog);
}
