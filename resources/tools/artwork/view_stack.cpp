// The image view stack: fader and dial sprite sheets, the slider knob, the
// transparency tile of the image view, the dial's scale and the external-view
// icon, and the image area's tool icons.
#include "artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

using namespace artwork;

namespace {

const QColor groove(24, 24, 24);
const QColor groove_edge(70, 70, 70);
const QColor handle_face(150, 158, 156);
const QColor handle_edge(210, 220, 218);

// 121 frames of 81 x 12 at (2, 32 i + 10): a groove with a handle that moves
// from the left end (frame 0) to the right end (frame 120).
QImage fader_small(bool disabled)
{
    QImage sheet = canvas(85, 3872);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = disabled ? QColor(80, 84, 83) : handle_face;
    const QColor fill = disabled ? QColor(60, 64, 63) : accent_dark;
    for (int i = 0; i <= 120; ++i) {
        const QPointF o(2, 32 * i + 10);
        p.setPen(QPen(groove_edge, 1));
        p.setBrush(groove);
        p.drawRoundedRect(QRectF(o.x() + 0.5, o.y() + 3.5, 80, 5), 2.5, 2.5);
        // The handle's centre travels from 3 to 78 inside the 81-pixel frame, which leaves room
        // for its radius of 3 at both ends. Frame 60 puts it at 40.5, the middle.
        const double x = o.x() + 3 + 75.0 * i / 120;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The bar is 1.5 wide at frame 0 and 76.5 at frame 120, so its width stays positive. It
        // ends at the handle's centre, where the handle drawn next covers the end.
        p.drawRoundedRect(QRectF(o.x() + 1.5, o.y() + 4.5, x - o.x() - 1.5, 3), 1.5, 1.5);
        p.setPen(QPen(disabled ? face : handle_edge, 1));
        p.setBrush(face);
        p.drawEllipse(QPointF(x, o.y() + 6), 3, 5);
    }
    return sheet;
}

// 121 frames of 22 x 230 at (40 i + 9, 10): frame 0 has the handle at the
// bottom (the minimum), frame 120 at the top.
QImage fader_normal_vertical(bool center_mark)
{
    QImage sheet = canvas(4840, 250);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i <= 120; ++i) {
        const double ox = 40 * i + 9, oy = 10;
        p.setPen(QPen(groove_edge, 1));
        p.setBrush(groove);
        p.drawRoundedRect(QRectF(ox + 8.5, oy + 2.5, 5, 225), 2.5, 2.5);
        // Painted before the handle, so the handle hides nearly all of the mark when it stands in
        // the middle.
        if (center_mark) {
            p.setPen(QPen(QColor(120, 128, 126), 1));
            p.drawLine(QPointF(ox + 1, oy + 115), QPointF(ox + 21, oy + 115));
        }
        // Measured from the frame's top, the centre is 212 at frame 0, 115 at frame 60, level with
        // the centre mark, and 18 at frame 120. With 17 pixels to either side the handle spans 195
        // to 229 at the bottom and 1 to 35 at the top.
        const double centre = oy + 212 - 194.0 * i / 120; // handle 35 high, inside the frame
        p.setPen(QPen(handle_edge, 1));
        p.setBrush(handle_face);
        p.drawRoundedRect(QRectF(ox + 1.5, centre - 17, 19, 34), 3, 3);
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(ox + 4, centre), QPointF(ox + 18, centre));
    }
    return sheet;
}

QImage slider_knob()
{
    QImage image = canvas(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and left of the knob's own centre at (20, 20), which makes the
    // light seem to fall from the upper left.
    QRadialGradient shade(QPointF(16, 14), 22);
    shade.setColorAt(0, QColor(225, 232, 230));
    shade.setColorAt(1, QColor(120, 128, 126));
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(shade);
    p.drawEllipse(QRectF(3, 3, 34, 34));
    return image;
}

// 61 frames of 33 x 40 at (18, 69 i + 17): a knob whose pointer turns from
// 135 degrees left of the top (frame 0) to 135 degrees right (frame 60).
QImage dial_sheet()
{
    QImage sheet = canvas(69, 4209);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i <= 60; ++i) {
        const QPointF c(18 + 16.5, 69 * i + 17 + 20);
        QRadialGradient shade(c - QPointF(4, 5), 18);
        shade.setColorAt(0, QColor(92, 98, 97));
        shade.setColorAt(1, QColor(34, 36, 36));
        p.setPen(QPen(QColor(16, 16, 16), 1.5));
        p.setBrush(shade);
        p.drawEllipse(c, 14, 14);
        const double angle = qDegreesToRadians(-135.0 + 270.0 * i / 60);
        // Zero degrees points up and y grows downwards, hence sine for x and minus cosine for y.
        // Frame 0, at -135 degrees, puts the tip near (-7.8, 7.8) from the centre, at the lower
        // left; each frame adds 4.5 degrees, so frame 30 points straight up.
        const QPointF tip = c + QPointF(std::sin(angle) * 11, -std::cos(angle) * 11);
        p.setPen(QPen(accent, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + (tip - c) * 0.35, tip);
    }
    return sheet;
}

// The navigator's dial face: a scale of ticks around the knob that sits at (20, 6).
QImage dial_background()
{
    QImage image = canvas(77, 61);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Uses the same offset of (16.5, 20) from frame corner to centre as dial_sheet, so the scale
    // and the knob stay concentric. Change both together.
    const QPointF c(20 + 16.5, 6 + 20);
    for (int k = 0; k <= 10; ++k) {
        const double angle = qDegreesToRadians(-135.0 + 27.0 * k);
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.setPen(QPen(k == 0 || k == 10 ? text_colour : QColor(110, 118, 116), 1.2));
        // Ticks start at 17, clear of the knob's radius of 14. Ticks 0, 5 and 10 reach 22 and the
        // others 20. Tick k lines up with dial frame 6k, since 27 degrees is six steps of 4.5.
        p.drawLine(c + dir * 17, c + dir * (k % 5 == 0 ? 22 : 20));
    }
    return image;
}

// The tile behind transparent pixels: a grey checkerboard of 8-pixel squares.
QImage checker_tile()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(204, 204, 204));
    QPainter p(&image);
    // Two dark squares on one diagonal are enough: repeated in both directions, the tile continues
    // the pattern without a seam.
    p.fillRect(0, 0, 8, 8, QColor(153, 153, 153));
    p.fillRect(8, 8, 8, 8, QColor(153, 153, 153));
    return image;
}

// A window with an arrow pointing out of it.
QImage external_view_icon()
{
    QImage image = canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(240, 240, 240), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 5.5, 12, 12), 1.5, 1.5);
    p.drawLine(QPointF(9, 11), QPointF(17, 3));
    QPainterPath head;
    head.moveTo(11.5, 2.5);
    head.lineTo(17.5, 2.5);
    head.lineTo(17.5, 8.5);
    p.drawPath(head);
    return image;
}

// The image area's tool icons: white shapes on transparent 16 x 16 canvases,
// tinted by the buttons.
QImage tool_icon(const std::function<void(QPainter&)>& draw)
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return image;
}

// Expects a painter without a brush, so that the lid stays an outline; the white brush set
// afterwards fills the pupil. The lid peaks at y 4.25 and 11.75, because a quadratic curve with
// level ends goes halfway to its control point.
void eye(QPainter& p, bool struck)
{
    QPainterPath lid;
    lid.moveTo(1.5, 8);
    lid.quadTo(8, 0.5, 14.5, 8);
    lid.quadTo(8, 15.5, 1.5, 8);
    p.drawPath(lid);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (struck)
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
}

void arrow(QPainter& p, bool right)
{
    // Mirrors the arrow about x = 8. To the right the shaft runs from 3 to 13 and the head's arms
    // end at 9; to the left it runs from 13 to 3 and they end at 7.
    const double s = right ? 1 : -1;
    p.drawLine(QPointF(8 - 5 * s, 8), QPointF(8 + 5 * s, 8));
    p.drawLine(QPointF(8 + 5 * s, 8), QPointF(8 + 1 * s, 4));
    p.drawLine(QPointF(8 + 5 * s, 8), QPointF(8 + 1 * s, 12));
}

artwork::add eye_active("images/icon_eye_active.png", [] { return tool_icon([](QPainter& p) { eye(p, false); }); });
artwork::add eye_inactive("images/icon_eye_inactive.png", [] {
    return tool_icon([](QPainter& p) {
        // Replaces the white pen before eye draws, so the lid and the slash take the accent colour
        // while the pupil's fill, set inside eye, stays white.
        p.setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        eye(p, true);
    });
});
artwork::add arrow_left("images/icon_arrow_left.png", [] { return tool_icon([](QPainter& p) { arrow(p, false); }); });
artwork::add arrow_right("images/icon_arrow_right.png", [] { return tool_icon([](QPainter& p) { arrow(p, true); }); });
artwork::add paste_icon("images/icon_paste.png", [] {
    return tool_icon([](QPainter& p) {
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 11), 1, 1);
        p.drawRect(QRectF(6, 2, 4, 3));
    });
});
artwork::add load_icon("images/icon_load.png", [] {
    return tool_icon([](QPainter& p) {
        QPainterPath folder;
        folder.moveTo(1.5, 13.5);
        folder.lineTo(1.5, 3.5);
        folder.lineTo(6, 3.5);
        folder.lineTo(7.5, 5.5);
        folder.lineTo(14.5, 5.5);
        folder.lineTo(14.5, 13.5);
        folder.closeSubpath();
        p.drawPath(folder);
    });
});
artwork::add save_icon("images/icon_save.png", [] {
    return tool_icon([](QPainter& p) {
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1, 1);
        p.drawRect(QRectF(5, 2.5, 6, 4));
        p.drawRect(QRectF(4.5, 9, 7, 4.5));
    });
});

// Both versions share one frame layout and differ in colour alone, so the same frame offsets fit
// either sheet.
artwork::add small("gui/fader/fader_small.png", [] { return fader_small(false); });
artwork::add small_disabled("gui/fader/fader_small_disabled.png", [] { return fader_small(true); });
artwork::add vertical_mark("gui/fader/fader_normal_center_mark_vertical.png", [] { return fader_normal_vertical(true); });
artwork::add vertical_plain("gui/fader/fader_normal_no_center_mark_vertical.png",
                            [] { return fader_normal_vertical(false); });
artwork::add knob("gui/fader/slider_knob.png", slider_knob);
artwork::add poti("gui/poti/gui.png", dial_sheet);
artwork::add poti_background("gui/poti/background.png", dial_background);
artwork::add view_background("gui/graphics_view/background.png", checker_tile);
artwork::add external_view("gui/graphics_view/external_view.png", external_view_icon);

} // namespace
