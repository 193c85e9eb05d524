#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QRectF>

namespace vireo {

// Gives every view of the scene the scene rectangle (0, 0, w, h) of the
// picture shown, touching only views whose rectangle differs.
inline void set_scene_rect_of_views(QGraphicsScene* scene, int w, int h)
{
    QRectF const wanted(0, 0, w, h);
    auto same = [](qreal a, qreal b) { return qFuzzyCompare(a + 1, b + 1); };
    for (QGraphicsView* v : scene->views()) {
        QRectF const r = v->sceneRect();
        if (!same(r.x(), wanted.x()) || !same(r.y(), wanted.y()) || !same(r.width(), wanted.width()) ||
            !same(r.height(), wanted.height()))
            v->setSceneRect(wanted);
    }
}

// What the view's hidden scene item holds: only its size counts, so it is
// the smallest image of that size (one bit a pixel, never written or drawn).
inline QImage view_size_stand_in(QSize size)
{
    if (size.isEmpty())
        return QImage();
    return QImage(size, QImage::Format_Mono);
}

} // namespace vireo
