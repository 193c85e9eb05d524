/*
 * Turns left clicks in the margins around a small button into clicks on the button. setButton
 * adopts the button and sizes the wrapper; both mouse handlers then go through forward, or to
 * QWidget when no button is set or it has been deleted.
 */
#include "button_hit_area_wrapper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>

ButtonHitAreaWrapper::ButtonHitAreaWrapper(QWidget* parent) : QWidget(parent) {}

void ButtonHitAreaWrapper::setButton(QAbstractButton* button)
{
    if (button_ || !button)
        return;
    button_ = button;
    button->setParent(this);
    button->move(extraLeft, 0);
    // A 20 x 20 button gives a 30 x 32 wrapper. The size is read once, so the button needs its
    // final size before setButton.
    setFixedSize(button->width() + extraLeft + extraRight, button->height() + extraBottom);
    button->show();
}

// Callers check button_ first, since it is used here without a test.
void ButtonHitAreaWrapper::forward(QMouseEvent* event)
{
    // Ignoring the event lets it go on to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF centre(button_->width() / 2.0, button_->height() / 2.0);
    QMouseEvent at_centre(event->type(), centre, QPointF(button_->mapToGlobal(centre.toPoint())), Qt::LeftButton, event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(button_, &at_centre);
    event->accept();
}

void ButtonHitAreaWrapper::mousePressEvent(QMouseEvent* event)
{
    if (!button_) {
        QWidget::mousePressEvent(event);
        return;
    }
    forward(event);
}

void ButtonHitAreaWrapper::mouseReleaseEvent(QMouseEvent* event)
{
    if (!button_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    forward(event);
}
