#pragma once

#include "tl/widgets/widget_image_area.h"

// An image area that leaves the mouse to plain widget handling, for owners
// that drive the view through its hooks only.
class cc_widget_image_area : public tl::widget_image_area
{
    Q_OBJECT

public:
    using tl::widget_image_area::widget_image_area;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
