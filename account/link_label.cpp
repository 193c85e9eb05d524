/*
 * Turns a plain label into a clickable link by reacting to mouse presses and to the pointer
 * entering and leaving. The base handlers still run after each reaction.
 */
#include "link_label.h"

#include <QMouseEvent>

namespace loomhub {

link_label::link_label(QString const& text, bool hover_underline, QWidget* parent)
    : QLabel(text, parent)
    , hover_underline_(hover_underline)
{
    if (hover_underline_)
        setCursor(Qt::PointingHandCursor);
}

void link_label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

void link_label::enterEvent(QEvent* event)
{
    // Passing the flag keeps the font free of underline for labels made without hover_underline.
    set_underline(hover_underline_);
    QLabel::enterEvent(event);
}

void link_label::leaveEvent(QEvent* event)
{
    set_underline(false);
    QLabel::leaveEvent(event);
}

void link_label::set_underline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

} // namespace loomhub
