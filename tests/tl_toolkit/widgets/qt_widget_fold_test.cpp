#include "tl/widgets/qt_widget_fold.h"
#include "wait_until.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace p = tl::qt::property;

TEST(qt_widget_fold, folds_the_row_of_its_enclosing_cell)
{
    QWidget host;
    host.resize(300, 400);
    auto* outer = new tl::qt::layout(1, false);
    host.setLayout(outer);
    auto* fold = new tl::qt::widget_fold("Title", nullptr, 1.0, 20);
    outer->add(fold, p::row_height(300));
    fold->changed_cell(tl::qt::layout::cell_of(fold));
    EXPECT_EQ(fold->open_height, 300);
    ASSERT_TRUE(fold->owns_button);
    EXPECT_EQ(fold->button->text(), "fold");
    EXPECT_EQ(fold->header->count(), 1) << "the title label";

    QSignalSpy folded(fold, &tl::qt::widget_fold::folded);
    // The zero timers make the content area as high as the enclosing row.
    EXPECT_EVENTUALLY((fold->content->parentWidget() ? tl::qt::layout::cell_of(fold->content->parentWidget())->height : 0.f) == (300.f), 5000);

    fold->button->click();
    EXPECT_EQ(outer->row_heights[0], 20);
    EXPECT_EQ(fold->button->text(), "unfold");
    ASSERT_EQ(folded.count(), 1);
    EXPECT_FALSE(folded.at(0).at(0).toBool());

    fold->button->click();
    EXPECT_EQ(outer->row_heights[0], 300);
    EXPECT_EQ(fold->button->text(), "fold");
    EXPECT_TRUE(folded.at(1).at(0).toBool());
}

TEST(qt_widget_fold, given_button_keeps_its_text_and_empty_title_adds_no_label)
{
    auto* button = new QPushButton("mine");
    tl::qt::widget_fold fold("", button, 1.0, 20);
    EXPECT_FALSE(fold.owns_button);
    EXPECT_EQ(fold.header->count(), 0);
    button->click();
    button->click();
    EXPECT_EQ(button->text(), "mine");
    EXPECT_EQ(button->parentWidget(), &fold);
}

// Run under AddressSanitizer too: the fold must not touch the cells of a
// layout that is gone.
TEST(qt_widget_fold, enclosing_layout_destroyed_while_the_fold_lives)
{
    auto host = std::make_unique<QWidget>();
    auto* outer = new tl::qt::layout(1, false);
    host->setLayout(outer);
    auto* fold = new tl::qt::widget_fold("T", nullptr, 1.0, 20);
    outer->add(fold, p::row_height(200));
    fold->changed_cell(tl::qt::layout::cell_of(fold));
    fold->button->click(); // current_cell now points into the fold's own grid
    delete outer;
    EXPECT_FALSE(fold->tracked_cell);
    QSignalSpy folded(fold, &tl::qt::widget_fold::folded);
    fold->button->click();
    EXPECT_EQ(folded.count(), 1);
    QCoreApplication::processEvents();

    // The fold's own grid goes with the fold: nothing keeps pointing into it.
    QPushButton* button = fold->button;
    delete fold;
    EXPECT_EQ(tl::qt::layout::cell_of(button), nullptr);
    EXPECT_FALSE(tl::qt::layout::current_cell);
    QCoreApplication::processEvents();
}
