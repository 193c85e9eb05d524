/*
 * Checks that a fold moves between its header height and its full height, and that its signals,
 * lock and header row behave. The fixture builds a fold with known heights inside a shown host, so
 * the expected values are plain sums. The state flips at once while the height is animated, so
 * tests wait for opened or closed before they read final heights. The last test only looks at two
 * icon resources.
 */
#include "tl/widgets/widget_fold.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace widget_fold_test {

// A fold whose header measures 30 (a 20-pixel button in 5-pixel margins)
// and whose content wants 200.
struct fold_fixture
{
    explicit fold_fixture(bool open)
    {
        // The button's height is fixed before the fold is built around it, so the header measures
        // 20 + 5 + 5 = 30.
        button->setFixedHeight(20);
        fold = new tl::widget_fold("Photo", button, 40, open, &host);
        auto* layout = new QVBoxLayout;
        // With no margins the content wants exactly the body's 200.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget;
        body->setFixedHeight(200);
        layout->addWidget(body);
        fold->set_content_layout(layout);
        fold->resize(300, fold->sizeHint().height());
        host.show();
    }

    // A parent of its own, so the fold's size limits stay inside the window.
    QWidget host;
    // Created without a parent and handed to the fold, which belongs to the host and goes with it.
    QPushButton* button = new QPushButton("fold");
    tl::widget_fold* fold = nullptr;
};

TEST(WidgetFold, ClosesAndOpensBetweenHeaderAndFullHeightWithSignals)
{
    fold_fixture f(true);
    tl::widget_fold& fold = *f.fold;
    ASSERT_EQ(fold.header_height, 30);
    // Open height is 30 + 200 = 230. Minimum and maximum are equal, so a surrounding layout cannot
    // stretch or squeeze the fold.
    EXPECT_EQ(fold.minimumHeight(), 230);
    EXPECT_EQ(fold.maximumHeight(), 230);
    EXPECT_EQ(fold.content.maximumHeight(), 200);
    EXPECT_FALSE(fold.is_folded());

    QSignalSpy opened(&fold, &tl::widget_fold::opened);
    QSignalSpy closed(&fold, &tl::widget_fold::closed);
    QSignalSpy changed(&fold, &tl::widget_fold::state_changed);
    fold.close();
    EXPECT_TRUE(fold.is_folded());
    // wait() succeeds only if the signal arrives while it is waiting, so closed must come at the
    // end of the animation and not from within close().
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_EQ(fold.maximumHeight(), 30);
    EXPECT_EQ(fold.minimumHeight(), 30);
    EXPECT_EQ(fold.content.maximumHeight(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The argument is true for open. takeFirst() also empties the spy, so the next count starts
    // from 0.
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(opened.count(), 0);

    // Folding what is folded does nothing.
    fold.set_folded(true);
    // A stopped animation right after the call shows that none was started.
    EXPECT_EQ(fold.animation.state(), QAbstractAnimation::Stopped);

    fold.toggle();
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(fold.maximumHeight(), 230);
    EXPECT_EQ(fold.content.maximumHeight(), 200);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(closed.count(), 1);
}

TEST(WidgetFold, BuiltClosedKeepsContentShutUntilOpened)
{
    fold_fixture f(false);
    tl::widget_fold& fold = *f.fold;
    EXPECT_TRUE(fold.is_folded());
    EXPECT_EQ(fold.content.maximumHeight(), 0);
    // The hint counts only the header while closed, yet the content's 200 is not lost: opening
    // below reaches 230.
    EXPECT_EQ(fold.sizeHint().height(), 30);

    QSignalSpy opened(&fold, &tl::widget_fold::opened);
    fold.set_folded(false);
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(fold.maximumHeight(), 230);
    EXPECT_EQ(fold.content.maximumHeight(), 200);
}

TEST(WidgetFold, LockedFoldUndoesClicksAndCalls)
{
    fold_fixture f(true);
    tl::widget_fold& fold = *f.fold;
    fold.locked = true;
    QSignalSpy changed(&fold, &tl::widget_fold::state_changed);

    QTest::mouseClick(f.button, Qt::LeftButton);
    // The click unchecks the button and the locked fold checks it again, so the button keeps
    // matching the open state.
    EXPECT_TRUE(f.button->isChecked());
    fold.close();
    fold.toggle();
    EXPECT_FALSE(fold.is_folded());
    EXPECT_EQ(fold.animation.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(fold.maximumHeight(), 230);
    EXPECT_EQ(changed.count(), 0);
}

TEST(WidgetFold, HeaderRowTakesOwnerWidgetsAroundTheStretch)
{
    // Given no button, the fold makes its own checkable one and labels it with the title.
    tl::widget_fold fold("Photo", nullptr, 300, true);
    auto* checkbox = fold.header_button;
    EXPECT_EQ(checkbox->text(), "Photo");
    EXPECT_TRUE(checkbox->isCheckable());

    auto* left = new QLabel("left");
    auto* right = new QLabel("right");
    // Added right before left, to show that the stretch decides the places and not the order of
    // the calls.
    fold.insert_into_header_after_stretch(right);
    fold.insert_into_header_before_stretch(left);
    QHBoxLayout* row = fold.get_fold_row_layout();
    ASSERT_EQ(row->count(), 4);
    EXPECT_EQ(row->itemAt(0)->widget(), checkbox);
    EXPECT_EQ(row->itemAt(1)->widget(), left);
    EXPECT_NE(row->itemAt(2)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(3)->widget(), right);

    // Without a content layout the fold stays at its header.
    fold.update_content_layout();
    // The call has nothing to lay out, so the first update is still to come.
    EXPECT_TRUE(fold.first_update);
}

} // namespace widget_fold_test

namespace widget_fold_test {

TEST(WidgetFold, AlternateArrowPicturesHaveTheirSizes)
{
    // The first entry fixes the pair type for the list, and the second is converted to it.
    for (auto [path, size] : {std::pair{":/gui/checkbox/icon_arrow_down_2.png", QSize(26, 14)},
             {":/gui/checkbox/icon_arrow_up_2.png", QSize(26, 14)}}) {
        // A path that is missing from the compiled-in resources gives a null image of size 0 x 0,
        // which the size check catches.
        const QImage image(path);
        EXPECT_EQ(image.size(), size) << path;
        EXPECT_TRUE(image.hasAlphaChannel()) << path;
    }
}

} // namespace widget_fold_test
