/*
 * Draws a round-knob fader with an optional caption above the track and a mark at the default
 * value. Value handling is inherited; what is added is the way from value to caption, in which
 * shown_value picks the number and caption_parts places it in the text. The heights chosen in the
 * constructor and the offsets in paintEvent depend on each other and must be changed together.
 */
#include "tl/widgets/fader_long_round.h"

#include <QPainter>
#include <QTextOption>

namespace tl {

fader_long_round::fader_long_round(double minimum, double maximum, double default_value, bool logarithmic,
                                   const QString& text, int decimals, bool fixed_width, float display_low,
                                   float display_mid, float display_high)
    : fader(minimum, maximum, default_value, logarithmic, QStringLiteral(":/gui/fader/slider_knob.png")),
      text(text),
      display_low(display_low),
      display_mid(display_mid),
      display_high(display_high),
      decimals(decimals)
{
    setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height: 14px; background: rgba(255,255,255,64); margin: "
                                 "2px 0;}QSlider::handle:horizontal{background: rgba(127,127,127,127); width: 14px; "
                                 "margin: -2px 0;}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
                                 "background-color:rgb(47,47,47);}"));
    if (fixed_width) {
        setFixedWidth(258);
    } else {
        // Lifts the width limits; 16777215 is Qt's largest widget size.
        setMinimumWidth(0);
        setMaximumWidth(16777215);
    }
    // The caption takes 20 pixels, which paintEvent subtracts again, so the knob measures 19
    // pixels in both cases.
    setFixedHeight(text.isEmpty() ? 24 : 44);
}

float fader_long_round::shown_value() const
{
    if (display_value)
        return display_value(value_float());
    // Equal ends switch the mapping off. With low 0, mid 100 and high 400, a quarter of the way
    // shows 50 and three quarters shows 250.
    if (display_low != display_high) {
        const float f = fraction();
        if (f < 0.5f)
            return display_low + (display_mid - display_low) * 2 * f;
        return display_mid + (display_high - display_mid) * 2 * (f - 0.5f);
    }
    return value_float();
}

std::pair<QString, QString> fader_long_round::caption_parts() const
{
    const QString number = QString::number(double(shown_value()), 'f', decimals);
    // The colon stays with the first part: "Gain: %1" with 3.0 gives "Gain:" and " 3.0". When
    // there is a colon, %1 is replaced only after it.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(text).replace(QLatin1String("%1"), number), QString()};
    return {text.left(colon + 1), text.mid(colon + 1).replace(QLatin1String("%1"), number)};
}

void fader_long_round::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    int x = 0, y = 0;
    if (on_paint_before)
        on_paint_before(painter, x, y);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const int w = width(), h = height();
    const bool captioned = !text.isEmpty();
    const int s = h - 1 - 4 - (captioned ? 20 : 0);
    if (captioned) {
        painter.setPen(text_color);
        QFont font = painter.font();
        if (point_size >= 1)
            font.setPointSize(point_size);
        else
            font.setPixelSize(12);
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
        const auto [head, tail] = caption_parts();
        if (value_color == text_color || tail.isEmpty()) {
            painter.drawText(QRectF(0, 0, w, h), head + tail, QTextOption());
        } else {
            painter.drawText(QRectF(0, 0, w, h), head, QTextOption());
            painter.setPen(value_color);
            // Measured in the caption font, so the tail starts where the head ends.
            const int offset = painter.fontMetrics().horizontalAdvance(head);
            painter.drawText(QRectF(offset, 0, w - offset, h), tail, QTextOption());
        }
    }

    const int range = maximum() - minimum();
    const float g = float(position_of(default_value));
    const float fd = range == 0 ? 0 : (g - float(minimum())) / float(range);
    // Lines up with the knob's middle at the default: with w 258, s 19 and the default halfway, 9
    // + 119.5 is cut to 128.
    const int mark_x = int(float(s / 2) + float(w - s) * fd);
    painter.setPen(QPen(line_color, 2));
    // Drawn first so that track and knob are painted over it.
    painter.drawLine(mark_x, captioned ? 17 : -3, mark_x, h);

    painter.setPen(QPen(line_color, 1));
    painter.setBrush(fill_color);
    const int top = captioned ? 21 : 1;
    painter.drawRoundedRect(QRectF(1, top, w - 2, h - 1 - top - 5), s / 2, s / 2, Qt::AbsoluteSize);

    // The travel is w - s, which keeps the knob inside the widget at both ends.
    painter.drawImage(QRect(int(float(w - s) * fraction()), captioned ? 20 : 0, s, s), handle_image);

    // The hook gets x and y as on_paint_before left them; the drawing above does not shift by
    // them.
    if (on_paint_after)
        on_paint_after(painter, x, y);
    notify_painted_position();
}

} // namespace tl
