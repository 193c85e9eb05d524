/*
 * Checks how the faders map values to slider positions, choose image frames, format captions and
 * report user actions. Recorders are hooked into a fader's callbacks and collect the values
 * passed, so a test can count calls as well as compare them. Some callbacks run at once, while
 * others wait for the event loop; for those the test first expects silence and then waits with
 * EXPECT_EVENTUALLY. Painting is checked by rendering the widget and comparing it with a cut-out
 * of its frame sheet.
 */
#include "tl/widgets/fader.h"
#include "wait_until.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/fader_normal_vertical_texts.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fader_test {

// Collects the values a fader callback receives. The hook captures this, so the recorder must
// neither move nor die while the fader can still call it.
struct recorder
{
    std::vector<float> values;
    std::function<void(float)> hook()
    {
        return [this](float v) { values.push_back(v); };
    }
};

TEST(fader, linear_values_clamp_and_repeats_are_ignored)
{
    tl::fader f(-1000, 1000, 0, false, ":/gui/fader/slider_knob.png");
    recorder r;
    f.on_value_changed = r.hook();
    EXPECT_EQ(f.setValue_float(1500, true), 1000);
    // 1000.7 clamps to the 1000 already set, so the hook stays silent and the list keeps its
    // single entry.
    EXPECT_EQ(f.setValue_float(1000.7f, true), 1000);
    EXPECT_EQ(r.values, std::vector<float>{1000});
    EXPECT_EQ(f.last_value, 1000);
    // With false as second argument the value still clamps and moves, but the hook is not called.
    f.setValue_float(-4000, false);
    EXPECT_EQ(f.value(), -1000);
    EXPECT_EQ(r.values.size(), 1u);
}

TEST(fader, logarithmic_positions)
{
    tl::fader f(1, 1000, 10, true, ":/gui/fader/slider_knob.png");
    EXPECT_EQ(f.minimum(), 0);
    // Positions are the base-10 logarithm times 100000: 1 gives 0, 10 gives 100000, 100 gives
    // 200000 and 1000 gives 300000.
    EXPECT_EQ(f.maximum(), 300000);
    EXPECT_EQ(f.value(), 100000);
    recorder r;
    f.on_value_changed = r.hook();
    EXPECT_EQ(f.setValue_float(100, true), 200000);
    EXPECT_EQ(f.setValue_float(100.3f, true), 200000); // both round to 100
    EXPECT_EQ(r.values, std::vector<float>{100});
    EXPECT_NEAR(f.value_float(), 100, 1e-3);
}

TEST(fader, degenerate_ranges_stay_finite)
{
    // A logarithmic fader that starts at zero: no log of zero anywhere.
    tl::fader_small log_from_zero(0, 100, 0, true);
    EXPECT_LT(log_from_zero.minimum(), log_from_zero.maximum());
    // A value below the range has no logarithm either; it must end at the minimum position, which
    // still converts back to a finite value.
    log_from_zero.setValue_float(-5, true);
    EXPECT_EQ(log_from_zero.value(), log_from_zero.minimum());
    EXPECT_TRUE(std::isfinite(log_from_zero.value_float()));
    EXPECT_EQ(log_from_zero.frame_index(121), 0);

    // An empty range paints frame 0 and places knob and mark at the left.
    tl::fader_small flat(5, 5, 5, false);
    // The span is 5 - 5 = 0, so a plain division would be 0 / 0; the fraction is defined as 0
    // here.
    EXPECT_EQ(flat.fraction(), 0.0f);
    EXPECT_EQ(flat.frame_index(121), 0);
    EXPECT_FALSE(flat.grab().isNull());
    tl::fader_long_round round(3, 3, 3, false, "Level: %1", 1, true, 0, 0, 0);
    EXPECT_FALSE(round.grab().isNull());
}

TEST(fader, right_release_returns_to_default_and_every_release_ends_once)
{
    tl::fader_small f(0, 1000, 400, false);
    f.resize(81, 12);
    f.setValue_float(900, false);
    recorder changed, pressed;
    f.on_value_changed = changed.hook();
    f.on_press = pressed.hook();
    QSignalSpy released(&f, &QSlider::sliderReleased);

    // The press reports the value it found, 900, and the release brings back the default 400 given
    // to the constructor.
    QTest::mouseClick(&f, Qt::RightButton, Qt::NoModifier, QPoint(40, 6));
    EXPECT_EQ(f.value(), 400);
    // One right click passes the default to the hook twice, so a hook has to cope with a repeated
    // value.
    EXPECT_EQ(changed.values, (std::vector<float>{400, 400}));
    EXPECT_EQ(pressed.values, std::vector<float>{900});
    EXPECT_EQ(released.count(), 1);

    bool right = false;
    f.on_release_right = [&] { right = true; };
    // With on_release_right set, the hook takes the place of the return to the default, and the
    // value stays at 900. The release signal is still sent.
    f.setValue_float(900, false);
    QTest::mouseClick(&f, Qt::RightButton, Qt::NoModifier, QPoint(40, 6));
    EXPECT_TRUE(right);
    EXPECT_EQ(f.value(), 900);
    EXPECT_EQ(released.count(), 2);

    // A click on the groove that moves the slider still ends with one release.
    recorder left, deferred;
    f.on_release_left = left.hook();
    f.on_release_deferred = deferred.hook();
    QTest::mouseClick(&f, Qt::LeftButton, Qt::NoModifier, QPoint(2, 6));
    EXPECT_EQ(released.count(), 3);
    EXPECT_EQ(left.values.size(), 1u);
    // on_release_left has already run when mouseClick returns, but the deferred hook has not; it
    // needs a turn of the event loop and then gets the value the click left.
    EXPECT_TRUE(deferred.values.empty());
    EXPECT_EVENTUALLY((deferred.values.size()) == (size_t(1)), 5000);
    EXPECT_EQ(deferred.values[0], f.value_float());
}

TEST(fader, wheel_and_keys_are_swallowed_and_drags_reach_the_hook_once)
{
    tl::fader_small f(0, 100, 50, false);
    recorder r;
    f.on_value_changed = r.hook();
    // The event carries one wheel notch up, 120. Neither it nor the arrow key may move the fader
    // from 50.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &wheel);
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(f.value(), 50);

    f.QSlider::setValue(70); // as a drag does
    // Two paints before the event loop runs must still lead to a single hook call.
    f.grab();
    f.grab();
    EXPECT_TRUE(r.values.empty()); // deferred to the event loop
    EXPECT_EVENTUALLY((r.values.size()) == (size_t(1)), 5000);
    EXPECT_EQ(r.values[0], 70);
}

TEST(fader, small_fader_draws_the_frame_of_its_position)
{
    tl::fader_small f(0, 100, 0, false);
    EXPECT_EQ(f.size(), QSize(81, 12));
    EXPECT_EQ(f.sizeHint(), QSize(81, 12));
    EXPECT_EQ(f.handle_image.size(), QSize(85, 3872));
    // DrawChildren without DrawWindowBackground leaves the widget's background out, so transparent
    // parts of the frame stay transparent and the picture can be compared pixel by pixel.
    auto drawn = [&f] {
        QImage out(81, 12, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        f.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
        return out;
    };
    auto frame = [](const QImage& sheet, int i) {
        // The sheet stacks 121 frames of 85 x 32, which makes 3872 rows. Cutting 2 columns at each
        // side and 10 rows above and below leaves the 81 x 12 widget; frame 120 starts at row
        // 3840.
        return sheet.copy(2, 32 * i + 10, 81, 12).convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(drawn(), frame(f.handle_image, 0));
    f.setValue_float(100, false);
    // The maximum selects the last of 121 frames, index 120, not 121.
    EXPECT_EQ(f.frame_index(121), 120);
    EXPECT_EQ(drawn(), frame(f.handle_image, 120));
    EXPECT_NE(frame(f.handle_image, 0), frame(f.handle_image, 120));
    f.setEnabled(false);
    // Disabling changes the sheet but not the frame index.
    EXPECT_EQ(drawn(), frame(f.disabled_image, 120));
}

TEST(fader, vertical_fader_sheets)
{
    tl::fader_normal_vertical marked(0, 10, 5, false, true), plain(0, 10, 5, false, false);
    EXPECT_EQ(marked.size(), QSize(22, 230));
    EXPECT_EQ(marked.orientation(), Qt::Vertical);
    // The vertical sheets lay their frames side by side: 121 frames of 40 columns make 4840.
    EXPECT_EQ(marked.handle_image.size(), QSize(4840, 250));
    EXPECT_EQ(plain.handle_image.size(), QSize(4840, 250));
    EXPECT_NE(marked.handle_image, plain.handle_image);
    // 5 is halfway through 0 to 10, and 0.5 x 120 gives frame 60.
    EXPECT_EQ(marked.frame_index(121), 60);
}

TEST(fader, long_round_shows_mapped_values)
{
    // The last three numbers are the values shown at the minimum, the middle and the maximum, with
    // linear steps between. Position 500 is halfway from 0 to 1000, so it shows 1 + 0.5 x (1.5 -
    // 1) = 1.25. The 2 sets the number of decimals.
    tl::fader_long_round contrast(-1000, 1000, 0, false, "Contrast: %1", 2, false, 0.5f, 1, 1.5f);
    tl::fader_long_round luminance(-12500, 12500, 0, false, "Luminance: %1", 2, false, -1, 0, 1);
    struct row
    {
        tl::fader_long_round* fader;
        int position;
        QString shown;
    };
    for (const row& r : std::vector<row>{{&contrast, 500, " 1.25"},
                                         {&contrast, -1000, " 0.50"},
                                         {&contrast, 0, " 1.00"},
                                         {&luminance, 6250, " 0.50"}}) {
        r.fader->setValue_float(float(r.position), false);
        // The caption is split after the colon, so the second part keeps the leading blank.
        EXPECT_EQ(r.fader->caption_parts().second, r.shown) << r.position;
    }
    EXPECT_EQ(contrast.caption_parts().first, "Contrast:");
    EXPECT_EQ(contrast.height(), 44);

    // With all three mapped values zero, the fader's own value is shown.
    tl::fader_long_round plain(0, 10, 5, false, "Level %1", 0, true, 0, 0, 0);
    plain.value_color = Qt::red;
    EXPECT_EQ(plain.caption_parts().first, "Level 5"); // no ":": shown whole
    EXPECT_EQ(plain.width(), 258);
    // display_value changes only the text: 5 is shown as 50 while the fader keeps its value.
    plain.display_value = [](float v) { return v * 10; };
    EXPECT_EQ(plain.caption_parts().first, "Level 50");
    EXPECT_FALSE(plain.grab().isNull());

    tl::fader_long_round bare(0, 10, 5, false, QString(), 0, false, 0, 0, 0);
    // Without a caption the height falls from 44 to 24.
    EXPECT_EQ(bare.height(), 24);
}

} // namespace fader_test

namespace fader_test {

TEST(fader, vertical_with_captions)
{
    struct row
    {
        QString top, bottom;
        int height;
    };
    // Each caption that is not empty adds 20 to the slider's height of 230, so two give 270.
    for (const row& r : std::vector<row>{{"max", "min", 270}, {"max", "", 250}, {"", "min", 250}, {"", "", 230}}) {
        tl::fader_normal_vertical_texts f(0, 10, 5, false, true, r.top, r.bottom);
        EXPECT_EQ(f.size(), QSize(22, r.height)) << r.top.toStdString() << "/" << r.bottom.toStdString();
        ASSERT_NE(f.fader, nullptr);
        f.show();
        // The child's size and place are read only after the window is exposed, when the layout
        // has been applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(f.fader->size(), QSize(22, 230));
        // Only the top caption pushes the slider down; a bottom caption leaves it at 0.
        EXPECT_EQ(f.fader->y(), r.top.isEmpty() ? 0 : 20);
    }
}

} // namespace fader_test
