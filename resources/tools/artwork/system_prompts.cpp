// The pencil of every edit button: system prompts, Quick Start cards, the
// prompt library (the trash can is the reference slots').
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A white pencil pointing down-left on a transparent 16 x 16 canvas, tinted by the button.
QImage pencil()
{
    QImage image = artwork::canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(10.5, 2.5);
    body.lineTo(13.5, 5.5);
    body.lineTo(5.5, 13.5);
    body.lineTo(2.0, 14.0);
    body.lineTo(2.5, 10.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(9.0, 4.0), QPointF(12.0, 7.0));
    return image;
}

artwork::add edit("images/icon_pencil.png", pencil);

} // namespace
