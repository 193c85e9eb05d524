/*
 * Handles input and painting for a zoomable scene view. Mouse events update the cursor and scene
 * point history, sample the colour on screen and then call the owner's hooks; while a scene item
 * holds the mouse grab they go straight to the base class instead. The wheel scales about the
 * pointer within fixed limits. One space bar flag, shared by all views, turns moves into pan
 * requests that the owner must carry out. Painting goes from background through scene and overlay
 * to the loupe.
 */
#include "tl/widgets/graphics_view.h"

#include "tl/core/misc.h"
#include "tl/core/scope_exit_function.h"
#include "tl/image/image_unified.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>


namespace tl {

namespace {

bool& spacebar_flag()
{
    static bool flag = false;
    return flag;
}

// One connection for the process: leaving the application forgets the space
// bar, whose release may then go to another program.
void watch_application_state()
{
    static bool connected = false;
    // Without an application object nothing is marked as connected, so a view constructed later
    // tries again.
    if (connected || !qGuiApp)
        return;
    connected = true;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            spacebar_flag() = false;
    });
}

bool shift_held(const QInputEvent* event) { return event->modifiers() & Qt::ShiftModifier; }

} // namespace

graphics_view::graphics_view(QGraphicsScene* scene, bool wheel_zoom) : QGraphicsView(scene), wheel_zoom(wheel_zoom)
{
    background_tile.load(QStringLiteral(":/gui/graphics_view/background.png"));
    setFocusPolicy(Qt::WheelFocus);
    // Without tracking, Qt sends moves only while a button is down, and the picked colour and
    // loupe would not follow a free pointer.
    setMouseTracking(true);
    watch_application_state();
}

bool& graphics_view::spacebar_pressed()
{
    // Where the key state can be queried, each call overwrites the flag, so a value written
    // through the returned reference lasts only until the next call.
    if (get_key_state_supported())
        spacebar_flag() = get_key_state(32);
    return spacebar_flag();
}

// The base method is not virtual: calls through a QGraphicsView pointer, and the base's own
// scale(), change the zoom without emitting the signal.
void graphics_view::setTransform(const QTransform& t, bool combine)
{
    const double before = transform().m11();
    QGraphicsView::setTransform(t, combine);
    if (transform().m11() != before)
        emit zoom_level_changed(transform().m11());
}

void graphics_view::set_transform_reporting(const QTransform& t, double before)
{
    QGraphicsView::setTransform(t);
    if (transform().m11() != before)
        emit zoom_level_changed(transform().m11());
}

QPoint graphics_view::cursor_in_view() const { return mapFromGlobal(QCursor::pos()); }

void graphics_view::pick_color(QPoint pos)
{
    // grab() renders the widget again, so the sample includes whatever is painted there and each
    // call runs the paint hooks. Those hooks must therefore not cause another pick.
    const QImage sample = grab(QRect(pos, QSize(1, 1))).toImage();
    if (sample.isNull())
        return;
    const QRgb c = sample.pixel(0, 0);
    picked_color = pixel_argb::from_rgba(qRed(c), qGreen(c), qBlue(c), 255);
}

void graphics_view::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 gives 1.2, and -120 gives 0.8. Extreme deltas fall back to one
    // notch: -600 would give a factor of 0 and collapse the transform.
    auto factor = float(event->angleDelta().y() / 600.0 + 1.0);
    if (factor > 10)
        factor = 1.2f;
    else if (factor < 0.1)
        factor = 0.8f;
    // Set up before the early return so that on_wheel hears of wheel turns that do not zoom, and
    // after on_zoom when they do.
    scope_exit_function report([this, factor] {
        if (on_wheel)
            on_wheel(factor);
    });

    const QRectF area = sceneRect();
    if ((area.width() == 0 && area.height() == 0) || spacebar_pressed() || !wheel_zoom)
        return;

    const QPoint p = event->position().toPoint();
    // Remembers the scene point under the pointer, sees where scaling moved it, and recentres by
    // the difference. If it went from (300, 200) to (320, 210), the view centres on the point 20
    // right of and 10 below its middle, which brings it back.
    const QPointF s = mapToScene(p);
    scale(factor, factor);
    const QPoint q = mapFromScene(s);
    QPoint target = (q - p) + QPoint(width() / 2, height() / 2);
    // The widget's size includes its scroll bars but centerOn uses the viewport, whose middle lies
    // further left or up when a bar shows.
    if (verticalScrollBar()->isVisible())
        target.rx() -= 5;
    if (horizontalScrollBar()->isVisible())
        target.ry() -= 5;
    centerOn(mapToScene(target));

    // Keeps the scale between 0.01 and 10: a step from 9 by 1.2 reaches 10.8 and is set back to
    // 10. A negative scale resets the whole transform.
    const auto m = float(transform().m11());
    if (m < 0) {
        set_transform_reporting(QTransform(), m);
    } else if (m < 0.01f) {
        const QTransform t = transform();
        set_transform_reporting(QTransform(0.01, t.m12(), t.m13(), t.m21(), 0.01, t.m23(), t.m31(), t.m32(), t.m33()),
                                t.m11());
    } else if (m > 10) {
        const QTransform t = transform();
        setTransform(QTransform(10, t.m12(), t.m13(), t.m21(), 10, t.m23(), t.m31(), t.m32(), t.m33()));
    }
    if (on_zoom)
        on_zoom(float(transform().m11()));
}

void graphics_view::mousePressEvent(QMouseEvent* event)
{
    if (scene() && scene()->mouseGrabberItem()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    if (event->button() == Qt::LeftButton) {
        // With Shift the earlier points move down the history, so the new point can be joined to
        // them. Without Shift all three start at the same point, and no old stroke is continued.
        scene_pos_before_previous = scene_pos_previous;
        scene_pos_previous = scene_pos;
        scene_pos = mapToScene(cursor_pos).toPoint();
        if (!shift_held(event)) {
            scene_pos_previous = scene_pos;
            scene_pos_before_previous = scene_pos;
        }
    }
    cursor_pos_before_previous = QPoint(0, 0);
    cursor_pos = cursor_pos_previous = cursor_in_view();
    pick_color(pos);
    last_mouse_pos = pos;
    if (event->button() == Qt::RightButton && on_right_button)
        on_right_button(true);
    QGraphicsView::mousePressEvent(event);
    if (on_mouse_press)
        on_mouse_press(event);
    if (on_mouse_activity)
        on_mouse_activity();
    // Stored after the hooks, so on_mouse_press still sees the position of the press before this
    // one.
    press_pos = pos;
}

void graphics_view::mouseMoveEvent(QMouseEvent* event)
{
    if (scene() && scene()->mouseGrabberItem()) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    cursor_pos_before_previous = cursor_pos_previous;
    cursor_pos_previous = cursor_pos;
    cursor_pos = cursor_in_view();
    // Moves with Shift held leave the scene points alone, so the end of the last stroke is kept
    // for the next Shift press.
    if ((event->buttons() & Qt::LeftButton) && !shift_held(event)) {
        scene_pos_before_previous = scene_pos_previous;
        scene_pos_previous = scene_pos;
        scene_pos = mapToScene(cursor_pos).toPoint();
    }
    // Both corners are inclusive, which makes this a 5 by 5 pixel sample centred on the pointer.
    loupe_pixmap = grab(QRect(cursor_pos - QPoint(2, 2), cursor_pos + QPoint(2, 2)));
    if (show_loupe)
        viewport()->update();

    const QPoint e = event->localPos().toPoint();
    if (spacebar_pressed()) {
        // Only the distance turned into whole scene units is used up; the
        // rest stays in last_mouse_pos for the next move.
        const QPoint d = last_mouse_pos - e;
        // At scale 4 a drag of 10 pixels is 2.5 units: 2 are requested, 8 pixels are used up and 2
        // remain. With Shift the pan is ten times slower, so 40 pixels give one unit.
        const auto s = float(transform().m11());
        const float fx = float(d.x()) / s, fy = float(d.y()) / s;
        int nx, ny;
        if (!shift_held(event)) {
            nx = int(fx);
            ny = int(fy);
            last_mouse_pos = QPoint(int(float(last_mouse_pos.x()) - s * float(nx)),
                                    int(float(last_mouse_pos.y()) - s * float(ny)));
        } else {
            nx = int(fx / 10);
            ny = int(fy / 10);
            last_mouse_pos = QPoint(int(float(last_mouse_pos.x()) - s * float(nx) * 10),
                                    int(float(last_mouse_pos.y()) - s * float(ny) * 10));
        }
        if (on_pan)
            on_pan(nx, ny);
        viewport()->update();
        // Panning ends here, so on_mouse_move and on_mouse_activity are not called and the picked
        // colour stays.
        return;
    }

    pick_color(e);
    // The hook may set this to false to keep the move from the base class and so from the scene.
    bool pass_on = true;
    if (on_mouse_move)
        on_mouse_move(event, pass_on);
    if (on_mouse_activity)
        on_mouse_activity();
    if (pass_on)
        QGraphicsView::mouseMoveEvent(event);
    last_mouse_pos = e;
}

void graphics_view::mouseReleaseEvent(QMouseEvent* event)
{
    if (scene() && scene()->mouseGrabberItem()) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    pick_color(pos);
    if (event->button() == Qt::RightButton && on_right_button)
        on_right_button(false);
    QGraphicsView::mouseReleaseEvent(event);
    if (on_mouse_release)
        on_mouse_release(event);
    // A click is a release whose horizontal and vertical distances from the press add up to at
    // most 9: (5, 4) counts, (5, 5) does not. It follows on_mouse_release, which also ends drags.
    if (on_click && std::abs(press_pos.x() - pos.x()) + std::abs(press_pos.y() - pos.y()) <= 9)
        on_click(event);
    if (on_mouse_activity)
        on_mouse_activity();
}

void graphics_view::keyPressEvent(QKeyEvent* event)
{
    // A held key can send repeated presses and releases; skipping them keeps the flag steady until
    // the real release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spacebar_flag() = true;
    if (on_key_press)
        on_key_press(event);
    QGraphicsView::keyPressEvent(event);
}

void graphics_view::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spacebar_flag() = false;
    if (on_key_release)
        on_key_release(event);
    QGraphicsView::keyReleaseEvent(event);
}

void graphics_view::focusOutEvent(QFocusEvent* event)
{
    // The space release will not reach this view any more.
    spacebar_flag() = false;
    // The event belongs to Qt and lives only for this call, so slots must use it directly and not
    // queue it.
    emit focus_out(event);
}

void graphics_view::leaveEvent(QEvent* event)
{
    QGraphicsView::leaveEvent(event);
    // Repaints so that a loupe drawn at the last position disappears once the pointer is outside.
    viewport()->update();
}

void graphics_view::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts without looking at the data, so on_drop has to check what it receives.
    if (on_drop)
        event->acceptProposedAction();
    else
        QGraphicsView::dragEnterEvent(event);
}

void graphics_view::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QGraphicsView::dropEvent(event);
}

QBrush graphics_view::background_brush(unsigned char mode, const QImage& tile)
{
    switch (mode) {
    case 0:
        return QBrush(tile);
    case 1:
        return QBrush(QColor(255, 255, 255, 255));
    case 2:
        return QBrush(QColor(0, 0, 0, 255));
    default:
        return Qt::NoBrush;
    }
}

QPoint graphics_view::loupe_box_corner(QPoint c, QSize size)
{
    // Each axis flips by itself. In a width of 800, x = 690 gives 700, but x = 691 gives 601.
    // Either way the 74 pixel box stays clear of the sampled pixels, so the loupe does not magnify
    // itself.
    auto axis = [](int v, int extent) { return v + 10 <= extent - 100 ? v + 10 : v - 90; };
    return QPoint(axis(c.x(), size.width()), axis(c.y(), size.height()));
}

void graphics_view::paintEvent(QPaintEvent* event)
{
    if (!scene())
        return;
    {
        // The inner scope ends this painter before the base class opens its own, since a widget
        // takes only one active painter at a time.
        QPainter painter(viewport());
        if (!painter.isActive())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        if (on_paint_background)
            on_paint_background(painter);
        painter.setBrush(background_brush(background_mode, background_tile));
        painter.setPen(Qt::NoPen);
        const QRectF content = content_rect ? content_rect() : scene()->itemsBoundingRect();
        const QRect r = mapFromScene(content).boundingRect();
        painter.drawRect(r.x(), r.y(), r.width() - 2, r.height() - 2);
        if (!overlay_image.isNull())
            painter.drawImage(0, 0, overlay_image);
    }
    QGraphicsView::paintEvent(event);
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        if (on_paint_overlay)
            on_paint_overlay(painter);
    }
    const QPoint c = cursor_in_view();
    if (show_loupe && c.x() >= 0 && c.x() <= width() && c.y() >= 0 && c.y() <= height())
        paint_loupe();
    // The QPointer becomes null when the widget is destroyed, so its owner need not reset it.
    if (navigation)
        navigation->update();
}

void graphics_view::paint_loupe()
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPoint b = loupe_box_corner(cursor_in_view(), size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 255));
    painter.drawRoundedRect(QRect(b, QSize(74, 74)), 10, 10);

    // The source's average colour becomes the frame colour and is kept in loupe_color.
    const QPixmap source = loupe_source ? loupe_source() : loupe_pixmap;
    const pixel_argb mean =
        image_unified<image_crossbreed>(source.toImage().convertToFormat(QImage::Format_ARGB32)).average_color();
    loupe_color = QColor(mean.r, mean.g, mean.b, 255);
    painter.setPen(QPen(loupe_color, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRect(b + QPoint(5, 5), QSize(64, 64)), 5, 5);
    painter.drawPixmap(QRect(b + QPoint(10, 10), QSize(55, 55)), source);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    for (int k : {20, 31, 42, 53, 64}) {
        painter.drawLine(b.x() + k, b.y() + 10, b.x() + k, b.y() + 64);
        painter.drawLine(b.x() + 10, b.y() + k, b.x() + 64, b.y() + k);
    }
}

} // namespace tl
