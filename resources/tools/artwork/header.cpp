// Pictures of the header bar: the product logo, the Create/Edit icon, the
// settings and info buttons and the prompt box's action buttons.
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

using namespace artwork;

namespace {

const QColor icon_white(232, 232, 232);

// The header logo: a wren on a rounded tile, drawn at twice the size shown.
QImage wren_logo()
{
    QImage image = canvas(130, 130);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(0, 0, 130, 130);
    tile.setColorAt(0, accent);
    tile.setColorAt(1, accent_dark);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(5, 5, 120, 120), 26, 26);

    // Round body, cocked tail, small head with a beak.
    QPainterPath bird;
    bird.addEllipse(QRectF(34, 52, 56, 42));
    bird.addEllipse(QRectF(72, 38, 28, 28));
    QPainterPath tail;
    tail.moveTo(42, 70);
    tail.lineTo(22, 30);
    tail.lineTo(34, 28);
    tail.lineTo(54, 62);
    tail.closeSubpath();
    bird = bird.united(tail);
    QPainterPath beak;
    beak.moveTo(98, 48);
    beak.lineTo(112, 52);
    beak.lineTo(98, 56);
    beak.closeSubpath();
    bird = bird.united(beak);
    p.setBrush(QColor(244, 240, 232));
    p.drawPath(bird);
    p.setBrush(accent_dark);
    p.drawEllipse(QPointF(88, 48), 3.5, 3.5);
    p.setPen(QPen(QColor(244, 240, 232), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(56, 94), QPointF(54, 106));
    p.drawLine(QPointF(70, 94), QPointF(72, 106));
    return image;
}

// A square icon drawn with round white strokes on a 40-pixel canvas.
QImage stroke_icon(int size, double pen, const std::function<void(QPainter&)>& draw)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(icon_white, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return image;
}

// A four-pointed sparkle centred at c.
QPainterPath sparkle(QPointF c, double r)
{
    QPainterPath star;
    double const w = r * 0.28;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + w, c.y() - w, c.x() + r, c.y());
    star.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + r);
    star.quadTo(c.x() - w, c.y() + w, c.x() - r, c.y());
    star.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - r);
    return star;
}

QImage create_icon()
{
    QImage image = canvas(28, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(icon_white);
    p.drawPath(sparkle({11, 16}, 10));
    p.drawPath(sparkle({22, 6}, 5));
    return image;
}

QImage settings_icon()
{
    return stroke_icon(40, 3.5, [](QPainter& p) {
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            double const a = i * M_PI / 4;
            QPointF const in(20 + 12 * std::cos(a), 20 + 12 * std::sin(a));
            QPointF const out(20 + 17 * std::cos(a), 20 + 17 * std::sin(a));
            p.drawLine(in, out);
        }
        p.drawEllipse(QPointF(20, 20), 11, 11);
        p.drawEllipse(QPointF(20, 20), 4.5, 4.5);
    });
}

QImage info_icon()
{
    return stroke_icon(40, 3.5, [](QPainter& p) {
        p.drawEllipse(QPointF(20, 20), 17, 17);
        p.drawLine(QPointF(20, 18), QPointF(20, 29));
        p.setBrush(icon_white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(20, 12), 2.6, 2.6);
    });
}

// A page with lines and a cog mark: the prompt that is appended to every prompt.
QImage system_prompt_icon()
{
    return stroke_icon(40, 3, [](QPainter& p) {
        p.drawRoundedRect(QRectF(6, 4, 24, 32), 3, 3);
        p.drawLine(QPointF(11, 13), QPointF(25, 13));
        p.drawLine(QPointF(11, 20), QPointF(25, 20));
        p.drawLine(QPointF(11, 27), QPointF(19, 27));
        p.setBrush(QColor(47, 47, 47));
        p.drawEllipse(QPointF(30, 30), 7, 7);
        p.drawEllipse(QPointF(30, 30), 2, 2);
    });
}

// A speech bubble with a sparkle: the prompt assistant.
QImage ai_chat_icon()
{
    return stroke_icon(40, 3, [](QPainter& p) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(4, 6, 32, 22), 6, 6);
        QPainterPath tail;
        tail.moveTo(11, 27);
        tail.lineTo(9, 35);
        tail.lineTo(19, 27);
        p.drawPath(bubble.united(tail));
        p.setPen(Qt::NoPen);
        p.setBrush(icon_white);
        p.drawPath(sparkle({20, 17}, 7));
    });
}

// A curved arrow pointing back: the prompt read from the picture.
QImage back_icon()
{
    return stroke_icon(40, 3.5, [](QPainter& p) {
        QPainterPath turn;
        turn.moveTo(10, 16);
        turn.lineTo(26, 16);
        turn.cubicTo(36, 16, 36, 33, 26, 33);
        turn.lineTo(16, 33);
        p.drawPath(turn);
        p.drawLine(QPointF(10, 16), QPointF(17, 9));
        p.drawLine(QPointF(10, 16), QPointF(17, 23));
    });
}

// A clock face with a back arrow: the prompt history.
QImage prompt_history_icon()
{
    return stroke_icon(24, 2.2, [](QPainter& p) {
        p.drawArc(QRectF(3, 3, 18, 18), 120 * 16, 300 * 16);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14.5));
        p.drawLine(QPointF(3.5, 4.5), QPointF(4.5, 9));
        p.drawLine(QPointF(4.5, 9), QPointF(9, 8));
    });
}

artwork::add logo("images/logo_wren_kit.png", wren_logo);
artwork::add create("images/button_gen_edit_create.png", create_icon);
artwork::add settings("images/icon_settings.png", settings_icon);
artwork::add info("images/icon_info.png", info_icon);
artwork::add system_prompt("images/icon_system_prompt.png", system_prompt_icon);
artwork::add ai_chat("images/icon_ai_chat.png", ai_chat_icon);
artwork::add back("images/icon_back.png", back_icon);
artwork::add prompt_history("images/icon_prompt_history.png", prompt_history_icon);

} // namespace
