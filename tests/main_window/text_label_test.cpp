/*
 * Checks the geometry and drawing of text labels: font size, keeping the box inside the image,
 * placing the bar, and the box of an empty label. The placement test hands the same anchor and
 * edge flags from call to call, so its steps depend on their order.
 */
#include "text_label.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace text_label_test {

TEST(TextLabel, font_is_one_percent_of_the_image_sides_at_least_twenty_pixels)
{
    QFont const base("FreeSans");
    // One percent of 4000 + 3000 is 70. For 400 x 300 it would be 7, which the minimum lifts to
    // 20. The last argument scales after that minimum, with a floor of its own: 20 * 0.001 still
    // gives 1 pixel.
    EXPECT_EQ(vireo::text_label_font(base, 0.02f, QSize(4000, 3000), 1.0).pixelSize(), 70);
    EXPECT_EQ(vireo::text_label_font(base, 0.02f, QSize(400, 300), 1.0).pixelSize(), 20);
    EXPECT_EQ(vireo::text_label_font(base, 0.02f, QSize(4000, 3000), 0.5).pixelSize(), 35);
    EXPECT_EQ(vireo::text_label_font(base, 0.02f, QSize(400, 300), 0.001).pixelSize(), 1);
    EXPECT_TRUE(vireo::text_label_font(base, 0.02f, QSize(400, 300), 1.0).bold());
}

TEST(TextLabel, box_kept_inside_the_image_and_glued_to_the_right_and_bottom)
{
    QSizeF const image(400, 300);
    QPointF anchor(390, 100);
    bool right = false, bottom = false;
    // The box would reach 390 + 60 = 450 in an image 400 wide, so x becomes 400 - 60 = 340 and the
    // right flag is set.
    EXPECT_TRUE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(60, 40), image));
    EXPECT_EQ(anchor, QPointF(340, 100));
    EXPECT_TRUE(right);
    EXPECT_FALSE(bottom);
    // Placed: nothing moves.
    EXPECT_FALSE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(60, 40), image));
    // Growing moves it left; shrinking keeps it at the edge.
    EXPECT_TRUE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(100, 40), image));
    EXPECT_EQ(anchor.x(), 300);
    // At x = 300 a box 50 wide would fit where it is. Only the right flag from the earlier calls
    // moves it to 400 - 50 = 350.
    EXPECT_TRUE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(50, 40), image));
    EXPECT_EQ(anchor.x(), 350);

    // Past the top-left edge: moved in, unpinned.
    anchor = QPointF(-5, -8);
    EXPECT_TRUE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(50, 40), image));
    EXPECT_EQ(anchor, QPointF(0, 0));
    EXPECT_FALSE(right);

    anchor = QPointF(10, 280);
    // 280 + 40 passes the height of 300, so y becomes 260 and the bottom flag is set, while x
    // stays.
    EXPECT_TRUE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(50, 40), image));
    EXPECT_EQ(anchor, QPointF(10, 260));
    EXPECT_TRUE(bottom);

    // A box as large as the image is not clamped at all.
    anchor = QPointF(390, 290);
    right = bottom = false;
    EXPECT_FALSE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(400, 40), image));
    EXPECT_FALSE(vireo::keep_text_label_inside(anchor, right, bottom, QSizeF(40, 300), image));
    EXPECT_EQ(anchor, QPointF(390, 290));
}

TEST(TextLabel, bar_sits_above_the_anchor_inside_the_view)
{
    QSize const bar(300, 40), view(800, 600);
    // The bar's 40 pixels and a gap of 10 put it at 300 - 50 = 250. The next two keep 20 pixels
    // from the view's edges: 30 - 50 is raised to 20, and x = 700 is held at 800 - 300 - 20 = 480.
    EXPECT_EQ(vireo::text_bar_position({100, 300}, bar, view), QPoint(100, 250));
    EXPECT_EQ(vireo::text_bar_position({5, 30}, bar, view), QPoint(20, 20));
    EXPECT_EQ(vireo::text_bar_position({700, 300}, bar, view), QPoint(480, 250));
    // An anchor in the view's last 10 pixels lifts the bar further.
    EXPECT_EQ(vireo::text_bar_position({100, 595}, bar, view), QPoint(100, 545 - 6));
}

TEST(TextLabel, empty_label_is_a_white_box_of_the_margins)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QFont const font = vireo::text_label_font(QFont("FreeSans"), 0.02f, QSize(200, 200), 1.0);
    QRect const text = vireo::text_label_text_rect(font, QString(), QPoint(50, 60));
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter p(&image);
        vireo::draw_text_label(p, font, QString(), text, 1.0);
    }
    // The box starts at the text's corner and is 20 larger each way. QRect's bottomRight is the
    // last pixel inside, so one step beyond it must still be transparent.
    QRect const box(text.topLeft(), QSize(text.width() + 20, text.height() + 20));
    EXPECT_GE(box.width(), 20);
    EXPECT_EQ(image.pixel(box.topLeft()), qRgba(255, 255, 255, 255));
    EXPECT_EQ(image.pixel(box.bottomRight()), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(box.bottomRight() + QPoint(1, 1))), 0);
    EXPECT_EQ(qAlpha(image.pixel(box.topLeft() - QPoint(1, 1))), 0);
}

} // namespace text_label_test
