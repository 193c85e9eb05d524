/*
 * Checks how a selection rectangle over an image is hovered, resized and moved with the mouse. The
 * fixture turns image pixels into view positions and passes the events straight to handle_press,
 * handle_move and handle_release. A press picks the edges or the move, later moves apply it, and
 * the release ends it; a move without a button only updates the hover flags and the cursor. The
 * rectangle is stored as fractions of the image unless relative is off, so results are turned back
 * into pixels for comparison.
 */
#include "tl/widgets/grabbable_rect.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace grabbable_rect_test {

// The loaded picture only, without tool buttons.
tl::widget_image_area_options shown_alone()
{
    tl::widget_image_area_options options;
    options.original_only = true;
    options.no_buttons = true;
    return options;
}

// An image area showing a 2000 x 1000 picture at zoom 1, and a selection whose
// pixel rectangle starts as (100, 100) - (299, 199).
struct grab_fixture : ::testing::Test
{
    tl::widget_image_area area{nullptr, shown_alone()};
    tl::grabbable_rect g;
    QRect image_rect{0, 0, 2000, 1000};

    void SetUp() override
    {
        QImage picture(2000, 1000, QImage::Format_ARGB32);
        picture.fill(Qt::gray);
        area.load_image(picture);
        area.resize(600, 400);
        area.show();
        // The area must have its real size before zoom centres the view, since centring depends on
        // the size of the viewport.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        zoom(1);
        // Fractions of 2000 x 1000: x 0.05 is 100, y 0.1 is 100, width 0.1 is 200 and height 0.1
        // is 100. The last selected pixel is therefore (299, 199). Both rectangles are set
        // together so that a drag starts from a consistent state.
        g.rect = g.rect_unclipped = QRectF(0.05, 0.1, 0.1, 0.1);
    }
    void zoom(float z)
    {
        area.viewer->set_zoom_level(z);
        area.viewer->view->centerOn(200, 150);
    }
    // Mouse events at image pixel p.
    QMouseEvent event(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The handlers expect view coordinates. As they are called directly, points outside the
        // viewport or the image, such as (2100, 150), work too. mapFromScene returns whole view
        // pixels, so positions are exact at zoom 1 only.
        const QPointF at = area.viewer->view->mapFromScene(QPointF(p));
        return QMouseEvent(type, at, button, buttons, Qt::NoModifier);
    }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e = event(QEvent::MouseButtonPress, p, button, button);
        g.handle_press(&area, &e, image_rect);
    }
    void drag(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent e = event(QEvent::MouseMove, p, Qt::NoButton, buttons);
        // The final 0 leaves the aspect ratio free; a positive value ties the height to the width.
        g.handle_move(&area, &e, image_rect, 0);
    }
    void release(QPoint p)
    {
        QMouseEvent e = event(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        g.handle_release(&e);
    }
    QRect pixels() const
    {
        // Rounding removes the float error of the fractions, so that 99.9999 counts as pixel 100.
        return QRect(qRound(g.rect.x() * 2000), qRound(g.rect.y() * 1000), qRound(g.rect.width() * 2000),
                     qRound(g.rect.height() * 1000));
    }
};

TEST_F(grab_fixture, hover_zones_and_cursors)
{
    struct row
    {
        QPoint at;
        bool left, right, top, bottom, inside;
        Qt::CursorShape cursor;
    };
    // An edge zone reaches 10 pixels outward and 5 inward. For the left edge at 100 that is 90 to
    // 104, and for the right edge, which ends at 300, it is 295 to 309. The inside flag is
    // independent of the edge flags, but the cursor prefers an edge, and two edges give a
    // diagonal.
    for (const row& r : std::vector<row>{
             {{90, 150}, true, false, false, false, false, Qt::SizeHorCursor},
             {{104, 150}, true, false, false, false, true, Qt::SizeHorCursor},
             {{105, 150}, false, false, false, false, true, Qt::SizeAllCursor},
             {{295, 150}, false, true, false, false, true, Qt::SizeHorCursor},
             {{309, 150}, false, true, false, false, false, Qt::SizeHorCursor},
             {{310, 150}, false, false, false, false, false, Qt::OpenHandCursor},
             {{200, 95}, false, false, true, false, false, Qt::SizeVerCursor},
             {{103, 103}, true, false, true, false, true, Qt::SizeFDiagCursor},
             {{297, 103}, false, true, true, false, true, Qt::SizeBDiagCursor},
             {{297, 197}, false, true, false, true, true, Qt::SizeFDiagCursor},
             {{103, 197}, true, false, false, true, true, Qt::SizeBDiagCursor},
         }) {
        drag(r.at, Qt::NoButton);
        const auto where = testing::Message() << r.at.x() << "," << r.at.y();
        EXPECT_EQ(g.hover_left, r.left) << where;
        EXPECT_EQ(g.hover_right, r.right) << where;
        EXPECT_EQ(g.hover_top, r.top) << where;
        EXPECT_EQ(g.hover_bottom, r.bottom) << where;
        EXPECT_EQ(g.hover_inside, r.inside) << where;
        EXPECT_EQ(area.cursor().shape(), r.cursor) << where;
    }
    EXPECT_EQ(g.rect, QRectF(0.05, 0.1, 0.1, 0.1)); // hovering moves nothing

    // The zones are 10 screen pixels outward at every zoom: 20 image pixels at 0.5.
    zoom(0.5f);
    // 80 is 20 image pixels left of the edge, or 10 on screen at zoom 0.5, and still counts; 78 is
    // 11 on screen and does not.
    drag(QPoint(80, 150), Qt::NoButton);
    EXPECT_TRUE(g.hover_left);
    drag(QPoint(78, 150), Qt::NoButton);
    EXPECT_FALSE(g.hover_left);
}

TEST_F(grab_fixture, presses_choose_edges_corners_or_move)
{
    press(QPoint(97, 150));
    EXPECT_TRUE(g.grab_left);
    EXPECT_FALSE(g.grab_move);
    // The point lies inside the rectangle as well as in two edge zones; the edges win, so no move
    // starts.
    press(QPoint(103, 103));
    EXPECT_TRUE(g.grab_left && g.grab_top);
    EXPECT_FALSE(g.grab_move);
    press(QPoint(200, 150));
    EXPECT_TRUE(g.grab_move);
    // The offset is the rectangle's corner minus the pressed point: 100 - 200 = -100 and 100 - 150
    // = -50. It keeps the rectangle from jumping to the pointer when a move begins.
    EXPECT_EQ(g.grab_offset, QPoint(-100, -50));
    release(QPoint(200, 150));
    EXPECT_FALSE(g.grab_move);
    EXPECT_EQ(g.grab_offset, QPoint(0, 0));

    // A right press starts no drag; a following left-held move changes nothing.
    press(QPoint(200, 150), Qt::RightButton);
    EXPECT_FALSE(g.grab_move || g.grab_left || g.grab_right || g.grab_top || g.grab_bottom);
    drag(QPoint(400, 300));
    EXPECT_EQ(pixels(), QRect(100, 100, 200, 100));

    // A rectangle narrower than the inner zone: left wins over right.
    g.rect = g.rect_unclipped = QRectF(0.05, 0.1, 0.002, 0.1); // 4 pixels wide
    // The rectangle covers columns 100 to 103, so 102 lies within 5 pixels of both sides.
    press(QPoint(102, 150));
    EXPECT_TRUE(g.grab_left);
    EXPECT_FALSE(g.grab_right);
}

TEST_F(grab_fixture, drags_clamp_to_the_image_and_keep_minimum_sizes)
{
    press(QPoint(100, 150));
    drag(QPoint(500, 150)); // the left edge stops one pixel before the right one
    // The right edge stays at column 299 and the left one stops at 298, which leaves two columns.
    EXPECT_EQ(pixels(), QRect(298, 100, 2, 100));
    release(QPoint(500, 150));

    // The previous drag changed the rectangle, so it is put back before the next press chooses its
    // edges.
    g.rect = g.rect_unclipped = QRectF(0.05, 0.1, 0.1, 0.1);
    press(QPoint(101, 101));
    drag(QPoint(800, 800)); // the corner stops on the opposite corner
    // A corner drag may shrink the rectangle to one pixel, unlike the single-edge drag above.
    EXPECT_EQ(pixels(), QRect(299, 199, 1, 1));
    release(QPoint(800, 800));

    g.rect = g.rect_unclipped = QRectF(0.05, 0.1, 0.1, 0.1);
    press(QPoint(101, 150));
    drag(QPoint(-50, 150)); // the left edge stops at the image's first column
    // Only the left edge moves. Columns 0 to 299 make a width of 300.
    EXPECT_EQ(pixels(), QRect(0, 100, 300, 100));
    release(QPoint(-50, 150));

    // Moving past the right edge pushes the rectangle back, size unchanged.
    g.rect = g.rect_unclipped = QRectF(0.05, 0.1, 0.1, 0.1);
    press(QPoint(200, 150));
    drag(QPoint(2100, 150));
    // The pointer asks for x = 2100 - 100 = 2000; the last place where 200 columns fit is 2000 -
    // 200 = 1800.
    EXPECT_EQ(pixels(), QRect(1800, 100, 200, 100));
    // The same press goes on, so its offset still applies: x is 150 - 100 = 50, and y would be -40
    // - 50 = -90 and stops at 0. Having been pushed back before must not shift this result.
    drag(QPoint(150, -40));
    EXPECT_EQ(pixels(), QRect(50, 0, 200, 100));
    release(QPoint(150, -40));
}

TEST_F(grab_fixture, relative_geometry_of_a_two_corner_drag)
{
    g.rect = g.rect_unclipped = QRectF(0, 0, 1, 1);
    press(QPoint(0, 0));
    ASSERT_TRUE(g.grab_left && g.grab_top);
    // The top left corner goes to 500 / 2000 = 0.25 and 250 / 1000 = 0.25.
    drag(QPoint(500, 250));
    release(QPoint(500, 250));
    press(QPoint(1999, 999));
    ASSERT_TRUE(g.grab_right && g.grab_bottom);
    // The dragged pixel belongs to the selection, so the right side ends at 1500 and the bottom at
    // 750. The width is (1500 - 500) / 2000 = 0.5 and the height (750 - 250) / 1000 = 0.5.
    drag(QPoint(1499, 749));
    release(QPoint(1499, 749));
    EXPECT_DOUBLE_EQ(g.rect.x(), 0.25);
    EXPECT_DOUBLE_EQ(g.rect.y(), 0.25);
    EXPECT_DOUBLE_EQ(g.rect.width(), 0.5);
    EXPECT_DOUBLE_EQ(g.rect.height(), 0.5);
    // No edge was held back by the image border, so the clipped and unclipped rectangles agree.
    EXPECT_EQ(g.rect, g.rect_unclipped);

    // Pixel units: the same drag stores pixels.
    tl::grabbable_rect absolute;
    absolute.relative = false;
    absolute.rect = absolute.rect_unclipped = QRectF(0, 0, 2000, 1000);
    QMouseEvent p = event(QEvent::MouseButtonPress, QPoint(1999, 999), Qt::LeftButton, Qt::LeftButton);
    absolute.handle_press(&area, &p, image_rect);
    QMouseEvent m = event(QEvent::MouseMove, QPoint(1499, 749), Qt::NoButton, Qt::LeftButton);
    absolute.handle_move(&area, &m, image_rect, 0);
    // Pixels 0 to 1499 and 0 to 749 are selected, which gives 1500 x 750 with no division by the
    // image size.
    EXPECT_EQ(absolute.rect, QRectF(0, 0, 1500, 750));
}

TEST_F(grab_fixture, aspect_keeps_height_to_width)
{
    press(QPoint(299, 150)); // the right edge
    ASSERT_TRUE(g.grab_right);
    QMouseEvent e = event(QEvent::MouseMove, QPoint(399, 150), Qt::NoButton, Qt::LeftButton);
    // The right edge at 399 makes the width 399 - 100 + 1 = 300. The top stays at 100, so the
    // height grows downward to 150.
    g.handle_move(&area, &e, image_rect, 0.5f);
    EXPECT_EQ(pixels(), QRect(100, 100, 300, 150)); // height = width x 0.5
}

TEST_F(grab_fixture, an_empty_image_is_left_alone)
{
    // Fractions of an image without size would need a division by zero. The press must start no
    // grab, and the move must leave the rectangle as it was.
    const QRect nothing(0, 0, 0, 0);
    g.rect = g.rect_unclipped = QRectF(0, 0, 1, 1);
    QMouseEvent p = event(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    g.handle_press(&area, &p, nothing);
    QMouseEvent m = event(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    g.handle_move(&area, &m, nothing, 0);
    EXPECT_EQ(g.rect, QRectF(0, 0, 1, 1));
    EXPECT_FALSE(std::isnan(g.rect.x()));
    EXPECT_FALSE(g.grab_left || g.grab_top || g.grab_move);
}

} // namespace grabbable_rect_test
