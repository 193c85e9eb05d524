/*
 * Passes a scroll area's events on to optional callbacks, in two ways. Moves, resizes and
 * scrolling go through QScrollArea first, so a callback finds the base class's work done. For drag
 * entries and drops a set callback replaces the base handler, so accepting the event is up to it.
 */
#include "scrollarea_with_events.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace tl {

scrollarea_with_events::scrollarea_with_events(QWidget* parent)
    : QScrollArea(parent)
{
}

void scrollarea_with_events::moveEvent(QMoveEvent* event)
{
    QScrollArea::moveEvent(event);
    if (on_move)
        on_move(event);
}

void scrollarea_with_events::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (on_resize)
        on_resize(event);
}

void scrollarea_with_events::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (on_scroll)
        on_scroll(dx, dy);
}

void scrollarea_with_events::dragEnterEvent(QDragEnterEvent* event)
{
    if (on_drag_enter)
        on_drag_enter(event);
    else
        QScrollArea::dragEnterEvent(event);
}

void scrollarea_with_events::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QScrollArea::dropEvent(event);
}

} // namespace tl
