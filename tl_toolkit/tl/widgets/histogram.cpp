/*
 * Paints a dark frame with one horizontal and three vertical guide lines, then passes painter and
 * frame to paint_content, whose drawing therefore lies on top.
 */
#include "tl/widgets/histogram.h"

#include <QPainter>

namespace tl {

void histogram::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int const W = width(), H = height();
    QRect const frame(QPoint(5, 0), QPoint(W - 11, H - 6));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(36, 36, 36));
    p.drawRect(frame);
    p.setPen(QColor(156, 156, 156, 128));
    p.drawLine(6, (H - 5) / 2, W - 11, (H - 5) / 2);
    p.setPen(QColor(102, 102, 102, 128));
    // At a width of 271 the lines stand at 133, 21 and 240.
    for (int x : {5 + (W - 15) / 2, 5 + (W - 15) / 16, 5 + (W - 15) * 235 / 256})
        p.drawLine(x, 1, x, H - 6);
    if (paint_content)
        paint_content(p, frame);
}

} // namespace tl
