/*
 * Paints a drop-down's whole face from the widget's current size, enabled state and hover state,
 * with the arrow drawn last so that a missing image costs only the arrow.
 */
#include "dropdown_face.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace tl {

void paintDropdownFace(QPainter& p, const QWidget* combo, const QString& caption)
{
    static const QImage arrow(QStringLiteral(":/images/dropdown_icon.png"));
    const int w = combo->width();
    const int h = combo->height();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(52, 52, 52);
    if (!combo->isEnabled())
        p.setOpacity(0.5);
    if (combo->underMouse())
        fill = fill.lighter(150);
    const QRectF box(1, 1, w - 3, h - 3);
    p.setBrush(fill);
    p.setPen(QPen(QColor(100, 100, 100), 1.5));
    p.drawRoundedRect(box, 5, 5);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(20, 0, w - 31 - 20, h), Qt::AlignLeft | Qt::AlignVCenter, caption);
    if (arrow.isNull())
        return;
    // The arrow fits a 12 by 12 square without distortion: a 24 by 16 image becomes 12 by 8 and,
    // in a face 30 high, starts at y = 11.
    const QSize size = arrow.size().scaled(12, 12, Qt::KeepAspectRatio);
    p.drawImage(QRectF(w - 12 - size.width(), (h - size.height()) / 2.0, size.width(), size.height()), arrow);
}

} // namespace tl
