// The fold indicators and the drop-down arrows of the combo boxes.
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

// The fold indicator: a triangle pointing right (closed) or down (open).
QImage fold_indicator(bool open)
{
    QImage image = canvas(15, 15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    QPainterPath path;
    if (open) {
        path.moveTo(2.5, 4.5);
        path.lineTo(12.5, 4.5);
        path.lineTo(7.5, 11.5);
    } else {
        path.moveTo(4.5, 2.5);
        path.lineTo(11.5, 7.5);
        path.lineTo(4.5, 12.5);
    }
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

artwork::add fold_closed("gui/fold_closed.png", [] { return fold_indicator(false); });
artwork::add fold_open("gui/fold_open.png", [] { return fold_indicator(true); });
artwork::add fold_arrow_down("gui/checkbox/icon_arrow_down_2.png",
    [] { return triangle(26, 14, 12, false, QColor(150, 150, 150)); });
artwork::add fold_arrow_up("gui/checkbox/icon_arrow_up_2.png",
    [] { return triangle(26, 14, 12, true, QColor(150, 150, 150)); });
artwork::add combobox_arrow("gui/combobox/arrow.png", [] { return triangle(24, 24, 10, false, text_colour); });

} // namespace
