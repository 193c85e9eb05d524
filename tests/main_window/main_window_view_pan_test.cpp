#include "main_window.h"
#include "wait_until.h"

#include "tl/widgets/graphics_view.h"
#include "tl/widgets/graphics_view_navigation.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace main_window_view_pan_test {

QRgb const left_rgb = qRgb(190, 40, 30);
QRgb const right_rgb = qRgb(30, 60, 180);
// Compared by name: a failure then reads as colours.
QString const left_colour = QColor(left_rgb).name();
QString const right_colour = QColor(right_rgb).name();

// A shown window with a picture whose left and right halves differ in
// colour, zoomed in so that the view shows a part of one half.
struct ViewPanTest : ::testing::Test
{
    void SetUp() override
    {
        QSettings().clear();
        QSettings().setValue("start_tour", false);
        QImage picture(2400, 1200, QImage::Format_RGB32);
        picture.fill(left_rgb);
        for (int y = 0; y < picture.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)) + 1200, 1200, right_rgb);
        QString const path = dir.filePath("halves.png");
        ASSERT_TRUE(picture.save(path));
        window = std::make_unique<MainWindow>();
        window->resize(1300, 850);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EVENTUALLY(window->display_ready, 3000);
        window->load_image(path);
        ASSERT_EQ(window->image_current.width(), 2400);
        window->view_stack->setCurrentIndex(0);
        // Zoomed in as a user does, by wheel steps over the view.
        QPoint const at = viewport()->rect().center();
        for (int step = 0; step < 8; ++step) {
            QWheelEvent wheel(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport(), &wheel);
        }
        ASSERT_FALSE(window->view_fitted);
        view()->centerOn(600, 600);
        ASSERT_GT(viewport()->width(), 300);
        // The view shows a part of the left half only.
        QRectF const seen = view()->mapToScene(viewport()->rect()).boundingRect();
        ASSERT_LT(seen.right(), 1200) << seen.left() << " to " << seen.right();
        viewport()->repaint();
        ASSERT_EQ(shown_centre(), left_colour);
        ASSERT_TRUE(shown_frame_is_current());
    }
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
    }

    tl::graphics_view* view() const { return window->image_area->viewer->view; }
    QWidget* viewport() const { return view()->viewport(); }
    QImage const& shown() const { return view()->overlay_image; }
    QString shown_centre() const
    {
        QPoint const c = viewport()->rect().center();
        return shown().rect().contains(c) ? QColor(shown().pixel(c)).name() : QString();
    }
    // The buffer drawn is the one a composition for the view's present
    // place and zoom gives.
    bool shown_frame_is_current() const
    {
        QImage const drawn = shown().copy();
        window->update_image(QRect());
        return !drawn.isNull() && drawn == shown();
    }
    // The picture's colour where the view's centre lies.
    QString picture_at_centre() const
    {
        QPointF const p = view()->mapToScene(viewport()->rect().center());
        return p.x() < 1200 ? left_colour : right_colour;
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

// Each way of panning moves the view across the halves' border and back; the
// frame drawn after the pan shows the part of the picture now in view.
TEST_F(ViewPanTest, the_view_follows_a_pan_by_each_way_there_is_to_pan)
{
    auto const drag_navigator = [this](QPointF from, QPointF to) {
        tl::graphics_view_navigation* nav = window->navigator->navigation;
        QWidget* const target = nav->viewport();
        QPoint const a = nav->mapFromScene(from), b = nav->mapFromScene(to);
        QMouseEvent press(QEvent::MouseButtonPress, a, target->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent move(QEvent::MouseMove, b, target->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, b, target->mapToGlobal(b), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };
    struct
    {
        char const* way;
        std::function<void(bool to_right)> pan;
    } const ways[] = {
        {"centerOn", [this](bool to_right) { view()->centerOn(to_right ? 1800 : 600, 600); }},
        {"scroll bar",
         [this](bool to_right) {
             QScrollBar* bar = view()->horizontalScrollBar();
             bar->setValue(to_right ? bar->maximum() : bar->minimum());
         }},
        {"navigator drag",
         [&](bool to_right) {
             drag_navigator(QPointF(to_right ? 600 : 1800, 600), QPointF(to_right ? 1800 : 600, 600));
         }},
    };
    for (auto const& w : ways) {
        SCOPED_TRACE(w.way);
        for (bool const to_right : {true, false}) {
            SCOPED_TRACE(to_right ? "to the right half" : "back to the left half");
            QTransform const before = view()->viewportTransform();
            w.pan(to_right);
            ASSERT_NE(view()->viewportTransform(), before) << "the view did not move";
            ASSERT_EQ(picture_at_centre(), to_right ? right_colour : left_colour);
            // The view's own paint draws it; checked without letting the
            // event loop run, so that nothing else composes meanwhile.
            viewport()->repaint();
            EXPECT_EQ(shown_centre(), picture_at_centre());
            EXPECT_TRUE(shown_frame_is_current());
        }
    }
}

} // namespace main_window_view_pan_test
