/*
 * Replaces a combo box's list with a separate top-level panel that holds a vertical layout.
 * Content goes through add_widget or add_layout, which put it into that layout and refit the
 * panel. A press on the combo reaches showPopup, which opens the panel within the screen or closes
 * it if it is already open. The panel may die before the combo, so the methods that touch it test
 * the guarded pointer first.
 */
#include "tl/widgets/button_combobox.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/focus_screen.h"
#include "tl/widgets/label.h"
#include "tl/widgets/popup_button.h"

#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace tl {

button_combobox::combobox_widget::combobox_widget(button_combobox* combo, int width, int height, QWidget* parent)
    : QWidget(parent)
    , combo(combo)
{
    hide();
    setFixedSize(width, height);
    setObjectName(QStringLiteral("tl--combobox_widget"));
    setStyleSheet(QStringLiteral(
        "#tl--combobox_widget{background-color:rgb(47,47,47);border:1px solid rgb(146,152,148);font-size:16px;}"));
    // The tool flag makes the panel a window of its own even when it has a parent.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The sheet's background only shows on a styled widget.
    setAttribute(Qt::WA_StyledBackground);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
}

void button_combobox::combobox_widget::update_size()
{
    const QSize hint = layout->sizeHint();
    // For a combo 120 wide, a hint of 90x60 gives 120x60 and a hint of 200x60 gives 200x60. This
    // replaces the size given to the constructor as soon as content is added or the panel is
    // opened.
    setFixedSize(std::max(combo->width(), hint.width()), hint.height());
}

button_combobox::button_combobox(
    const QString& text, int popup_width, int popup_height, QWidget* popup_parent, QWidget* parent)
    : QComboBox(parent)
    , custom_paint([this](QPainter& p) { paint_face(p); })
    , text(text)
    , popup(new combobox_widget(this, popup_width, popup_height, popup_parent))
{
    setFocusPolicy(Qt::WheelFocus);
    // The face changes colour under the mouse.
    setAttribute(Qt::WA_Hover);
}

button_combobox::~button_combobox()
{
    // The pointer is null if the popup parent has already deleted the panel, and deleting null
    // does nothing.
    delete popup.data();
}

button_dark_flat* button_combobox::add_button(const QString& text, const std::function<void(const QString&)>& fn)
{
    auto* button = make_popup_button(text, nullptr, this, fn, [this] { close_panel(); });
    add_widget(button);
    return button;
}

button_dark_flat* button_combobox::add_button(const QString& text, const std::function<void()>& fn)
{
    // Wraps the function so that both overloads share one path.
    return add_button(text, ignoring_text(fn));
}

void button_combobox::add_text(const QString& text)
{
    add_widget(new label(text));
}

void button_combobox::add_layout(QLayout* layout)
{
    if (!popup)
        return;
    popup->layout->addLayout(layout);
    popup->update_size();
}

void button_combobox::add_widget(QWidget* w)
{
    if (!popup)
        return;
    popup->layout->addWidget(w);
    popup->update_size();
}

void button_combobox::remove_item(QLayoutItem* item)
{
    // The layout gives up the item without deleting it, so the caller owns it from here on. The
    // panel is refitted at the next addition or opening.
    if (popup)
        popup->layout->removeItem(item);
}

void button_combobox::remove_widget(QWidget* w)
{
    if (popup)
        popup->layout->removeWidget(w);
}

void button_combobox::remove_and_delete_item(QLayoutItem* item)
{
    if (!item)
        return;
    remove_item(item);
    // A nested layout is a QObject and can be deleted later; other layout items are not and go at
    // once. Deleting an item that stands for a widget leaves the widget alive.
    if (QLayout* layout = item->layout())
        layout->deleteLater();
    else
        delete item;
}

void button_combobox::remove_and_delete_widget(QWidget* w)
{
    if (!w)
        return;
    remove_widget(w);
    w->deleteLater();
}

void button_combobox::showPopup()
{
    if (!popup)
        return;
    popup->update_size();
    QComboBox::showPopup();
    // A second press while the panel is open closes it, so the combo works as a toggle.
    if (popup->isVisible()) {
        close_panel();
        return;
    }
    // The panel starts on the combo's last pixel row, so the two borders overlap.
    QPoint at = mapToGlobal(QPoint(0, height() - 1));
    if (const auto screen = focus_screen_geometry()) {
        // On a screen whose right edge is 1919, a panel 300 wide at x 1700 would reach 1999, so it
        // moves to 1619. Without a screen geometry the position stays as it is.
        if (at.x() + popup->width() - 1 > screen->right())
            at.setX(screen->right() - popup->width());
        if (at.y() + popup->height() - 1 > screen->bottom())
            at.setY(screen->bottom() - popup->height());
    }
    popup->move(at);
    popup->show();
    update();
}

void button_combobox::close_panel()
{
    if (popup)
        popup->hide();
    QComboBox::hidePopup();
    update();
}

void button_combobox::mousePressEvent(QMouseEvent* e)
{
    // The base class opens the pop-up through the showPopup override, so the panel has already
    // reacted when clicked is emitted.
    QComboBox::mousePressEvent(e);
    emit clicked();
    update();
}

void button_combobox::wheelEvent(QWheelEvent* e)
{
    if (wheel_enabled)
        QComboBox::wheelEvent(e);
}

void button_combobox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (custom_paint)
        custom_paint(p);
}

void button_combobox::paint_face(QPainter& p)
{
    QColor colour(146, 152, 148);
    if (!isEnabled())
        p.setOpacity(0.5);
    else if (underMouse())
        colour = QColor(255, 255, 255);
    p.setPen(colour);
    p.drawText(rect(), Qt::AlignCenter, text);
    p.setPen(QPen(colour, 2.0));
    // The pen is 2 wide and centred on the line. At width 100 the vertical lines lie at 1 and 98
    // and cover 0 to 2 and 97 to 99, which keeps the frame inside the widget.
    p.drawRect(1, 1, width() - 3, height() - 3);
}

} // namespace tl
