/*
 * Lets a plain function act as an event filter, with an empty or declining function passing events
 * on to QObject, and paints a thin divider line.
 */
#include "tl/widgets/lambda_event_filter.h"

#include <QPainter>

lambda_event_filter::lambda_event_filter(QObject* parent, std::function<bool(QObject*, QEvent*)> f)
    : QObject(parent), filter(std::move(f))
{
}

bool lambda_event_filter::eventFilter(QObject* watched, QEvent* event)
{
    if (filter && filter(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

void widget_divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawLine(0, 0, width(), 0);
}
