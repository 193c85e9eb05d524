/*
 * Passes mouse events straight to QWidget, bypassing any handling of them in
 * tl::widget_image_area.
 */
#include "cc_widget_image_area.h"

void cc_widget_image_area::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

void cc_widget_image_area::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }

void cc_widget_image_area::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
