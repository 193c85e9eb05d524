// Pictures of the prompt editors: the check mark of their check boxes and the
// arrow of their drop-downs.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A white tick on transparency; the style sheet draws the box around it.
QImage check_mark()
{
    QImage image = artwork::canvas(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(4.0, 9.5);
    tick.lineTo(7.5, 13.0);
    tick.lineTo(14.0, 5.0);
    p.setPen(QPen(QColor(228, 228, 228), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return image;
}

// A chevron pointing down, twice as wide as high.
QImage dropdown_arrow()
{
    QImage image = artwork::canvas(24, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(228, 228, 228), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF chevron[] = {{3.0, 2.5}, {12.0, 9.5}, {21.0, 2.5}};
    p.drawPolyline(chevron, 3);
    return image;
}

artwork::add check("gui/checkbox/icon_check.png", check_mark);
artwork::add dropdown("images/dropdown_icon.png", dropdown_arrow);

} // namespace
