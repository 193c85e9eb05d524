/*
 * Draws a small second view of the main view's scene, with a rectangle round the part the main
 * view shows. Painting and fit() both apply the size rule, so the widget follows the shape of the
 * scene's content unless fixed_size is set. Mouse input goes the other way: a press or drag
 * becomes a scene point, handed to on_navigate or, without one, to the main view.
 */
#include "tl/widgets/graphics_view_navigation.h"

#include "tl/widgets/graphics_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace tl {

graphics_view_navigation::graphics_view_navigation(graphics_view* view, bool fixed_size)
    : QGraphicsView(view ? view->scene() : nullptr), view(view), fixed_size(fixed_size)
{
    background_tile.load(QStringLiteral(":/gui/graphics_view/background.png"));
    // The overview always shows the whole picture; on Linux scroll bars take
    // room instead of floating over the content, so it has none.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (view)
        view->navigation = this;
    if (fixed_size)
        setFixedSize(240, 150);
}

// Scales the width to 240, then shrinks both sides if the height is still over 150: 480 x 600
// gives 240 x 300, then 120 x 150. The test !(w > 0) also catches NaN, and content without width
// gets the full 240 x 150.
QSize graphics_view_navigation::frame_size(double w, double h)
{
    if (!(w > 0))
        return QSize(240, 150);
    const auto k = float(w / 240);
    const float width = float(w) / k, height = float(h) / k;
    const float f = height > 150 ? height / 150 : 1.0f;
    return QSize(int(width / f), int(height / f));
}

void graphics_view_navigation::apply_size_rule()
{
    if (fixed_size || !scene())
        return;
    const QRectF r = scene()->itemsBoundingRect();
    setFixedSize(frame_size(r.width(), r.height()));
}

void graphics_view_navigation::fit()
{
    // Size first, since fitInView scales to the current viewport. The aspect ratio can be ignored
    // because the frame already has the content's shape; with fixed_size the content is stretched.
    apply_size_rule();
    if (scene())
        fitInView(scene()->itemsBoundingRect(), Qt::IgnoreAspectRatio);
}

void graphics_view_navigation::update_stylesheet()
{
    setStyleSheet(style_sheet + QStringLiteral("background-color: rgba(%1, %2, %3, %4);")
                                    .arg(background_color.red())
                                    .arg(background_color.green())
                                    .arg(background_color.blue())
                                    .arg(background_color.alpha()));
}

void graphics_view_navigation::set_style_sheet(const QString& s)
{
    style_sheet = s.trimmed();
    // update_stylesheet appends another declaration, so without the semicolon "border:none" would
    // run into "background-color".
    if (!style_sheet.endsWith(QLatin1Char(';')))
        style_sheet += QLatin1Char(';');
    update_stylesheet();
}

void graphics_view_navigation::set_background_color(const QColor& c)
{
    background_color = c;
    update_stylesheet();
}

void graphics_view_navigation::navigate(QPoint pos)
{
    const QPointF p = mapToScene(pos);
    if (on_navigate)
        on_navigate(p);
    else if (view)
        view->centerOn(p);
}

void graphics_view_navigation::mousePressEvent(QMouseEvent* event) { navigate(event->localPos().toPoint()); }

// Press, move and release do not call the base class, so they do not reach the items of the shared
// scene.
void graphics_view_navigation::mouseReleaseEvent(QMouseEvent*) {}

void graphics_view_navigation::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton)
        navigate(event->localPos().toPoint());
}

void graphics_view_navigation::paintEvent(QPaintEvent* event)
{
    if (!scene())
        return;
    apply_size_rule();
    {
        // This painter must be gone before QGraphicsView::paintEvent opens its own on the same
        // viewport, hence the block.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(graphics_view::background_brush(background_mode, background_tile));
        painter.setPen(Qt::NoPen);
        const QRectF content = view && view->content_rect ? view->content_rect() : scene()->itemsBoundingRect();
        const QRect r = mapFromScene(content).boundingRect();
        painter.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
        if (!overlay_image.isNull() && show_overlay)
            painter.drawImage(0, 0, overlay_image);
    }
    QGraphicsView::paintEvent(event);
    if (show_visible_rect && view) {
        const QRect area(QPoint(2, 2), QPoint(view->width() - 9, view->height() - 19));
        const QRectF visible = view->mapToScene(area).boundingRect();
        QRectF r = mapFromScene(visible).boundingRect();
        if (adjust_visible_rect)
            adjust_visible_rect(r);
        QPainter painter(viewport());
        // A dark outline inside a light one, 2 pixels further out on each side, shows up on bright
        // and dark pictures alike.
        painter.setPen(QPen(QColor(0, 0, 0, 150), 2));
        painter.drawRect(r);
        painter.setPen(QPen(QColor(255, 255, 255, 150), 2));
        painter.drawRect(QRectF(r.x() - 2, r.y() - 2, r.width() + 4, r.height() + 4));
    }
}

} // namespace tl
