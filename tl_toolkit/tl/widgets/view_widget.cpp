/*
 * Shows one picture in a graphics view that can be dragged and zoomed, with a button row above it
 * on request. The picture sits in an item of the widget's own scene: set_image changes the item,
 * and fit_image then scales the view to it and tells both on_zoom hooks the new scale. The scene
 * may have a second view, an overview, which fit_image refits as well. Background and border come
 * from one style sheet, rebuilt for each grey level.
 */
#include "tl/widgets/view_widget.h"

#include "tl/widgets/graphics_view.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/style_scrollbars.h"

#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace tl {

view_widget::view_widget(QWidget* parent, bool with_buttons) : QWidget(parent), with_buttons(with_buttons)
{
    layout_main = new QVBoxLayout;
    layout_main->setContentsMargins(0, 0, 0, 0);
    layout_main->setSpacing(0);
    setLayout(layout_main);

    // The scene owns the item; the item shows an empty picture until set_image.
    item = new scene_image(QImage(), QImage());
    scene = new QGraphicsScene(this);
    scene->addItem(item);

    view = new graphics_view(nullptr, true);
    view->setObjectName(QStringLiteral("view"));
    view->setScene(scene);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setFrameStyle(0);
    style_scrollbars(view);
    setStyleSheet(style_sheet);

    if (with_buttons) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("buttons"));
        row->setStyleSheet(QStringLiteral("#buttons{background-color:rgb(14,14,14);}"));
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(14, 6, 14, 6);
        row_layout->setSpacing(0);
        // Added before the view, so the row ends up on top; its stretch of 0 against the view's 1
        // leaves spare height to the picture.
        layout_main->addWidget(row, 0);
        auto group = [row_layout](int stretches) {
            auto* g = new QHBoxLayout;
            g->setContentsMargins(0, 0, 0, 0);
            g->setSpacing(6);
            for (int i = 0; i < stretches; ++i)
                g->addStretch();
            row_layout->addLayout(g);
            return g;
        };
        // The stretches set the alignment: one after the left buttons, one on each side of the
        // middle ones, one before the right ones. add_button's insert positions rely on this.
        buttons_left = group(1);
        buttons_middle = group(2);
        buttons_right = group(1);
    }
    set_background_grayscale(0);
    layout_main->addWidget(view, 1);
}

view_widget::~view_widget() = default;

void view_widget::set_image(const QImage& image, bool fit)
{
    item->set_image(image);
    if (fit)
        fit_image(true);
}

void view_widget::clear_image() { item->clear_image(); }

void view_widget::fit_image(bool fit)
{
    if (!item->has_image())
        return;
    const QImage& image = item->image();
    QRectF r = image.rect();
    // The margin is a twentieth of the size on each side: 1000 x 500 pixels give 50 and 25, so
    // 1100 x 550 is fitted. The scene rectangle below stays the bare picture.
    if (fit_margin) {
        const int mx = int(float(image.width()) / 20), my = int(float(image.height()) / 20);
        r.adjust(-mx, -my, mx, my);
    }
    const QRectF scene_rect(0, 0, image.width(), image.height());
    if (fit)
        view->fitInView(r, Qt::KeepAspectRatio);
    view->setSceneRect(scene_rect);
    view->viewport()->update();
    for (QGraphicsView* other : scene->views()) {
        if (other == view)
            continue;
        // The overview always shows the whole picture.
        other->fitInView(r, Qt::KeepAspectRatio);
        other->setSceneRect(scene_rect);
        other->viewport()->update();
        break;
    }
    // The aspect ratio is kept, so the horizontal scale stands for both. The hooks run with fit
    // false too.
    const auto zoom = float(view->transform().m11());
    if (view->on_zoom)
        view->on_zoom(zoom);
    if (on_zoom)
        on_zoom(zoom);
}

float view_widget::get_zoom_level() const { return float(view->transform().m11()); }

void view_widget::set_zoom_level(float zoom)
{
    QTransform t = view->transform();
    if (t.m11() == double(zoom))
        return;
    // Changes the two scale factors and keeps the rest of the matrix. Neither on_zoom hook is
    // called from here.
    t.setMatrix(zoom, t.m12(), t.m13(), t.m21(), zoom, t.m23(), t.m31(), t.m32(), t.m33());
    view->setTransform(t, false);
}

void view_widget::set_background_grayscale(float grey)
{
    // The new sheet replaces the old one whole, so the border rule has to be repeated. The grey is
    // cut to an integer: 64.9 gives 64.
    setStyleSheet(QStringLiteral("#view{") + style_sheet +
                  QStringLiteral("background:rgb(%1,%1,%1);}").arg(int(grey)));
}

void view_widget::add_button(QPushButton* button, button_slot slot)
{
    if (!with_buttons) {
        std::fputs("This view_widget has buttons disabled... you can't do this.\n", stderr);
        return;
    }
    switch (slot) {
    case left:
        // Before the trailing stretch: with one button present the count is 2, so the next goes to
        // index 1, right after it.
        buttons_left->insertWidget(buttons_left->count() - 1, button, 0);
        break;
    case middle:
        buttons_middle->insertWidget(buttons_middle->count() - 1, button, 0);
        break;
    case right:
        buttons_right->insertWidget(buttons_right->count(), button, 0);
        break;
    }
}

void view_widget::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void view_widget::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QWidget::dropEvent(event);
}

} // namespace tl
