/*
 * Turns mouse events on an image area into moves and resizes of one rectangle. A press records
 * which edges, or the whole body, are held; each move works out new edges in image pixels from
 * that record, and a left release clears it. Moves also refresh the hover flags and the cursor,
 * with or without a button. The result is kept in rect_unclipped, and rect is derived from it,
 * either as fractions of the image size or in pixels.
 */
#include "tl/widgets/grabbable_rect.h"

#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

// The lower bound wins when the bounds cross.
int clamp_low_first(int v, int lo, int hi) { return v < lo ? lo : std::min(v, hi); }

// An empty image has no pixel to select, and relative units would divide by 0.
bool empty(const QRect& image_rect) { return image_rect.width() < 1 || image_rect.height() < 1; }

} // namespace

// In relative mode the stored fractions are scaled by the image size: x = 0.25 with an image_rect
// 100 wide gives pixel 25.
QRect grabbable_rect::pixel_rect(const QRect& image_rect) const
{
    const double w = image_rect.width(), h = image_rect.height();
    if (relative)
        return QRect(qRound(rect.x() * w), qRound(rect.y() * h), qRound(rect.width() * w), qRound(rect.height() * h));
    return QRect(qRound(rect.x()), qRound(rect.y()), qRound(rect.width()), qRound(rect.height()));
}

// The event position is taken as a position in the viewer's view, and the view's mapping then
// accounts for scroll and zoom.
QPoint grabbable_rect::image_position(widget_image_area* area, QMouseEvent* event)
{
    const QPoint local(qRound(event->localPos().x()), qRound(event->localPos().y()));
    const QPointF scene = area->viewer->view->mapToScene(local);
    return QPoint(qRound(scene.x()), qRound(scene.y()));
}

void grabbable_rect::_check_hovering(widget_image_area* area, QPoint pos, QRect r)
{
    hover_left = hover_right = hover_top = hover_bottom = hover_inside = false;
    // Dividing by the zoom keeps the grab margin the same size on screen: 10 view pixels outside
    // an edge and about 5 inside it.
    const float s = 10.0f / area->viewer->get_zoom_level();
    const int o = int(s);
    const float hs = s * 0.5f;
    const int w = r.width(), h = r.height();
    const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    // The zones are built from the opposite edge and inclusive corners. At zoom 1 and width 100, R
    // is L + 99 and int(5 - 100) is -95, so the left zone runs from L - 10 to L + 4, and the right
    // zone from L + 95 to L + 109.
    const QRect left_zone(QPoint(L - o, T - o), QPoint(R + int(hs - float(w)), B + o));
    const QRect right_zone(QPoint(L + int(float(w) - hs), T - o), QPoint(R + o, B + o));
    const QRect top_zone(QPoint(L - o, T - o), QPoint(R + o, B + int(hs - float(h))));
    const QRect bottom_zone(QPoint(L - o, T + int(float(h) - hs)), QPoint(R + o, B + o));
    // In a narrow rectangle the zones overlap, and left then wins over right, as top does over
    // bottom. The two axes are tested separately, so a corner sets two flags.
    if (left_zone.contains(pos))
        hover_left = true;
    else if (right_zone.contains(pos))
        hover_right = true;
    if (top_zone.contains(pos))
        hover_top = true;
    else if (bottom_zone.contains(pos))
        hover_bottom = true;
    hover_inside = r.contains(pos);
}

void grabbable_rect::handle_press(widget_image_area* area, QMouseEvent* event, const QRect& image_rect)
{
    if (empty(image_rect))
        return;
    const QRect r = pixel_rect(image_rect);
    const QPoint p = image_position(area, event);
    // Distance from the pointer to the rectangle's corner, added back in handle_move so the body
    // does not jump to the pointer. Pressing at x = 30 with the left edge at 20 stores -10; a move
    // to 45 then puts the edge at 35.
    grab_offset = QPoint(r.left() - image_rect.left() - p.x(), r.top() - image_rect.top() - p.y());
    _check_hovering(area, p, r);
    if (event->button() != Qt::LeftButton)
        return;
    // The hover flags change with each move, so the choice made at the press is copied to the grab
    // flags and holds for the whole drag.
    grab_left = grab_right = grab_top = grab_bottom = grab_move = false;
    if (hover_left)
        grab_left = true;
    else if (hover_right)
        grab_right = true;
    if (hover_top)
        grab_top = true;
    else if (hover_bottom)
        grab_bottom = true;
    grab_move = !grab_left && !grab_right && !grab_top && !grab_bottom && hover_inside;
}

void grabbable_rect::handle_move(widget_image_area* area, QMouseEvent* event, const QRect& image_rect, float aspect)
{
    if (empty(image_rect))
        return;
    const QRect r = pixel_rect(image_rect);
    const QPoint p = image_position(area, event);
    _check_hovering(area, p, r);

    Qt::CursorShape shape = Qt::OpenHandCursor;
    // Corners come first, because a corner also satisfies the single-edge tests below.
    if ((hover_top && hover_left) || (hover_bottom && hover_right))
        shape = Qt::SizeFDiagCursor;
    else if ((hover_top && hover_right) || (hover_bottom && hover_left))
        shape = Qt::SizeBDiagCursor;
    else if (hover_top || hover_bottom)
        shape = Qt::SizeVerCursor;
    else if (hover_left || hover_right)
        shape = Qt::SizeHorCursor;
    else if (hover_inside)
        shape = Qt::SizeAllCursor;
    area->setCursor(shape);

    if (!(event->buttons() & Qt::LeftButton))
        return;

    const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    const int px = p.x(), py = p.y();
    const QRect& ir = image_rect;
    int l = L, t = T, rr = R, b = B;
    const bool corner = (grab_left || grab_right) && (grab_top || grab_bottom);
    // A dragged corner may meet the opposite one, leaving a single pixel, since edges are
    // inclusive. A single dragged edge stops one pixel earlier and leaves at least two.
    if (grab_left && grab_top) {
        l = clamp_low_first(px, ir.left(), R);
        t = clamp_low_first(py, ir.top(), B);
    } else if (grab_left && grab_bottom) {
        l = clamp_low_first(px, ir.left(), R);
        b = clamp_low_first(py, T, ir.bottom());
    } else if (grab_right && grab_bottom) {
        rr = clamp_low_first(px, L, ir.right());
        b = clamp_low_first(py, T, ir.bottom());
    } else if (grab_right && grab_top) {
        rr = clamp_low_first(px, L, ir.right());
        t = clamp_low_first(py, ir.top(), B);
    } else if (grab_left) {
        l = clamp_low_first(px, ir.left(), R - 1);
    } else if (grab_right) {
        rr = px <= L ? L + 1 : std::min(px, ir.right());
    } else if (grab_top) {
        t = clamp_low_first(py, ir.top(), B - 1);
    } else if (grab_bottom) {
        b = py <= T ? T + 1 : std::min(py, ir.bottom());
    } else if (grab_move) {
        const int span_x = R - L, span_y = B - T;
        l = std::max(px + grab_offset.x(), ir.left());
        rr = l + span_x;
        // Shifts the body back by its overshoot and so keeps its size. With a span of 30 and a
        // right limit of 99, a left edge at 80 would end at 110, so it goes back to 69.
        if (rr > ir.right()) {
            l -= rr - ir.right();
            rr = ir.right();
        }
        t = std::max(py + grab_offset.y(), ir.top());
        b = t + span_y;
        if (b > ir.bottom()) {
            t -= b - ir.bottom();
            b = ir.bottom();
        }
    }

    if (aspect != 0) {
        if (corner) {
            const int nw = rr + 1 - l, nh = b + 1 - t;
            // The corner opposite the held one stays put, and the side that is too long for the
            // aspect is cut. With aspect 0.5 and height 40, k is 80: a width of 100 is cut to 81,
            // while a width of 60 keeps its size and sets the height to 31.
            const int k = int(std::lroundf(float(nh) / aspect));
            if (nw >= k + 1) {
                if (grab_left)
                    l = R - k;
                else
                    rr = L + k;
            } else {
                const int span = int(std::lroundf(float(nw) * aspect));
                if (grab_top)
                    t = B - span;
                else
                    b = T + span;
            }
        } else if (grab_left || grab_right) {
            // Dragging a side edge makes the height follow the width, growing down from the top
            // edge. If that passes the image bottom, the top moves up by the excess instead.
            b = T - 1 + int(float(rr - l + 1) * aspect);
            if (b > ir.bottom()) {
                t = T - (b - ir.bottom());
                b = ir.bottom();
            }
        } else if (grab_top || grab_bottom) {
            rr = L - 1 + int(float(b - t + 1) / aspect);
            if (rr > ir.right()) {
                l = L - (rr - ir.right());
                rr = ir.right();
            }
        }
    }

    const QRectF candidate = QRectF(l + ir.left(), t + ir.top(), rr - l + 1, b - t + 1).normalized();
    const QRect rounded(qRound(candidate.x()), qRound(candidate.y()), qRound(candidate.width()),
                        qRound(candidate.height()));
    // A step whose result leaves the image keeps the previous rectangle.
    if (ir.contains(rounded)) {
        if (relative) {
            const double w = ir.width(), h = ir.height();
            rect_unclipped = QRectF(candidate.x() / w, candidate.y() / h, candidate.width() / w, candidate.height() / h);
        } else {
            rect_unclipped = candidate;
        }
    }
    // After a rejected step this starts again from the last accepted rect_unclipped, so a holder
    // that assigns rect must assign rect_unclipped too, or its value is lost on the next drag
    // step.
    rect = rect_unclipped & QRectF(ir.left(), ir.top(), ir.width(), ir.height());
}

void grabbable_rect::handle_release(QMouseEvent* event)
{
    // Releasing another button during a left drag leaves the drag running.
    if (event->button() != Qt::LeftButton)
        return;
    grab_left = grab_right = grab_top = grab_bottom = grab_move = false;
    grab_offset = QPoint(0, 0);
}

} // namespace tl
