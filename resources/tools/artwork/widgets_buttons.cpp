// The toolkit's button slices, check boxes and small widget icons.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

using namespace artwork;

namespace {

// A 9 x 9 nine-patch: sliced 3 pixels from every edge, the face stretched.
QImage slice(QColor face, QColor frame, QColor top_light = Qt::transparent)
{
    QImage image = canvas(9, 9);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame, 1));
    p.setBrush(face);
    // A 1-pixel pen centred on 0.5 and 8.5 covers exactly the outermost pixels. The corner radius
    // of 2 stays within the 3-pixel corner slices, so stretching the middle does not distort the
    // corners.
    p.drawRoundedRect(QRectF(0.5, 0.5, 8, 8), 2, 2);
    // A fully transparent colour, the default, means no highlight. Otherwise the line falls in row
    // 1, directly below the frame, and stops short of the rounded corners.
    if (top_light.alpha()) {
        p.setPen(top_light);
        p.drawLine(QPointF(2.5, 1.5), QPointF(6.5, 1.5));
    }
    return image;
}

QImage box(int side, QColor face, QColor frame, QColor mark)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is laid out for 14 pixels and scaled by u, which is 1 for a side of 14 and about
    // 2.71 for 38.
    double const u = side / 14.0;
    p.setPen(QPen(frame, std::max(1.0, u)));
    p.setBrush(face);
    // The inset is half a pen width plus half a pixel. A side of 14 gives a 12-pixel square at (1,
    // 1) whose frame ends 0.5 pixels from the canvas edge, and a side of 38 keeps that same
    // margin, so the frame is not cut off.
    p.drawRoundedRect(QRectF(0.5 * u + 0.5, 0.5 * u + 0.5, side - u - 1, side - u - 1), 2 * u, 2 * u);
    // Unchecked boxes pass a transparent mark and skip the tick.
    if (mark.alpha()) {
        QPainterPath tick;
        tick.moveTo(3.5 * u, 7.2 * u);
        tick.lineTo(6 * u, 9.8 * u);
        tick.lineTo(10.6 * u, 4.2 * u);
        p.setPen(QPen(mark, 1.8 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    return image;
}

QImage plus_icon()
{
    QImage image = canvas(28, 28);
    QPainter p(&image);
    // Both bars lie on whole pixels, 4 thick and centred on 14, so their edges are sharp without
    // antialiasing.
    p.fillRect(12, 4, 4, 20, Qt::white);
    p.fillRect(4, 12, 20, 4, Qt::white);
    return image;
}

// A filled triangle pointing down (or right when closed) in a light grey.
QImage arrow(int w, int h, bool right, QColor colour)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPolygonF tri;
    // Taking the shorter side keeps the triangle inside a canvas that is not square. For 16 x 16,
    // r is 5.12 and the right-pointing triangle spans x from about 4.4 to 12.6.
    double const cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.32;
    if (right)
        tri << QPointF(cx - r * 0.7, cy - r) << QPointF(cx + r * 0.9, cy) << QPointF(cx - r * 0.7, cy + r);
    else
        tri << QPointF(cx - r, cy - r * 0.7) << QPointF(cx + r, cy - r * 0.7) << QPointF(cx, cy + r * 0.9);
    p.drawPolygon(tri);
    return image;
}

QColor const frame_grey(99, 99, 99);
QColor const light(198, 213, 210);

// The dark button loses its top highlight when pressed. The blank normal state is an empty canvas
// of the same 9 x 9 size as the slices, so the same 3-pixel slicing fits it.
artwork::add_many buttons([] {
    artwork::add("gui/button/dark_normal.png", [] { return slice(QColor(56, 56, 56), QColor(24, 24, 24), QColor(80, 80, 80)); });
    artwork::add("gui/button/dark_pressed.png", [] { return slice(QColor(30, 30, 30), QColor(16, 16, 16)); });
    artwork::add("gui/button/dark_hover.png", [] { return slice(QColor(72, 72, 72), QColor(24, 24, 24), QColor(96, 96, 96)); });
    artwork::add("gui/button/blank_normal.png", [] { return canvas(9, 9); });
    artwork::add("gui/button/blank_pressed.png", [] { return slice(QColor(255, 255, 255, 24), QColor(255, 255, 255, 40)); });
    artwork::add("gui/button/header_normal.png", [] { return slice(QColor(40, 40, 40), QColor(58, 58, 58)); });
    artwork::add("gui/button/header_pressed.png", [] { return slice(QColor(70, 70, 70), QColor(110, 110, 110)); });
});

artwork::add_many checkboxes([] {
    artwork::add("gui/checkbox/unchecked.png", [] { return box(14, QColor(38, 38, 38), frame_grey, Qt::transparent); });
    artwork::add("gui/checkbox/checked.png", [] { return box(14, QColor(38, 38, 38), QColor(160, 160, 160), light); });
    artwork::add("gui/checkbox/disabled_unchecked.png", [] { return box(14, background, QColor(75, 75, 75), Qt::transparent); });
    artwork::add("gui/checkbox/disabled_checked.png", [] { return box(14, background, QColor(75, 75, 75), QColor(110, 110, 110)); });
    artwork::add("images/checkbox_unchecked.png", [] { return box(38, QColor(38, 38, 38), QColor(120, 120, 120), Qt::transparent); });
    artwork::add("images/checkbox_checked.png", [] { return box(38, QColor(86, 178, 160), QColor(120, 200, 184), Qt::white); });
});

// The two fold arrows share canvas size and colour, so switching between them changes the
// direction alone.
artwork::add_many icons([] {
    artwork::add("images/icon_plus.png", plus_icon);
    artwork::add("gui/combobox/arrow.png", [] { return arrow(10, 10, false, light); });
    artwork::add("gui/fold_open.png", [] { return arrow(16, 16, false, light); });
    artwork::add("gui/fold_closed.png", [] { return arrow(16, 16, true, light); });
});

} // namespace
