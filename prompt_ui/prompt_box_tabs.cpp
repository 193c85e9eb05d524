// The prompt box's variant tabs: one tab button per variant, the add button, the
// tab menu, and the operations that add, duplicate, remove and replace variants.

#include "prompt_box.h"

#include "taggable_text_edit.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tl {

namespace {

// Pixel geometry of the tab row. repositionVariantButtons adds a literal 40 to the width of the
// tabs, which is kTabRowLeft + kAddWidth, so a change to either of those has to be made there too.
constexpr int kTabWidth = 50;
constexpr int kTabHeight = 20;
constexpr int kAddWidth = 30;
constexpr int kTabRowLeft = 10;

// A variant tab; a disabled variant's label is struck through.
class VariantTabButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // A plain member: setting it does not repaint, so a visible tab also needs update().
    bool strike = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter sp(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // With text and icon cleared, the style draws only the button's background and border.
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
        // The stroke is sized by a capital M, not by the label, so A and AA get the same one. In a
        // 50 by 20 tab with an M of 10 by 9 pixels, cx is 24 - 5 = 19 and cy is 9 - 4 = 5, giving
        // a line from (21, 12) up to (26, 6).
        const QRect m = QFontMetrics(font()).boundingRect(QStringLiteral("M"));
        const int bw = m.width(), bh = m.height();
        const int cx = (width() - 1) / 2 - bw / 2;
        const int cy = (height() - 1) / 2 - bh / 2;
        p.drawLine(QPoint(cx + 2, cy + bh - 2), QPoint(cx + bw - 3, cy + 1));
    }
};

} // namespace

QString PromptBox::generateVariantLabel(int index)
{
    if (index < 0)
        return QString();
    // Bijective base 26: Z is followed by AA, ZZ by AAA.
    QString label;
    for (int n = index + 1; n > 0; n /= 26) {
        // The digits run from 1 to 26 with no zero, hence one is taken off first. Index 25 starts
        // as n = 26, drops to 25, gives Z and ends. Index 27 starts as 28, drops to 27, gives B
        // and leaves 1, which drops to 0 and puts A in front: AB.
        --n;
        label.prepend(QChar('A' + n % 26));
    }
    return label;
}

// The colours depend on m_activeVariant, so a tab's sheet must be set again whenever the active
// variant changes. An index outside the list gives an empty sheet.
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
    // The row must exist before updateVariantTabs runs, which returns at once while m_tabRow is
    // null.
    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(QStringLiteral("variantTabContainer"));
    m_tabRow->setStyleSheet(QStringLiteral("QWidget#variantTabContainer { background-color: transparent; }"));
    m_tabRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateVariantTabs();
}

// A label is a position, not an identity: once B is removed from A, B, C, the former C is called
// B.
void PromptBox::syncVariantLabels()
{
    for (int i = 0; i < m_variants.size(); ++i)
        m_variants[i].label = generateVariantLabel(i);
}

// One button per variant plus the add button. While this is false, a variant index does not
// reliably find its tab, so the methods that walk both lists return early.
bool PromptBox::tabButtonsComplete() const
{
    return m_tabButtons.size() == m_variants.size() + 1;
}

// Rebuilds the whole row, for when the variant list was replaced. Single additions and removals
// adjust m_tabButtons in place instead.
void PromptBox::updateVariantTabs()
{
    if (!m_tabRow)
        return;
    syncVariantLabels();
    qDeleteAll(m_tabButtons);
    // qDeleteAll frees the buttons but leaves their pointers in the list.
    m_tabButtons.clear();
    m_tabRow->show();
    for (int i = 0; i < m_variants.size(); ++i) {
        QPushButton* tab = createVariantTabButton(i);
        // A child created under a parent that is already visible stays hidden until it is shown.
        tab->show();
        m_tabButtons.append(tab);
    }
    auto* add = new QPushButton(m_tabRow);
    add->setFixedSize(kAddWidth, kTabHeight);
    // The add button borrows the icon of the AddToLibrary button; if there is no such button or it
    // has no icon, a plus sign stands in.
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
    // The add button must stay last: repositionVariantButtons finds it with last(), and new tabs
    // are inserted in front of it.
    m_tabButtons.append(add);
    repositionVariantButtons();
    m_tabRow->updateGeometry();
    adjustLineEditMargins();
}

// Reads m_variants[index], so the variant has to be in the list first. The caller puts the tab
// into m_tabButtons, places it and shows it.
QPushButton* PromptBox::createVariantTabButton(int index)
{
    auto* tab = new VariantTabButton(m_variants[index].label, m_tabRow);
    tab->setFixedSize(kTabWidth, kTabHeight);
    tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tab->setCheckable(true);
    tab->setChecked(index == m_activeVariant);
    // The handlers below read this property when they fire instead of capturing the index, because
    // removeVariant renumbers the tabs that remain.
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
    // With three variants the tabs start at 10, 60 and 110, the add button at 160, and the row is
    // 190 wide, ending where the add button ends.
    m_tabRow->setFixedSize(kTabWidth * n + 40, kTabHeight);
    m_tabRow->setMinimumWidth(kTabWidth * n + 40);
}

// Brings the existing tabs in line with m_activeVariant and the enabled flags without creating any
// button.
void PromptBox::updateVariantTabStates()
{
    if (!tabButtonsComplete() || m_variants.isEmpty())
        return;
    for (int i = 0; i < m_variants.size(); ++i) {
        // Every button before the last comes from createVariantTabButton, so the cast holds. The
        // class has no Q_OBJECT macro, which rules out qobject_cast.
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

// Stores the editor's text in the variant being left, then loads that of the new one. An index
// outside the list selects the first variant; choosing the active one again does nothing and emits
// nothing.
void PromptBox::setActiveVariant(int index)
{
    const int target = index > 0 && index < m_variants.size() ? index : 0;
    const int old = m_activeVariant;
    if (target == old)
        return;
    // Goes out while m_activeVariant and the editor still belong to the old variant, so a listener
    // can still collect its state.
    emit variantAboutToChange(old, target);
    if (old >= 0 && old < m_variants.size())
        m_variants[old].text = m_editor->toPlainText();
    // Set before the editor's text is replaced, so that code reacting to the text change already
    // finds the new index here.
    m_activeVariant = target;
    updateVariantTabStates();
    m_editor->setPlainText(m_variants[target].text);
    emit variantChanged(target, old);
}

void PromptBox::addVariant()
{
    PromptVariant v;
    v.label = generateVariantLabel(m_variants.size());
    // A new variant takes over the picture states of the active one, but not its text, model or
    // ratio.
    if (m_activeVariant >= 0 && m_activeVariant < m_variants.size())
        v.pictureStates = m_variants[m_activeVariant].pictureStates;
    m_variants.append(v);
    const int index = m_variants.size() - 1;
    QPushButton* tab = createVariantTabButton(index);
    m_tabButtons.insert(index, tab);
    tab->show();
    // Listeners hear of the new variant before it becomes active; variantChanged follows from
    // setActiveVariant, and variantsChanged comes last.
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
    // The copy of a disabled variant starts enabled.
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
    // The active variant is left while it is still in the list, as setActiveVariant writes the
    // editor's text back to it. The left neighbour takes over, or the right one when the first tab
    // goes.
    if (index == m_activeVariant)
        setActiveVariant(index > 0 ? index - 1 : 1);
    m_variants.removeAt(index);
    if (index < m_tabButtons.size())
        delete m_tabButtons.takeAt(index);
    // Keeps the same variant active after the shift. Removing active tab 0 of three first
    // activates 1, which then becomes 0; removing active tab 2 activates 1, which stays 1.
    if (index < m_activeVariant)
        --m_activeVariant;
    syncVariantLabels();
    // The tabs behind the gap moved down by one, so their stored index and label must follow, or a
    // click would select the wrong variant.
    for (int i = 0; i < m_variants.size() && i < m_tabButtons.size(); ++i) {
        m_tabButtons[i]->setProperty("variantIndex", i);
        m_tabButtons[i]->setText(m_variants[i].label);
    }
    repositionVariantButtons();
    updateVariantTabStates();
    emit variantsChanged();
}

// Goes round setActiveVariant, so the text in the editor is discarded, not stored.
void PromptBox::resetToSingleCleanTab()
{
    while (m_variants.size() > 1)
        m_variants.removeLast();
    m_variants[0] = cleanVariant();
    const int previous = m_activeVariant;
    m_activeVariant = 0;
    m_editor->setPlainText(QString());
    // The button list still has the old length here, so the methods that update in place would
    // return early; a full rebuild is needed.
    updateVariantTabs();
    emit variantsChanged();
    // Sent even if the first variant was active before, since its content has changed.
    emit variantChanged(0, previous);
}

void PromptBox::setVariants(const QList<PromptVariant>& variants)
{
    m_variants = variants.isEmpty() ? QList<PromptVariant>{cleanVariant()} : variants;
    // updateVariantTabs also does this, but not before the tab row exists.
    syncVariantLabels();
    m_activeVariant = 0;
    updateVariantTabs();
    m_editor->setPlainText(m_variants[0].text);
    // The editor may have cut the text to its limit.
    m_variants[0].text = m_editor->toPlainText();
    emit variantsChanged();
}

// Does not itself keep a last variant enabled; fillVariantTabMenu sees to that by leaving out the
// entry.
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

// Only stores the values and emits no signal.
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
    // The strings are references into the very variant being written; assigning a QString to
    // itself changes nothing.
    setVariantModelAndRatio(m_activeVariant, v.aiModelId, v.aiModelName, w, h);
}

// Replaces what is in the editor with the stored text, so typing not yet stored is lost.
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
    // The only enabled tab can be neither disabled nor closed beside disabled ones. With A enabled
    // and B disabled, A's menu lacks both entries, while B's offers Enable and Close. A single tab
    // can be closed, which just empties it.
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
        // Trims from the end until this tab is last, then from the front until it is alone. For
        // tab 1 of four, 3 and 2 go first, then 0.
        while (m_variants.size() > index + 1)
            removeVariant(m_variants.size() - 1);
        while (m_variants.size() >= 2)
            removeVariant(0);
        // The tab that was kept may have been a disabled one, and it is now the only one.
        if (!m_variants[0].enabled)
            setVariantEnabled(0, true);
    });
}

void PromptBox::showTabMenu(int index, const QPoint& at)
{
    // The menu can live on the stack because exec blocks until it closes.
    QMenu menu(this);
    fillVariantTabMenu(menu, index);
    menu.exec(at);
}

} // namespace tl
