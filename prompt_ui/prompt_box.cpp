/*
 * Assembles the prompt editor: a combo box serves as the frame, and the text editor and a
 * container of action buttons lie on top of it as children that no layout manages. A resize of the
 * box or the frame therefore leads to fitFrameContents(), which places the buttons first and then
 * gives the editor the remaining width. Text changed in the editor is copied into the active entry
 * of m_variants and then reported through promptTextChanged(). Button clicks are passed on as
 * signals, and the history button also opens the frame's pop-up.
 */
#include "prompt_box.h"

#include "taggable_text_edit.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tl {

namespace {

constexpr int kMaxPromptLength = 3000;

// Indexed by ActionButton, so the order must follow the enum: "<" is LoadFromPicture and "=" is
// History.
const char* const kButtonTexts[] = {"s", "ai", "<", "+", "="};

} // namespace

PromptBox::PromptBox(QWidget* parent, bool, ButtonFactory factory)
    : QWidget(parent)
    , m_factory(std::move(factory))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_combo = new PromptPopupCombo(QString(), this);
    QFont f = m_combo->font();
    f.setPointSize(14);
    m_combo->setFont(f);
    m_combo->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    // Needs m_combo, which becomes the editor's parent; the constructor uses m_editor unchecked
    // from here on.
    ensureTagEditor();

    m_buttonContainer = new QWidget(m_combo);
    m_buttonContainer->setObjectName(QStringLiteral("promptButtonContainer"));
    m_buttonGrid = new QGridLayout(m_buttonContainer);
    m_buttonGrid->setContentsMargins(0, 0, 0, 0);
    m_buttonGrid->setHorizontalSpacing(0);
    m_buttonGrid->setVerticalSpacing(2);
    for (int i = 0; i < 5; ++i)
        m_buttons[i] = createButton(ActionButton(i));

    struct Place
    {
        ActionButton which;
        int row, column;
        Qt::Alignment align;
        const char* tip;
        void (PromptBox::*signal)();
    };
    // The grid order differs from the enum order, so each entry names its button: AddToLibrary has
    // the value 3 but stands in the top row, third column.
    const Place places[] = {
        {PromptSettings, 0, 0, Qt::AlignRight | Qt::AlignTop, QT_TR_NOOP("Prompt settings"),
         &PromptBox::promptSettingsButtonClicked},
        {AiAssistant, 0, 1, Qt::AlignRight | Qt::AlignTop, QT_TR_NOOP("AI Prompt Assistant"),
         &PromptBox::aiChatButtonClicked},
        {AddToLibrary, 0, 2, Qt::AlignRight | Qt::AlignTop, QT_TR_NOOP("Add prompt to library"),
         &PromptBox::plusButtonClicked},
        {LoadFromPicture, 1, 1, Qt::AlignRight | Qt::AlignBottom, QT_TR_NOOP("Load prompt from picture"),
         &PromptBox::backButtonClicked},
        {History, 1, 2, Qt::AlignRight | Qt::AlignBottom, QT_TR_NOOP("Prompt history"),
         &PromptBox::menuButtonClicked},
    };
    for (const Place& place : places) {
        // A factory may return null for a button; its cell then stays empty and its signal has no
        // button behind it.
        QAbstractButton* b = m_buttons[place.which];
        if (!b)
            continue;
        m_buttonGrid->addWidget(b, place.row, place.column, place.align);
        b->setToolTip(tr(place.tip));
        connect(b, &QAbstractButton::clicked, this, place.signal);
    }
    connect(this, &PromptBox::menuButtonClicked, this, &PromptBox::showPopup);
    // An empty widget of the settings button's size holds the cell under it, where no button goes.
    if (QAbstractButton* settings = m_buttons[PromptSettings]) {
        auto* filler = new QWidget(m_buttonContainer);
        filler->setFixedSize(settings->sizeHint());
        m_buttonGrid->addWidget(filler, 1, 0, Qt::AlignRight | Qt::AlignBottom);
    }
    m_buttonContainer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);

    setStyleSheet(QStringLiteral("QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
                                 "background-color:rgb(47,47,47);}QWidget{color:rgb(228,228,228);}"));
    m_editor->setPlaceholderText(tr("Type your prompt here..."));

    m_activeVariant = 0;
    // One variant has to exist before the tabs are built and before the editor's first change
    // arrives, which is stored at the active index.
    m_variants = {cleanVariant()};

    connect(m_editor, &TaggableTextEdit::plainTextChanged, this, [this](const QString& text) {
        if (m_activeVariant >= 0 && m_activeVariant < m_variants.size())
            m_variants[m_activeVariant].text = text;
        emit promptTextChanged(text);
    });

    setupVariantTabs();
    layout->addWidget(m_combo, 1);
    layout->addWidget(m_tabRow, 0);

    m_combo->containerWidget()->setStyleSheet(
        QStringLiteral("QWidget{background-color:rgb(52,52,52);border:none;font-size:16px;}"));
    m_combo->custom_paint = [this](QPainter& p) { paintFrame(p); };
    // A click on the frame opens the history without going through showPopup().
    connect(m_combo, &PromptPopupCombo::clicked, this, &PromptBox::refreshPopupLayout);
    // The frame also changes size when the tab row is shown or hidden.
    m_combo->installEventFilter(this);
    adjustLineEditMargins();
}

PromptVariant PromptBox::cleanVariant()
{
    PromptVariant v;
    v.label = generateVariantLabel(0);
    return v;
}

void PromptBox::ensureTagEditor()
{
    if (m_editor || !m_combo)
        return;
    m_editor = new TaggableTextEdit(m_combo);
    m_editor->setObjectName(QStringLiteral("promptTagEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHighlightMode(HighlightByReferences);
    m_editor->setMaxLength(kMaxPromptLength);
    m_editor->show();
    m_editor->raise();
    QFont f = m_combo->font();
    f.setWeight(57);
    m_editor->setFont(f);
    m_editor->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_editor);
}

QAbstractButton* PromptBox::createButton(ActionButton which)
{
    // With a factory set its result is final, even null; the plain text button is used only
    // without one.
    if (m_factory)
        return m_factory(which);
    return new QPushButton(QString::fromLatin1(kButtonTexts[which]));
}

QAbstractButton* PromptBox::actionButton(ActionButton which) const
{
    // Null for a value outside 0 to 4, and also once the button has been deleted, because the
    // QPointer clears itself.
    return which >= 0 && which < 5 ? m_buttons[which].data() : nullptr;
}

void PromptBox::paintFrame(QPainter& p)
{
    if (!m_combo->isEnabled())
        p.setOpacity(0.5);
    p.setBrush(QColor(52, 52, 52));
    p.setPen(QPen(m_borderColour, 1));
    p.drawRoundedRect(QRectF(1, 1, m_combo->width() - 3, m_combo->height() - 2), 5, 5);
}

// Only the tab row's visibility changes; the variants stay. The frame grows or shrinks with it,
// and eventFilter() refits the contents.
void PromptBox::setAllowVariants(bool allow)
{
    if (m_tabRow)
        m_tabRow->setVisible(allow);
}

void PromptBox::setActionButtonsVisible(bool visible)
{
    if (m_buttonContainer)
        m_buttonContainer->setVisible(visible);
    adjustLineEditMargins();
}

void PromptBox::setActionButtonState(ActionButton which, ActionButtonState state)
{
    QAbstractButton* b = actionButton(which);
    if (!b)
        return;
    if (state == Normal) {
        // Passing null deletes the installed effect, so the next dimming creates a new one, while
        // repeated dimming reuses the one in place.
        b->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(b);
        b->setGraphicsEffect(effect);
    }
    effect->setOpacity(0.5);
}

void PromptBox::setValidationBorderColor(const QColor& colour)
{
    if (colour == m_borderColour)
        return;
    m_borderColour = colour;
    m_combo->update();
}

void PromptBox::setPromptText(const QString& text)
{
    if (m_activeVariant >= 0 && m_activeVariant < m_variants.size()) {
        // The variant goes first, so a slot reacting to the editor's change already finds the new
        // text in variants().
        m_variants[m_activeVariant].text = text;
        m_editor->setPlainText(text);
    }
    adjustLineEditMargins();
}

QString PromptBox::promptText() const
{
    return m_editor ? m_editor->toPlainText() : QString();
}

QStringList PromptBox::extractReferenceTags() const
{
    return m_editor ? m_editor->extractReferenceTags() : QStringList();
}

void PromptBox::updateReferences(const QStringList& refs)
{
    m_editor->setReferences(refs);
}

void PromptBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitFrameContents();
}

bool PromptBox::eventFilter(QObject* watched, QEvent* e)
{
    // The frame's new size is already in force when this event arrives. Returning the base result
    // lets the combo handle the event too.
    if (watched == m_combo && e->type() == QEvent::Resize)
        fitFrameContents();
    return QWidget::eventFilter(watched, e);
}

void PromptBox::fitFrameContents()
{
    if (m_buttonContainer && m_editor && m_combo) {
        const int b = m_buttonContainer->sizeHint().width();
        // For a frame 400 by 100 and a button hint of 90, the container becomes 90 by 95 at x =
        // 308.
        m_buttonContainer->resize(b, m_combo->height() - 5);
        m_buttonContainer->move(m_combo->width() - b - 2, 2);
    }
    adjustLineEditMargins();
    refreshPopupLayout();
}

void PromptBox::adjustLineEditMargins()
{
    if (!m_editor || !m_combo || !m_buttonContainer)
        return;
    const int w = m_combo->width();
    const int h = m_combo->height() - 5;
    // isHidden() asks about the container itself; isVisible() would also be false while the window
    // is not shown yet. With a frame 400 wide and buttons taking 90, the editor gets 306 and ends
    // where the buttons start; with hidden buttons it gets 398.
    const int editWidth = m_buttonContainer->isHidden()
        ? w - 2
        : w - 4 - qMax(m_buttonContainer->width(), m_buttonContainer->sizeHint().width());
    // The maximum first: the old one would clamp the new geometry.
    m_editor->setMaximumSize(qMax(0, editWidth), qMax(0, h));
    m_editor->setGeometry(2, 2, editWidth, h);
    m_editor->update();
}

} // namespace tl
