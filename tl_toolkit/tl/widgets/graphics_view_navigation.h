#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>

#include <functional>

namespace tl {

class graphics_view;

// A small overview on the scene of a main view: shows the main view's visible
// area as a rectangle and re-centres the main view where it is clicked or
// dragged.
class graphics_view_navigation : public QGraphicsView
{
    Q_OBJECT

public:
    graphics_view_navigation(graphics_view* view, bool fixed_size);

    // Fits the scene's content into the overview (after the size rule).
    void fit();
    void update_stylesheet();
    void set_style_sheet(const QString& s);
    void set_background_color(const QColor& c);

    QPointer<graphics_view> view;
    unsigned char background_mode = 0;
    QImage background_tile;
    // Drawn at the origin before the scene when not null; held by value.
    QImage overlay_image;
    std::function<void(QRectF&)> adjust_visible_rect;
    std::function<void(QPointF)> on_navigate;
    bool show_visible_rect = true;
    bool show_overlay = true;
    bool fixed_size = false;
    QString style_sheet = QStringLiteral("border:none;");
    QColor background_color = QColor(0, 0, 0, 255);

    // The size that keeps the aspect ratio of a w x h content inside 240 x 150.
    static QSize frame_size(double w, double h);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply_size_rule();
    void navigate(QPoint pos);
};

} // namespace tl
