/*
 * Places child widgets by rules and passes paint and mouse events to handler chains. Each paint
 * first lays the children out through rule::compute(), then runs the paint chain; mouse events go
 * to the QWidget base first and then to their own chain.
 */
#include "tl/widgets/qt_hybrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace tl {

namespace {

// One axis: size, raised to the minimum, then lowered to the maximum if any.
int extent(float size_f, int size, float min_f, int min, float max_f, int max, int parent)
{
    // With size_f 0.5, size -10 and a parent of 300 this is 140.
    float value = size_f * parent + size;
    const float lower = min_f * parent + min;
    if (lower > value)
        value = lower;
    if (max > 0 || max_f > 0) {
        const float upper = max_f * parent + max;
        if (upper < value)
            value = upper;
    }
    return int(value);
}

template <typename Chain, typename Arg>
void run_chain(const Chain& chain, Arg&& arg)
{
    // A multimap runs in ascending key order, and equal keys run in the order they were added.
    for (const auto& entry : chain)
        if (entry.second(arg))
            return;
}

} // namespace

QRect qt_hybrid::rule::compute(int parent_width, int parent_height) const
{
    const int w = extent(size_w_f, size_w, min_w_f, min_w, max_w_f, max_w, parent_width);
    const int h = extent(size_h_f, size_h, min_h_f, min_h, max_h_f, max_h, parent_height);
    // A parent width of 400, pos_x_f 0.5, w 100 and anchor_x -0.5 give 200 - 50 = 150.
    const int x = int(pos_x_f * parent_width + pos_x) + int(w * anchor_x);
    const int y = int(pos_y_f * parent_height + pos_y) + int(h * anchor_y);
    return QRect(x, y, w, h);
}

qt_hybrid::qt_hybrid(QWidget* parent)
    : QWidget(parent)
{
}

void qt_hybrid::add_child(QWidget* w, const rule& r)
{
    if (!w)
        return;
    w->setParent(this);
    children.push_back({w, r});
}

void qt_hybrid::layout_children()
{
    for (const child_entry& entry : children) {
        // The QPointer is null once the child is deleted; its entry stays in the list.
        if (!entry.widget)
            continue;
        const QRect r = entry.placement.compute(width(), height());
        entry.widget->setGeometry(r);
        // A fixed size pins the child's minimum and maximum too.
        entry.widget->setFixedSize(r.size());
    }
}

void qt_hybrid::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    run_chain(press_handlers, e);
}

void qt_hybrid::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    run_chain(release_handlers, e);
}

void qt_hybrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    run_chain(double_click_handlers, e);
}

void qt_hybrid::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    run_chain(move_handlers, e);
}

void qt_hybrid::paintEvent(QPaintEvent* e)
{
    layout_children();
    QWidget::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    run_chain(paint_handlers, painter);
}

} // namespace tl
