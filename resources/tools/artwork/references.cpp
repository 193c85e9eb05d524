// Pictures of the reference slots: the trash can of their delete button (the
// eye icons are the image view's).
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A white bin with a lid on a transparent 16 x 16 canvas, tinted by the button.
QImage trash_can()
{
    QImage image = artwork::canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(2.5, 4.0), QPointF(13.5, 4.0));
    p.drawLine(QPointF(6.0, 4.0), QPointF(6.5, 2.0));
    p.drawLine(QPointF(6.5, 2.0), QPointF(9.5, 2.0));
    p.drawLine(QPointF(9.5, 2.0), QPointF(10.0, 4.0));
    QPainterPath bin;
    bin.moveTo(4.0, 4.5);
    bin.lineTo(5.0, 14.0);
    bin.lineTo(11.0, 14.0);
    bin.lineTo(12.0, 4.5);
    p.drawPath(bin);
    p.drawLine(QPointF(7.0, 7.0), QPointF(7.0, 11.5));
    p.drawLine(QPointF(9.0, 7.0), QPointF(9.0, 11.5));
    return image;
}

artwork::add trash("images/icon_trash.png", trash_can);

} // namespace
