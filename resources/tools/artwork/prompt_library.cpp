// Icons of the prompt library panel: the pencil of its edit buttons, the
// house of its Quick Start button and the sparkle of "Visual Inspiration".
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPen line(qreal width)
{
    return QPen(QColor(255, 255, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A pencil lying from bottom left to top right, white on transparency.
QImage pencil()
{
    QImage image = artwork::canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(line(1.4));
    QPainterPath body;
    body.moveTo(2.5, 13.5);
    body.lineTo(3.2, 10.4);
    body.lineTo(11.0, 2.6);
    body.lineTo(13.4, 5.0);
    body.lineTo(5.6, 12.8);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(9.4, 4.2), QPointF(11.8, 6.6));
    p.drawLine(QPointF(3.2, 10.4), QPointF(5.6, 12.8));
    return image;
}

// A house outline with a door.
QImage house()
{
    QImage image = artwork::canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(line(1.5));
    QPainterPath path;
    path.moveTo(1.5, 8.0);
    path.lineTo(8.0, 2.0);
    path.lineTo(14.5, 8.0);
    p.drawPath(path);
    QPainterPath walls;
    walls.moveTo(3.5, 6.5);
    walls.lineTo(3.5, 14.0);
    walls.lineTo(12.5, 14.0);
    walls.lineTo(12.5, 6.5);
    p.drawPath(walls);
    p.drawRect(QRectF(6.7, 9.5, 2.6, 4.5));
    return image;
}

// Two four-pointed sparkles, the larger one in the program's accent colour.
QImage sparkle()
{
    QImage image = artwork::canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto star = [&p](QPointF c, qreal r, QColor colour) {
        QPainterPath path;
        path.moveTo(c.x(), c.y() - r);
        path.quadTo(c, QPointF(c.x() + r, c.y()));
        path.quadTo(c, QPointF(c.x(), c.y() + r));
        path.quadTo(c, QPointF(c.x() - r, c.y()));
        path.quadTo(c, QPointF(c.x(), c.y() - r));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path);
    };
    star(QPointF(6.5, 9.0), 6.0, artwork::accent);
    star(QPointF(12.5, 3.5), 3.0, QColor(228, 228, 228));
    return image;
}

artwork::add pencil_icon("images/icon_pencil.png", pencil);
artwork::add home_icon("images/icon_home.png", house);
artwork::add inspiration_icon("images/icon_visual_inspiration.png", sparkle);

} // namespace
