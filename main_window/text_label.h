#pragma once

// Geometry and drawing of the boxed text labels put on the image: black text
// on a white box, sized by the image, drawn at the view's zoom for the preview
// and at zoom 1 into the markings layer.

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

namespace vireo {

// base at lroundf(factor x max(2000, W + H) x 0.5 x zoom) pixels (at least
// 1), bold.
QFont text_label_font(QFont base, float factor, QSize image, double zoom);

// The bounding rectangle of text (left and top aligned, inside 9999 x 9999)
// moved to origin.
QRect text_label_text_rect(QFont const& font, QString const& text, QPoint origin);

// The white box reaching 20 x zoom beyond the text rectangle to the right and
// bottom, and the black text 10 x zoom in from its corner.
void draw_text_label(QPainter& p, QFont const& font, QString const& text, QRect text_rect, double zoom);

// Keeps a label box (image units) inside an image: an edge it crosses moves
// it back, the right and bottom edges pin it there so it stays glued while it
// grows; the left and top edges unpin. A box as wide or as high as the image
// is left alone. True when the anchor moved.
bool keep_text_label_inside(QPointF& anchor, bool& pinned_right, bool& pinned_bottom, QSizeF box, QSizeF image);

// The text bar's top-left corner: its bottom 10 above the anchor's view
// position, left at the anchor, at least 20 from the left and top, its right
// edge at most 20 from the view's right; lifted when the anchor is in the
// view's last 10 pixels.
QPoint text_bar_position(QPoint anchor_view, QSize bar, QSize view);

} // namespace vireo
