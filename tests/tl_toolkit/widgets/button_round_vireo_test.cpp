/*
 * Checks the painting of the rounded button and the animated plus button by grabbing them into
 * images and probing single pixels. Widgets get a fixed size first, so icon, text, outline and
 * spinner positions can be worked out by hand. Solid red icons make the icon easy to tell from the
 * light text and spinner. Timers and animations need a running event loop, so those tests wait for
 * a condition instead of reading the state at once.
 */
#include "tl/widgets/button_round_vireo.h"
#include "wait_until.h"

#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace button_round_vireo_test {

QString write_icon(QTemporaryDir const& dir, int w, int h)
{
    QImage icon(w, h, QImage::Format_ARGB32);
    icon.fill(QColor(255, 0, 0));
    // The size is part of the name, so icons of different shapes can share one directory.
    QString path = dir.filePath(QString("icon_%1x%2.png").arg(w).arg(h));
    icon.save(path);
    return path;
}

// The dimmed icon colour (120, 0, 0) fails this test, so it also tells an enabled icon from a
// disabled one.
bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool whitish(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The first column from x0 on whose pixels in the rows 8..20 hold a bright pixel.
int first_bright_column(QImage const& shot, int x0)
{
    for (int x = x0; x < shot.width(); ++x)
        for (int y = 8; y < 20; ++y)
            if (qGray(shot.pixel(x, y)) > 150)
                return x;
    return -1;
}

TEST(button_round_vireo, geometry_of_a_120_by_28_button)
{
    QTemporaryDir dir;
    button_round_vireo b("Create", write_icon(dir, 14, 14));
    b.resize(120, 28);
    QImage shot = b.grab().toImage();

    // Rounded rectangle (1, 1, 118, 26) with radius 12: outline on the edges,
    // background outside the corners.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    // Pixel (3, 3) lies about 13.4 from the corner's centre (13, 13), just beyond the radius of
    // 12.
    EXPECT_EQ(qAlpha(shot.pixel(3, 3)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(119, 0)), 0);
    EXPECT_NEAR(qGray(shot.pixel(60, 1)), 100, 25);
    EXPECT_NEAR(qGray(shot.pixel(1, 14)), 100, 25);
    EXPECT_NEAR(qGray(shot.pixel(118, 14)), 100, 25);
    EXPECT_GT(qAlpha(shot.pixel(60, 14)), 250);

    // Icon box from x 11, vertically centred (top 7); text from x 30.
    EXPECT_TRUE(reddish(shot.pixel(11, 7)));
    // A 14 x 14 icon covers x 11 to 24 and y 7 to 20, as (28 - 14) / 2 = 7. The probes below sit
    // one pixel outside it.
    EXPECT_TRUE(reddish(shot.pixel(24, 20)));
    EXPECT_FALSE(reddish(shot.pixel(10, 14)));
    EXPECT_FALSE(reddish(shot.pixel(25, 14)));
    EXPECT_FALSE(reddish(shot.pixel(17, 6)));
    int const text_x = first_bright_column(shot, 26);
    // A glyph may begin a little right of its origin, hence the slack of two pixels.
    EXPECT_GE(text_x, 30);
    EXPECT_LE(text_x, 32);

    // Spinning: arc of diameter 18 round (18, 14), stop square 9 x 9 at (14, 10), no icon.
    b.startSpinner();
    shot = b.grab().toImage();
    EXPECT_TRUE(whitish(shot.pixel(14, 10)));
    EXPECT_TRUE(whitish(shot.pixel(22, 18)));
    EXPECT_FALSE(whitish(shot.pixel(13, 14)));
    EXPECT_FALSE(reddish(shot.pixel(11, 7)));
    EXPECT_TRUE(whitish(shot.pixel(18, 5))) << "the arc starts at the top";
    // Seen from (18, 14) this pixel is about 69 degrees clockwise from the top, just inside the
    // arc; its mirror image (10, 11) must stay dark.
    EXPECT_TRUE(whitish(shot.pixel(26, 11))) << "and runs 75 degrees clockwise";
    EXPECT_FALSE(whitish(shot.pixel(10, 11))) << "nothing on the left";
    // The arc reaches x 27, so the search starts at 28. The text must not move when the spinner
    // replaces the icon.
    EXPECT_EQ(first_bright_column(shot, 28), text_x);
    b.stopSpinner();
    EXPECT_FALSE(b.spinner_timer.isActive());
}

TEST(button_round_vireo, icon_aspect_tints_and_size_hint)
{
    QTemporaryDir dir;
    button_round_vireo wide("", write_icon(dir, 28, 14));
    // The 28 x 14 icon is halved to fit the 14-pixel box. It starts at x (40 - 14) / 2 = 13 and y
    // (28 - 7) / 2 = 10.5, rounded up to 11.
    wide.resize(40, 28);
    QImage shot = wide.grab().toImage();
    // 14 x 7 centred: x 13..26, y 11..17.
    EXPECT_TRUE(reddish(shot.pixel(13, 11)));
    EXPECT_TRUE(reddish(shot.pixel(26, 17)));
    EXPECT_FALSE(reddish(shot.pixel(19, 10)));
    EXPECT_FALSE(reddish(shot.pixel(19, 18)));

    button_round_vireo tall("", write_icon(dir, 7, 14));
    tall.resize(40, 28);
    shot = tall.grab().toImage();
    // 7 x 14: x 17..23, y 7..20.
    EXPECT_TRUE(reddish(shot.pixel(17, 7)));
    EXPECT_TRUE(reddish(shot.pixel(23, 20)));
    EXPECT_FALSE(reddish(shot.pixel(16, 14)));
    EXPECT_FALSE(reddish(shot.pixel(24, 14)));

    EXPECT_EQ(wide.icon_warm.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(wide.icon_dimmed.pixel(0, 0), qRgba(120, 0, 0, 255));
    wide.setEnabled(false);
    shot = wide.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(19, 13)), QColor(120, 0, 0));

    button_round_vireo text_only("Text");
    QPushButton plain("Text");
    // With the same sheet on an ordinary button, font and platform cancel out and only the added
    // size remains.
    plain.setStyleSheet(text_only.styleSheet());
    EXPECT_EQ(text_only.sizeHint(), plain.sizeHint() + QSize(10, 4));
    QPushButton empty("");
    empty.setStyleSheet(wide.styleSheet());
    EXPECT_EQ(wide.sizeHint().width(), empty.sizeHint().width() + 14);
}

TEST(button_round_vireo, a_caption_too_long_for_its_width_ends_in_an_ellipsis)
{
    QTemporaryDir dir;
    QString const icon = write_icon(dir, 14, 14);
    struct row { char const* caption; bool with_icon; int width; bool whole; };
    row const rows[] = {
        {"Get Image", false, 112, true},
        {"Hauptbild übernehmen und weiter", false, 140, false},
        {"Create", true, 140, true},
        {"Erstellen mit allen Referenzbildern", true, 140, false},
    };
    for (row const& r : rows) {
        QString const caption = QString::fromUtf8(r.caption);
        button_round_vireo b(caption, r.with_icon ? icon : QString());
        b.resize(r.width, 24);
        // The text area the button is expected to use: from x 30 beside an icon, otherwise one
        // pixel in from each side. A width of 140 leaves 109 pixels with an icon.
        QRect const box = r.with_icon ? QRect(30, 1, r.width - 31, 22) : QRect(1, 1, r.width - 2, 22);
        QString const shown = b.shown_text(box);
        if (r.whole) {
            EXPECT_EQ(shown, caption);
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(b.fontMetrics().horizontalAdvance(shown), box.width() + 2);
        // What is painted is the shortened caption.
        button_round_vireo shortened(shown, r.with_icon ? icon : QString());
        shortened.resize(b.size());
        // A caption that already fits is painted unchanged, so equal images show that painting
        // uses the same shortened text as shown_text.
        EXPECT_EQ(b.grab().toImage(), shortened.grab().toImage()) << r.caption;
    }
}

TEST(button_round_vireo, text_only_button_spins)
{
    button_round_vireo b("Busy");
    b.resize(100, 28);
    b.startSpinner();
    EXPECT_TRUE(b.spinner_timer.isActive());
    EXPECT_EVENTUALLY(b.spinner_angle >= 24, 3000);
    b.stopSpinner();
    int const angle = b.spinner_angle;
    // Runs the event loop, so a timer that was still active would get the chance to move the
    // angle.
    QTest::qWait(120);
    EXPECT_EQ(b.spinner_angle, angle);
}

TEST(animated_plus_button, turns_to_cross_and_back)
{
    AnimatedPlusButton b;
    b.resize(28, 28);
    ASSERT_FALSE(b.icon.isNull());
    b.animateToCancel();
    EXPECT_TRUE(b.cancel_mode);
    EXPECT_EQ(b.rotation_animation->state(), QAbstractAnimation::Running);
    // A second call while the turn is running must not add another 45 degrees.
    b.animateToCancel();
    EXPECT_EQ(b.rotation_animation->endValue().toDouble(), 45.0);
    EXPECT_EVENTUALLY((b.rotationAngle()) == (45.0), 2000);
    EXPECT_EQ(b.toolTip(), "Cancel creating new category");
    // Grabbed only after the turn has ended; an image from halfway would fit neither shape.
    QImage cross = b.grab().toImage();

    b.animateToPlus();
    EXPECT_EVENTUALLY((b.rotationAngle()) == (0.0), 2000);
    EXPECT_EQ(b.toolTip(), "Create new category");
    QImage plus = b.grab().toImage();
    // The plus has its vertical bar through the centre column; the cross does not.
    EXPECT_TRUE(whitish(plus.pixel(13, 9)));
    EXPECT_TRUE(whitish(plus.pixel(14, 18)));
    EXPECT_FALSE(whitish(cross.pixel(13, 9)));
    int arm = 0;
    for (int d = -1; d <= 1; ++d)
        arm = std::max(arm, qGray(cross.pixel(10 + d, 10 - d)));
    EXPECT_GT(arm, 180) << "an arm of the cross";

    // A disabled plus button keeps the enabled look.
    b.setEnabled(false);
    EXPECT_EQ(b.grab().toImage(), plus);
}

} // namespace button_round_vireo_test
