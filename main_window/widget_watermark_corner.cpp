/*
 * Draws a frame with four corner squares, fills the one numbered by corner and shades the quarter
 * under the cursor. The cursor position is not stored: painting asks for it afresh, so a mouse
 * move only has to request a repaint.
 */
#include "widget_watermark_corner.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Without tracking, move events would arrive only while a mouse button is held, and the shading
// would not follow the cursor.
widget_watermark_corner::widget_watermark_corner(QWidget* parent) : QPushButton(parent) { setMouseTracking(true); }

bool widget_watermark_corner::mouse_over_window() const
{
    QWidget const* w = window();
    return w->rect().contains(w->mapFromGlobal(QCursor::pos()));
}

void widget_watermark_corner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor const grey(148, 148, 148);
    QPen const pen(grey, 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPoint const tl(5, 5), br(width() - 6, height() - 6);
    p.drawRect(QRect(tl, br));
    // Top right, bottom right, bottom left, top left: the corner numbers' order.
    QPoint const corners[] = {{br.x(), tl.y()}, br, {tl.x(), br.y()}, tl};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == corner ? grey : QColor(0, 0, 0));
        p.drawRect(QRect(corners[i] - QPoint(3, 3), corners[i] + QPoint(3, 3)));
    }
    if (mouse_over_window()) {
        QPointF const c = mapFromGlobal(QCursor::pos());
        // Gives 0 for the left half and 0.5 for the right. At width 100, x = 70 gives floor(1.4) /
        // 2 = 0.5. A cursor beside the chooser but over the window is clamped to the nearest
        // quarter: x = 120 gives 1, cut to 0.5.
        double const fx = std::clamp(std::floor(2 * c.x() / width()) / 2, 0.0, 0.5);
        double const fy = std::clamp(std::floor(2 * c.y() / height()) / 2, 0.0, 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(148, 148, 148, 128));
        p.drawRect(QRectF(fx * width(), fy * height(), width() / 2.0, height() / 2.0));
    }
}

void widget_watermark_corner::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    if (mouse_over_window())
        update();
}
