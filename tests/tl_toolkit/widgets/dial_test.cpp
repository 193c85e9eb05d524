#include "tl/widgets/dial.h"
#include "wait_until.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace dial_test {

TEST(dial, starts_at_its_default_with_defined_values)
{
    tl::dial d(0, 1, 0.5, nullptr);
    EXPECT_EQ(d.value(), 500);
    EXPECT_EQ(d.frame_index(), 30);
    EXPECT_EQ(d.last_value, 0.5f);
    EXPECT_EQ(d.current_value, 0.5f);
    EXPECT_EQ(d.knob_image.size(), QSize(69, 4209));
    EXPECT_EQ(d.focusPolicy(), Qt::NoFocus);

    tl::dial ends(0, 255, 0, nullptr);
    EXPECT_EQ(ends.frame_index(), 0);
    ends.setValue_float(255);
    EXPECT_EQ(ends.frame_index(), 60);
}

TEST(dial, accepts_new_values_in_range_once)
{
    tl::dial d(0, 10, 1, 2.0f, 8.0f, nullptr);
    std::vector<float> seen;
    d.on_value_changed = [&](float v) { seen.push_back(v); };
    d.setValue_float(5);
    d.setValue_float(5);
    d.setValue_float(9); // outside the accepted range
    EXPECT_EQ(seen, std::vector<float>{5});
    EXPECT_EQ(d.value(), 5000);

    // A drag moves the position; the hook hears of it without any painting.
    d.QDial::setValue(6500);
    EXPECT_EQ(seen.back(), 6.5f);
    EXPECT_EQ(d.current_value, 6.5f);
    const size_t before = seen.size();
    d.grab();
    EXPECT_EQ(seen.size(), before);

    // A right-button release restores the default when it is accepted.
    d.accept_min = 0;
    QTest::mouseClick(&d, Qt::RightButton);
    EXPECT_EQ(d.value(), 1000);
    EXPECT_EQ(seen.back(), 1.0f);
}

TEST(dial, bound_text_field)
{
    tl::dial d(0, 200, 0.5, nullptr);
    tl::dial_text field(0, 200, "%1");
    d.set_line_edit(&field);
    EXPECT_EQ(field.dial, &d);
    EXPECT_EQ(field.text(), "0.50");
    for (auto [v, text] : std::vector<std::pair<float, QString>>{{12.5f, "12.5"}, {150, "150"}, {3, "3.00"}}) {
        d.setValue_float(v);
        EXPECT_EQ(field.text(), text) << v;
    }

    // Typing changes nothing until the field gives up the focus.
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    EXPECT_EVENTUALLY(field.hasFocus(), 5000);
    field.selectAll();
    QTest::keyClicks(&field, "42");
    EXPECT_EQ(d.value(), 3000);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_FALSE(field.hasFocus());
    EXPECT_EQ(d.value(), 42000);

    // Text that is no number resets the dial to its default.
    field.setFocus();
    EXPECT_EVENTUALLY(field.hasFocus(), 5000);
    field.clear();
    QTest::keyClick(&field, Qt::Key_Enter);
    EXPECT_EQ(d.value(), 500);
}

} // namespace dial_test
