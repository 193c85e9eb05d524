/*
 * Draws an image in a graphics scene, over an optional underlay, and passes mouse presses to a
 * callback. The setters swap the pictures and ask for a repaint; has_image_ decides whether
 * paint() draws and which rectangle the scene is told.
 */
#include "tl/widgets/scene_image.h"

#include <QPainter>

namespace tl {

scene_image::scene_image(const QImage& image, const QImage& underlay)
    : bounds(0, 0, image.width(), image.height()), underlay_(underlay), image_(image)
{
}

void scene_image::set_image(const QImage& image)
{
    // Must come before image_ changes: the scene still needs the old rectangle to update its
    // index.
    prepareGeometryChange();
    image_ = image;
    has_image_ = true;
    update();
}

void scene_image::set_underlay(const QImage& underlay)
{
    // The bounding rectangle depends on image_ alone, so no geometry notice is needed.
    underlay_ = underlay;
    update();
}

void scene_image::clear_image()
{
    prepareGeometryChange();
    image_ = QImage();
    has_image_ = false;
    update();
}

QRectF scene_image::boundingRect() const
{
    if (!has_image_)
        return QRectF(0, 0, 1, 1);
    return QRectF(0, 0, image_.width(), image_.height());
}

void scene_image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!has_image_)
        return;
    const int w = image_.width(), h = image_.height();
    if (!underlay_.isNull())
        painter->drawImage(QRect(0, 0, w, h), underlay_);
    // Scaled sizes are cut to whole pixels: a width of 101 at scale 0.5 draws 50 wide.
    painter->drawImage(QRect(offset.x(), offset.y(), int(float(w) * scale), int(float(h) * scale)), image_);
    bounds = QRectF(0, 0, w, h);
}

void scene_image::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (on_mouse_press)
        on_mouse_press(event);
    QGraphicsItem::mousePressEvent(event);
}

} // namespace tl
