/*
 * Runs the guided tour inside a real, shown main window and checks which step is current, what it
 * locks or opens, and where its tips land. Settings decide whether the tour starts by itself: the
 * first test begins with them cleared, the other two store false first and drive the steps by
 * hand. Moving to a step goes through set_step, then update_widgets places the tip and scrolls its
 * target into view, so geometry is read after both calls. A current_step of -1 means that no tour
 * is running.
 */
#include "main_window.h"
#include "settings_keys.h"
#include "wait_until.h"

#include "prompt_box.h"
#include "scrollarea_with_events.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/widget_fold.h"
#include "tl/widgets/widget_resize_handle.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace keys = vireo::settings;

namespace main_window_tour_test {

struct TourTest : ::testing::Test
{
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        // The window goes before the settings are cleared, so anything it stores while closing is
        // wiped too and can't reach the next test.
        window.reset();
        QSettings().clear();
    }
    // The fixture owns the window, so the reference dies with the next reset or call. EXPECT is
    // used because gtest's ASSERT macros need a function returning void.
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

    // Destroyed first because assigning a new unique_ptr value would build the second window while
    // the old one still lived.
    window.reset();
    MainWindow& again = shown_window();
    QTest::qWait(0);
    // Passes by timing out: the whole 100 ms must go by without a step becoming current.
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
    // Towards the end, but never so far that the target is cut off at the top.
    for (int step : {5, 8}) {
        // Back to the top each time, so a step can't pass on the scroll position left by the one
        // before.
        bar->setValue(0);
        w.tour.set_step(step);
        w.tour.update_widgets();
        QWidget* target = w.tour.steps[step]->target;
        const int top = target->mapTo(w.sidebar_right->widget(), QPoint()).y();
        // With a maximum of 300, a target at 500 expects 300 and one at 200 expects 200.
        EXPECT_EQ(bar->value(), std::min(bar->maximum(), top)) << step;
    }
    // Restarting while it runs goes back to the first tip.
    w.start_guided_tour();
    EXPECT_EQ(w.tour.current_step, 0);
}

TEST_F(TourTest, every_tip_and_its_target_stay_in_view_at_the_first_start_size_and_at_full_screen)
{
    QSettings().setValue(keys::start_tour.name, false);
    MainWindow& w = shown_window();
    for (const QSize size : {QSize(900, 530), QSize(1920, 1080)}) {
        w.resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == size; }, 2000));
        for (int step = 0; step < int(w.tour.steps.size()); ++step) {
            w.tour.set_step(step);
            QCoreApplication::processEvents();
            w.tour.update_widgets();
            tl::guided_tour_widget* tip = w.tour.steps[step];
            ASSERT_TRUE(tip && tip->isVisible()) << step;
            // pos() is relative to the tip's parent, so the parent does the mapping.
            const QRect in_window(tip->parentWidget()->mapTo(&w, tip->pos()), tip->size());
            EXPECT_TRUE(w.rect().contains(in_window)) << size.width() << " step " << step;
            for (QWidget* button : {static_cast<QWidget*>(tip->close_button), static_cast<QWidget*>(tip->image_label)})
                EXPECT_TRUE(w.rect().contains(QRect(button->mapTo(&w, QPoint()), button->size())))
                    << size.width() << " step " << step;

            // The target is wholly inside its scroll area's view, not cut by it.
            QWidget* target = tip->target;
            ASSERT_TRUE(target) << step;
            for (QWidget* p = target->parentWidget(); p; p = p->parentWidget()) {
                // Widgets belonging to an area but outside its viewport don't scroll with it, so
                // that area is skipped.
                auto* area = qobject_cast<QAbstractScrollArea*>(p);
                if (!area || !area->viewport()->isAncestorOf(target))
                    continue;
                const QRect in_view(target->mapTo(area->viewport(), QPoint()), target->size());
                EXPECT_TRUE(area->viewport()->rect().contains(in_view)) << size.width() << " step " << step;
            }
        }
    }
}

} // namespace main_window_tour_test
