/*
 * Checks the application-wide style, palette and fonts as they stand when the test runs; it sets
 * no style or palette itself, so the program's main must have done so.
 */
#include "tl/widgets/look.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

// The test main pins the look the same way the program does.
TEST(look, fusion_dark_palette_and_bundled_fonts)
{
    EXPECT_TRUE(tl::load_bundled_fonts());
    EXPECT_TRUE(QFontDatabase().families().contains("FreeSans"));
    EXPECT_TRUE(QFile::exists(":/images/FreeFont-COPYING.txt"));
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(47, 47, 47));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(198, 213, 210));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text).alpha(), 128);

    QWidget w;
    // QFontInfo names the font really matched, so a silent fallback to another family would fail
    // here.
    EXPECT_EQ(QFontInfo(w.font()).family(), "FreeSans");
    EXPECT_EQ(w.devicePixelRatioF(), 1.0);
}
