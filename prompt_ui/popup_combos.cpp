/*
 * Builds two combo boxes that keep QComboBox's interface but replace its item list with top-level
 * windows of their own. The shared base hands painting to custom_paint or to a default face, and
 * makes buttons that close the subclass's pop-up through the virtual hidePopup(). One subclass
 * shows a scrolling column of rows and lets QComboBox turn a press into showPopup(); the other
 * handles the press itself and toggles a panel. Both measure their content on opening and place
 * the window at the combo's lower edge, shifting it back from the edges of the screen.
 */
#include "popup_combos.h"

#include "tl/widgets/style_scrollbars.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace tl {

namespace {

// The available geometry of the focused window's screen, or of the widget's screen.
QRect screenRect(const QWidget* w)
{
    if (QWindow* focus = QGuiApplication::focusWindow())
        if (QScreen* s = focus->screen())
            return s->geometry();
    if (QScreen* s = w->screen())
        return s->geometry();
    // An invalid rectangle tells the callers to leave the position unclamped.
    return QRect();
}

} // namespace

PaintedCombo::PaintedCombo(const QString& caption, QWidget* parent)
    : QComboBox(parent)
    , text(caption)
{
    setFocusPolicy(Qt::WheelFocus);
}

tl::button_dark_flat* PaintedCombo::makeChoiceButton(const QString& caption,
                                                     const std::function<void(const QString&)>& fn)
{
    auto* b = new tl::button_dark_flat(caption);
    b->set_type(QStringLiteral("blank"));
    // The caption is read at the click, so a later setText() on the button changes what fn
    // receives. With this as context the connection ends with the combo.
    connect(b, &QPushButton::clicked, this, [this, b, fn] {
        if (fn)
            fn(b->text());
        hidePopup();
    });
    return b;
}

void PaintedCombo::mousePressEvent(QMouseEvent* e)
{
    QComboBox::mousePressEvent(e);
    emit clicked();
    update();
}

void PaintedCombo::wheelEvent(QWheelEvent* e)
{
    if (wheel_enabled)
        QComboBox::wheelEvent(e);
}

void PaintedCombo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The base paintEvent() is not called, so neither the style's arrow nor an item text appears
    // under the custom face.
    if (custom_paint)
        custom_paint(p);
    else
        paintDefaultFace(p);
}

PromptPopupCombo::PromptPopupCombo(const QString& caption, QWidget* parent)
    : PaintedCombo(caption, parent)
{
    addItem(QString()); // a combo box without items opens nothing

    m_window = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    m_window->setObjectName(QStringLiteral("tl--popup"));
    // A press on the combo that closes the pop-up must not reopen it.
    m_window->setAttribute(Qt::WA_NoMouseReplay);
    auto* frame = new QVBoxLayout(m_window);
    frame->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(m_window);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tl::style_scrollbars(m_scroll);
    frame->addWidget(m_scroll);
    m_container = new QWidget;
    m_container->setObjectName(QStringLiteral("tl--native_combobox_container"));
    m_layout = new QVBoxLayout(m_container);
    m_layout->setContentsMargins(0, 10, 0, 10);
    m_layout->setSpacing(5);
    m_layout->addStretch(1);
    m_scroll->setWidget(m_container);
}

PromptPopupCombo::~PromptPopupCombo()
{
    // Takes the scroll area, the container and the remaining rows with it; the QPointer is null if
    // the window is already gone.
    delete m_window;
}

tl::button_dark_flat* PromptPopupCombo::add_button(const QString& caption,
                                                   const std::function<void(const QString&)>& fn)
{
    auto* b = makeChoiceButton(caption, fn);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(b);
    add_layout(row, false);
    return b;
}

void PromptPopupCombo::add_widget(QWidget* widget)
{
    // With two rows and the stretch the count is 3: the new widget takes index 2 and the stretch
    // moves to 3.
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

// The last item is the stretch that keeps the rows at the top.
void PromptPopupCombo::add_layout(QLayout* layout, bool at_top)
{
    m_layout->insertLayout(at_top ? 0 : m_layout->count() - 1, layout);
}

// Detaches an item and frees the item alone. Deleting a layout leaves the widgets it arranged
// alive, so the caller clears a row before handing it over.
void PromptPopupCombo::remove_and_delete_item(QLayoutItem* item)
{
    if (!item)
        return;
    m_layout->removeItem(item);
    delete item;
}

QWidget* PromptPopupCombo::containerWidget() const
{
    return m_container;
}

QVBoxLayout* PromptPopupCombo::containerLayout() const
{
    return m_layout;
}

QWidget* PromptPopupCombo::popupWindow() const
{
    return m_window;
}

void PromptPopupCombo::showPopup()
{
    if (!m_window)
        return;
    const QRect screen = screenRect(this);
    // A screen 1080 high allows 360, one 2160 high is held to 600; longer content scrolls.
    const int maxHeight = screen.isValid() ? qMin(screen.height() / 3, 600) : 500;
    const QSize hint = m_layout->sizeHint();
    int w = qMax(width(), hint.width());
    int h = qMin(hint.height() + 2, maxHeight);
    QPoint p = mapToGlobal(QPoint(0, height() - 1));
    if (screen.isValid()) {
        // The width is limited first, since qBound() needs its lower limit no greater than its
        // upper one. On a screen spanning 0 to 1919, a window 300 wide can start at 1620 at most
        // and then ends on pixel 1919.
        w = qMin(w, screen.width());
        p.setX(qBound(screen.left(), p.x(), screen.right() - w + 1));
        p.setY(qBound(screen.top(), p.y(), screen.bottom() - h + 1));
    }
    // Applied at each opening, so a new popup_style shows the next time.
    m_window->setStyleSheet(popup_style);
    m_window->setGeometry(QRect(p, QSize(w, h)));
    m_window->show();
    m_container->show();
}

void PromptPopupCombo::hidePopup()
{
    if (m_window)
        m_window->hide();
    QComboBox::hidePopup();
    update();
}

PromptChoiceCombo::PromptChoiceCombo(const QString& caption, int popup_width, int popup_height, QWidget* parent)
    : PaintedCombo(caption, parent)
{
    m_panel = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    m_panel->setObjectName(QStringLiteral("tl--combobox_widget"));
    m_panel->setAttribute(Qt::WA_NoMouseReplay);
    // This size holds until the first add_button() or showPopup(), which both resize the panel to
    // its content.
    m_panel->setFixedSize(popup_width, popup_height);
    m_panel->setStyleSheet(QStringLiteral(
        "#tl--combobox_widget{background-color:rgb(47,47,47);border:1px solid rgb(146,152,148);font-size:16px;}"));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(10, 10, 10, 10);
    m_panelLayout->setSpacing(5);
}

PromptChoiceCombo::~PromptChoiceCombo()
{
    delete m_panel;
}

tl::button_dark_flat* PromptChoiceCombo::add_button(const QString& caption,
                                                    const std::function<void(const QString&)>& fn)
{
    auto* b = makeChoiceButton(caption, fn);
    m_panelLayout->addWidget(b);
    updatePanelSize();
    return b;
}

bool PromptChoiceCombo::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

// Fits the panel to its buttons, at least as wide as the combo. The size is fixed anew because the
// earlier fixed size would block a plain resize().
void PromptChoiceCombo::updatePanelSize()
{
    const QSize hint = m_panelLayout->sizeHint();
    m_panel->setFixedSize(qMax(width(), hint.width()), hint.height());
}

void PromptChoiceCombo::showPopup()
{
    if (!m_panel)
        return;
    // A call while the panel is open closes it, which makes showPopup() a toggle.
    if (m_panel->isVisible()) {
        hidePopup();
        return;
    }
    updatePanelSize();
    QPoint p = mapToGlobal(QPoint(0, height() - 1));
    const QRect screen = screenRect(this);
    if (screen.isValid()) {
        if (p.x() + m_panel->width() - 1 > screen.right())
            p.setX(screen.right() - m_panel->width());
        if (p.y() + m_panel->height() - 1 > screen.bottom())
            p.setY(screen.bottom() - m_panel->height());
    }
    m_panel->move(p);
    m_panel->show();
    update();
}

void PromptChoiceCombo::hidePopup()
{
    if (m_panel)
        m_panel->hide();
    QComboBox::hidePopup();
    update();
}

// Skips the inherited handler: QComboBox would call showPopup() a second time, and that call would
// close the panel again. clicked() is sent for the other mouse buttons too.
void PromptChoiceCombo::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        showPopup();
    emit clicked();
    update();
}

void PromptChoiceCombo::paintDefaultFace(QPainter& p)
{
    p.setPen(QPen(QColor(146, 152, 148), 2.0));
    p.drawText(rect(), Qt::AlignCenter, text);
    p.drawRect(1, 1, width() - 3, height() - 3);
}

} // namespace tl
