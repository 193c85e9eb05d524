#include "main_window.h"
#include "settings_keys.h"
#include "wait_until.h"

#include "prompt_box.h"
#include "scrollarea_with_events.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/widget_fold.h"
#include "tl/widgets/widget_resize_handle.h"

#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace keys = vireo::settings;

namespace {

struct TourTest : ::testing::Test
{
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
    }
    MainWindow& shown_window()
    {
        window = std::make_unique<MainWindow>();
        window->resize(1100, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    std::unique_ptr<MainWindow> window;
};

TEST_F(TourTest, first_start_points_at_the_project_folder_and_closing_ends_it_for_good)
{
    MainWindow& w = shown_window();
    ASSERT_EQ(w.tour.steps.size(), 10u);
    EXPECT_EVENTUALLY(w.tour.current_step == 0, 2000);
    EXPECT_EQ(w.tour.steps[0]->target, w.button_folder);
    EXPECT_EQ(w.tour.steps[7]->target, w.prompt_box->variantTabRow());
    EXPECT_TRUE(w.tour.steps[0]->isVisible());
    EXPECT_TRUE(w.fold_photo->locked);
    EXPECT_TRUE(w.header_resize_handle->resize_disabled);

    w.tour.steps[0]->close_button->click();
    EXPECT_EQ(w.tour.current_step, -1);
    EXPECT_FALSE(QSettings().value(keys::start_tour.name).toBool());
    EXPECT_FALSE(w.fold_photo->locked);
    EXPECT_FALSE(w.header_resize_handle->resize_disabled);

    window.reset();
    MainWindow& again = shown_window();
    QTest::qWait(0);
    EXPECT_FALSE(QTest::qWaitFor([&] { return again.tour.current_step >= 0; }, 100));
}

TEST_F(TourTest, steps_open_collapsed_panels_and_scroll_the_right_bar)
{
    QSettings().setValue(keys::start_tour.name, false);
    MainWindow& w = shown_window();
    w.button_collapse_left->click();
    w.button_collapse_thumbnails->click();
    ASSERT_TRUE(w.button_collapse_left->isChecked());
    ASSERT_TRUE(w.button_collapse_thumbnails->isChecked());
    w.fold_photo->set_folded(true);

    w.start_guided_tour();
    EXPECT_FALSE(w.button_collapse_left->isChecked());
    EXPECT_FALSE(w.button_collapse_thumbnails->isChecked());
    EXPECT_FALSE(w.fold_photo->is_folded());

    w.window()->resize(1100, 420); // the right bar has to scroll
    QScrollBar* bar = w.sidebar_right->verticalScrollBar();
    for (int step : {5, 8}) {
        bar->setValue(0);
        w.tour.set_step(step);
        w.tour.update_widgets();
        EXPECT_EQ(bar->value(), bar->maximum()) << step;
    }
    // Restarting while it runs goes back to the first tip.
    w.start_guided_tour();
    EXPECT_EQ(w.tour.current_step, 0);
}

} // namespace
