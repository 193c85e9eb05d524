// The assistant's requests: starting New Prompt and Edit Prompt, taking the
// answer of the active request only, abandoning, the busy state and the
// status line.
#include "dialog_prompt_ai.h"

#include "api_proxy.h"
#include "system_prompt_manager.h"
#include "system_text_edit.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/native_button_combobox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

// A service's error text is shown as it came: markup in it is not drawn.
void showPlainCriticalBox(QWidget* parent, const QString& title, const QString& text)
{
    tl::message_box box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    tl::message_box::initMessageBox(box, QMessageBox::Ok, QMessageBox::NoButton);
    tl::message_box::runMessageBox(box);
}

} // namespace

// Each address match runs to the next whitespace, so a port, a path or a comma attached to it goes
// too. The spaces around it stay: a link between "see" and "now" leaves two spaces.
QString DialogPromptAI::cleanAnswerText(const QString& text, const QString& serviceHost)
{
    QString cleaned = text;
    if (!serviceHost.isEmpty())
        cleaned.remove(QRegularExpression(QStringLiteral("https?://") + QRegularExpression::escape(serviceHost) +
                                              QStringLiteral("\\S*"),
                                          QRegularExpression::CaseInsensitiveOption));
    // Only 40 or more letters and digits count as a model id, so a short path such as
    // "/proxy/settings" stays in the text.
    cleaned.remove(QRegularExpression(QStringLiteral("/proxy/[a-zA-Z0-9]{40,}"),
                                      QRegularExpression::CaseInsensitiveOption));
    return cleaned;
}

QString DialogPromptAI::serviceHost() const
{
    return m_proxy ? QUrl(m_proxy->get_service_url()).host() : QString();
}

// While a request runs the field still holds the previous text, which must not be applied or
// copied as if it were the answer.
bool DialogPromptAI::isUsableResultPrompt() const
{
    return !isPromptRequestInFlight() && !m_result->toPlainText().trimmed().isEmpty();
}

void DialogPromptAI::onNewPromptClicked()
{
    const QString instruction = m_instruction->toPlainText().trimmed();
    if (instruction.isEmpty()) {
        tl::message_box::information(this, tr("AI Prompt Assistant"),
                                     tr("Please enter specific instructions in the command field."));
        return;
    }
    startSendPrompt(instruction);
}

// Picks the text to rewrite. With result "a cat" and original "a dog" a menu asks which one; if
// both are "a cat" the result is used without asking; if only one is filled, that one is taken.
void DialogPromptAI::onEditPromptClicked()
{
    const QString result = m_result->toPlainText().trimmed();
    const QString original = m_originalPrompt;
    QString base;
    if (!result.isEmpty() && !original.isEmpty() && result != original) {
        QMenu menu(this);
        menu.setStyleSheet(QStringLiteral(
            "QMenu { background-color:rgb(40,40,40); padding:4px 0; }QMenu::item { padding:7px 20px; }"
            "QMenu::item:selected { background-color:rgb(77,77,77); color:rgb(255,255,255); }"));
        QAction* editResult = menu.addAction(tr("Edit result"));
        QAction* editOriginal = menu.addAction(tr("Edit original"));
        const QPoint at = m_editPrompt->mapToGlobal(QPoint(0, m_editPrompt->height()));
        // The menu lives on the stack and owns both actions, so the returned pointer is compared
        // before this block ends. A dismissed menu gives null, which matches neither entry, and
        // nothing is sent.
        QAction* chosen = choose_edit_base ? choose_edit_base(menu, at) : menu.exec(at);
        if (chosen == editResult)
            base = result;
        else if (chosen == editOriginal)
            base = original;
        else
            return;
    } else if (!result.isEmpty()) {
        base = result;
    } else if (!original.isEmpty()) {
        base = original;
    } else {
        tl::message_box::information(this, tr("AI Prompt Assistant"),
                                     tr("Result prompt is empty, please use the buttons to generate Result first."));
        return;
    }
    startEditPromptWithBase(base);
}

// Joins instruction and base with a colon: "Make it darker" and "a cat" become "Make it darker: a
// cat". An empty instruction field is replaced by its placeholder text.
void DialogPromptAI::startEditPromptWithBase(const QString& base)
{
    QString instruction = m_instruction->toPlainText().trimmed();
    if (instruction.isEmpty())
        instruction = m_instruction->placeholderText();
    m_promptToBeEdited = base;
    startSendPrompt(base.isEmpty() ? instruction : instruction + QStringLiteral(": ") + base);
}

void DialogPromptAI::startSendPrompt(const QString& text)
{
    // Open system-prompt edits are committed before systemPrompt() is read below. This comes ahead
    // of the checks, so it happens even when nothing is sent.
    if (m_manager && !m_manager->commitSession(m_picker)) {
        m_manager->rollbackSession(m_picker);
        qWarning("AI Prompt Assistant: system prompt editor could not be committed before send; edits discarded");
    }
    if (!m_proxy || m_selectedModelId.isEmpty()) {
        setStatusMessage(tr("Error: API proxy or text model not available."), true);
        return;
    }
    if (isPromptRequestInFlight())
        return;
    // Ids count up from 0 and -1 means no request. If request 0 is abandoned and request 1
    // started, a late answer to 0 no longer matches and is dropped.
    const long long id = m_requestCounter++;
    m_activeRequestId = id;
    setPromptRequestBusy(true);
    setStatusMessage(tr("Processing..."), false);

    const QString systemPrompt = m_manager ? m_manager->systemPrompt().trimmed() : QString();
    QString finalText = text;
    // The system prompt goes last, after a blank line. Without one the text is sent unchanged.
    if (!systemPrompt.isEmpty())
        finalText = (text.isEmpty() ? QString() : text + QStringLiteral("\n\n")) + systemPrompt;

    QPointer<tl::api_proxy::handle> handle = m_proxy->send_prompt(m_selectedModelId, finalText);
    if (!handle) {
        // The busy state is undone before the message box opens, because the box runs its own
        // event loop and the dialog has to be usable again.
        m_activeRequestId = -1;
        setPromptRequestBusy(false);
        setStatusMessage(tr("Error: Text model not available. Please try again later."), true);
        tl::message_box::critical(this, tr("AI Prompt Assistant"),
                                  tr("Text model not available. Please try again later."));
        return;
    }
    m_activeHandle = handle;
    // The answer is taken one event-loop turn later.
    connect(handle, &tl::api_proxy::handle::finished, this, [this, id](tl::api_proxy::handle* finished) {
        if (!finished)
            return;
        // The handle may be deleted before that turn comes, so it is held by a QPointer. The id is
        // captured with it, so the answer is checked against the request it belongs to.
        QTimer::singleShot(0, this, [this, id, guarded = QPointer<tl::api_proxy::handle>(finished)] {
            onPromptRequestFinished(id, guarded);
        });
    });
}

void DialogPromptAI::onPromptRequestFinished(long long requestId, tl::api_proxy::handle* handle)
{
    if (!handle)
        return;
    // An answer to an abandoned or replaced request changes nothing in the dialog; its handle is
    // only freed.
    if (requestId != m_activeRequestId) {
        handle->deleteLater();
        return;
    }
    // The request is closed before the answer is shown, as the error box below runs an event loop:
    // a Cancel arriving then finds nothing left to abandon.
    m_activeRequestId = -1;
    m_activeHandle = nullptr;
    setPromptRequestBusy(false);
    if (handle->ok && handle->result_text) {
        const QString cleaned = cleanAnswerText(*handle->result_text, serviceHost());
        // m_originalPrompt is left as it was, which is what lets Edit Prompt offer both the result
        // and the original.
        m_promptToBeEdited = cleaned;
        m_result->setPlainText(cleaned);
        clearStatusMessage();
    } else {
        const QString message = handle->error_text.isEmpty() ? tr("An error occurred.") : handle->error_text;
        setStatusMessage(message, true);
        showPlainCriticalBox(this, tr("AI Prompt Assistant"), message);
    }
    handle->deleteLater();
}

void DialogPromptAI::abandonActivePromptRequest()
{
    if (m_activeRequestId < 0 && !m_activeHandle)
        return;
    // Disconnecting does not stop an answer already waiting for its event-loop turn. Resetting the
    // id does, since no request has the id -1.
    m_activeRequestId = -1;
    disconnectActivePromptRequest();
    setPromptRequestBusy(false);
    clearStatusMessage();
}

void DialogPromptAI::disconnectActivePromptRequest()
{
    if (!m_activeHandle)
        return;
    // Disconnected before cancel(), so that a finished signal sent during cancelling cannot reach
    // this dialog.
    disconnect(m_activeHandle.data(), &tl::api_proxy::handle::finished, this, nullptr);
    m_activeHandle->cancel();
    // A handle that already reported is no longer freed by the client.
    if (m_activeHandle->is_finished)
        m_activeHandle->deleteLater();
    m_activeHandle = nullptr;
}

// The text fields become read-only and not disabled, so their text can still be selected and
// scrolled. Cancel is left out of the list on purpose: it must stay usable to stop a running
// request. The combo is null when there are fewer than two models.
void DialogPromptAI::setPromptRequestBusy(bool busy)
{
    m_instruction->setReadOnly(busy);
    m_result->setReadOnly(busy);
    for (QWidget* w : std::initializer_list<QWidget*>{m_modelCombo, m_picker, m_newPrompt, m_editPrompt, m_apply,
                                                      m_applyAndClose, m_copy})
        if (w)
            w->setEnabled(!busy);
}

void DialogPromptAI::setStatusMessage(const QString& text, bool isError)
{
    if (text.isEmpty()) {
        clearStatusMessage();
        return;
    }
    // Two lines are reserved whatever the text, so going from "Processing..." to a longer error
    // does not move the rows below.
    m_status->setFixedHeight(2 * m_status->fontMetrics().lineSpacing());
    m_status->setText(text);
    m_status->setStyleSheet(isError ? QStringLiteral("color:rgb(255,120,120);")
                                    : QStringLiteral("color:rgb(148,148,148);"));
    m_status->show();
    // The line needs room of its own: the dialog grows rather than squeezing
    // the "Prompt:" row under it.
    if (QLayout* box = layout()) {
        // Activating the layout makes minimumSizeHint() count the label just shown. The dialog
        // only grows: if 640 is needed, a height of 600 becomes 640 and 700 stays.
        box->activate();
        const int needed = minimumSizeHint().height();
        if (minimumHeight() < needed)
            setMinimumHeight(needed);
        if (height() < needed)
            resize(width(), needed);
    }
}

void DialogPromptAI::clearStatusMessage()
{
    m_status->clear();
    m_status->setStyleSheet(QStringLiteral("color:rgb(148,148,148);"));
    // Hiding the label gives its room back to the layout; the dialog's own height is not reduced
    // here.
    m_status->hide();
}

void DialogPromptAI::onCopyResultClicked()
{
    if (isUsableResultPrompt())
        QGuiApplication::clipboard()->setText(m_result->toPlainText().trimmed());
}
