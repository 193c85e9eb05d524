/*
 * A thin strip that is dragged to change the height of its parent and, if given, of a companion
 * widget. A press records the start position and height, moves derive the new height from them,
 * and the release emits heightChanged. Hovering sets an application-wide cursor, and
 * cursor_overridden pairs each override with one restore.
 */
#include "tl/widgets/widget_resize_handle.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

widget_resize_handle::widget_resize_handle(QWidget* parent, QWidget* companion_) : QWidget(parent), companion(companion_)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(10);
    // Moves must arrive without a pressed button, so that the cursor changes on hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setStyleSheet(QStringLiteral("QWidget { background-color: transparent; }"));
}

widget_resize_handle::~widget_resize_handle()
{
    // The override cursor is application-wide: never leave it behind.
    restore_cursor();
}

void widget_resize_handle::restore_cursor()
{
    if (!cursor_overridden)
        return;
    QApplication::restoreOverrideCursor();
    cursor_overridden = false;
}

void widget_resize_handle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        press_pos = event->globalPos();
        press_height = parentWidget() ? parentWidget()->height() : 0;
    }
    QWidget::mousePressEvent(event);
}

void widget_resize_handle::mouseMoveEvent(QMouseEvent* event)
{
    if (resize_disabled) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!cursor_overridden) {
        QApplication::setOverrideCursor(Qt::SizeVerCursor);
        cursor_overridden = true;
    }
    QWidget* panel = parentWidget();
    if (dragging && (event->buttons() & Qt::LeftButton) && panel) {
        // Global positions, since the strip moves with the panel. Pressed at 500 with height 200
        // and dragged to 530, this gives 230. The minimum is applied last and wins over the
        // maximum.
        int h = event->globalPos().y() - press_pos.y() + press_height;
        h = std::min(h, max_height);
        if (h < min_height + 1)
            h = min_height;
        panel->setMinimumHeight(h);
        panel->setMaximumHeight(QWIDGETSIZE_MAX);
        if (companion) {
            // Leaves room for the strip: 230 less its 10 gives 220.
            companion->setMinimumHeight(h - height());
            companion->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void widget_resize_handle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = false;
        if (QWidget* panel = parentWidget())
            emit heightChanged(panel->height());
        // leaveEvent keeps the cursor during a drag, so a release outside the strip has to restore
        // it.
        if (!rect().contains(event->pos()))
            restore_cursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void widget_resize_handle::leaveEvent(QEvent* event)
{
    if (!dragging)
        restore_cursor();
    QWidget::leaveEvent(event);
}
