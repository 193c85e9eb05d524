/*
 * Drives the toolkit's push buttons with synthetic mouse events, without showing a window, and
 * checks flags, style-sheet text and grabbed pixels. A plain button flashes by swapping its style
 * sheet, while one built with a rectangle keeps its sheet and paints a frame. Toggle buttons are
 * joined by make_group, and from then on checking or destroying one member affects the others
 * through the shared group.
 */
#include "tl/widgets/button.h"
#include "wait_until.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(button, click_flashes_and_does_not_stay_down)
{
    tl::button b("b");
    EXPECT_EQ(b.styleSheet(), "border:none;margin:2px 2px 2px 2px;");
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    b.resize(50, 20);
    QSignalSpy clicked(&b, &QPushButton::clicked);
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isDown());
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isDown());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(b.highlighted);
    // A 2px border without margin takes the same room as a 2px margin without border, so the text
    // does not move during the flash.
    EXPECT_EQ(b.styleSheet(), "border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;");
    EXPECT_EVENTUALLY((b.highlighted) == (false), 2000);
    EXPECT_EQ(b.styleSheet(), "border:none;margin:2px 2px 2px 2px;");
}

TEST(button, rectangle_form_paints_its_frame)
{
    tl::button b(nullptr, QRect(0, 0, 40, 20));
    // The two-point QRect has inclusive corners: 37 wide, 17 high, top edge on row 4, where the
    // pixel is sampled below.
    EXPECT_EQ(b.highlight_rect, QRect(QPoint(4, 4), QPoint(40, 20)));
    b.resize(50, 30);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.styleSheet(), "border:none;margin:2px 2px 2px 2px;") << "no style-sheet flash";
    QImage shot = b.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 4)), QColor(222, 222, 222));

    tl::button_html html("<b>bold</b>");
    EXPECT_FALSE(html.highlight_rect.isValid());
    EXPECT_FALSE(html.icon().isNull());
    EXPECT_GT(html.iconSize().width(), 0);
}

TEST(button_toggle, exclusive_group_rules)
{
    tl::button_toggle a("a"), b("b"), c("c");
    tl::button_toggle::make_group({&a, &b, &c}, true);
    a.setChecked(true);
    a.setChecked(false);
    EXPECT_TRUE(a.isChecked()) << "the only checked member of an exclusive group stays checked";
    b.setChecked(true);
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(b.isChecked());
    EXPECT_TRUE(b.highlighted);

    // Clicking the checked member of an exclusive group keeps it checked.
    b.resize(30, 20);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isChecked());
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(c.isChecked());
    EXPECT_FALSE(b.isChecked());

    tl::button_toggle only("o");
    // No group is made here, so the flag is set by hand; the check then turns on the lone
    // unchecked button.
    only.exclusive = true;
    only.group_integrity_check(false);
    EXPECT_TRUE(only.isChecked());
}

TEST(button_toggle, member_leaves_its_group_when_destroyed)
{
    tl::button_toggle a("a");
    {
        tl::button_toggle b("b");
        tl::button_toggle::make_group({&a, &b}, false);
        EXPECT_EQ(a.group->size(), 2u);
    }
    // The destroyed button has taken itself out of the group. A pointer left behind would dangle
    // when setChecked next goes through the members.
    EXPECT_EQ(a.group->size(), 1u);
    a.setChecked(true);
    EXPECT_TRUE(a.isChecked());
}

TEST(button_toggle_switch, sheet_follows_state)
{
    tl::button_toggle_switch s(":/off.png", ":/on.png");
    EXPECT_TRUE(s.styleSheet().startsWith("QPushButton{background-image:url(:/off.png);}"));
    s.resize(30, 20);
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_TRUE(s.isChecked());
    EXPECT_TRUE(s.styleSheet().startsWith("QPushButton{background-image:url(:/on.png);}"));
}

TEST(button_custom, paints_only_its_hook)
{
    tl::button_custom b("text");
    b.resize(20, 20);
    // The fill covers the whole button, so a red centre also shows that no text was drawn over it.
    b.custom_paint = [](QPainter& p) { p.fillRect(0, 0, 20, 20, Qt::red); };
    EXPECT_EQ(QColor(b.grab().toImage().pixel(10, 10)), QColor(Qt::red));
}
