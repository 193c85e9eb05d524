/*
 * Tests a combo box whose pop-up holds arbitrary widgets in a scrolling view. native_fixture fakes
 * the screen, places a combo in a small window and lets each test fill the pop-up. The size and
 * position tests open it and compare its geometry with numbers derived from that screen. The
 * others check the rows: their order, what a click does, and what is deleted at once or only when
 * Qt handles deferred deletes.
 */
#include "tl/widgets/button_dark.h"
#include "wait_until.h"
#include "tl/widgets/focus_screen.h"
#include "tl/widgets/native_button_combobox.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace native_button_combobox_test {

// A native combo 200 x 30 in a window at (x, y) of the given screen.
struct native_fixture
{
    // The combo fills the window's top-left 200 x 30, so its last pixel row is at.y() + 29, which
    // is where the pop-up is expected to begin.
    native_fixture(std::optional<QRect> screen_geometry, QPoint at = QPoint(100, 100))
        : screen(screen_geometry)
    {
        window.setGeometry(QRect(at, QSize(260, 50)));
        combo = new tl::native_button_combobox("Model", &window);
        combo->setGeometry(0, 0, 200, 30);
        window.show();
    }

    // Content of the given size (the container adds 10 above and below).
    void add_content(int width, int height)
    {
        auto* block = new QWidget;
        // Takes off the container's 20 pixels, so that height is the height of the whole content:
        // 800 gives a block of 780.
        block->setFixedSize(width, height - 20);
        combo->add_widget(block);
    }

    QWidget* popup() const { return combo->view->window(); }

    // First member, so the screen is in force before the window exists and is released after the
    // window is gone.
    tl::scoped_focus_screen screen;
    QWidget window;
    tl::native_button_combobox* combo = nullptr;
};

TEST(NativeButtonCombobox, PopupHeightIsCappedByTheScreen)
{
    struct row
    {
        std::optional<QRect> screen;
        int content_height, popup_height;
    };
    // The cap is a third of the screen height but at most 600: 1080 / 3 = 360, while 2160 / 3 =
    // 720 is cut to 600. Content of 400 stays below that cap and keeps its height. Without a
    // screen the cap is 500.
    for (const row& r : {row{QRect(0, 0, 1920, 1080), 800, 360}, row{QRect(0, 0, 3840, 2160), 800, 600},
             row{QRect(0, 0, 3840, 2160), 400, 400}, row{std::nullopt, 800, 500}}) {
        // Built anew for each row, so one row's screen is released before the next is set.
        native_fixture f(r.screen);
        f.add_content(300, r.content_height);
        f.combo->showPopup();
        ASSERT_TRUE(f.popup()->isVisible());
        // The pop-up adds its 1-pixel frame around the capped height; content
        // that fits gets all of it.
        const bool scrolls = r.content_height > r.popup_height;
        EXPECT_EQ(f.popup()->height(), r.popup_height + 2) << r.content_height;
        if (!scrolls) {
            EXPECT_EQ(f.combo->view->height(), r.popup_height);
        }
        // Scrolling content leaves room for the 11-pixel scroll bar.
        EXPECT_EQ(f.combo->view->width(), scrolls ? 311 : 300) << r.content_height;
        // Content that fits does not scroll.
        EXPECT_EVENTUALLY((f.combo->view->verticalScrollBar()->maximum() > 0) == scrolls, 2000);
        EXPECT_EQ(f.popup()->objectName(), "tl--popup");
        f.combo->hidePopup();
    }
}

TEST(NativeButtonCombobox, ScrollRangeIsTheOverflowLessSix)
{
    native_fixture f(QRect(0, 0, 1920, 1080));
    f.add_content(300, 800);
    f.combo->showPopup();
    QScrollBar* bar = f.combo->view->verticalScrollBar();
    const int viewport = f.combo->view->viewport()->height();
    // The viewport is read again inside the condition, since its height may still change while
    // waiting. With a viewport of 360 the maximum would be 800 - 360 - 6 = 434.
    EXPECT_EVENTUALLY((bar->maximum()) == (800 - f.combo->view->viewport()->height() - 6), 2000);
    EXPECT_GT(viewport, 300);
    EXPECT_EQ(bar->singleStep(), 2);

    // The container follows the scroll bar.
    bar->setValue(40);
    // Scrolling moves the container itself: a bar value of 40 puts its top at -40.
    EXPECT_EQ(f.combo->container->geometry().top(), -40);
}

TEST(NativeButtonCombobox, SmallOverflowGetsNoScrollRange)
{
    tl::widget_container_view view;
    view.resize(200, 100);
    view.show();
    auto* block = new QWidget;
    block->setFixedWidth(50);
    view.container_layout->addWidget(block);
    // A widget added to a shown container shows on the next turn.
    QCoreApplication::processEvents();
    const int viewport = view.viewport()->height();
    // The maximum is the overflow less 6, and not below 0: 6 gives 0, 7 gives 1, 50 gives 44.
    for (auto [overflow, maximum] : {std::pair{1, 0}, {6, 0}, {7, 1}, {50, 44}}) {
        // The container adds 20 around the block, so it ends up exactly overflow pixels taller
        // than the viewport, as the last check confirms.
        block->setFixedHeight(viewport + overflow - 20);
        // Recomputes the range at once, so the loop needs no event processing between rows.
        view.updateContainerWidgetPosition();
        EXPECT_EQ(view.verticalScrollBar()->maximum(), maximum) << overflow;
        EXPECT_EQ(view.container->height(), viewport + overflow);
    }
}

TEST(NativeButtonCombobox, PopupStaysInsideTheScreen)
{
    struct row
    {
        QPoint window;
        QPoint expected; // top-left of a 302 x 352 pop-up (300 x 350 and its frame) below a combo at the window's corner
    };
    // The wished place is the combo's left edge and last pixel row, 100 + 29 = 129. At x = 1800
    // the pop-up would end at 2101, so it moves left to 1919 - 302 = 1617. At y = 900 it moves up
    // to 1079 - 352 = 727 and covers the combo instead of opening above it. A negative x becomes
    // 0.
    for (const row& r : {row{{100, 100}, {100, 129}}, row{{1800, 100}, {1919 - 302, 129}},
             row{{100, 900}, {100, 1079 - 352}}, row{{-50, 100}, {0, 129}}}) {
        native_fixture f(QRect(0, 0, 1920, 1080), r.window);
        f.add_content(300, 350);
        f.combo->showPopup();
        EXPECT_EQ(f.popup()->pos(), r.expected) << r.window.x() << "," << r.window.y();
        EXPECT_EQ(f.combo->view->popup_position, r.expected);
        // A QRect's right edge is left + width - 1, so the second row ends at 1617 + 301 = 1918,
        // one pixel short of the screen's last column.
        EXPECT_EQ(f.popup()->geometry().right(), r.expected.x() + f.popup()->width() - 1);
    }
}

TEST(NativeButtonCombobox, RowsKeepTheirOrderAndButtonsAreFound)
{
    native_fixture f(QRect(0, 0, 1920, 1080));
    // The spelled-out type picks the overload without a text argument; an empty function is
    // allowed.
    auto* first = f.combo->add_button("First", std::function<void()>());
    f.combo->add_text("Some words");
    f.combo->add_separator();
    auto* second = f.combo->add_button("Second", std::function<void()>());
    auto* third = new QPushButton("Third");
    auto* nested = new QVBoxLayout;
    auto* inner = new QHBoxLayout;
    // A plain widget beside the button, two layouts deep: the search must go into nested layouts
    // and pass over what is not a button.
    inner->addWidget(new QWidget);
    inner->addWidget(third);
    nested->addLayout(inner);
    f.combo->add_layout(nested);
    EXPECT_EQ(f.combo->get_buttons(), (QList<QPushButton*>{first, second, third}));

    auto* top = new QHBoxLayout;
    // With true the layout goes in front of the existing rows instead of after them.
    f.combo->add_layout(top, true);
    EXPECT_EQ(f.combo->container_layout->itemAt(0)->layout(), top);
    EXPECT_EQ(f.combo->containerWidget(), f.combo->container);
}

TEST(NativeButtonCombobox, ButtonRunsItsFunctionAndClosesThePopup)
{
    native_fixture f(QRect(0, 0, 1920, 1080));
    QString chosen;
    auto* pick = f.combo->add_button("Pick", [&](const QString& text) { chosen = text; });
    auto* empty = f.combo->add_button("Empty", std::function<void()>());
    for (auto* button : {pick, empty}) {
        // Each click closes the pop-up, so it has to be opened again for the next button.
        f.combo->showPopup();
        ASSERT_TRUE(f.popup()->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(f.popup()->isVisible());
    }
    // The function receives the button's own text. The empty one ran nothing, so the first choice
    // still stands.
    EXPECT_EQ(chosen, "Pick");
}

TEST(NativeButtonCombobox, RemovedRowsAreDeletedAndOthersStay)
{
    native_fixture f(QRect(0, 0, 1920, 1080));
    auto* keep = f.combo->add_button("Keep", std::function<void()>());
    // Declared before the button is made because the lambda captures it by reference; it is read
    // at the click, when it has long been set.
    QPointer<tl::button_dark_flat> self;
    self = f.combo->add_button("Remove me", [&] { f.combo->remove_and_delete_widget(self); });
    // A button sits in a row layout of its own, and removing the button has to remove that row as
    // well.
    QPointer<QLayout> row = f.combo->container_layout->itemAt(1)->layout();
    ASSERT_FALSE(row.isNull());

    // Removing a widget that is not in the pop-up changes nothing.
    QWidget stranger;
    f.combo->remove_widget(&stranger);
    EXPECT_EQ(f.combo->container_layout->count(), 2);

    f.combo->showPopup();
    QTest::mouseClick(self, Qt::LeftButton);
    EXPECT_TRUE(row.isNull());
    // The button is removed from within its own click, so it has to outlive the handler: the row
    // goes at once, the button with the deferred deletes. No event loop runs here to handle those,
    // so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(self.isNull());
    EXPECT_EQ(f.combo->get_buttons(), (QList<QPushButton*>{keep}));

    auto* separator_free = new QWidget;
    f.combo->add_widget(separator_free);
    QPointer<QWidget> guard(separator_free);
    // Index 1 is the new widget, since "Keep" is still at 0 and the removed row has gone.
    f.combo->remove_and_delete_item(f.combo->container_layout->itemAt(1));
    EXPECT_EQ(f.combo->container_layout->count(), 1);
    delete separator_free;
}

TEST(NativeButtonCombobox, ClearLeavesOneEmptyItemSoThePopupStillOpens)
{
    native_fixture f(QRect(0, 0, 1920, 1080));
    QPointer<tl::button_dark_flat> button = f.combo->add_button("Gone", std::function<void()>());
    f.combo->add_text("Gone too");
    f.combo->clear();
    // QComboBox does not open a pop-up when it has no items, so clear leaves one in the combo
    // while the layout of visible rows is empty.
    EXPECT_EQ(f.combo->count(), 1);
    EXPECT_EQ(f.combo->container_layout->count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
    f.combo->showPopup();
    EXPECT_TRUE(f.popup()->isVisible());
    EXPECT_EQ(f.popup()->height(), 22) << "20 and the frame";
}

} // namespace native_button_combobox_test
