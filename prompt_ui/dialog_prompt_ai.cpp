// The assistant dialog: construction and layout, the text-model choice with
// its prices, growing with the system-prompt editor, and the sessions that
// Apply keeps and Cancel undoes.
#include "dialog_prompt_ai.h"

#include "dropdown_face.h"
#include "system_prompt_manager.h"
#include "system_prompt_settings_keys.h"
#include "system_text_edit.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/style_scrollbars.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kGrey = QStringLiteral("color:rgb(148,148,148);");

QLabel* makeGreyLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(kGrey);
    label->setWordWrap(true);
    return label;
}

// The instruction and result fields.
SystemTextEdit* makeTextField(QWidget* parent)
{
    auto* field = new SystemTextEdit(parent);
    field->setStyleSheet(systemTextEditStyleSheet());
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tl::style_scrollbars(field);
    field->document()->setDocumentMargin(4);
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return field;
}

// Wide enough for the widest caption of either language.
int widestCaption(const QFontMetrics& fm, const QStringList& captions, int extra)
{
    int widest = 0;
    for (const QString& caption : captions)
        widest = std::max(widest, fm.horizontalAdvance(caption) + extra);
    return widest;
}

} // namespace

// The manager has to exist before setupUi runs, because setupUi asks it for the picker widget. It
// is a child of the dialog and goes with it. The settings are held through a QPointer, so the
// text-model methods test them for null before each use.
DialogPromptAI::DialogPromptAI(tl::api_proxy::api_proxy* proxy, const QString& textModelId,
                               const ModelList& textModels, QSettings* settings,
                               const QString& assistantSystemPromptFolder, QWidget* parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_selectedModelId(textModelId)
    , m_models(textModels)
    , m_settings(settings)
{
    setWindowTitle(tr("AI Prompt Assistant"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(40,40,40);color:rgb(228,228,228);}"));
    m_manager = new SystemPromptManager(settings, system_prompt_settings_keys::kSelectedIdAssistant,
                                        assistantSystemPromptFolder, system_prompt_settings_keys::kItemsAssistant,
                                        this);
    setupUi();
}

DialogPromptAI::~DialogPromptAI()
{
    // This runs while the child widgets still exist: abandoning a request enables them again and
    // clears the status line, and QWidget deletes its children only after this body has finished.
    abandonActivePromptRequest();
}

void DialogPromptAI::setupUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(20, 20, 20, 20);

    // With fewer than two models there is nothing to choose, so m_modelCombo stays null and the id
    // given to the constructor remains selected until selectTextModel changes it. Code that
    // touches the combo must allow for null.
    if (m_models.size() >= 2) {
        setupModelSelector(layout);
        layout->addSpacing(15);
    }

    m_instructionLabel = makeGreyLabel(tr("Prompt Instruction:"), this);
    layout->addWidget(m_instructionLabel);
    layout->addSpacing(8);
    m_instruction = makeTextField(this);
    m_instruction->setPlaceholderText(tr("Please improve my prompt."));
    // Stretch 1 here and on the result field makes these two share the spare height, while the
    // rows between them keep their own.
    layout->addWidget(m_instruction, 1);
    layout->addSpacing(15);

    layout->addWidget(makeGreyLabel(tr("Append system prompt:"), this));
    layout->addSpacing(8);
    m_picker = m_manager->createWidget(this);
    connect(m_picker, &SystemPromptWidget::editorVisibilityChanged, this,
            &DialogPromptAI::onSystemPromptEditorVisibilityChanged);
    layout->addWidget(m_picker);
    layout->addSpacing(15);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(15);
    middle->setContentsMargins(0, 0, 0, 0);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(20);
    actions->setContentsMargins(0, 0, 0, 0);
    m_newPrompt = new button_round_vireo(tr("New Prompt"), this);
    m_editPrompt = new button_round_vireo(tr("Edit Prompt"), this);
    for (button_round_vireo* b : {m_newPrompt, m_editPrompt}) {
        b->setFixedHeight(30);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    middle->addLayout(actions);
    m_status = new QLabel(this);
    m_status->setStyleSheet(kGrey);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText); // service error texts, never markup
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_status->hide();
    middle->addWidget(m_status);
    auto* resultRow = new QHBoxLayout;
    resultRow->setContentsMargins(0, 0, 0, 6);
    m_resultLabel = new QLabel(tr("Prompt:"), this);
    m_resultLabel->setStyleSheet(kGrey);
    resultRow->addWidget(m_resultLabel, 0, Qt::AlignVCenter);
    resultRow->addStretch(1);
    m_copy = new QPushButton(tr("Copy"), this);
    m_copy->setStyleSheet(QStringLiteral(
        "QPushButton { background-color:rgb(52,52,52); border:1px solid rgb(100,100,100); border-radius:3px; "
        "color:rgb(148,148,148); font-size:12px; padding:0 5px; min-width: 1em; }"
        "QPushButton:hover { background-color:rgb(62,62,62); }"
        "QPushButton:pressed { background-color:rgb(72,72,72); }"));
    // The style sheet sets a 12-pixel font, which reaches fontMetrics() only after polishing.
    // Without this call the captions below would be measured in the font the button had before.
    m_copy->ensurePolished();
    // Padding and border take 12 pixels; a little air keeps the caption off the border.
    m_copy->setMinimumWidth(widestCaption(m_copy->fontMetrics(), {m_copy->text(), QStringLiteral("Kopieren")}, 18));
    resultRow->addWidget(m_copy);
    middle->addLayout(resultRow);
    layout->addLayout(middle);

    m_result = makeTextField(this);
    layout->addWidget(m_result, 1);
    layout->addSpacing(15);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(25);
    m_cancel = new button_round_vireo(tr("Cancel"), this);
    m_apply = new button_round_vireo(tr("Apply"), this);
    m_applyAndClose = new button_round_vireo(tr("Apply & Close"), this);
    bottom->addWidget(m_cancel);
    bottom->addStretch(1);
    bottom->addWidget(m_apply);
    bottom->addWidget(m_applyAndClose);
    for (button_round_vireo* b : {m_cancel, m_apply, m_applyAndClose})
        b->setFixedHeight(30);
    layout->addLayout(bottom);

    // Captions of both languages are measured whichever one is active. If the wider "prompt"
    // caption takes 110 pixels, the minimum is 110 + 36 = 146. The star suffix is counted in, so a
    // one-digit price has room even while none is shown.
    const QFontMetrics fm(font());
    const QString star = QStringLiteral(" (★1)");
    // The rounded ends of a 30-pixel button are half circles: the caption
    // needs their 30 pixels and a little air beside it.
    const int ends = 36;
    m_newPrompt->setMinimumWidth(widestCaption(fm, {"New Prompt" + star, "Neuer Prompt" + star}, ends));
    m_editPrompt->setMinimumWidth(widestCaption(fm, {"Edit Prompt" + star, "Prompt bearbeiten" + star}, ends));
    m_cancel->setMinimumWidth(widestCaption(fm, {"Cancel", "Abbrechen"}, ends));
    m_apply->setMinimumWidth(widestCaption(fm, {"Apply", "Anwenden"}, ends));
    m_applyAndClose->setMinimumWidth(widestCaption(fm, {"Apply & Close", QStringLiteral("Anwenden & Schließen")}, ends));

    connect(m_newPrompt, &QPushButton::clicked, this, &DialogPromptAI::onNewPromptClicked);
    connect(m_editPrompt, &QPushButton::clicked, this, &DialogPromptAI::onEditPromptClicked);
    connect(m_copy, &QPushButton::clicked, this, &DialogPromptAI::onCopyResultClicked);
    connect(m_cancel, &QPushButton::clicked, this, &DialogPromptAI::onCancelClicked);
    connect(m_apply, &QPushButton::clicked, this, &DialogPromptAI::onApplyClicked);
    connect(m_applyAndClose, &QPushButton::clicked, this, &DialogPromptAI::onApplyAndCloseClicked);
}

// Builds the model row and then selects the current model to fill in the caption. Called from
// setupUi only when there are at least two models.
void DialogPromptAI::setupModelSelector(QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* label = new QLabel(tr("Text Model:"), this);
    label->setStyleSheet(kGrey);
    row->addWidget(label);
    m_modelCombo = new tl::native_button_combobox(displayNameForModelId(m_selectedModelId), this);
    m_modelCombo->setFixedHeight(30);
    m_modelCombo->wheel_enabled = false;
    m_modelCombo->popup_style =
        QStringLiteral("#tl--popup{background-color: rgb(47,47,47);border: 2px solid rgb(100,100,100);}");
    // The caption is read at paint time, so selectTextModel only has to change the text and call
    // update().
    m_modelCombo->custom_paint = [this](QPainter& p) { tl::paintDropdownFace(p, m_modelCombo, m_modelCombo->text); };
    for (const auto& model : qAsConst(m_models)) {
        const QString id = model.first;
        // The id is captured by value, since the entry is clicked long after the loop has ended.
        tl::button_dark_flat* b = m_modelCombo->add_button(model.second, [this, id] { selectTextModel(id); });
        b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton{text-align:left;background:transparent;}"));
    }
    row->addWidget(m_modelCombo, 1);
    layout->addLayout(row);
    // At this point the New Prompt and Edit Prompt buttons do not exist yet. The call gets by
    // because m_prices is still empty and onModelSelectionChanged returns before it touches their
    // captions; prices must not be filled in earlier than this.
    selectTextModel(m_selectedModelId);
}

// Returns the name of the first entry with this id, or an empty string for an id that is not in
// the list.
QString DialogPromptAI::displayNameForModelId(const QString& id) const
{
    for (const auto& model : m_models)
        if (model.first == id)
            return model.second;
    return QString();
}

// An empty id is ignored and the earlier choice stays. An id missing from the list is still taken,
// but shows a blank caption. Nothing is written to the settings here; that waits for Apply.
void DialogPromptAI::selectTextModel(const QString& id)
{
    if (id.isEmpty())
        return;
    m_selectedModelId = id;
    if (m_modelCombo) {
        m_modelCombo->text = displayNameForModelId(id);
        m_modelCombo->update();
    }
    onModelSelectionChanged();
}

void DialogPromptAI::onModelSelectionChanged()
{
    // Without a price table the current price is left alone, so one given through setTokenPrice
    // survives a change of model. With a table, a model it does not list counts as 0 and the
    // buttons lose their star.
    if (m_prices.isEmpty())
        return;
    m_currentPrice = m_prices.value(m_selectedModelId, 0);
    updateButtonPriceTexts();
}

// Replaces the whole table and looks up the selected model at once. With a price of 3 for that
// model the button reads "New Prompt (★3)".
void DialogPromptAI::setModelTokenPrices(const QMap<QString, int>& prices)
{
    m_prices = prices;
    if (m_selectedModelId.isEmpty())
        return;
    m_currentPrice = m_prices.value(m_selectedModelId, 0);
    updateButtonPriceTexts();
}

// Sets a price directly, without the table. It holds until the next lookup by model replaces it.
void DialogPromptAI::setTokenPrice(int price)
{
    m_currentPrice = price;
    updateButtonPriceTexts();
}

void DialogPromptAI::updateButtonPriceTexts()
{
    // Zero and negative prices both mean that no price is shown.
    if (m_currentPrice <= 0) {
        m_newPrompt->setText(tr("New Prompt"));
        m_editPrompt->setText(tr("Edit Prompt"));
        return;
    }
    m_newPrompt->setText(tr("New Prompt (★%1)").arg(m_currentPrice));
    m_editPrompt->setText(tr("Edit Prompt (★%1)").arg(m_currentPrice));
}

// Keeps the prompt as given for promptToBeEdited and a trimmed copy as the original.
// onEditPromptClicked compares that copy with the trimmed result, so outer whitespace alone does
// not make the two differ.
void DialogPromptAI::setPromptToBeEdited(const QString& prompt)
{
    m_promptToBeEdited = prompt;
    m_originalPrompt = prompt.trimmed();
}

QString DialogPromptAI::commandText() const
{
    return m_instruction->toPlainText();
}

void DialogPromptAI::setCommandText(const QString& text)
{
    m_instruction->setPlainText(text);
}

QString DialogPromptAI::resultText() const
{
    return m_result->toPlainText();
}

void DialogPromptAI::setResultText(const QString& text)
{
    m_result->setPlainText(text);
}

QString DialogPromptAI::assistantSystemPrompt() const
{
    return m_manager ? m_manager->systemPrompt() : QString();
}

QString DialogPromptAI::assistantSystemPromptName() const
{
    return m_manager ? m_manager->systemPromptName() : QString();
}

void DialogPromptAI::onSystemPromptEditorVisibilityChanged()
{
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (!box || !m_picker)
        return;
    if (m_picker->isEditorOpen()) {
        // The editor gets the average height of the two text fields, plus its own chrome. With
        // fields of 120 and 180 and a chrome of 40, extra is 150 + 40 = 190, and a 600-pixel
        // dialog grows to 790. The fields are measured before the editor enters the layout, which
        // may change their heights.
        int extra = std::max(1, (m_instruction->height() + m_result->height()) / 2);
        const int at = box->indexOf(m_picker);
        if (at >= 0)
            m_picker->hostPromptTextEditIn(box, at + 1);
        extra += m_picker->editorChromeHeightHint();
        m_extraHeight = extra;
        // The old minimum is lifted before resizing and then set anew from the layout, which by
        // now contains the editor.
        setMinimumHeight(0);
        resize(width(), height() + extra);
        setMinimumHeight(minimumSizeHint().height());
        return;
    }
    m_picker->reclaimPromptTextEdit();
    // Takes back what opening added: 790 - 190 = 600 in the example above, but never less than the
    // layout needs without the editor. An m_extraHeight of 0 means no growth is recorded, so the
    // height stays. A resize by the user in between is kept, as only the added part is subtracted.
    const int target = m_extraHeight == 0 ? height() : std::max(minimumSizeHint().height(), height() - m_extraHeight);
    // The minimum set while the editor was open would otherwise stop the dialog from shrinking.
    setMinimumHeight(0);
    resize(width(), target);
    setMinimumHeight(minimumSizeHint().height());
    m_extraHeight = 0;
}

void DialogPromptAI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Beginning the sessions again there would move the point that Cancel returns to.
    if (event->spontaneous())
        return;
    clearStatusMessage();
    m_manager->beginSession(m_picker);
    beginTextModelSession();
    SystemPromptManager::adjustDialogVerticalSizeToSizeHint(this);
}

void DialogPromptAI::beginTextModelSession()
{
    if (!m_settings)
        return;
    m_textModelSessionBegun = true;
    // Whether the key existed is kept apart from its value, because a missing key and a stored
    // empty string both read as an empty string. Rollback needs the difference to choose between
    // writing the old value and removing the key.
    m_sessionHadTextModel = m_settings->contains(prompt_assistant_settings_keys::kTextModelId);
    m_sessionTextModel = m_settings->value(prompt_assistant_settings_keys::kTextModelId).toString();
}

void DialogPromptAI::persistSelectedTextModel()
{
    if (m_settings && !m_selectedModelId.isEmpty())
        m_settings->setValue(prompt_assistant_settings_keys::kTextModelId, m_selectedModelId);
}

void DialogPromptAI::rollbackTextModelSession()
{
    // Without a session (never shown) there is nothing to undo.
    if (!m_settings || !m_textModelSessionBegun)
        return;
    if (m_sessionHadTextModel)
        m_settings->setValue(prompt_assistant_settings_keys::kTextModelId, m_sessionTextModel);
    else
        m_settings->remove(prompt_assistant_settings_keys::kTextModelId);
}

// Commits the system-prompt editor first and then hands over the result. If the commit fails, the
// editor's changes are rolled back and the result is still applied.
void DialogPromptAI::persistSystemPromptUiAndEmitApplyRequested()
{
    if (m_manager && !m_manager->commitSession(m_picker)) {
        m_manager->rollbackSession(m_picker);
        qWarning("AI Prompt Assistant: system prompt editor could not be committed; edits discarded");
    }
    // With an empty result, or while a request is running, no signal is sent. Apply then keeps
    // only the model and system-prompt choices.
    if (!isUsableResultPrompt())
        return;
    const QString text = m_result->toPlainText().trimmed();
    emit applyRequested(text);
    // The applied text becomes the new original after the signal, so a directly connected slot
    // that calls originalPrompt() still sees the previous one.
    m_originalPrompt = text;
}

void DialogPromptAI::finalizeAppliedSession()
{
    m_manager->endSession(m_picker);
    // Takes a new snapshot, so a later Cancel returns to the model just applied and not to the one
    // from when the dialog opened.
    beginTextModelSession();
}

void DialogPromptAI::onApplyClicked()
{
    // The model must be stored before finalizeAppliedSession takes its snapshot; in the other
    // order Cancel would undo a choice already applied.
    persistSelectedTextModel();
    persistSystemPromptUiAndEmitApplyRequested();
    // Cleared only after the text has been read and emitted. The next Edit Prompt then finds no
    // result and starts from the original, which is now the applied text.
    m_result->clear();
    finalizeAppliedSession();
}

void DialogPromptAI::onApplyAndCloseClicked()
{
    persistSelectedTextModel();
    persistSystemPromptUiAndEmitApplyRequested();
    // The result field is not cleared here, so resultText() still returns it after exec().
    // accept() does not pass through reject(), so nothing is rolled back.
    finalizeAppliedSession();
    accept();
}

void DialogPromptAI::onCancelClicked()
{
    reject();
}

// The one way out that undoes changes: the Cancel button, closing the window and QDialog's Escape
// key all arrive here. The request is abandoned first, so no late answer or error box turns up for
// a dialog that has been dismissed.
void DialogPromptAI::reject()
{
    abandonActivePromptRequest();
    m_manager->rollbackSession(m_picker);
    rollbackTextModelSession();
    QDialog::reject();
}

void DialogPromptAI::closeEvent(QCloseEvent* event)
{
    event->accept();
    reject();
}
