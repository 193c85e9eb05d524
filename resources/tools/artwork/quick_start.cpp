// The Quick Start card's "Edit Prompt" pencil.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

using namespace artwork;

namespace {

// Draws a light grey pencil outline, with two cross lines for its ferrule and sharpened end,
// inside the lambda given to add.
add pencil("images/icon_pencil.png", [] {
    QImage image = canvas(28, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes use a 14-point grid; the scale also doubles the pen, so 1.3 becomes 2.6 pixels.
    p.scale(2, 2);
    p.setPen(QPen(QColor(228, 228, 228), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath body;
    body.moveTo(2.5, 11.5);
    body.lineTo(3.2, 8.6);
    body.lineTo(9.6, 2.2);
    body.lineTo(11.8, 4.4);
    body.lineTo(5.4, 10.8);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(8.2, 3.6), QPointF(10.4, 5.8));
    p.drawLine(QPointF(3.2, 8.6), QPointF(5.4, 10.8));
    return image;
});

} // namespace
