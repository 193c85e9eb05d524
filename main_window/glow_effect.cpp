/*
 * Surrounds a widget with a grey shadow that has no offset and animates its blur radius from 20
 * down to 0, then takes the effect off.
 */
#include "glow_effect.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

void apply_glow_effect(QWidget* widget, int duration_ms)
{
    if (!widget)
        return;
    // Stopped before finishing, an older glow never removes the new effect.
    for (QPropertyAnimation* running : widget->findChildren<QPropertyAnimation*>())
        if (running->state() == QAbstractAnimation::Running)
            running->stop();

    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(20);
    effect->setColor(QColor(100, 100, 100));
    effect->setOffset(0, 0);
    // The widget takes ownership of the effect and deletes the one set before, so repeated calls
    // do not pile up.
    widget->setGraphicsEffect(effect);

    // As a child of the widget, this animation is found by the loop above on the next call.
    auto* animation = new QPropertyAnimation(effect, "blurRadius", widget);
    animation->setStartValue(20.0);
    animation->setEndValue(0.0);
    animation->setDuration(duration_ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
