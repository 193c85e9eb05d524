/*
 * Builds the window's central image view and its drawing tools, and keeps picture, markings and
 * zoom in step. Mouse hooks on the graphics view turn drags into pen or eraser strokes, crop edits
 * or pans; strokes are stored in image_markings in picture coordinates. A background hook
 * refreshes the display buffer when it is out of date, and an overlay hook then draws the
 * watermark, brush outline, label preview and selection. A new picture enters through
 * adopt_area_image, which has to size the scene before it can fit the view. view_fitted ties the
 * hooks together: a zoom clears it, a fit sets it, and a resize refits only while it is set.
 */
#include "main_window.h"

#include "panel.h"
#include "ref_image_bar.h"
#include "settings_keys.h"
#include "view_scene.h"
#include "widget_reference.h"

#include "tl/app/message_box.h"
#include "tl/core/timer.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/lambda_event_filter.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/text_fields.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString const overlay_button_style = QStringLiteral(
    "QPushButton{color:rgba(0,0,0,255);font-size:12px;background-color:rgba(255,255,255,191);"
    "border:2px solid rgba(0,0,0,191);border-radius:10px;padding:5px;}"
    "QPushButton:hover{background-color:rgba(255,255,255,255);}");

// The view centre of the pan rule: half the view, less 5 on an axis whose
// crossing scroll bar is shown.
QPoint pan_centre(tl::graphics_view* view, int dx, int dy)
{
    // The shift is in view pixels, so callers still map the result to the scene. In an 800 by 600
    // view with only the vertical bar shown, dx = 10 and dy = 0 give (405, 300).
    QPoint p(view->width() / 2 + dx, view->height() / 2 + dy);
    if (view->verticalScrollBar()->isVisible())
        p.rx() -= 5;
    if (view->horizontalScrollBar()->isVisible())
        p.ry() -= 5;
    return p;
}

// A null button counts as unchecked, so the view's hooks need no test of their own.
bool tool_checked(button_round_vireo* b) { return b && b->isChecked(); }

} // namespace

QWidget* MainWindow::setup_layout_view()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tl::widget_image_area_options image_area_options;
    image_area_options.use_composite = true;
    image_area_options.no_buttons = true;
    image_area = new tl::widget_image_area(this, image_area_options);
    image_area->drawn_by_holder = true;
    tl::graphics_view* view = image_area->viewer->view;
    view->setDragMode(QGraphicsView::NoDrag);
    // Every frame is drawn whole from the display buffer: a scroll must not
    // move the last frame's pixels (the pen's outline among them) instead.
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // The window paints the checkerboard and the display buffer itself; the
    // scene item only gives the scene its size.
    view->background_mode = 3;
    image_area->viewer->item->setVisible(false);
    // The string the signal carries is ignored; the picture is picked up from image_area->image.
    connect(image_area, &tl::widget_image_area::signal_image_load, this, [this](QString) { adopt_area_image(); });
    connect(image_area, &tl::widget_image_area::signal_image_save, this, [this] { save_image(); });

    view->on_mouse_press = [this, view](QMouseEvent* e) {
        bool const pen = tool_checked(button_pen), eraser = tool_checked(button_eraser);
        // With Space held, a left press does not start a stroke even when a tool is checked; it
        // goes to the crop and pan branch.
        if (e->button() == Qt::LeftButton && (pen || eraser) && !tl::graphics_view::spacebar_pressed()) {
            QPoint const p = view->mapToScene(e->pos()).toPoint();
            // The history runs newest first: [0] is the current point, [1] the one before, [2] the
            // one before that. A press puts both recent points on the same spot, so a click
            // without a drag already issues a stroke from the point to itself.
            stroke_points[0] = stroke_points[1] = p;
            stroke_points[2] = QPoint(0, 0);
            draw_stroke(p, p, QPoint(0, 0), eraser);
            if (view->viewport()->cursor().shape() == Qt::OpenHandCursor)
                view->viewport()->setCursor(Qt::ClosedHandCursor);
        } else {
            if (view->viewport()->cursor().shape() == Qt::OpenHandCursor)
                view->viewport()->setCursor(Qt::ClosedHandCursor);
            // The picture's size gives the crop rectangle its limits in pixels.
            tl::image_access<tl::pixel_argb> const input = get_input_image();
            if (selection_active())
                rect_crop().handle_press(image_area, e, QRect(0, 0, input.width, input.height));
        }
        pan_from = e->pos();
        view->viewport()->update();
    };

    view->on_mouse_move = [this, view](QMouseEvent* e, bool& pass_on) {
        // The arrow and the closed hand fall back to the open hand on each move, and the pan
        // branch below sets the closed hand again while a button is held. The cross and the text
        // cursor are not in the test, so hovering with a tool keeps its cursor.
        Qt::CursorShape const shape = view->viewport()->cursor().shape();
        if (shape == Qt::ArrowCursor || shape == Qt::ClosedHandCursor)
            view->viewport()->setCursor(Qt::OpenHandCursor);
        // During a label drag the hook leaves before pass_on is cleared and before pan_from moves,
        // so pass_on keeps the value it came in with.
        if (text_dragging)
            return;
        bool const pen = tool_checked(button_pen), eraser = tool_checked(button_eraser);
        bool const drawing_tool = pen || eraser || tool_checked(button_text_tool);
        if ((pen || eraser) && (e->buttons() & Qt::LeftButton)) {
            // Shifted from the oldest end, or a point would be overwritten before it is handed on.
            // After a press at (10,10) and moves to (14,10) and (20,10), the second move draws
            // from (14,10) to (20,10) with (10,10) as the preceding point.
            stroke_points[2] = stroke_points[1];
            stroke_points[1] = stroke_points[0];
            stroke_points[0] = view->mapToScene(e->pos()).toPoint();
            draw_stroke(stroke_points[1], stroke_points[0], stroke_points[2], eraser);
        } else {
            tl::image_access<tl::pixel_argb> const input = get_input_image();
            QRect const image_rect(0, 0, input.width, input.height);
            // Moves without a button go to the crop rectangle too, but not while a tool is
            // checked, so drawing cannot shift the crop.
            if (selection_active() && !drawing_tool)
                rect_crop().handle_move(image_area, e, image_rect, 0);
            // Read after handle_move, so a grab that this very move changed is already taken into
            // account. While an edge or the whole rectangle is held, the drag belongs to the crop
            // and the view must not pan as well.
            tl::grabbable_rect const& active = rect_crop();
            bool const grabbing = selection_active() && (active.grab_move || active.grab_left || active.grab_right ||
                                                         active.grab_top || active.grab_bottom);
            if (e->buttons() != Qt::NoButton && !grabbing) {
                view->viewport()->setCursor(Qt::ClosedHandCursor);
                // Old position minus new: dragging 10 pixels to the right gives d.x() = -10, so
                // the centre moves 10 view pixels left and the picture follows the pointer.
                QPoint const d = pan_from - e->pos();
                view->centerOn(view->mapToScene(pan_centre(view, d.x(), d.y())));
            }
        }
        // Updated on every move that gets here, also during strokes, so a pan covers just the step
        // since the last event and does not jump.
        pan_from = e->pos();
        pass_on = false;
        view->viewport()->update();
    };

    view->on_mouse_release = [this, view](QMouseEvent* e) {
        if (view->viewport()->cursor().shape() == Qt::ClosedHandCursor)
            view->viewport()->setCursor(Qt::OpenHandCursor);
        rect_crop().handle_release(e);
        // Prices, prompt references and the warning icon are refreshed on release, so a long
        // stroke or crop drag updates them once, not at each move.
        update_token_prices(false);
        update_prompt_references();
        update_gen_edit_warning_icon();
    };

    view->on_click = [this, view](QMouseEvent* e) {
        // The label's place is passed in scene coordinates, so it does not depend on the zoom or
        // scroll position at the time of the click.
        if (e->button() == Qt::LeftButton && tool_checked(button_text_tool) && !tl::graphics_view::spacebar_pressed())
            start_text_label(view->mapToScene(e->pos()));
        if (e->button() == Qt::RightButton && menu_view_background)
            menu_view_background->popup(e->globalPos());
        view->viewport()->update();
    };

    view->on_pan = [view](int dx, int dy) {
        // The steps are multiplied by the zoom to get view pixels, then cut to whole ones: at zoom
        // 0.5 a dx of 20 moves the centre by 10 pixels, and a dx of 1 by none.
        QTransform const t = view->transform();
        view->centerOn(view->mapToScene(pan_centre(view, int(dx * t.m11()), int(dy * t.m22()))));
    };

    // Every zoom of the view ends the fitted state; the view widget's fit
    // hook runs after it and sets it again.
    view->on_zoom = [this](float) {
        view_fitted = false;
        // The focus goes back to the label's editor from the event loop, once the zoom has been
        // handled. text_edit is tested there, not here, since it may be gone by then.
        if (tool_checked(button_text_tool))
            QTimer::singleShot(0, this, [this] {
                if (text_edit)
                    text_edit->setFocus(Qt::OtherFocusReason);
            });
    };
    image_area->viewer->on_zoom = [this](float) { view_fitted = true; };

    // A fitted picture stays fitted when the view changes size: the window
    // shrinks or grows, a bar folds, the window gets its size as it shows
    // after the first fit was made at the view's unlaid size. Fitted at
    // once, so that the next frame, which the window system may ask for
    // before any timer runs, draws it fitted; fitted again after the view
    // has settled its scroll area.
    auto* refit = new QTimer(this);
    // Starting a running timer restarts it, so a burst of resizes ends in one late refit.
    refit->setSingleShot(true);
    refit->setInterval(0);
    connect(refit, &QTimer::timeout, this, [this] {
        // Tested again because a zoom may have ended the fitted state after the timer was started.
        if (view_fitted)
            zoom_to_fit();
    });
    // Watches the viewport, not the view, because scroll bars that come or go change the
    // viewport's size while the view keeps its own. The event is never swallowed.
    view->viewport()->installEventFilter(new lambda_event_filter(this, [this, refit](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize && view_fitted) {
            zoom_to_fit();
            refit->start();
        }
        return false;
    }));

    view->on_paint_background = [this, view](QPainter& p) {
        // A new view size (a side bar folded, the page switched) also needs
        // a new buffer, though the transform stayed; so does a pan, which
        // moves only the scroll offsets the viewport transform holds (Space
        // and drag, the scroll bars, the navigator all end in a scroll).
        // Made for this frame, not the next: work queued meanwhile (the
        // bar's start) would leave the picture drawn at its old place, size
        // or zoom until it is done.
        qreal const d = view->devicePixelRatioF();
        // The buffer is measured in device pixels, rounded: a viewport 801 wide at a ratio of 1.5
        // needs 1202. The same rounding must hold wherever the buffer is made, or the sizes never
        // agree and each frame updates again.
        QSize const wanted(int(std::lround(view->viewport()->width() * d)),
                           int(std::lround(view->viewport()->height() * d)));
        bool const resized = image_area->image_modified.size() != wanted;
        // display_update_pending stops a paint that arrives during update_image from starting a
        // second one inside it.
        if ((display_dirty || resized || view->viewportTransform() != view_mapping_painted) &&
            !display_update_pending) {
            // Cleared before the update, so a change flagged while it runs is kept for the next
            // frame.
            display_dirty = false;
            display_update_pending = true;
            tl::timer t("widget_image_area pre_paint_event_notifier update_image");
            update_image(QRect());
            display_update_pending = false;
        }
        // Remembered so that a later frame with the same transform and buffer size skips the
        // update.
        view_mapping_painted = view->viewportTransform();
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(view_background_texture));
        p.drawRect(view->viewport()->rect());
        p.restore();
    };

    view->on_paint_overlay = [this, view](QPainter& p) {
        paint_ai_watermark_overlay(p);
        bool const pen = tool_checked(button_pen), eraser = tool_checked(button_eraser);
        if (pen || eraser) {
            // This radius is in view pixels, while brush_radius gives picture pixels. At zoom 0.5
            // the pen's 10 picture pixels show as the 5 drawn here.
            float const r = std::max(1.f, eraser ? 5.f * eraser_factor : 5.f);
            // A paint brings no mouse position, so the pointer is asked for directly. The outline
            // follows it because the move hook asks for a repaint each time.
            QPointF const c = view->viewport()->mapFromGlobal(QCursor::pos());
            p.setBrush(Qt::NoBrush);
            // A wide black ring under a narrow light one stays visible on both dark and bright
            // pictures.
            QPen outline(QColor(0, 0, 0), 6);
            outline.setCosmetic(true);
            p.setPen(outline);
            p.drawEllipse(c, r, r);
            outline.setColor(QColor(240, 240, 240));
            outline.setWidth(2);
            p.setPen(outline);
            p.drawEllipse(c, r, r);
        }
        paint_text_label_preview(p);
        if (selection_active()) {
            QRectF const scene = view->sceneRect();
            // The crop is kept as fractions of the scene, so it holds at any picture size. In a
            // 2000 by 1000 scene, x = 0.25 and width = 0.5 become 500 and 1000.
            QRectF const r = rect_crop().rect;
            QRectF const in_scene(r.x() * scene.width(), r.y() * scene.height(), r.width() * scene.width(),
                                  r.height() * scene.height());
            QPolygonF const shape = view->mapFromScene(in_scene);
            QPen line(QColor(0, 0, 0), 4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
            line.setCosmetic(true);
            p.setBrush(Qt::NoBrush);
            p.setPen(line);
            p.drawPolygon(shape);
            line.setColor(QColor(255, 255, 255));
            // Qt counts dashes in pen widths: at width 4 this is 16 pixels of white and a gap of
            // 32, through which the solid black line beneath shows.
            line.setDashPattern({4, 8});
            p.setPen(line);
            p.drawPolygon(shape);
        }
    };

    setup_text_bar(view);

    image_area->viewer->setAcceptDrops(true);
    image_area->viewer->installEventFilter(this);
    image_area->viewer->on_drop = [this](QDropEvent* e) {
        setFileDragHovering(false);
        // A modifier key counts when either the drop event or the application reports it.
        load_mime(e->mimeData(), e->keyboardModifiers() | QApplication::keyboardModifiers());
        // Forced to a copy, so a source that offered a move does not delete its original after the
        // drop.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    };

    button_close_ref_view = new tl::button_dark_flat(tr("Close Ref View"), this);
    button_close_ref_view->setStyleSheet(overlay_button_style);
    button_close_ref_view->setCursor(Qt::PointingHandCursor);
    connect(button_close_ref_view, &QPushButton::clicked, this, [this] {
        // This order matters: leaving the reference gives the scene the size of the input picture,
        // and the fit must work with that size.
        set_viewed_reference_image(-1);
        zoom_to_fit();
    });
    button_close_ref_view->hide();

    view_stack = new QStackedWidget;
    // Added first, so it is page 0, the index the quick start page's close button returns to.
    view_stack->addWidget(image_area);
    quick_start_page = new QWidget;
    quick_start_page->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(40, 40, 40); }"));
    auto* quick_start_layout = new QVBoxLayout(quick_start_page);
    quick_start_layout->setContentsMargins(12, 12, 12, 12);
    quick_start_layout->setSpacing(8);
    button_close_quick_start = new tl::button_dark_flat(tr("Close Quick Start"));
    button_close_quick_start->setStyleSheet(overlay_button_style);
    button_close_quick_start->setCursor(Qt::PointingHandCursor);
    connect(button_close_quick_start, &QPushButton::clicked, this, [this] { view_stack->setCurrentIndex(0); });
    quick_start_layout->addWidget(button_close_quick_start, 0, Qt::AlignRight);
    quick_start_layout->addWidget(setup_quick_start_grid(), 1);
    view_stack->addWidget(quick_start_page);

    menu_view_background = new QMenu(this);
    struct background_entry
    {
        char const* name;
        QColor colour;
    };
    // QT_TR_NOOP only marks the names for translation; tr() looks them up when the actions are
    // made.
    background_entry const entries[] = {{QT_TR_NOOP("White"), QColor(255, 255, 255)},
                                        {QT_TR_NOOP("Light Gray"), QColor(192, 192, 192)},
                                        {QT_TR_NOOP("Gray"), QColor(128, 128, 128)},
                                        {QT_TR_NOOP("Dark Gray"), QColor(64, 64, 64)},
                                        {QT_TR_NOOP("Very Dark Gray"), QColor(32, 32, 32)},
                                        {QT_TR_NOOP("Black"), QColor(0, 0, 0)}};
    for (auto const& entry : entries) {
        // Copied for the lambda, since the table is local and the menu actions outlive this
        // function.
        QColor const colour = entry.colour;
        menu_view_background->addAction(tr(entry.name), this, [this, colour] { set_view_background_color(colour); });
    }
    // "Custom" takes the custom colour as it is when chosen.
    menu_view_background->addAction(tr("Custom"), this,
                                    [this] { set_view_background_color(view_background_color_custom); });

    layout->addWidget(view_stack);
    auto* outer = new QWidget;
    outer->setObjectName(QStringLiteral("scrollarea_widget"));
    // The id rule colours this widget alone, while the star rule makes the widgets inside
    // transparent unless their own style sheet says otherwise.
    outer->setStyleSheet(QStringLiteral("#scrollarea_widget{background-color:rgb(40,40,40);}*{background:transparent;}"));
    outer->setLayout(layout);
    return outer;
}

bool MainWindow::selection_active() const { return button_selection && button_selection->isChecked(); }

// The radius in picture pixels that keeps the brush about the same size on screen: 20 at zoom
// 0.25, 5 at zoom 1. From zoom 5 upwards it stays at 1. With no view or a scale of zero it is 5,
// which also avoids a division by zero. The eraser's factor is applied after the minimum.
float MainWindow::brush_radius(bool eraser) const
{
    float const s = image_area ? float(image_area->viewer->view->transform().m11()) : 0.f;
    float const r = s == 0.f ? 5.f : std::max(1.f, 5.f / s);
    return eraser ? r * eraser_factor : r;
}

// Takes points in picture pixels, adds one segment to the markings layer and refreshes only the
// part of the view it touched.
void MainWindow::draw_stroke(QPoint from, QPoint to, QPoint preceding, bool eraser)
{
    // The markings belong to the main picture, so nothing is drawn while a reference image is
    // shown.
    if (viewed_reference_index >= 0 || !ensure_markings())
        return;
    float const r = brush_radius(eraser);
    // The eraser writes the zero pixel, the same value a new markings layer is filled with.
    tl::pixel_argb const colour = eraser ? tl::pixel_argb(0)
                                         : tl::pixel_argb::from_rgba(pen_color.red(), pen_color.green(),
                                                                     pen_color.blue(), pen_color.alpha());
    image_markings.draw_line(from.x(), from.y(), to.x(), to.y(), colour, r, eraser ? 0.9f : 0.8f, preceding.x(),
                             preceding.y(), -1.f, -1.f, true);

    tl::graphics_view* view = image_area->viewer->view;
    // The union of a box around each end. With r = 10 and a stroke from (100,50) to (120,50) it
    // spans x 90 to 130 and y 40 to 62; the spare 2 pixels are on the starting end's box.
    QRectF const here(to.x() - r, to.y() - r, int(2 * r), int(2 * r));
    QRectF const before(from.x() - r, from.y() - r, int(2 * r + 2), int(2 * r + 2));
    update_image(view->mapFromScene(here.united(before)).boundingRect());
}

// Makes the markings layer on the first stroke. True means it exists at exactly the picture's
// size. A layer of another size is replaced by an empty one and its strokes are lost.
bool MainWindow::ensure_markings()
{
    if (!image_current || image_current.width() <= 0 || image_current.height() <= 0)
        return false;
    if (image_markings.width() != image_current.width() || image_markings.height() != image_current.height()) {
        image_markings = tl::image_unified<tl::image_crossbreed>(image_current.width(), image_current.height(), false);
        // An image that could not be allocated makes the caller skip the stroke.
        if (image_markings.isNull())
            return false;
        image_markings.fill(tl::pixel_argb(0));
    }
    return true;
}

void MainWindow::adopt_area_image()
{
    // Every picture arrives here, from a file or not. Taken, not copied: the
    // view is drawn from image_current at the view's size.
    reset_selection();
    image_current = std::move(image_area->image);
    // The moved-from image is replaced by a fresh empty one, so the area holds a defined state.
    image_area->image = tl::image_unified<tl::image_freeimage>();
    // An sRGB display (no profile) needs no transform: the table stays the identity.
    if (display_profile)
        image_current.create_transform(display_profile.get());
    // The old strokes belong to the old picture; ensure_markings makes a new layer when one is
    // needed.
    image_markings = tl::image_unified<tl::image_crossbreed>();
    update_prompt_references();
    shown_size = QSize(image_current.width(), image_current.height());
    // Stays set when the display is not ready yet, so the first paint makes the buffer.
    display_dirty = true;
    update_icc_lut();
    if (display_ready)
        update_image(QRect());
    // Pending paint and layout events are handled here, but user input is held back, so no click
    // or key arrives with the picture half changed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The scene item only gives the view its size; its pixels are never shown.
    image_area->viewer->set_image(vireo::view_size_stand_in(shown_size), false);
    image_area->viewer->fit_image(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    update_gen_edit_warning_icon();
    update_token_prices(false);
    zoom_to_fit();
}

// The navigator does the fitting; without one the call does nothing.
void MainWindow::zoom_to_fit()
{
    if (navigator)
        navigator->zoom_to_fit();
}

// Stores the view's centre as fractions of the picture, and its zoom together with the longer
// side, so relative_zoom_pop can show the same part at the same size after the picture's
// resolution has changed.
void MainWindow::relative_zoom_push()
{
    if (!image_area || image_current.width() <= 0 || image_current.height() <= 0)
        return;
    tl::graphics_view* view = image_area->viewer->view;
    int const W = image_current.width(), H = image_current.height();
    relative_zoom_max_side = std::max(W, H);
    // The scroll bars' widths are taken off whether they are shown or not: a view 815 wide with a
    // bar of 14 gives 400.
    QPointF const centre((view->width() - view->verticalScrollBar()->width() - 1) / 2.0,
                         (view->height() - view->horizontalScrollBar()->height() - 1) / 2.0);
    // The inverse transform keeps fractions of a pixel, where mapToScene takes whole pixels only.
    QPointF const scene = view->viewportTransform().inverted().map(centre);
    relative_zoom_center = QPointF(scene.x() / W, scene.y() / H);
    relative_zoom_scale = float(view->transform().m11());
}

void MainWindow::relative_zoom_pop()
{
    // A side of zero or less means no usable state was stored. The stored values are not cleared,
    // so one push can serve several pops.
    if (relative_zoom_max_side <= 0 || relative_zoom_scale <= 0 || !image_area)
        return;
    int const W = image_current.width(), H = image_current.height();
    if (W <= 0 || H <= 0)
        return;
    image_area->viewer->view->centerOn(relative_zoom_center.x() * W, relative_zoom_center.y() * H);
    // Keeps the longer side's length on screen: stored at 2000 pixels and zoom 0.5, a picture of
    // 4000 gets 0.25, and both show 1000 pixels long.
    image_area->viewer->set_zoom_level(float(relative_zoom_max_side) * relative_zoom_scale / float(std::max(W, H)));
}

// A negative n means no reference is viewed. Only the scene's size changes here; a caller that
// wants the view fitted has to call zoom_to_fit afterwards.
void MainWindow::set_viewed_reference_image(int n)
{
    viewed_reference_index = n;
    tl::image_access<tl::pixel_argb> const input = get_input_image();
    if (image_area)
        vireo::set_scene_rect_of_views(image_area->viewer->scene, input.width, input.height);
    if (button_close_ref_view)
        button_close_ref_view->setVisible(n >= 0);
}

// Reuses the const lookup, so both overloads always pick the same rectangle. The result may point
// into a reference slot, so fetch it anew for each event and do not store it.
tl::grabbable_rect& MainWindow::rect_crop()
{
    return const_cast<tl::grabbable_rect&>(static_cast<MainWindow const*>(this)->rect_crop());
}

tl::grabbable_rect const& MainWindow::rect_crop() const
{
    // While a reference slot is shown, the view edits that slot's crop.
    if (viewed_reference_index >= 0 && reference_bar)
        if (widget_reference const* slot = reference_bar->widgetAt(viewed_reference_index))
            return slot->crop_state;
    // Also reached when the viewed index has no slot in the bar.
    return selection_rect;
}

void MainWindow::setup_layout_drawing(QVBoxLayout* side_bar)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);
    auto make = [row](char const* icon, bool checkable) {
        auto* b = new button_round_vireo(QString(), QString::fromLatin1(icon));
        b->setFixedHeight(30);
        b->setCheckable(checkable);
        row->addWidget(b);
        return b;
    };
    button_text_tool = make(":/images/button_text.png", true);
    button_pen = make(":/images/button_brush.png", true);
    button_eraser = make(":/images/button_eraser.png", true);
    button_reset_drawing = make(":/images/button_reset.png", false);
    row->addStretch();
    side_bar->addWidget(new tl::panel(row, false));

    drawing_tools = new QButtonGroup(this);
    // An exclusive group would not let a click switch the active tool off. The handler below keeps
    // at most one tool checked and allows none.
    drawing_tools->setExclusive(false);
    drawing_tools->addButton(button_text_tool, 0);
    drawing_tools->addButton(button_pen, 1);
    drawing_tools->addButton(button_eraser, 2);
    connect(drawing_tools, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            [this](QAbstractButton* button, bool checked) {
                if (checked) {
                    // A refused tool is unchecked before the others are touched, so the tool in
                    // use stays chosen.
                    if (!draw_bt_press_checks()) {
                        QSignalBlocker block(button);
                        button->setChecked(false);
                        return;
                    }
                    // Unchecking another tool runs this handler again for it. The new button is
                    // already checked by then, so that inner run keeps the viewport's cursor, and
                    // the outer run sets the right one afterwards.
                    for (QAbstractButton* other : drawing_tools->buttons())
                        if (other != button && other->isChecked())
                            other->setChecked(false);
                }
                QWidget* viewport = image_area->viewer->view->viewport();
                if (button == button_text_tool) {
                    if (checked) {
                        viewport->setCursor(Qt::IBeamCursor);
                        text_anchor = QPointF(-1, -1);
                    } else {
                        if (!tool_checked(button_pen) && !tool_checked(button_eraser))
                            viewport->unsetCursor();
                        if (text_bar)
                            text_bar->hide();
                    }
                    // Repainted at once, because the overlay hook draws the label preview and the
                    // brush outline.
                    viewport->update();
                } else if (checked) {
                    viewport->setCursor(Qt::CrossCursor);
                } else if (!tool_checked(button_pen) && !tool_checked(button_eraser) &&
                           !tool_checked(button_text_tool)) {
                    viewport->unsetCursor();
                }
            });

    connect(button_reset_drawing, &QPushButton::clicked, this, [this] {
        // Done before the question, so the tools stay off even when the answer is No.
        for (QAbstractButton* b : drawing_tools->buttons())
            b->setChecked(false);
        auto const answer = tl::message_box::question(
            this, tr("Reset Drawing?"), tr("Do you really want to clear all drawn texts and pen markings?"));
        if (answer == QMessageBox::No)
            return;
        // An empty layer is enough; the next stroke makes a full one through ensure_markings.
        image_markings = tl::image_unified<tl::image_crossbreed>();
        update_image(QRect());
        update_token_prices(false);
        update_prompt_references();
    });
}
