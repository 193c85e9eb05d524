// Icons of the prompt library panel: the house of its Quick Start button and
// the sparkle of "Visual Inspiration" (the pencil is the system prompts').
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPen line(qreal width)
{
    return QPen(QColor(255, 255, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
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

artwork::add home_icon("images/icon_home.png", house);
artwork::add inspiration_icon("images/icon_visual_inspiration.png", sparkle);

} // namespace
