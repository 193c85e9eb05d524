/*
 * Lets QWidget handle a move or resize first, then passes the event to the owner's callback if one
 * is set.
 */
#include "widget_with_events.h"

namespace tl {

void widget_with_events::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (on_move)
        on_move(event);
}

void widget_with_events::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (on_resize)
        on_resize(event);
}

} // namespace tl
