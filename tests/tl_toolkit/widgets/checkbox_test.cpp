/*
 * Checks the checkbox, label and text-field widgets by the style sheets they build and by pixels
 * from grab(). Apart from the scroll bar's, sheets are compared by prefix, suffix or substring, so
 * wording outside the quoted parts may change. Calling init again replaces the earlier sheet,
 * which lets one checkbox go through the branches in turn.
 */
#include "tl/widgets/checkbox.h"
#include "tl/widgets/label.h"
#include "tl/widgets/style_scrollbars.h"
#include "tl/widgets/text_fields.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(checkbox, default_sheet_uses_the_image_set)
{
    tl::checkbox c("text", nullptr, true);
    EXPECT_TRUE(c.isChecked());
    EXPECT_TRUE(c.styleSheet().startsWith("QCheckBox{spacing:4px;color:rgb(198,213,210);background:transparent;"));
    EXPECT_TRUE(c.styleSheet().contains("QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"));
}

TEST(checkbox, init_branches)
{
    tl::checkbox c("t");
    // A colour other than QColor(0,0,0,0) fills the indicator in both states and keeps its alpha;
    // no image paths are needed.
    c.init(2, QColor(10, 20, 30, 40), "", "", QColor(1, 2, 3));
    EXPECT_TRUE(c.styleSheet().contains("QCheckBox{spacing:2px;color:rgb(1,2,3);"));
    EXPECT_TRUE(c.styleSheet().contains("QCheckBox::indicator:unchecked{background-color:rgba(10,20,30,40);"));
    EXPECT_TRUE(c.styleSheet().contains("QCheckBox::indicator:checked{background-color:rgba(10,20,30,40);"));

    // An invalid QColor still reads as 0, 0, 0 with alpha 255, so it differs from transparent
    // black and gives an opaque black indicator.
    c.init(4, QColor(), "", "", QColor(1, 2, 3));
    EXPECT_TRUE(c.styleSheet().contains("background-color:rgba(0,0,0,255)")) << "only QColor(0,0,0,0) picks the images";

    c.init(4, QColor(0, 0, 0, 0), ":/c.png", ":/u.png", QColor(1, 2, 3));
    EXPECT_TRUE(c.styleSheet().contains("indicator:enabled:unchecked{image:url(:/u.png);"));
    EXPECT_TRUE(c.styleSheet().contains("indicator:!enabled:checked{image:url(:/c.png);"));

    // With only the checked path given, the unchecked state falls back to the built-in image.
    c.init(4, QColor(0, 0, 0, 0), ":/c.png", "", QColor(1, 2, 3));
    EXPECT_TRUE(c.styleSheet().contains("indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"));
    EXPECT_TRUE(c.styleSheet().contains("indicator:enabled:checked{image:url(:/c.png);"));

    c.init(4, QColor(0, 0, 0, 0), "", ":/u.png", QColor(1, 2, 3));
    EXPECT_FALSE(c.styleSheet().contains(":/u.png")) << "an unchecked image alone is ignored";
}

TEST(checkbox_special, half_size_image_and_text_position)
{
    checkbox_special c("Hello");
    ASSERT_EQ(checkbox_special::icon_checked.size(), QSize(38, 38));
    EXPECT_EQ(c.height(), 19);
    c.resize(100, 19);
    c.setChecked(true);
    QImage shot = c.grab().toImage();
    // The checked image (a filled box) covers (0, 0, 19, 19); the text starts at x 25.
    EXPECT_NE(QColor(shot.pixel(9, 9)), QColor(shot.pixel(21, 9)));
    // Scans columns from the image's right edge at 19 and stops after the first one holding a
    // pixel brighter than grey 90. If none is found the value stays -1 and fails the lower bound.
    // The three pixels of slack above 25 leave room for the blank edge of the first letter.
    int first_text = -1;
    for (int x = 19; x < 100 && first_text < 0; ++x)
        for (int y = 0; y < 19; ++y)
            if (qGray(shot.pixel(x, y)) > 90)
                first_text = x;
    EXPECT_GE(first_text, 25);
    EXPECT_LE(first_text, 28);
}

TEST(label, hook_replaces_the_text)
{
    tl::label l("XXXXXXXX");
    l.resize(60, 20);
    l.custom_paint = [](QPainter& p) { p.fillRect(0, 0, 60, 20, Qt::blue); };
    QImage shot = l.grab().toImage();
    for (int x = 0; x < 60; x += 7)
        EXPECT_EQ(QColor(shot.pixel(x, 10)), QColor(Qt::blue));
}

TEST(text_fields, sheets_and_scroll_bars)
{
    tl::lineedit e;
    EXPECT_TRUE(e.styleSheet().contains("border: 1px solid rgb(99,99,99);"));
    e.border_color = QColor(200, 10, 20);
    e.update_style();
    // Qt style sheets write the :: of a namespaced class as two dashes, so this selector matches
    // tl::lineedit.
    EXPECT_TRUE(e.styleSheet().startsWith("tl--lineedit{    background:rgb(38,38,38);"));
    EXPECT_TRUE(e.styleSheet().contains("border: 1px solid rgb(200,10,20);"));

    tl::textedit t("hi");
    EXPECT_TRUE(t.styleSheet().startsWith("tl--textedit{"));
    EXPECT_TRUE(t.styleSheet().endsWith(tl::scrollbar_corner_sheet));
    EXPECT_EQ(t.verticalScrollBar()->styleSheet(), tl::scrollbar_sheet_vertical);
    ASSERT_NE(t.findChild<QStyle*>(), nullptr);
    EXPECT_TRUE(t.findChild<QStyle*>()->inherits("QFusionStyle"));
    tl::style_scrollbars(&t);
    // The constructor added the corner sheet once and this call appended it again, so repeated
    // calls make the sheet grow.
    EXPECT_EQ(t.styleSheet().count(tl::scrollbar_corner_sheet), 2);
    t.resize(200, 60);
    t.setPlainText(QString("line\n").repeated(40));
    t.show();
    EXPECT_EQ(t.verticalScrollBar()->sizeHint().width(), 11);
}
