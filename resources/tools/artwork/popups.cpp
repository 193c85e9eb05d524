// The arrow indicators of the foldable section's alternate header design.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

using namespace artwork;

namespace {

// A filled triangle pointing down (or up) centred in a w x h canvas.
QImage triangle(int w, int h, double size, bool up, QColor colour)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double cx = w / 2.0, cy = h / 2.0, half = size / 2.0, rise = size * 0.3;
    QPainterPath path;
    if (up) {
        path.moveTo(cx - half, cy + rise);
        path.lineTo(cx + half, cy + rise);
        path.lineTo(cx, cy - rise);
    } else {
        path.moveTo(cx - half, cy - rise);
        path.lineTo(cx + half, cy - rise);
        path.lineTo(cx, cy + rise);
    }
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

artwork::add fold_arrow_down("gui/checkbox/icon_arrow_down_2.png",
    [] { return triangle(26, 14, 12, false, QColor(150, 150, 150)); });
artwork::add fold_arrow_up("gui/checkbox/icon_arrow_up_2.png",
    [] { return triangle(26, 14, 12, true, QColor(150, 150, 150)); });

} // namespace
