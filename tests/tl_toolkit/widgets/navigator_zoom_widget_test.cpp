/*
 * Tests the two zoom panels that steer a view_widget, the compact navigator_zoom_widget_2 and the
 * full navigator_zoom_widget. The fixture shows a view with a picture larger than itself, and each
 * test attaches a panel to it. Changes are sent in from both sides, through the panel's controls
 * and through the view's zoom hook, and the tests check that the other side follows and how often
 * view_changed is emitted.
 */
#include "tl/widgets/button_dark.h"
#include "tl/widgets/combobox.h"
#include "tl/widgets/dial.h"
#include "tl/widgets/fader.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/graphics_view_navigation.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/view_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace navigator_zoom_widget_test {

struct navigator_fixture : ::testing::Test
{
    tl::view_widget view{nullptr, false};

    void SetUp() override
    {
        QImage picture(1600, 1200, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        view.resize(500, 400);
        view.show();
        // The fit tests depend on the view's real size, so the window must be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.set_image(picture, false);
        // A start well away from both the fitted zoom and 1:1, so that either command has to
        // change something.
        view.set_zoom_level(3);
    }
};

TEST_F(navigator_fixture, compact_panel_fits_once_and_sets_one_to_one_quietly)
{
    tl::navigator_zoom_widget_2 panel(&view, nullptr);
    EXPECT_EQ(panel.width(), 242);
    EXPECT_EQ(view.view->navigation, panel.navigation);
    ASSERT_EQ(panel.header->count(), 4);
    EXPECT_EQ(qobject_cast<QLabel*>(panel.header->itemAt(0)->widget())->text(), "Navigation");
    EXPECT_EQ(panel.header->itemAt(2)->widget(), panel.button_fit);
    EXPECT_EQ(panel.header->itemAt(3)->widget(), panel.button_100);
    EXPECT_EQ(panel.button_100->size(), QSize(31, 18));

    QSignalSpy changed(&panel, &tl::navigator_zoom_widget_2::view_changed);
    panel.zoom_to_fit();
    EXPECT_EQ(changed.count(), 1);
    // The width decides the fit: 500 / 1600 is about 0.31, less than 400 / 1200.
    EXPECT_LT(view.get_zoom_level(), 0.5f); // 1600 x 1200 fitted into 500 x 400

    std::vector<float> zooms;
    panel.on_zoom = [&](float z) { zooms.push_back(z); };
    panel.zoom_to_100_percent();
    EXPECT_EQ(view.get_zoom_level(), 1.0f);
    EXPECT_EQ(zooms, std::vector<float>{1});
    // Setting 1:1 reaches on_zoom but emits no view_changed, so the count still stands at the one
    // from the fit.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(navigator_fixture, full_panel_follows_combo_fader_and_view)
{
    // Must be stored before the panel is built, since its constructor reads it. The plain number
    // 100 becomes the grey (100, 100, 100), is written back as a colour, and shows on the dial as
    // 100 * 1000.
    QSettings().setValue("view_background_color", 100.0f); // an older stored form
    // The empty function means there is nothing to open externally, so that button is not made.
    tl::navigator_zoom_widget panel(&view, nullptr, {});
    EXPECT_EQ(panel.findChild<tl::button_dark*>("external_view"), nullptr);
    EXPECT_EQ(panel.dial_background->value(), 100000);
    EXPECT_EQ(view.styleSheet(), "#view{border:none;background:rgb(100,100,100);}");
    EXPECT_EQ(QSettings().value("view_background_color").value<QColor>(), QColor(100, 100, 100));

    // Emitted by hand because QComboBox sends activated for a user's choice and not for
    // setCurrentIndex.
    emit panel.combo_zoom->activated(4); // "25%"
    EXPECT_EQ(view.get_zoom_level(), 0.25f);
    EXPECT_EQ(panel.combo_zoom->currentText(), "25%");
    EXPECT_EQ(panel.fader_zoom->value(), 25);

    panel.fader_zoom->setValue_float(200, true); // as the fader's own value hook
    EXPECT_EQ(view.get_zoom_level(), 2.0f);
    EXPECT_EQ(panel.combo_zoom->currentText(), "200%");

    // A wheel step reaches the panel through the view's zoom hook.
    view.view->on_zoom(1.5f);
    EXPECT_EQ(panel.combo_zoom->currentText(), "150%");

    QSignalSpy changed(&panel, &tl::navigator_zoom_widget::view_changed);
    emit panel.button_fit->clicked(false);
    EXPECT_GE(changed.count(), 1);
    // QSettings outlives the process, so a value left here would reach later runs.
    QSettings().remove("view_background_color");
}

TEST_F(navigator_fixture, percentages_and_the_shared_last_zoom)
{
    // Tiny zooms keep a decimal, where a whole percentage would lose the value; larger ones are
    // cut to whole percentages, 123.4 to 123.
    EXPECT_EQ(tl::navigator_zoom_widget::percentage_text(0.005f), "0.5%");
    EXPECT_EQ(tl::navigator_zoom_widget::percentage_text(1.234f), "123%");
    EXPECT_EQ(tl::navigator_zoom_widget::percentage_text(0.5f), "50%");

    int opened = 0;
    tl::navigator_zoom_widget first(&view, nullptr, [&] { ++opened; });
    tl::view_widget other_view(nullptr, false);
    tl::navigator_zoom_widget second(&other_view, nullptr, {});
    // Puts the shared last zoom at a value other than 0.5 before the spies start counting.
    first.set_zoom_level(0.37f);
    QSignalSpy first_changed(&first, &tl::navigator_zoom_widget::view_changed);
    QSignalSpy second_changed(&second, &tl::navigator_zoom_widget::view_changed);
    first.set_zoom_level(0.5f);
    first.set_zoom_level(0.5f);
    // The second panel has not been given 0.5 before, yet it stays quiet: the last zoom is shared
    // by all panels, and the first one has already set it there.
    second.set_zoom_level(0.5f);
    EXPECT_EQ(first_changed.count(), 1);
    EXPECT_EQ(second_changed.count(), 0);

    auto* external = first.findChild<tl::button_dark*>("external_view");
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->size(), QSize(31, 31));
    external->click();
    EXPECT_EQ(opened, 1);
}

} // namespace navigator_zoom_widget_test
