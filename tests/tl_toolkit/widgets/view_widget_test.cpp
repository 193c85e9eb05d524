/*
 * Checks how the image view fits, zooms, reports changes and arranges its buttons. Zoom changes
 * are observed through the on_zoom callbacks and the zoom_level_changed signal, and the tests
 * count the reports as well as reading their values. Tests that depend on real sizes show the
 * widget and wait for it to be exposed, because fitting and button positions follow from the
 * laid-out window.
 */
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/view_widget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace view_widget_test {

QImage filled(int w, int h, QColor c)
{
    // A QImage built from a size has undefined pixels until it is filled.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

TEST(view_widget, fit_on_the_empty_default_still_reports_the_zoom)
{
    tl::view_widget widget(nullptr, false);
    std::vector<float> view_zooms, widget_zooms;
    // The view and the widget around it each have a callback, and one fit must reach both exactly
    // once.
    widget.view->on_zoom = [&](float z) { view_zooms.push_back(z); };
    widget.on_zoom = [&](float z) { widget_zooms.push_back(z); };
    widget.fit_image(true);
    EXPECT_TRUE(widget.view->sceneRect().isEmpty());
    EXPECT_EQ(view_zooms, std::vector<float>{1.0f});
    EXPECT_EQ(widget_zooms, std::vector<float>{1.0f});

    // A new widget holds an empty picture, which still counts as something to fit and reports 1.0.
    // After clearing there is none, so the next fit reports nothing.
    widget.clear_image();
    widget.fit_image(true);
    EXPECT_EQ(widget_zooms.size(), 1u); // nothing shown, nothing fitted
}

TEST(view_widget, fits_with_and_without_margin_and_holds_the_picture_by_value)
{
    tl::view_widget widget(nullptr, false);
    widget.resize(420, 320);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QImage picture = filled(2000, 1000, Qt::red);
    widget.set_image(picture, true);
    // The width limits the fit: 420 / 2000 = 0.21 is less than 320 / 1000 = 0.32. The bounds are
    // loose because the viewport can be somewhat smaller than the widget.
    const float plain = widget.get_zoom_level();
    EXPECT_GT(plain, 0.1f);
    EXPECT_LT(plain, 0.25f);
    EXPECT_EQ(widget.view->sceneRect(), QRectF(0, 0, 2000, 1000));

    widget.fit_margin = true;
    widget.fit_image(true);
    EXPECT_LT(widget.get_zoom_level(), plain);
    widget.set_zoom_level(1.5f);
    widget.fit_image(false);
    EXPECT_EQ(widget.get_zoom_level(), 1.5f);

    // The caller's image may change or go; the view keeps what it was given.
    picture.fill(Qt::blue);
    // QImage shares its pixels until one side writes, so the fill above gave the caller its own
    // copy. A view holding a pointer to the caller's image would now find it empty.
    picture = QImage();
    EXPECT_EQ(widget.item->image().pixelColor(10, 10), QColor(Qt::red));
}

TEST(view_widget, set_zoom_level_reports_only_changes)
{
    tl::view_widget widget(nullptr, false);
    QSignalSpy changed(widget.view, &tl::graphics_view::zoom_level_changed);
    // The zoom is 1 from the start, so this is no change and sends no signal.
    widget.set_zoom_level(1);
    EXPECT_EQ(changed.count(), 0);
    // The qualified call goes straight to Qt's function, which puts in a translation of 7, 9
    // without a zoom report. A zoom that built a fresh transform would lose it.
    widget.view->QGraphicsView::setTransform(QTransform(1, 0, 0, 1, 7, 9));
    widget.set_zoom_level(2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toDouble(), 2.0);
    const QTransform t = widget.view->transform();
    EXPECT_EQ(t.m22(), 2.0);
    EXPECT_EQ(t.dx(), 7.0); // the other entries stay
}

TEST(view_widget, background_grey_and_button_groups)
{
    tl::view_widget widget(nullptr, true);
    // The #view selector matches by object name, so the style only takes hold while the inner view
    // is named "view", as checked below.
    EXPECT_EQ(widget.styleSheet(), "#view{border:none;background:rgb(0,0,0);}");
    // The fraction is cut off, not rounded: 127.9 gives 127.
    widget.set_background_grayscale(127.9f);
    EXPECT_EQ(widget.styleSheet(), "#view{border:none;background:rgb(127,127,127);}");
    EXPECT_EQ(widget.view->objectName(), "view");

    // Declared after the widget, so the buttons are destroyed first and leave their parent before
    // it deletes its children.
    QPushButton paste("paste"), previous("previous"), load("load"), next("next"), eye("eye");
    widget.add_button(&paste, tl::view_widget::left);
    widget.add_button(&previous, tl::view_widget::middle);
    widget.add_button(&load, tl::view_widget::middle);
    widget.add_button(&next, tl::view_widget::middle);
    widget.add_button(&eye, tl::view_widget::right);
    EXPECT_EQ(widget.buttons_left->indexOf(&paste), 0); // before the trailing stretch
    EXPECT_EQ(widget.buttons_middle->indexOf(&previous), 1);
    EXPECT_EQ(widget.buttons_middle->indexOf(&load), 2);
    EXPECT_EQ(widget.buttons_middle->indexOf(&next), 3);
    // Three buttons between two stretches, which keep the group centred; the first button
    // therefore has index 1.
    EXPECT_EQ(widget.buttons_middle->count(), 5);
    EXPECT_EQ(widget.buttons_right->indexOf(&eye), 1); // after the leading stretch

    widget.resize(500, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_LT(paste.x(), previous.x());
    EXPECT_LT(previous.x(), load.x());
    EXPECT_LT(load.x(), next.x());
    // The middle one of three should lie near the centre, 250. The tolerance allows for buttons of
    // unequal width on either side.
    EXPECT_NEAR(load.geometry().center().x(), widget.width() / 2, 40);
    EXPECT_GT(eye.x(), next.x());

    tl::view_widget bare(nullptr, false);
    QPushButton loose("loose");
    testing::internal::CaptureStderr();
    bare.add_button(&loose, tl::view_widget::left);
    // Without button rows the call prints this message and leaves the button with no parent, so it
    // still belongs to the caller.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "This view_widget has buttons disabled... you can't do this.\n");
    EXPECT_EQ(loose.parentWidget(), nullptr);
}

} // namespace view_widget_test
