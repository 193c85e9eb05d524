// The logo and the window icon.
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace artwork;

namespace {

// A stylised bird's wing in a circle.
void draw_mark(QPainter& p, QRectF r)
{
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, accent);
    fill.setColorAt(1, accent_dark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(r);

    QPainterPath wing;
    // Maps fractions of the box to pixels, so the wing scales with r: in the logo's 128-pixel box
    // at (16, 16), at(0.50, 0.78) is (80, 115.84).
    auto at = [&](double x, double y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    wing.moveTo(at(0.22, 0.34));
    wing.cubicTo(at(0.38, 0.40), at(0.46, 0.58), at(0.50, 0.78));
    wing.cubicTo(at(0.56, 0.52), at(0.68, 0.32), at(0.82, 0.24));
    wing.cubicTo(at(0.64, 0.30), at(0.54, 0.44), at(0.50, 0.56));
    wing.cubicTo(at(0.44, 0.44), at(0.34, 0.36), at(0.22, 0.34));
    p.setBrush(QColor(240, 244, 242));
    p.drawPath(wing);
}

QImage make_logo()
{
    QImage image(480, 160, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area around the drawing has to be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw_mark(p, QRectF(16, 16, 128, 128));
    QFont font("DejaVu Sans");
    font.setPixelSize(84);
    font.setBold(true);
    p.setFont(font);
    // draw_mark turned the pen off, and drawText paints with the pen, so without this the word
    // would not show.
    p.setPen(text_colour);
    p.drawText(QRectF(168, 0, 312, 160), Qt::AlignVCenter | Qt::AlignLeft, "Vireo");
    return image;
}

QImage make_icon()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    // Leaves 32 pixels of tile on each side: the tile spans 8 to 248, the mark 40 to 216.
    draw_mark(p, QRectF(40, 40, 176, 176));
    return image;
}

// Only registers the function; the picture is drawn when the registered item's draw is called.
artwork::add logo("images/Logo.png", make_logo);
artwork::add icon("images/icon_sp.png", make_icon);

} // namespace
