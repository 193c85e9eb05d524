#include "prompt_box.h"

#include "taggable_text_edit.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace tl {

namespace {

constexpr int kTabWidth = 50;
constexpr int kTabHeight = 20;
constexpr int kAddWidth = 30;
constexpr int kTabRowLeft = 10;
constexpr int kMaxPromptLength = 3000;

// A variant tab; a disabled variant's label is struck through.
class VariantTabButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    bool strike = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter sp(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        sp.drawControl(QStyle::CE_PushButton, option);

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(rect(), Qt::AlignCenter, text());
        if (!strike)
            return;
        QPen pen(QColor(255, 100, 100), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRect m = QFontMetrics(font()).boundingRect(QStringLiteral("M"));
        const int bw = m.width(), bh = m.height();
        const int cx = (width() - 1) / 2 - bw / 2;
        const int cy = (height() - 1) / 2 - bh / 2;
        p.drawLine(QPoint(cx + 2, cy + bh - 2), QPoint(cx + bw - 3, cy + 1));
    }
};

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
        QAbstractButton* b = m_buttons[place.which];
        if (!b)
            continue;
        m_buttonGrid->addWidget(b, place.row, place.column, place.align);
        b->setToolTip(tr(place.tip));
        connect(b, &QAbstractButton::clicked, this, place.signal);
    }
    connect(this, &PromptBox::menuButtonClicked, this, &PromptBox::showPopup);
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
    if (m_factory)
        return m_factory(which);
    return new QPushButton(QString::fromLatin1(kButtonTexts[which]));
}

QAbstractButton* PromptBox::actionButton(ActionButton which) const
{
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
    if (watched == m_combo && e->type() == QEvent::Resize)
        fitFrameContents();
    return QWidget::eventFilter(watched, e);
}

void PromptBox::fitFrameContents()
{
    if (m_buttonContainer && m_editor && m_combo) {
        const int b = m_buttonContainer->sizeHint().width();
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
    const int editWidth = m_buttonContainer->isHidden()
        ? w - 2
        : w - 4 - qMax(m_buttonContainer->width(), m_buttonContainer->sizeHint().width());
    // The maximum first: the old one would clamp the new geometry.
    m_editor->setMaximumSize(qMax(0, editWidth), qMax(0, h));
    m_editor->setGeometry(2, 2, editWidth, h);
    m_editor->update();
}

// Tabs

QString PromptBox::generateVariantLabel(int index)
{
    if (index < 0)
        return QString();
    // Bijective base 26: Z is followed by AA, ZZ by AAA.
    QString label;
    for (int n = index + 1; n > 0; n /= 26) {
        --n;
        label.prepend(QChar('A' + n % 26));
    }
    return label;
}

QString PromptBox::variantTabStyleSheet(int index) const
{
    if (index < 0 || index >= m_variants.size())
        return QString();
    const bool active = index == m_activeVariant;
    QString sheet = QStringLiteral("QPushButton {    background-color: %1;    border: 1px solid rgb(80, 80, 80);    "
                                   "border-top: none;    border-right: none;    border-radius: 0;    color: %2;    "
                                   "font-size: 12px;    text-align: center;}")
                        .arg(active ? QStringLiteral("rgb(60, 60, 60)") : QStringLiteral("rgb(50, 50, 50)"),
                             active ? QStringLiteral("rgb(228, 228, 228)") : QStringLiteral("rgb(150, 150, 150)"));
    if (!active)
        sheet += QStringLiteral("QPushButton:hover { background-color: rgb(60, 60, 60); color: rgb(200, 200, 200); }");
    return sheet;
}

QString PromptBox::addButtonStyleSheet()
{
    return QStringLiteral("QPushButton { background-color: rgb(50, 50, 50); border: 1px solid rgb(80, 80, 80); "
                          "border-top: none; border-radius: 0; color: rgb(228, 228, 228); text-align: center; "
                          "padding: 6px 0; }QPushButton:hover { background-color: rgb(60, 60, 60); }");
}

void PromptBox::setupVariantTabs()
{
    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(QStringLiteral("variantTabContainer"));
    m_tabRow->setStyleSheet(QStringLiteral("QWidget#variantTabContainer { background-color: transparent; }"));
    m_tabRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateVariantTabs();
}

void PromptBox::syncVariantLabels()
{
    for (int i = 0; i < m_variants.size(); ++i)
        m_variants[i].label = generateVariantLabel(i);
}

bool PromptBox::tabButtonsComplete() const
{
    return m_tabButtons.size() == m_variants.size() + 1;
}

void PromptBox::updateVariantTabs()
{
    if (!m_tabRow)
        return;
    syncVariantLabels();
    qDeleteAll(m_tabButtons);
    m_tabButtons.clear();
    m_tabRow->show();
    for (int i = 0; i < m_variants.size(); ++i) {
        QPushButton* tab = createVariantTabButton(i);
        tab->show();
        m_tabButtons.append(tab);
    }
    auto* add = new QPushButton(m_tabRow);
    add->setFixedSize(kAddWidth, kTabHeight);
    auto* libraryButton = qobject_cast<QPushButton*>(m_buttons[AddToLibrary].data());
    if (libraryButton && !libraryButton->icon().isNull()) {
        add->setIcon(libraryButton->icon());
        add->setIconSize(libraryButton->iconSize());
    } else {
        add->setText(QStringLiteral("+"));
    }
    add->setStyleSheet(addButtonStyleSheet());
    add->setToolTip(tr("Add prompt variant tab"));
    connect(add, &QPushButton::clicked, this, &PromptBox::addVariant);
    add->show();
    m_tabButtons.append(add);
    repositionVariantButtons();
    m_tabRow->updateGeometry();
    adjustLineEditMargins();
}

QPushButton* PromptBox::createVariantTabButton(int index)
{
    auto* tab = new VariantTabButton(m_variants[index].label, m_tabRow);
    tab->setFixedSize(kTabWidth, kTabHeight);
    tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tab->setCheckable(true);
    tab->setChecked(index == m_activeVariant);
    tab->setProperty("variantIndex", index);
    tab->setStyleSheet(variantTabStyleSheet(index));
    tab->strike = !m_variants[index].enabled;
    connect(tab, &QPushButton::clicked, this, [this, tab] { setActiveVariant(tab->property("variantIndex").toInt()); });
    tab->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tab, &QWidget::customContextMenuRequested, this,
            [this, tab](const QPoint& at) { showTabMenu(tab->property("variantIndex").toInt(), tab->mapToGlobal(at)); });
    return tab;
}

void PromptBox::repositionVariantButtons()
{
    if (!tabButtonsComplete())
        return;
    const int n = m_variants.size();
    for (int i = 0; i < n; ++i)
        m_tabButtons[i]->setGeometry(kTabRowLeft + kTabWidth * i, 0, kTabWidth, kTabHeight);
    m_tabButtons.last()->setGeometry(kTabRowLeft + kTabWidth * n, 0, kAddWidth, kTabHeight);
    m_tabRow->setFixedSize(kTabWidth * n + 40, kTabHeight);
    m_tabRow->setMinimumWidth(kTabWidth * n + 40);
}

void PromptBox::updateVariantTabStates()
{
    if (!tabButtonsComplete() || m_variants.isEmpty())
        return;
    for (int i = 0; i < m_variants.size(); ++i) {
        auto* tab = static_cast<VariantTabButton*>(m_tabButtons[i]);
        tab->setChecked(i == m_activeVariant);
        tab->setStyleSheet(variantTabStyleSheet(i));
        tab->strike = !m_variants[i].enabled;
        tab->update();
    }
}

void PromptBox::onVariantTabClicked(int index)
{
    setActiveVariant(index);
}

void PromptBox::setActiveVariant(int index)
{
    const int target = index > 0 && index < m_variants.size() ? index : 0;
    const int old = m_activeVariant;
    if (target == old)
        return;
    emit variantAboutToChange(old, target);
    if (old >= 0 && old < m_variants.size())
        m_variants[old].text = m_editor->toPlainText();
    m_activeVariant = target;
    updateVariantTabStates();
    m_editor->setPlainText(m_variants[target].text);
    emit variantChanged(target, old);
}

void PromptBox::addVariant()
{
    PromptVariant v;
    v.label = generateVariantLabel(m_variants.size());
    if (m_activeVariant >= 0 && m_activeVariant < m_variants.size())
        v.pictureStates = m_variants[m_activeVariant].pictureStates;
    m_variants.append(v);
    const int index = m_variants.size() - 1;
    QPushButton* tab = createVariantTabButton(index);
    m_tabButtons.insert(index, tab);
    tab->show();
    emit variantAdded(index);
    repositionVariantButtons();
    setActiveVariant(index);
    emit variantsChanged();
}

void PromptBox::duplicateVariant(int index)
{
    if (index < 0 || index >= m_variants.size())
        return;
    PromptVariant copy = m_variants[index];
    copy.label = generateVariantLabel(m_variants.size());
    copy.enabled = true;
    m_variants.append(copy);
    const int newIndex = m_variants.size() - 1;
    QPushButton* tab = createVariantTabButton(newIndex);
    m_tabButtons.insert(newIndex, tab);
    tab->show();
    repositionVariantButtons();
    setActiveVariant(newIndex);
    emit variantsChanged();
}

void PromptBox::removeVariant(int index)
{
    if (index < 0 || index >= m_variants.size())
        return;
    // The last tab is emptied, never removed: there is always one variant.
    if (m_variants.size() == 1) {
        resetToSingleCleanTab();
        return;
    }
    if (index == m_activeVariant)
        setActiveVariant(index > 0 ? index - 1 : 1);
    m_variants.removeAt(index);
    if (index < m_tabButtons.size())
        delete m_tabButtons.takeAt(index);
    if (index < m_activeVariant)
        --m_activeVariant;
    syncVariantLabels();
    for (int i = 0; i < m_variants.size() && i < m_tabButtons.size(); ++i) {
        m_tabButtons[i]->setProperty("variantIndex", i);
        m_tabButtons[i]->setText(m_variants[i].label);
    }
    repositionVariantButtons();
    updateVariantTabStates();
    emit variantsChanged();
}

void PromptBox::resetToSingleCleanTab()
{
    while (m_variants.size() > 1)
        m_variants.removeLast();
    m_variants[0] = cleanVariant();
    const int previous = m_activeVariant;
    m_activeVariant = 0;
    m_editor->setPlainText(QString());
    updateVariantTabs();
    emit variantsChanged();
    emit variantChanged(0, previous);
}

void PromptBox::setVariants(const QList<PromptVariant>& variants)
{
    m_variants = variants.isEmpty() ? QList<PromptVariant>{cleanVariant()} : variants;
    syncVariantLabels();
    m_activeVariant = 0;
    updateVariantTabs();
    m_editor->setPlainText(m_variants[0].text);
    // The editor may have cut the text to its limit.
    m_variants[0].text = m_editor->toPlainText();
    emit variantsChanged();
}

void PromptBox::setVariantEnabled(int index, bool enabled)
{
    if (index < 0 || index >= m_variants.size())
        return;
    m_variants[index].enabled = enabled;
    updateVariantTabStates();
    emit variantsChanged();
}

QMap<QString, SnippetPictureVariant> PromptBox::getVariantPictureVariants(int index) const
{
    if (index < 0 || index >= m_variants.size())
        return {};
    return m_variants[index].pictureStates;
}

void PromptBox::setVariantPictureVariants(int index, const QMap<QString, SnippetPictureVariant>& states)
{
    if (index >= 0 && index < m_variants.size())
        m_variants[index].pictureStates = states;
}

void PromptBox::setVariantModelAndRatio(int index, const QString& modelId, const QString& modelName, int w, int h)
{
    if (index < 0 || index >= m_variants.size())
        return;
    PromptVariant& v = m_variants[index];
    v.aiModelId = modelId;
    v.aiModelName = modelName;
    v.aspectRatioW = w;
    v.aspectRatioH = h;
}

void PromptBox::setActiveVariantModel(const QString& id, const QString& name)
{
    if (m_activeVariant < 0 || m_activeVariant >= m_variants.size())
        return;
    const PromptVariant& v = m_variants[m_activeVariant];
    setVariantModelAndRatio(m_activeVariant, id, name, v.aspectRatioW, v.aspectRatioH);
}

void PromptBox::setActiveVariantRatio(int w, int h)
{
    if (m_activeVariant < 0 || m_activeVariant >= m_variants.size())
        return;
    const PromptVariant& v = m_variants[m_activeVariant];
    setVariantModelAndRatio(m_activeVariant, v.aiModelId, v.aiModelName, w, h);
}

void PromptBox::updateEditorContent()
{
    if (m_activeVariant >= 0 && m_activeVariant < m_variants.size())
        m_editor->setPlainText(m_variants[m_activeVariant].text);
}

void PromptBox::fillVariantTabMenu(QMenu& menu, int index)
{
    if (index < 0 || index >= m_variants.size())
        return;
    const int n = m_variants.size();
    int enabledCount = 0;
    for (const PromptVariant& v : qAsConst(m_variants))
        enabledCount += v.enabled ? 1 : 0;
    const bool enabled = m_variants[index].enabled;
    const bool toggle = enabledCount >= 2 || !enabled;
    const bool close = n == 1 || toggle;

    if (toggle)
        connect(menu.addAction(enabled ? tr("Disable tab") : tr("Enable tab")), &QAction::triggered, this,
                [this, index, enabled] { setVariantEnabled(index, !enabled); });
    if (close)
        connect(menu.addAction(tr("Close tab")), &QAction::triggered, this, [this, index, n] {
            if (n == 1)
                resetToSingleCleanTab();
            else
                removeVariant(index);
        });
    if (toggle || close)
        menu.addSeparator();
    connect(menu.addAction(tr("Duplicate tab")), &QAction::triggered, this, [this, index] { duplicateVariant(index); });
    if (n < 2)
        return;
    menu.addSeparator();
    connect(menu.addAction(tr("Close All Tabs")), &QAction::triggered, this, &PromptBox::resetToSingleCleanTab);
    connect(menu.addAction(tr("Close All Except This")), &QAction::triggered, this, [this, index] {
        while (m_variants.size() > index + 1)
            removeVariant(m_variants.size() - 1);
        while (m_variants.size() >= 2)
            removeVariant(0);
        if (!m_variants[0].enabled)
            setVariantEnabled(0, true);
    });
}

void PromptBox::showTabMenu(int index, const QPoint& at)
{
    QMenu menu(this);
    fillVariantTabMenu(menu, index);
    menu.exec(at);
}

} // namespace tl
