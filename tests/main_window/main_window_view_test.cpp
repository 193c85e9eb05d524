/*
 * Drives the image view of a shown window with synthetic mouse and wheel events and checks zoom,
 * fitting, drawing, panning and memory use. A loaded picture lands in image_current, and
 * update_image composes the visible part into the view's overlay_image, a buffer of the viewport's
 * size. Strokes go to image_markings, which has the picture's size and is addressed in scene
 * coordinates, one unit per picture pixel. The view_fitted flag links zooming and resizing: while
 * it is set, a new view size fits the picture again, and a wheel step clears it. Changes that
 * arrive through the event loop are polled for, the rest are checked at once.
 */
#include "main_window.h"
#include "wait_until.h"

#include "ref_image_bar.h"
#include "scrollarea_with_events.h"
#include "widget_reference.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace main_window_view_test {

// A shown window with a 400 x 300 picture loaded and the display ready.
struct ViewTest : ::testing::Test
{
    void SetUp() override
    {
        QSettings().clear();
        // Stored before the window is made, so the tour doesn't start over the view and take part
        // in the tests.
        QSettings().setValue("start_tour", false);
        QImage picture(400, 300, QImage::Format_ARGB32);
        picture.fill(QColor(200, 200, 200));
        path = dir.filePath("picture.png");
        ASSERT_TRUE(picture.save(path));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The picture is loaded after the display reports ready, so each test starts from a view
        // that can already draw.
        EXPECT_EVENTUALLY(window->display_ready, 3000);
        window->load_image(path);
        ASSERT_EQ(window->image_current.width(), 400);
        window->view_stack->setCurrentIndex(0);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
    }

    tl::graphics_view* view() const { return window->image_area->viewer->view; }
    QWidget* viewport() const { return view()->viewport(); }

    // A 3000 x 2000 picture, larger than any view.
    QString big_picture()
    {
        QImage big(3000, 2000, QImage::Format_ARGB32);
        big.fill(Qt::darkGreen);
        QString const path_big = dir.filePath("big.png");
        EXPECT_TRUE(big.save(path_big));
        return path_big;
    }
    // The picture of that size fills the view along one side and fits
    // within it, to a pixel or two.
    bool shows_fitted(QSize picture) const
    {
        // Maps the picture's scene rectangle to viewport pixels. In an 800 x 600 view, a 3000 x
        // 2000 picture fits at 800 / 3000, giving about 800 x 533: the width fills the view and
        // the height doesn't, so one full side is enough.
        QRect const shown = view()->mapFromScene(QRectF(QPointF(0, 0), QSizeF(picture))).boundingRect();
        QRect const room = viewport()->rect();
        return room.adjusted(-2, -2, 2, 2).contains(shown) &&
               (shown.width() >= room.width() - 4 || shown.height() >= room.height() - 4);
    }

    // In Qt, button is the one that caused the event and buttons are those held afterwards. A move
    // therefore passes NoButton first, and a release passes NoButton last. sendEvent delivers
    // directly, so the handlers have run when this returns.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, pos, viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void click(QPoint pos, Qt::MouseButton button)
    {
        mouse(QEvent::MouseButtonPress, pos, button, button);
        mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }
    // Scene positions are cut down to whole picture pixels. A stroke must have been drawn before,
    // since the markings are null after a reset, and the point must lie inside the picture.
    int marking_alpha(QPointF scene) const
    {
        return qAlpha(window->image_markings.pixel(int(scene.x()), int(scene.y())));
    }

    // Members are destroyed in reverse order, so the directory with its files outlasts the window
    // that loads from it.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ViewTest, pen_dot_is_five_screen_pixels_in_radius_and_the_eraser_clears_it)
{
    window->image_area->viewer->set_zoom_level(0.5f);
    view()->centerOn(200, 150);
    // Radii are in picture pixels: 5 screen pixels / 0.5 zoom = 10 for the pen, and 25 / 0.5 = 50
    // for the eraser.
    EXPECT_FLOAT_EQ(window->brush_radius(false), 10.f);
    EXPECT_FLOAT_EQ(window->brush_radius(true), 50.f);

    window->button_pen->setChecked(true);
    QPoint const at = viewport()->rect().center();
    QPointF const scene = view()->mapToScene(at);
    click(at, Qt::LeftButton);
    ASSERT_EQ(window->image_markings.width(), 400);
    EXPECT_EQ(marking_alpha(scene), 255);
    // 7 pixels from the centre is inside the radius of 10, and 12 is outside.
    EXPECT_GT(marking_alpha(scene + QPointF(7, 0)), 0);
    EXPECT_EQ(marking_alpha(scene + QPointF(0, 12)), 0);
    EXPECT_EQ(qRed(window->image_markings.pixel(int(scene.x()), int(scene.y()))), 255);

    // A drag draws the segment between the points.
    QPoint const from = at + QPoint(-60, 40), to = at + QPoint(60, 40);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A single move jumps 120 screen pixels, so the middle is painted only if the points are
    // joined. The second probe lies 15 screen pixels below the line, which is 30 picture pixels at
    // this zoom and well beyond the pen's 10.
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(marking_alpha(view()->mapToScene(at + QPoint(0, 40))), 255);
    EXPECT_EQ(marking_alpha(view()->mapToScene(at + QPoint(0, 55))), 0);

    // The tools exclude each other.
    window->button_eraser->setChecked(true);
    EXPECT_FALSE(window->button_pen->isChecked());
    click(at, Qt::LeftButton);
    EXPECT_EQ(marking_alpha(scene), 0);
    EXPECT_EQ(marking_alpha(scene + QPointF(7, 0)), 0);

    // At zoom 10 the pen is never thinner than one image pixel.
    window->image_area->viewer->set_zoom_level(10.f);
    // 5 / 10 would give 0.5, which is raised to 1.
    EXPECT_FLOAT_EQ(window->brush_radius(false), 1.f);
}

TEST_F(ViewTest, right_click_opens_the_background_menu_and_right_drag_pans)
{
    window->image_area->viewer->set_zoom_level(2.f);
    view()->centerOn(200, 150);
    QPoint const at = viewport()->rect().center();
    QPointF const before = view()->mapToScene(at);

    mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseMove, at + QPoint(40, 10), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at + QPoint(40, 10), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(window->menu_view_background->isVisible());
    QPointF const after = view()->mapToScene(at);
    // Dragging moves the picture with the mouse, so the centre shows a place further left and up.
    // At zoom 2, 40 and 10 screen pixels are 20 and 5 picture pixels.
    EXPECT_NEAR(before.x() - after.x(), 20.0, 1.5);
    EXPECT_NEAR(before.y() - after.y(), 5.0, 1.5);

    click(at, Qt::RightButton);
    EXPECT_EVENTUALLY(window->menu_view_background->isVisible(), 5000);
    // Closed here so the popup isn't left open when the window is destroyed.
    window->menu_view_background->hide();
}

TEST_F(ViewTest, wheel_ends_the_fitted_state_and_a_fit_restores_it)
{
    EXPECT_TRUE(window->view_fitted);
    QPoint const at = viewport()->rect().center();
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    EXPECT_FALSE(window->view_fitted);

    // The next image opens at the same relative zoom, not fitted.
    float const zoom = window->image_area->viewer->get_zoom_level();
    QImage bigger(800, 600, QImage::Format_ARGB32);
    bigger.fill(Qt::blue);
    QString const second = dir.filePath("second.png");
    ASSERT_TRUE(bigger.save(second));
    window->load_image(second);
    EXPECT_FALSE(window->view_fitted);
    // The new picture is twice as large each way, so half the zoom covers the same area on screen:
    // 1.5 would become 0.75.
    EXPECT_NEAR(window->image_area->viewer->get_zoom_level(), zoom / 2, 1e-3);

    window->zoom_to_fit();
    EXPECT_TRUE(window->view_fitted);
}

// A fitted picture is fitted again whenever the view changes size (a smaller
// window, the last session's geometry arriving after the first fit); after
// the user zoomed, a new size keeps the zoom.
TEST_F(ViewTest, a_fitted_picture_is_fitted_again_when_the_view_changes_size)
{
    QString const path_big = big_picture();
    window->resize(1600, 1000);
    window->load_image(path_big);
    window->zoom_to_fit();
    auto fitted = [&] { return shows_fitted(QSize(3000, 2000)); };
    ASSERT_EVENTUALLY(fitted(), 3000);
    // Shrinks, grows and shrinks again, so a fit that reacts to one direction alone fails.
    for (QSize const size : {QSize(900, 530), QSize(1300, 800), QSize(900, 530)}) {
        window->resize(size);
        // Both conditions are polled together: a resize can take effect later, and the old size,
        // still fitted, would otherwise pass at once.
        EXPECT_EVENTUALLY(window->size() == size && fitted(), 3000) << size.width() << "x" << size.height();
        EXPECT_TRUE(window->view_fitted);
    }

    QPoint const at = viewport()->rect().center();
    QWheelEvent wheel(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    float const zoom = window->image_area->viewer->get_zoom_level();
    window->resize(1300, 800);
    // The second round gives follow-up work left by the resize a chance to change the zoom before
    // it is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->view_fitted);
    EXPECT_NEAR(window->image_area->viewer->get_zoom_level(), zoom, 1e-4);
}

// What the view shows is fitted whichever picture comes next: a larger or
// smaller picture opened, a reference slot viewed and its view closed.
TEST_F(ViewTest, each_picture_shown_in_turn_is_fitted)
{
    QString const path_big = big_picture();
    window->resize(1300, 850);
    window->load_image(path_big);
    EXPECT_EVENTUALLY(shows_fitted(QSize(3000, 2000)), 3000);
    window->load_image(path);
    EXPECT_EVENTUALLY(shows_fitted(QSize(400, 300)), 3000);

    // Makes sure that slot 0 exists before it is fetched.
    window->reference_bar->setWidgetCount(1);
    widget_reference* const slot = window->reference_bar->widgetAt(0);
    // Tall where the pictures before were wide. At the zoom that fitted 400 x 300, it would cover
    // at most 120 / 400 of the width and 200 / 300 of the height, so a zoom carried over fails the
    // check.
    QImage reference(QSize(120, 200), QImage::Format_ARGB32);
    reference.fill(Qt::red);
    tl::image_unified<tl::image_crossbreed> reference_image(reference);
    slot->loadImageInternal(reference_image, true);
    slot->show_in_view();
    EXPECT_EVENTUALLY(shows_fitted(QSize(120, 200)), 3000);
    window->button_close_ref_view->click();
    EXPECT_EVENTUALLY(shows_fitted(QSize(400, 300)), 3000);
    EXPECT_TRUE(window->view_fitted);
}

TEST_F(ViewTest, reset_drawing_asks_and_clears_the_markings)
{
    window->button_pen->setChecked(true);
    click(viewport()->rect().center(), Qt::LeftButton);
    ASSERT_FALSE(window->image_markings.isNull());
    {
        // The answerer has to exist before the click, because the question is asked and answered
        // during it. The block ends its scope before the Yes answerer is made.
        tl::scoped_message_box_answerer no([](QMessageBox&) { return QMessageBox::No; });
        window->button_reset_drawing->click();
    }
    // The pen is switched off even when the answer is No; the markings alone depend on the answer.
    EXPECT_FALSE(window->button_pen->isChecked());
    EXPECT_FALSE(window->image_markings.isNull());
    {
        tl::scoped_message_box_answerer yes([](QMessageBox&) { return QMessageBox::Yes; });
        window->button_reset_drawing->click();
    }
    // Dropped, not kept empty at the picture's size: the next stroke makes it again.
    EXPECT_TRUE(window->image_markings.isNull());
    // The reset switched the pen off, so it has to be chosen again before a stroke can draw.
    window->button_pen->setChecked(true);
    click(viewport()->rect().center(), Qt::LeftButton);
    EXPECT_EQ(window->image_markings.width(), 400);
}

TEST_F(ViewTest, a_loaded_picture_is_held_once_at_full_size)
{
    // Each of these held a full-size copy of the picture beside image_current.
    auto const beside = [this] {
        // Reads the current buffers on each call, so the same sum serves after every load.
        tl::widget_image_area const* area = window->image_area;
        return qint64(area->image.size()) + area->image_original.sizeInBytes() + area->image_composite.sizeInBytes() +
               window->image_markings.sizeInBytes() + area->viewer->item->image().sizeInBytes();
    };
    // 400 x 300 x 4 bytes = 480000. The limit of a sixteenth is 30000 bytes, which even a copy at
    // half the width and height, 120000 bytes, would exceed.
    qint64 const picture = qint64(400) * 300 * 4;
    EXPECT_EQ(window->image_current.size(), picture);
    EXPECT_LE(beside(), picture / 16);
    // The view's buffers are of the view's size, whatever the picture's.
    EXPECT_EQ(window->image_area->image_modified.size(), viewport()->size());

    // Another picture through the area's own load, and one from memory, the same.
    QImage other(640, 480, QImage::Format_ARGB32);
    other.fill(Qt::darkGreen);
    window->image_area->load_image(other);
    ASSERT_EQ(window->image_current.width(), 640);
    EXPECT_LE(beside(), qint64(640) * 480 * 4 / 16);
    window->load_image(path);
    ASSERT_EQ(window->image_current.width(), 400);
    EXPECT_LE(beside(), picture / 16);
}

TEST_F(ViewTest, a_neighbour_larger_than_the_decoded_picture_cache_is_not_decoded_ahead)
{
    // Named to fall before and after the shown picture.
    QImage large(800, 600, QImage::Format_RGB32);
    large.fill(Qt::darkRed);
    ASSERT_TRUE(large.save(dir.filePath("a_large.png")));
    QImage small(60, 40, QImage::Format_RGB32);
    small.fill(Qt::darkBlue);
    ASSERT_TRUE(small.save(dir.filePath("z_small.png")));
    // One byte less than the large neighbour needs at 4 bytes a pixel, 1920000, while the small
    // one needs 9600 and fits.
    window->image_loader.set_buffer_bytes(qint64(800) * 600 * 4 - 1);

    QStringList decoded;
    // Connected before the load so no decoded file is missed. With the window as context, the
    // lambda runs in the window's thread and the list is not written from another.
    QObject::connect(&window->image_loader, &tl::background_image_loader_freeimage::signal_image_loaded,
                     window.get(), [&](auto const&, QString const& file) { decoded << QFileInfo(file).fileName(); });
    window->load_image(path);
    // Decoded in the order asked: the one before would have come first.
    EXPECT_EVENTUALLY(decoded.contains("z_small.png"), 10000);
    EXPECT_EQ(decoded, QStringList{"z_small.png"});
}

TEST_F(ViewTest, display_buffer_covers_the_view_and_shows_the_picture)
{
    window->update_image(QRect());
    QImage const& shown = view()->overlay_image;
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), viewport()->size());
    QPoint const centre = viewport()->rect().center();
    // The fitted picture covers the middle of the view, so its plain colour must appear there
    // unchanged.
    EXPECT_EQ(shown.pixel(centre), qRgb(200, 200, 200));

    // The next picture, of another size and colour, is shown in the same way.
    QImage next(900, 500, QImage::Format_ARGB32);
    // Both size and colour differ from the first picture, so a frame left over from it can't pass.
    next.fill(QColor(20, 90, 160));
    QString const other = dir.filePath("next.png");
    ASSERT_TRUE(next.save(other));
    window->load_image(other);
    ASSERT_EQ(window->image_current.width(), 900);
    window->update_image(QRect());
    QImage const& now = view()->overlay_image;
    ASSERT_FALSE(now.isNull());
    EXPECT_EQ(now.size(), viewport()->size());
    EXPECT_EQ(window->image_area->image_modified.size(), viewport()->size());
    EXPECT_EQ(now.pixel(viewport()->rect().center()), qRgb(20, 90, 160));
}

TEST_F(ViewTest, collapsing_the_right_side_bar_widens_the_view_unless_the_tour_shows)
{
    int const wide = window->image_area->width();
    // Sets the step directly, without starting the tour, which is enough for the click to be
    // refused and the bar to keep its 410 pixels.
    window->tour.current_step = 0;
    window->button_collapse_right->click();
    EXPECT_FALSE(window->button_collapse_right->isChecked());
    EXPECT_EQ(window->sidebar_right->width(), 410);

    window->tour.current_step = -1;
    window->button_collapse_right->click();
    EXPECT_TRUE(window->button_collapse_right->isChecked());
    EXPECT_EVENTUALLY((window->sidebar_right->width()) == (12), 5000);
    // The bar shrinks from 410 to 12 pixels, and the view gains exactly the 398 it gives up.
    EXPECT_EVENTUALLY((window->image_area->width()) == (wide + 398), 5000);
    // The display follows 1 ms later.
    EXPECT_EVENTUALLY((view()->overlay_image.width()) == (viewport()->width()), 5000);

    window->button_collapse_right->click();
    EXPECT_EVENTUALLY((window->image_area->width()) == (wide), 5000);
}

} // namespace main_window_view_test
