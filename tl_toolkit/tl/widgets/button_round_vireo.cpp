/*
 * Paints a rounded button by itself: paint_frame() lays down the gradient and outline, then the
 * caption goes on alone, beside an icon or beside a spinner. The timer advances spinner_angle and
 * paintEvent() reads it, so startSpinner() and stopSpinner() just drive the timer, set that state
 * and ask for a repaint. The plus button reuses the frame, icon box and caption layout but has its
 * own paintEvent(), in which a property animation turns the icon.
 */
#include "tl/widgets/button_round_vireo.h"

#include "tl/image/image_tint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

button_round_vireo::button_round_vireo(QString const& text, QString const& icon_path, QWidget* parent)
    : button_round_vireo(text, parent)
{
    // The delegated constructor has already run, so the timer is ready here. Both tinted copies
    // are computed once from icon; code that assigns icon later must assign icon_warm and
    // icon_dimmed too.
    icon = QImage(icon_path);
    icon_warm = icon * tl::pixel_argb_float{1.601f, 0.943f, 0.285f, 1.0f};
    icon_dimmed = icon * tl::pixel_argb_float{0.47f, 0.47f, 0.47f, 1.0f};
}

button_round_vireo::button_round_vireo(QString const& text, QWidget* parent) : tl::button_dark_flat(text, parent)
{
    // Every constructor prepares the spinner, so startSpinner() animates any button.
    spinner_timer.setInterval(50);
    connect(&spinner_timer, &QTimer::timeout, this, &button_round_vireo::spin_step);
}

void button_round_vireo::spin_step()
{
    if (!spinning)
        return;
    // 12 degrees every 50 ms makes 30 steps, or about 1.5 s, per turn; 348 + 12 wraps to 0.
    spinner_angle = (spinner_angle + 12) % 360;
    update();
}

void button_round_vireo::startSpinner()
{
    spinning = true;
    // A second call while spinning also restarts the arc from the top. The update() below shows
    // the first frame without waiting for a tick.
    spinner_angle = 0;
    spinner_timer.start();
    update();
}

void button_round_vireo::stopSpinner()
{
    spinner_timer.stop();
    spinning = false;
    update();
}

QSize button_round_vireo::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    int w = s.width() + 10;
    // An icon with a caption needs its own width plus the gaps around it: icon_size 14 adds 14 +
    // 25 = 39 px.
    if (!icon.isNull())
        w = text().isEmpty() ? s.width() + icon_size : s.width() + icon_size + 25;
    return {w, s.height() + 4};
}

void button_round_vireo::paint_frame(QPainter& p, bool disabled_look)
{
    int const W = width(), H = height();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The gradient runs from top to bottom and keeps its end colours outside the two stops. Under
    // the mouse or checked it gets lighter downwards (65 to 94), otherwise darker (65 to 47).
    QLinearGradient fill(0, 1, 0, H - 1);
    QColor outline(100, 100, 100);
    if (disabled_look && !isEnabled()) {
        fill.setColorAt(0.0, QColor(45, 45, 45));
        fill.setColorAt(1.0, QColor(45, 45, 45));
        outline = QColor(80, 80, 80);
    } else if (underMouse() || isChecked()) {
        fill.setColorAt(0.666, QColor(94, 94, 94));
        fill.setColorAt(0.333, QColor(65, 65, 65));
        if (underMouse())
            outline = QColor(150, 150, 150);
    } else {
        fill.setColorAt(0.333, QColor(65, 65, 65));
        fill.setColorAt(0.666, QColor(47, 47, 47));
    }
    p.setPen(QPen(outline, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.setBrush(fill);
    // Nearly half the height, which rounds the ends: H = 30 gives a radius of 13 for a 28 px high
    // frame.
    int const radius = H / 2 - 2;
    p.drawRoundedRect(QRect(1, 1, W - 2, H - 2), radius, radius, Qt::AbsoluteSize);
}

QRect button_round_vireo::icon_rect() const
{
    int const W = width(), H = height();
    // The icon's height is a divisor, so callers must rule out a null icon first. The longer side
    // becomes icon_size: at 14, a 28x14 icon gives 14x7 and a 14x28 icon 7x14.
    double const a = double(icon.width()) / icon.height();
    int const dw = int(icon_size * (a > 1 ? 1 : a));
    int const dh = int(icon_size / (a > 1 ? a : 1));
    int const top = 1 + (H - 2) / 2 - dh / 2;
    if (!text().isEmpty())
        return {11, top, dw, dh};
    return {1 + (W - 2) / 2 - dw / 2, top, dw, dh};
}

QRect button_round_vireo::text_rect_beside_icon() const
{
    QRect r(1, 1, width() - 2, height() - 2);
    // setLeft() keeps the right edge, so the box shrinks. With icon_size 14 the caption starts at
    // x = 30, 5 px after a square icon that starts at 11.
    r.setLeft(1 + icon_size + 15);
    return r;
}

void button_round_vireo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint_frame(p, true);
    int const W = width(), H = height();
    QRect const r(1, 1, W - 2, H - 2);
    // Must follow paint_frame(), which leaves the outline pen set on the painter.
    p.setPen(isEnabled() ? QColor(255, 255, 255) : QColor(120, 120, 120));

    // Tested before the icon, so a button without one can spin too.
    if (spinning) {
        int const d = std::min(H - 6, icon_size + 4);
        int const half = d / 2;
        QPoint const centre = text().isEmpty() ? QPoint((W - 1) / 2, (H - 1) / 2)
                                               : QPoint(1 + icon_size / 2 + 10, 1 + (H - 2) / 2);
        QPen spinner(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
        p.setPen(spinner);
        p.setBrush(Qt::NoBrush);
        // drawArc() counts in 1/16 degree, anticlockwise from 3 o'clock. 1440 is therefore 12
        // o'clock, subtracting the angle turns the arc clockwise, and -1200 makes it 75 degrees
        // long.
        p.drawArc(QRect(centre.x() - half, centre.y() - half, 2 * half, 2 * half), 1440 - 16 * spinner_angle, -1200);
        if (!text().isEmpty())
            p.drawText(text_rect_beside_icon(), Qt::AlignLeft | Qt::AlignVCenter, shown_text(text_rect_beside_icon()));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRect(centre.x() - d / 4, centre.y() - d / 4, half, half));
        return;
    }
    if (icon.isNull()) {
        p.drawText(r, Qt::AlignCenter, shown_text(r));
        return;
    }
    // Disabled wins over the warning tint.
    QImage const& image = !isEnabled() ? icon_dimmed : icon_warning ? icon_warm : icon;
    p.drawImage(icon_rect(), image);
    if (!text().isEmpty())
        p.drawText(text_rect_beside_icon(), Qt::AlignLeft | Qt::AlignVCenter, shown_text(text_rect_beside_icon()));
}

// The clamp to 0 matters on very narrow buttons, where the box beside the icon has a negative
// width: 20 px wide with icon_size 14 gives 18 - 30 + 1 = -11.
QString button_round_vireo::shown_text(QRect const& box) const
{
    // A caption wider than a fixed width (translations can be) ends in an
    // ellipsis instead of being cut mid-letter. It may reach over the 1 px
    // outline on each side, as captions always could.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, box.width() + 2));
}

AnimatedPlusButton::AnimatedPlusButton(QWidget* parent)
    : button_round_vireo(QString(), QStringLiteral(":/images/icon_plus.png"), parent)
{
    // The name must match the Q_PROPERTY, since each animation step writes through
    // setRotationAngle(), which repaints.
    rotation_animation = new QPropertyAnimation(this, "rotationAngle", this);
    rotation_animation->setDuration(100);
    rotation_animation->setEasingCurve(QEasingCurve::InOutQuad);
}

void AnimatedPlusButton::setRotationAngle(double angle)
{
    rotation_angle_ = angle;
    update();
}

void AnimatedPlusButton::animate_to(double angle)
{
    rotation_animation->stop();
    // Starting from the current angle avoids a jump when the direction changes midway: reversed at
    // 20 degrees, it runs from 20 to 0.
    rotation_animation->setStartValue(rotation_angle_);
    rotation_animation->setEndValue(angle);
    rotation_animation->start();
}

void AnimatedPlusButton::animateToCancel()
{
    // A repeated call must not restart the running animation.
    if (cancel_mode)
        return;
    cancel_mode = true;
    animate_to(45.0);
    setToolTip(tr("Cancel creating new category"));
}

void AnimatedPlusButton::animateToPlus()
{
    if (!cancel_mode)
        return;
    cancel_mode = false;
    animate_to(0.0);
    setToolTip(tr("Create new category"));
}

void AnimatedPlusButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint_frame(p, false);
    p.setPen(QPen(Qt::white, 1.5));
    if (icon.isNull()) {
        p.drawText(QRect(1, 1, width() - 2, height() - 2), Qt::AlignCenter, text());
        return;
    }
    QRect const box = icon_rect();
    QPoint const centre((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
    p.save();
    // Moves the origin to the icon's centre, rotates, and moves it back, so the icon turns on the
    // spot. restore() then keeps the caption level.
    p.translate(centre);
    p.rotate(rotation_angle_);
    p.translate(-centre);
    p.drawImage(box, icon);
    p.restore();
    if (!text().isEmpty())
        p.drawText(text_rect_beside_icon(), Qt::AlignLeft | Qt::AlignVCenter, shown_text(text_rect_beside_icon()));
}
