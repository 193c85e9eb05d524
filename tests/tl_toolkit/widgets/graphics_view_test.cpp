/*
 * Checks zooming, panning, clicking, colour picking and drawing of the graphics view, along with
 * the scene image and the small navigation view. The fixture shows a real window and sends
 * synthetic events to the view's viewport, then reads the transform, the recorded positions and
 * the calls made to the view's hooks. The space bar state is shared by the views, which is why the
 * fixture clears it before and after each test. The drawing tests grab or render the result and
 * compare single pixels.
 */
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/graphics_view_navigation.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/view_widget.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace graphics_view_test {

// A shown 400 x 300 view widget with a 1000 x 800 picture: left half red,
// right half blue.
struct view_fixture : ::testing::Test
{
    tl::view_widget widget{nullptr, false};
    // Borrowed from the widget. It must stay declared after it, because members are initialised in
    // order of declaration.
    tl::graphics_view* view = widget.view;
    QImage picture{1000, 800, QImage::Format_ARGB32};

    void SetUp() override
    {
        picture.fill(QColor(255, 0, 0));
        // The temporary painter ends with this statement, so the picture is complete before
        // set_image receives it.
        QPainter(&picture).fillRect(500, 0, 500, 800, QColor(0, 0, 255));
        widget.resize(400, 300);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // Without scroll bars the viewport keeps its size when the zoom changes, and the pixel
        // positions used below stay valid.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget.set_image(picture, true);
        // The function returns a reference to the shared flag; one left set by an earlier test
        // would stop wheel zoom here.
        tl::graphics_view::spacebar_pressed() = false;
    }
    void TearDown() override { tl::graphics_view::spacebar_pressed() = false; }

    void wheel(QPoint pos, int delta)
    {
        QWheelEvent e(QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A scroll area gets its wheel and mouse events through the viewport, so they are sent
        // there and not to the view.
        QApplication::sendEvent(view->viewport(), &e);
    }
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)), button, buttons, modifiers);
        QApplication::sendEvent(view->viewport(), &e);
    }
    // The qualified call uses the base class version directly, which sets a start scale without
    // anything tl::graphics_view may add.
    void set_scale(double s) { view->QGraphicsView::setTransform(QTransform::fromScale(s, s)); }
    double scale() const { return view->transform().m11(); }
};

TEST_F(view_fixture, wheel_factor_scales_about_the_pointer)
{
    struct row
    {
        int delta;
        double factor;
    };
    // One notch of 120 changes the scale by a fifth. Larger deltas are held to the same bounds:
    // 6000 still gives 1.2 and -600 still gives 0.8.
    for (const row& r : std::vector<row>{{120, 1.2}, {-120, 0.8}, {6000, 1.2}, {-600, 0.8}}) {
        set_scale(1);
        // The middle of the picture leaves room to scroll on all sides. Near a border the view
        // could not scroll far enough to keep the point under the pointer.
        view->centerOn(500, 400);
        const QPoint p(100, 80);
        const QPointF under = view->mapToScene(p);
        std::vector<float> wheels;
        view->on_wheel = [&](float f) { wheels.push_back(f); };
        wheel(p, r.delta);
        EXPECT_NEAR(scale(), r.factor, 1e-6) << r.delta;
        ASSERT_EQ(wheels.size(), 1u);
        EXPECT_NEAR(wheels[0], r.factor, 1e-6);
        const QPointF after = view->mapToScene(p);
        // Scrolling works in whole pixels, so the point can be kept only to within a small error.
        EXPECT_NEAR(after.x(), under.x(), 2.0) << r.delta;
        EXPECT_NEAR(after.y(), under.y(), 2.0) << r.delta;
    }
}

TEST_F(view_fixture, wheel_zoom_limits_and_signals)
{
    QSignalSpy changed(view, &tl::graphics_view::zoom_level_changed);
    std::vector<float> zooms;
    view->on_zoom = [&](float z) { zooms.push_back(z); };

    set_scale(2);
    wheel(QPoint(200, 150), 120);
    EXPECT_NEAR(scale(), 2.4, 1e-6);
    // 2 x 1.2 = 2.4 is within the limits, so on_zoom is called but zoom_level_changed is not sent.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_NEAR(zooms.back(), 2.4f, 1e-5);

    set_scale(9);
    // 9 x 1.2 = 10.8 is cut to the upper limit of 10, and only then does the signal report the
    // scale.
    wheel(QPoint(200, 150), 120);
    EXPECT_EQ(scale(), 10.0);
    ASSERT_EQ(changed.count(), 1);
    // takeFirst also removes the entry, so the next check starts again from an empty spy.
    EXPECT_EQ(changed.takeFirst().at(0).toDouble(), 10.0);

    set_scale(0.011);
    // 0.011 x 0.8 = 0.0088 is raised to the lower limit of 0.01 on both axes.
    wheel(QPoint(200, 150), -120);
    EXPECT_EQ(scale(), 0.01);
    EXPECT_EQ(view->transform().m22(), 0.01);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toDouble(), 0.01);
    // on_zoom ran for all three wheel events, whether the scale was cut or not.
    EXPECT_EQ(zooms.size(), 3u);
}

TEST_F(view_fixture, space_bar_stops_wheel_zoom_and_is_forgotten_on_focus_loss)
{
    set_scale(1);
    int wheels = 0;
    view->on_wheel = [&](float) { ++wheels; };
    QTest::keyPress(view, Qt::Key_Space);
    ASSERT_TRUE(tl::graphics_view::spacebar_pressed());
    wheel(QPoint(200, 150), 120);
    EXPECT_EQ(scale(), 1.0);
    // The wheel is still reported while the space bar holds the zoom back.
    EXPECT_EQ(wheels, 1);

    // A release lost to another window must not switch wheel zoom off for good.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(view, &out);
    EXPECT_FALSE(tl::graphics_view::spacebar_pressed());
    wheel(QPoint(200, 150), 120);
    EXPECT_NEAR(scale(), 1.2, 1e-6);

    // Nor one lost while another program had the focus.
    QTest::keyPress(view, Qt::Key_Space);
    // The signal is emitted by hand, as a test cannot count on another program taking over. No
    // focus event is sent, so this alone has to clear the flag.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(tl::graphics_view::spacebar_pressed());

    // An empty scene rectangle disables zoom but still reports the wheel.
    tl::graphics_view bare(new QGraphicsScene(&widget), true);
    bare.setSceneRect(0, 0, 0, 0);
    wheels = 0;
    bare.on_wheel = [&](float) { ++wheels; };
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(bare.viewport(), &e);
    EXPECT_EQ(bare.transform().m11(), 1.0);
    EXPECT_EQ(wheels, 1);
}

TEST_F(view_fixture, space_bar_panning_carries_fractions)
{
    // At scale 2 one scene unit is two view pixels. Pans are reported in whole scene units, so an
    // odd number of pixels leaves a remainder.
    set_scale(2);
    std::vector<QPoint> pans;
    view->on_pan = [&](int x, int y) { pans.emplace_back(x, y); };
    int moves = 0;
    view->on_mouse_move = [&](QMouseEvent*, bool&) { ++moves; };

    // This plain move sets the position from which the pan is measured, and it is the one call
    // counted in moves.
    mouse(QEvent::MouseMove, QPoint(100, 50), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view->last_mouse_pos, QPoint(100, 50));
    QTest::keyPress(view, Qt::Key_Space);

    mouse(QEvent::MouseMove, QPoint(75, 50), Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(pans.size(), 1u);
    // The pointer went 100 - 75 = 25 pixels. That is 12 units, or 24 pixels, and the remainder is
    // kept by storing 75 + 1 = 76 as the last position.
    EXPECT_EQ(pans[0], QPoint(12, 0));
    EXPECT_EQ(view->last_mouse_pos, QPoint(76, 50)); // 1 px carried
    mouse(QEvent::MouseMove, QPoint(74, 50), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(pans.back(), QPoint(1, 0)); // the carried pixel plus one more make one scene unit

    view->last_mouse_pos = QPoint(100, 50);
    // Shift makes panning ten times slower: 20 pixels per unit at this scale. 25 pixels give one
    // unit, and 75 + 5 = 80 is stored.
    mouse(QEvent::MouseMove, QPoint(75, 50), Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(pans.back(), QPoint(1, 0));
    EXPECT_EQ(view->last_mouse_pos, QPoint(80, 50)); // 5 px carried
    EXPECT_EQ(moves, 1);                             // panning moves reach no move hook

    QTest::keyRelease(view, Qt::Key_Space);
    EXPECT_FALSE(tl::graphics_view::spacebar_pressed());
}

TEST_F(view_fixture, clicks_right_button_and_stroke_points)
{
    int clicks = 0;
    std::vector<bool> right;
    view->on_click = [&](QMouseEvent*) { ++clicks; };
    view->on_right_button = [&](bool down) { right.push_back(down); };

    mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(55, 54), Qt::LeftButton, Qt::NoButton);
    // A release (5, 4) away from the press still counts as a click, while (6, 4) below does not.
    EXPECT_EQ(clicks, 1);
    mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(56, 54), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1);

    mouse(QEvent::MouseButtonPress, QPoint(60, 60), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, QPoint(60, 60), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(right, (std::vector<bool>{true, false}));

    // The press collapses the stroke points; each left-button move pushes one.
    QCursor::setPos(view->viewport()->mapToGlobal(QPoint(10, 10)));
    mouse(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    const QPoint first = view->scene_pos;
    EXPECT_EQ(view->scene_pos_previous, first);
    EXPECT_EQ(view->scene_pos_before_previous, first);
    QCursor::setPos(view->viewport()->mapToGlobal(QPoint(30, 10)));
    mouse(QEvent::MouseMove, QPoint(30, 10), Qt::LeftButton, Qt::LeftButton);
    // The move shifts the old point back one step, so the previous point is now where the press
    // was.
    EXPECT_EQ(view->scene_pos_previous, first);
    EXPECT_GT(view->scene_pos.x(), first.x());
    mouse(QEvent::MouseButtonRelease, QPoint(30, 10), Qt::LeftButton, Qt::NoButton);
}

TEST_F(view_fixture, picked_colour_and_loupe_show_what_is_under_the_pointer)
{
    set_scale(1);
    // Scene x 500, the border between red and blue, now lies near viewport x 200. The two points
    // are 50 pixels to either side of it.
    view->centerOn(500, 400);
    QApplication::processEvents();
    const QPoint left_of_centre(150, 150), right_of_centre(250, 150);
    mouse(QEvent::MouseButtonPress, left_of_centre, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view->picked_color, tl::pixel_argb::from_rgba(255, 0, 0, 255));
    // No move is sent in between, so the release itself must pick the colour again at its own
    // position.
    mouse(QEvent::MouseButtonRelease, right_of_centre, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->picked_color, tl::pixel_argb::from_rgba(0, 0, 255, 255));

    EXPECT_FALSE(view->loupe_color.isValid());
    QCursor::setPos(view->viewport()->mapToGlobal(right_of_centre));
    mouse(QEvent::MouseMove, right_of_centre, Qt::NoButton, Qt::NoButton);
    // The move has already taken the 5 x 5 piece under the pointer, while the loupe is still
    // hidden.
    EXPECT_EQ(view->loupe_pixmap.size(), QSize(5, 5));
    view->show_loupe = true;
    // loupe_color is filled in while painting. repaint draws at once, whereas update would only
    // queue it.
    view->viewport()->repaint();
    EXPECT_EQ(view->loupe_color, QColor(0, 0, 255, 255));

    // Near the right and bottom edges the box flips to the other side.
    EXPECT_EQ(tl::graphics_view::loupe_box_corner(QPoint(350, 50), QSize(400, 300)), QPoint(260, 60));
    EXPECT_EQ(tl::graphics_view::loupe_box_corner(QPoint(290, 200), QSize(400, 300)), QPoint(300, 110));
}

TEST(scene_image, draws_scaled_and_offset_but_bounds_stay_the_image)
{
    QImage picture(100, 80, QImage::Format_ARGB32);
    picture.fill(QColor(0, 255, 0));
    tl::scene_image item(picture);
    item.scale = 0.5f;
    item.offset = QPoint(10, 20);
    QImage canvas(200, 200, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        // The null option and widget show that painting has to work without them.
        item.paint(&p, nullptr, nullptr);
    }
    // 100 x 80 at half scale is 50 x 40, and the offset moves it to columns 10 to 59 and rows 20
    // to 59. The pixels just outside must stay black.
    EXPECT_EQ(canvas.pixelColor(10, 20), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(59, 59), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(60, 60), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(9, 19), QColor(Qt::black));
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 100, 80));

    // The item keeps its own reference: the owner's image may go first.
    {
        QImage gone(30, 30, QImage::Format_ARGB32);
        gone.fill(Qt::white);
        item.set_image(gone);
    }
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 30, 30));
    EXPECT_EQ(item.image().pixelColor(0, 0), QColor(Qt::white));
    item.clear_image();
    // Without an image the bounds are 1 x 1 and not empty.
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 1, 1));
}

TEST(graphics_view_navigation, frame_keeps_the_aspect_ratio_inside_240_by_150)
{
    // The width limits a wide picture: 500 x 240 / 1000 = 120. A square one is limited by the
    // height of 150. A side of zero has no ratio and gets the full frame.
    EXPECT_EQ(tl::graphics_view_navigation::frame_size(1000, 500), QSize(240, 120));
    EXPECT_EQ(tl::graphics_view_navigation::frame_size(1000, 1000), QSize(150, 150));
    EXPECT_EQ(tl::graphics_view_navigation::frame_size(0, 300), QSize(240, 150));
}

TEST_F(view_fixture, navigation_centres_the_main_view_and_follows_fits)
{
    tl::graphics_view_navigation nav(view, true);
    // The constructor enters the navigation view in the main view, with no extra call needed.
    EXPECT_EQ(view->navigation, &nav);
    EXPECT_EQ(nav.size(), QSize(240, 150));
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    set_scale(1);
    widget.fit_image(false);
    QApplication::processEvents();
    EXPECT_EQ(scale(), 1.0); // the main view keeps its zoom
    const QPointF whole = nav.mapToScene(nav.viewport()->rect().center());
    EXPECT_NEAR(whole.x(), 500, 10); // the overview shows the whole picture

    const QPoint click = nav.mapFromScene(QPointF(700, 300));
    QTest::mousePress(nav.viewport(), Qt::LeftButton, Qt::NoModifier, click);
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    // The picture is shrunk to at most 150 / 800 of its size here, so one pixel of the small view
    // covers more than five scene units. That is the reason for the tolerance.
    EXPECT_NEAR(centre.x(), 700, 8);
    EXPECT_NEAR(centre.y(), 300, 8);

    QPointF asked;
    // The hook receives the pressed point in scene coordinates of the picture, not in pixels of
    // the small view.
    nav.on_navigate = [&](QPointF p) { asked = p; };
    QTest::mousePress(nav.viewport(), Qt::LeftButton, Qt::NoModifier, nav.mapFromScene(QPointF(200, 600)));
    EXPECT_NEAR(asked.x(), 200, 8);
    EXPECT_NEAR(asked.y(), 600, 8);

    nav.set_style_sheet(" border: 2px solid rgb(55,63,61) ");
    nav.set_background_color(QColor(64, 64, 64));
    // The style sheet is trimmed and closed with a semicolon before the background colour is
    // added, so the two rules do not run together.
    EXPECT_EQ(nav.styleSheet(), "border: 2px solid rgb(55,63,61);background-color: rgba(64, 64, 64, 255);");
}

} // namespace graphics_view_test

namespace graphics_view_test {

TEST(graphics_view, background_only_behind_the_content_and_overlay_on_top)
{
    QGraphicsScene scene;
    // The picture is fully transparent, so a grab shows what was painted behind it.
    QImage clear(100, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    scene.addItem(new tl::scene_image(clear));
    tl::graphics_view view(&scene, true);
    // A frame would shift the viewport inside the grabbed picture, and the positions from
    // mapFromScene would no longer match its pixels.
    view.setFrameStyle(0);
    view.setStyleSheet("background:rgb(0,0,255);");
    view.resize(300, 300);
    // The scene is larger than its 100 x 100 content, which leaves (200, 200) on bare ground,
    // where the style sheet's blue must remain.
    view.setSceneRect(0, 0, 300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPoint inside = view.mapFromScene(QPointF(50, 50));
    const QPoint outside = view.mapFromScene(QPointF(200, 200));

    struct row
    {
        unsigned char mode;
        QColor behind;
    };
    // Mode 1 puts white behind the content, mode 2 black, and mode 7 lets the blue of the style
    // sheet through.
    for (const row& r : std::vector<row>{{1, Qt::white}, {2, Qt::black}, {7, QColor(0, 0, 255)}}) {
        view.background_mode = r.mode;
        const QImage shot = view.grab().toImage();
        EXPECT_EQ(shot.pixelColor(inside), r.behind) << int(r.mode);
        EXPECT_EQ(shot.pixelColor(outside), QColor(0, 0, 255)) << int(r.mode);
    }
    view.background_mode = 0;
    const QImage tiled = view.grab().toImage();
    // The tile repeats every 16 pixels from the viewport's corner, so the remainder gives the
    // matching tile pixel; 50 maps to 50 - 48 = 2.
    EXPECT_EQ(tiled.pixelColor(inside), view.background_tile.pixelColor(inside.x() % 16, inside.y() % 16));

    QImage overlay(4, 4, QImage::Format_ARGB32);
    overlay.fill(Qt::red);
    view.overlay_image = overlay;
    // (1, 1) also lies on the tiled content, so red here means the overlay is painted after the
    // scene.
    EXPECT_EQ(view.grab().toImage().pixelColor(1, 1), QColor(Qt::red));
}

} // namespace graphics_view_test
