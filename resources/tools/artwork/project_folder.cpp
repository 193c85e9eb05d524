// The project folder button's icon, the thumbnail tile's waiting picture and
// the check mark of the chosen thumbnail sorting.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

using namespace artwork;

namespace {

// A folder outline with its tab, light grey so that a tint can dim it.
add folder("images/icon_folder.png", [] {
    QImage image = canvas(32, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(2, 4);
    path.lineTo(12, 4);
    path.lineTo(15, 7);
    path.lineTo(30, 7);
    path.lineTo(30, 24);
    path.lineTo(2, 24);
    path.closeSubpath();
    p.setPen(QPen(QColor(228, 228, 228), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.drawLine(QPointF(2, 11), QPointF(30, 11));
    return image;
});

// Drawn at twice the density: three dots in a dark rounded box.
add waiting("images/preview_waiting.png", [] {
    QImage image = canvas(150, 100);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(83, 83, 83), 2));
    p.setBrush(background);
    p.drawRoundedRect(QRectF(1, 1, 148, 98), 8, 8);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(148, 148, 148, 110 + 60 * i));
        p.drawEllipse(QPointF(51 + 24 * i, 50), 7, 7);
    }
    return image;
});

add check("images/check_green.png", [] {
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 200, 110), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(3, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(13, 4);
    p.drawPath(path);
    return image;
});

} // namespace
