#pragma once

#include <QGraphicsItem>
#include <QImage>

#include <functional>

namespace tl {

// The scene item that draws an image, optionally over an underlay. It holds
// both pictures by value (implicitly shared), so an owner that frees or
// replaces its image leaves nothing dangling here.
class scene_image : public QGraphicsItem
{
public:
    explicit scene_image(const QImage& image = QImage(), const QImage& underlay = QImage());

    // Shows image from now on; the bounding rectangle follows its size.
    void set_image(const QImage& image);
    void set_underlay(const QImage& underlay);
    // Shows nothing; the bounding rectangle becomes (0, 0, 1, 1).
    void clear_image();
    bool has_image() const { return has_image_; }
    const QImage& image() const { return image_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    float scale = 1;
    QPoint offset;
    std::function<void(QGraphicsSceneMouseEvent*)> on_mouse_press;
    QRectF bounds;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QImage underlay_;
    QImage image_;
    bool has_image_ = true;
};

} // namespace tl
