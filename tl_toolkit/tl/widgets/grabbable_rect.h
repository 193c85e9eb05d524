#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>

class QMouseEvent;

namespace tl {

class widget_image_area;

// The logic of a rectangle that the user moves and resizes with the mouse on
// top of the image of an image area. The holder forwards the area's mouse
// events, draws the rectangle itself and reads `rect`. Image pixels are the
// scene coordinates of the area's view; image_rect is (0, 0, width - 1,
// height - 1) of the shown image.
struct grabbable_rect
{
    void handle_press(widget_image_area* area, QMouseEvent* event, const QRect& image_rect);
    // aspect: height / width to keep while resizing; 0 free.
    void handle_move(widget_image_area* area, QMouseEvent* event, const QRect& image_rect, float aspect);
    void handle_release(QMouseEvent* event);
    // The hover test; pos and r in image pixels.
    void _check_hovering(widget_image_area* area, QPoint pos, QRect r);

    bool relative = true;
    QRectF rect_unclipped = QRectF(0, 0, 1, 1);
    QRectF rect = QRectF(0, 0, 1, 1);
    QRectF rect_extra = QRectF(0, 0, 1, 1);
    bool hover_right = false;
    bool hover_left = false;
    bool hover_top = false;
    bool hover_bottom = false;
    bool hover_inside = false;
    bool grab_right = false;
    bool grab_left = false;
    bool grab_top = false;
    bool grab_bottom = false;
    bool grab_move = false;
    QPoint grab_offset;

private:
    // The current rectangle in image pixels.
    QRect pixel_rect(const QRect& image_rect) const;
    // The event's position in image pixels.
    static QPoint image_position(widget_image_area* area, QMouseEvent* event);
};

} // namespace tl
