#pragma once

#include "tl/image/pixel.h"

#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QPointer>

#include <functional>

namespace tl {

// The image view: zooms with the wheel about the pointer, paints a background
// only behind the content, reports the colour under the pointer, shows a
// magnifier loupe, keeps the last stroke points and turns pointer movement
// with the space bar held into pan requests. Owners customise it through the
// public hooks; the view never scrolls on the wheel and never pans by itself.
class graphics_view : public QGraphicsView
{
    Q_OBJECT

public:
    graphics_view(QGraphicsScene* scene, bool wheel_zoom);

    // Sets the transform and reports a changed horizontal scale.
    void setTransform(const QTransform& t, bool combine = false);

    // The space-bar state shared by every view. Linux has no global key
    // query, so it is what the key handlers set; it is cleared when a view or
    // the application loses focus, so a lost key release cannot stick.
    static bool& spacebar_pressed();

    pixel_argb picked_color = pixel_argb::from_rgba(0, 0, 0, 255);
    bool wheel_zoom = true;
    bool show_loupe = false;
    QPoint cursor_pos;
    QPoint cursor_pos_previous;
    QPoint cursor_pos_before_previous;
    QPoint scene_pos;
    QPoint scene_pos_previous;
    QPoint scene_pos_before_previous;
    std::function<QPixmap()> loupe_source;
    std::function<void(QDropEvent*)> on_drop;
    QPixmap loupe_pixmap;
    QColor loupe_color;
    std::function<void(float)> on_zoom;
    std::function<void(int, int)> on_pan;
    std::function<void(float)> on_wheel;
    std::function<void(bool)> on_right_button;
    std::function<QRectF()> content_rect;
    std::function<void()> on_mouse_activity;
    QPoint press_pos;
    std::function<void(QMouseEvent*)> on_mouse_press;
    std::function<void(QMouseEvent*)> on_mouse_release;
    std::function<void(QMouseEvent*)> on_click;
    std::function<void(QMouseEvent*, bool&)> on_mouse_move;
    std::function<void(QKeyEvent*)> on_key_press;
    std::function<void(QKeyEvent*)> on_key_release;
    std::function<void(QPainter&)> on_paint_background;
    std::function<void(QPainter&)> on_paint_overlay;
    QPointer<QWidget> navigation;
    unsigned char background_mode = 0;
    QImage background_tile;
    // Drawn at the origin before the scene when not null; held by value.
    QImage overlay_image;
    QPoint last_mouse_pos;

    // The loupe box's top-left corner for a pointer at c in a view of the
    // given size: right of and below the pointer, flipped near the edges.
    static QPoint loupe_box_corner(QPoint c, QSize size);
    // The brush of a background mode (tile, white, black, none).
    static QBrush background_brush(unsigned char mode, const QImage& tile);

signals:
    void zoom_level_changed(double new_zoom);
    void focus_out(QFocusEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void pick_color(QPoint pos);
    void paint_loupe();
    QPoint cursor_in_view() const;
    // Sets the transform on the base view and reports a changed scale.
    void set_transform_reporting(const QTransform& t, double before);
};

} // namespace tl
