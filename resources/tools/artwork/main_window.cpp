// The main window's own pictures: the side-bar panel frames, the drawing
// tools, the colour panel's header icons, the hatching toggle and the
// exchange buttons of the navigation panel.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

using namespace artwork;

namespace {

// Draws the white line icons, the panel frames and the striped toggle with QPainter, and hands a
// draw function for each to an artwork::add object together with its output path. The tool icons
// go through line_icon, which prepares the painter and calls back for the shapes, while
// panel_border and hatching_icon set up their own. main.cpp runs the draw functions after
// start-up, so these file-level colours are already built when panel_border uses them.
const QColor frame_line(83, 83, 83);
const QColor frame_fill(47, 47, 47);

// A 3-pixel border image for a 9-slice frame; without top the top edge is
// left open so the panel joins the tab above it.
QImage panel_border(bool top)
{
    QImage image = canvas(9, 9);
    QPainter p(&image);
    // The fill takes rows 1 to 7 when a top line follows and rows 0 to 7 when none does, so the
    // open edge has no transparent gap between the side lines.
    p.fillRect(QRect(1, top ? 1 : 0, 7, top ? 7 : 8), frame_fill);
    p.setPen(frame_line);
    p.drawLine(0, 0, 0, 8);
    p.drawLine(8, 0, 8, 8);
    p.drawLine(0, 8, 8, 8);
    if (top)
        p.drawLine(0, 0, 8, 0);
    return image;
}

// White line icons of 28 x 28 pixels, drawn on a 14-point grid at twice the
// density so they stay sharp in the round buttons.
QImage line_icon(const std::function<void(QPainter&)>& draw, int size = 28)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Callers draw in a 14 x 14 space whatever the size. At 28 the factor is 2 and the 1.3 pen
    // comes out 2.6 pixels wide; at 16 they are about 1.14 and 1.5. The divisor must stay floating
    // point, or 16 / 14 would give 1.
    p.scale(size / 14.0, size / 14.0);
    p.setPen(QPen(QColor(255, 255, 255), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return image;
}

void reset_arrow(QPainter& p)
{
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This arc
    // runs from 100 to 390 degrees, leaving a gap of 70 degrees at the upper right; the head sits
    // at the 100 degree end, near (6.2, 2.6), and points into the gap.
    p.drawArc(QRectF(2.5, 2.5, 9, 9), 100 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(6.2, 0.8);
    head.lineTo(8.2, 2.6);
    head.lineTo(6.0, 4.4);
    p.drawPath(head);
}

// Both directions share the diagonal shaft between (4.5, 9.5) and (9.5, 4.5); what changes is the
// end that carries the head.
void exchange_icon(QPainter& p, bool outward)
{
    p.drawRoundedRect(QRectF(1.5, 1.5, 11, 11), 2, 2);
    QPainterPath arrow;
    if (outward) {
        arrow.moveTo(4.5, 9.5);
        arrow.lineTo(9.5, 4.5);
        arrow.moveTo(6, 4.5);
        arrow.lineTo(9.5, 4.5);
        arrow.lineTo(9.5, 8);
    } else {
        arrow.moveTo(9.5, 4.5);
        arrow.lineTo(4.5, 9.5);
        arrow.moveTo(4.5, 6);
        arrow.lineTo(4.5, 9.5);
        arrow.lineTo(8, 9.5);
    }
    p.drawPath(arrow);
}

// Three diagonal stripes in a square, red-green-blue when on.
QImage hatching_icon(bool on)
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRect(2, 2, 12, 12));
    QColor const colours[] = {on ? QColor(230, 60, 60) : QColor(255, 255, 255),
                              on ? QColor(60, 200, 80) : QColor(255, 255, 255),
                              on ? QColor(70, 120, 240) : QColor(255, 255, 255)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(colours[i], 2));
        // The offsets are -2, 2 and 6, so the 45 degree stripes lie 4 pixels apart. Their ends
        // overrun the square and the clip trims them.
        int const o = 4 * i - 2;
        p.drawLine(QPointF(o, 16), QPointF(o + 14, 2));
    }
    // The border covers pixels 1 and 14, just outside the clip of 2 to 13, so it would vanish if
    // clipping stayed on.
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    return image;
}

} // namespace

artwork::add panel_frame("gui/panel/border.png", [] { return panel_border(true); });
artwork::add panel_frame_topless("gui/panel/border_topless.png", [] { return panel_border(false); });

artwork::add text_tool("images/button_text.png", [] {
    return line_icon([](QPainter& p) {
        p.drawLine(QPointF(3, 3), QPointF(11, 3));
        p.drawLine(QPointF(7, 3), QPointF(7, 11.5));
        p.drawLine(QPointF(5.5, 11.5), QPointF(8.5, 11.5));
    });
});
artwork::add brush_tool("images/button_brush.png", [] {
    return line_icon([](QPainter& p) {
        p.drawLine(QPointF(11.5, 2.5), QPointF(6, 8));
        QPainterPath tip;
        tip.moveTo(6, 8);
        tip.cubicTo(3, 8, 3.5, 11, 2, 12);
        tip.cubicTo(5, 12.5, 7.5, 11, 6, 8);
        // Set after the handle so that the tip is filled; the painter serves this one icon, so the
        // brush needs no reset.
        p.setBrush(QColor(255, 255, 255));
        p.drawPath(tip);
    });
});
artwork::add eraser_tool("images/button_eraser.png", [] {
    return line_icon([](QPainter& p) {
        QPolygonF block;
        block << QPointF(2.5, 8.5) << QPointF(8, 3) << QPointF(12, 7) << QPointF(6.5, 12.5);
        p.drawPolygon(block);
        p.drawLine(QPointF(5.2, 5.8), QPointF(9.2, 9.8));
        p.drawLine(QPointF(6.5, 12.5), QPointF(12, 12.5));
    });
});
artwork::add reset_tool("images/button_reset.png", [] { return line_icon(reset_arrow, 16); });
artwork::add disk_icon("images/icon_disk.png", [] {
    return line_icon(
        [](QPainter& p) {
            QPainterPath body;
            body.moveTo(2, 2);
            body.lineTo(10, 2);
            body.lineTo(12, 4);
            body.lineTo(12, 12);
            body.lineTo(2, 12);
            body.closeSubpath();
            p.drawPath(body);
            p.drawRect(QRectF(4.5, 2, 4.5, 3));
            p.drawRect(QRectF(4, 8, 6, 4));
        },
        16);
});
artwork::add hatching_off("images/icon_hatching_off.png", [] { return hatching_icon(false); });
artwork::add hatching_on("images/icon_hatching_on.png", [] { return hatching_icon(true); });
artwork::add send_to_editor("images/button_send_to_ps.png",
                            [] { return line_icon([](QPainter& p) { exchange_icon(p, true); }); });
artwork::add add_from_editor("images/button_add_from_ps.png",
                             [] { return line_icon([](QPainter& p) { exchange_icon(p, false); }); });
