/*
 * Sizes, draws and places boxed text labels and the bar that goes with them. The font carries the
 * zoom, so the text rectangle measured with it is already in view pixels, and drawing only has to
 * scale the padding.
 */
#include "text_label.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vireo {

QFont text_label_font(QFont base, float factor, QSize image, double zoom)
{
    // The floor of 2000 keeps text readable on small images: at factor 0.02 and zoom 1, 800 x 600
    // counts as 2000 and gives 20 pixels, while 6000 x 4000 gives 100.
    float const pixels = factor * float(std::max(2000, image.width() + image.height())) * 0.5f * float(zoom);
    base.setPixelSize(std::max(1, int(std::lroundf(pixels))));
    base.setWeight(QFont::Bold);
    return base;
}

QRect text_label_text_rect(QFont const& font, QString const& text, QPoint origin)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 9999, 9999), Qt::AlignLeft | Qt::AlignTop, text)
        .translated(origin);
}

void draw_text_label(QPainter& p, QFont const& font, QString const& text, QRect text_rect, double zoom)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(text_rect.x(), text_rect.y(), text_rect.width() + 20 * zoom, text_rect.height() + 20 * zoom));
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    // The same 9999 x 9999 room the text rectangle was measured in.
    p.drawText(QRectF(text_rect.x() + 10 * zoom, text_rect.y() + 10 * zoom, 9999, 9999), Qt::AlignLeft | Qt::AlignTop,
               text);
    p.restore();
}

bool keep_text_label_inside(QPointF& anchor, bool& pinned_right, bool& pinned_bottom, QSizeF box, QSizeF image)
{
    if (box.width() >= image.width() || box.height() >= image.height())
        return false;
    QPointF a = anchor;
    if (a.x() < 0) {
        a.setX(0);
        pinned_right = false;
    }
    if (a.y() < 0) {
        a.setY(0);
        pinned_bottom = false;
    }
    if (a.x() + box.width() > image.width()) {
        a.setX(image.width() - box.width());
        pinned_right = true;
    }
    if (a.y() + box.height() > image.height()) {
        a.setY(image.height() - box.height());
        pinned_bottom = true;
    }
    // A pin set by an earlier call also holds when the box shrinks: in an image 500 wide, a box
    // going from 100 to 60 moves from x 400 to 440.
    if (pinned_right)
        a.setX(image.width() - box.width());
    if (pinned_bottom)
        a.setY(image.height() - box.height());
    if (a.x() == anchor.x() && a.y() == anchor.y())
        return false;
    anchor = a;
    return true;
}

QPoint text_bar_position(QPoint anchor_view, QSize bar, QSize view)
{
    int x = std::max(20, anchor_view.x());
    int y = std::max(20, anchor_view.y() - 10 - bar.height());
    if (x + bar.width() > view.width() - 20)
        x = view.width() - 20 - bar.width();
    // With the anchor at 595 in a view 600 high, the bar rises by 6, which puts its bottom at 579.
    if (anchor_view.y() > view.height() - 10)
        y -= anchor_view.y() - view.height() + 11;
    return {x, y};
}

} // namespace vireo
