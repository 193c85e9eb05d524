// The pictures of the tour's text tips.
#include "tl/widgets/guided_tour.h"

#include "tl/core/threaded_process.h"
#include "tl/image/image_unified.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

constexpr double degree = M_PI / 180.0;

// Angle in degrees from the tip back towards the tail, hence the added 180. An arrow from (0, 0)
// to (100, 0) gives 180, so along(to, 20, 180) lands on (80, 0).
double arrow_angle(QPoint from, QPoint to)
{
    return std::atan2(double(to.y() - from.y()), double(to.x() - from.x())) / degree + 180.0;
}

QPointF along(QPoint origin, double length, double angle)
{
    return QPointF(origin.x() + length * std::cos(angle * degree), origin.y() + length * std::sin(angle * degree));
}

// Two sides of 40 pixels with 60 degrees between them make the head an equilateral triangle, about
// 35 pixels deep.
void add_head(QPainterPath& path, QPoint from, QPoint to)
{
    const double a = arrow_angle(from, to);
    path.moveTo(to);
    path.lineTo(along(to, 40, a - 30));
    path.lineTo(along(to, 40, a + 30));
    path.closeSubpath();
}

// The shaft stops 20 pixels short of the tip, inside the head.
void draw_shaft(QPainter& p, QPoint from, QPoint to)
{
    const QPointF end = along(to, 20, arrow_angle(from, to));
    p.drawLine(from, QPoint(int(end.x()), int(end.y())));
}

} // namespace

guided_tour_text_tip_layout layout_guided_tour_text_tip(const QString& text, bool right_aligned, bool mirrored,
    int text_x, int text_y, QPoint arrow_from, QPoint arrow_to, QPoint second_from, QPoint second_to)
{
    guided_tour_text_tip_layout l;
    l.alignment = right_aligned ? Qt::AlignRight : Qt::AlignLeft;
    {
        image_unified<image_crossbreed> scratch(10, 10, true);
        QPainter p(&scratch);
        l.font = p.font();
        // pointSizeF() is -1 for a font set in pixels; such a font is enlarged through its pixel
        // size instead.
        if (l.font.pointSizeF() > 0)
            l.font.setPointSizeF(l.font.pointSizeF() * 4);
        else
            l.font.setPixelSize(l.font.pixelSize() * 4);
        p.setFont(l.font);
        l.text_box = p.boundingRect(QRect(0, 0, 1000, 1000), l.alignment, text);
    }
    // Right-aligned text is measured at the far side of the 1000 pixel box; moving the corner
    // gives both alignments the same origin. The 10 pixels leave room for the dark box behind the
    // text.
    l.text_box.moveTopLeft(QPoint(text_x + 10, text_y + 10));
    const int t = l.text_box.right();
    auto arrow = [&](QPoint a, QPoint b, QPoint& from, QPoint& to) {
        // When mirrored, each end takes t minus the other end's x and keeps its own y: with t at
        // 300, (20, 50) to (80, 120) becomes (220, 50) to (280, 120).
        from = QPoint(mirrored ? t - b.x() : a.x(), a.y());
        to = QPoint(mirrored ? t - a.x() : b.x(), b.y());
    };
    arrow(arrow_from, arrow_to, l.from, l.to);
    // An arrow may run left or up, which gives a rectangle of negative size until normalized()
    // swaps its corners.
    QRect united = l.text_box.united(QRect(l.from, l.to).normalized());
    // A second arrow with either end at exactly (0, 0) counts as absent, which is what the default
    // arguments of add rely on.
    l.second = !second_from.isNull() && !second_to.isNull();
    if (l.second) {
        arrow(second_from, second_to, l.second_from, l.second_to);
        united = united.united(QRect(l.second_from, l.second_to).normalized());
    }
    // The canvas starts at (0, 0), so anything at negative coordinates is cut off. The 20 pixels
    // take in the dark box, which reaches about 14 past the text on the right, and the arrow
    // strokes.
    l.canvas = QSize(united.right() + 20, united.bottom() + 20);
    return l;
}

QImage draw_guided_tour_text_tip(const QString& text, bool right_aligned, bool mirrored, int text_x, int text_y,
    QPoint arrow_from, QPoint arrow_to, QPoint second_from, QPoint second_to)
{
    const guided_tour_text_tip_layout l = layout_guided_tour_text_tip(
        text, right_aligned, mirrored, text_x, text_y, arrow_from, arrow_to, second_from, second_to);
    if (l.canvas.width() < 1 || l.canvas.height() < 1)
        return {};
    image_unified<image_crossbreed> image(l.canvas.width(), l.canvas.height(), pixel_argb(0));
    image.setDevicePixelRatio(2);

    QPainterPath heads;
    add_head(heads, l.from, l.to);
    if (l.second)
        add_head(heads, l.second_from, l.second_to);
    auto draw_arrows = [&](QPainter& p, QColor colour) {
        // Only pens are set here. The halo pass has no brush and so outlines the heads; the white
        // pass fills them with the brush it set before.
        p.setPen(QPen(colour, 5));
        p.drawPath(heads);
        p.setPen(QPen(colour, 10));
        draw_shaft(p, l.from, l.to);
        if (l.second)
            draw_shaft(p, l.second_from, l.second_to);
    };
    auto begin = [&](QPainter& p) {
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        p.setFont(l.font);
        // Undoes the factor 2 that the pixel ratio gives the painter, so the layout's image pixels
        // can be used directly.
        p.scale(0.5, 0.5);
    };

    // The halo: the arrows in black, blurred and made denser.
    {
        QPainter p(&image);
        begin(p);
        draw_arrows(p, QColor(0, 0, 0));
    }
    image.blur_box(3, true, true, 1);
    // Taken once before the work is split into bands, since bits() may detach the image's data.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    image_threaded_process<image_crossbreed, 0>(image, image.rect(),
        [bits, stride](image_unified<image_crossbreed>&, QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                uchar* pixel = bits + y * stride + band.left() * 4;
                // Multiplied as int and then capped, so nothing wraps: alpha 3 becomes 96, and 8
                // or more becomes 255. The colour bytes can stay, as the arrows were drawn in
                // black.
                for (int x = band.left(); x <= band.right(); ++x, pixel += 4)
                    pixel[3] = uchar(std::min(32 * int(pixel[3]), 255));
            }
        },
        false);

    QPainter p(&image);
    begin(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 172));
    const QRect& r = l.text_box;
    p.drawRoundedRect(QRect(r.left() - 10, r.top() - 8, r.width() + 24, r.height() + 20), 10, 10);
    p.setPen(QPen(Qt::white, 5));
    p.setBrush(Qt::white);
    p.drawText(r, l.alignment | Qt::TextDontClip, text);
    draw_arrows(p, Qt::white);
    p.end();
    return static_cast<const QImage&>(image);
}

} // namespace tl
