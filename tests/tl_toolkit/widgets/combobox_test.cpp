/*
 * Covers the plain combo boxes and the button combo, whose popup is a panel of added buttons,
 * texts, widgets and layouts. Input is sent straight to the widgets, and the button combo mostly
 * runs in a fixture that sets the screen rectangle before the window and combo exist. A click
 * opens or closes the panel, whose geometry is then compared with the combo's global position.
 * Removed items may be deleted later, so the tests flush deferred deletions before looking at
 * their guard pointers.
 */
#include "tl/widgets/button_combobox.h"
#include "wait_until.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/combobox.h"
#include "tl/widgets/focus_screen.h"

#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace combobox_test {

// Sends one wheel notch downwards (-120), which moves a combo that accepts it to the next index.
// sendEvent returns after delivery, so the caller can check the index at once.
void turn_wheel(QWidget* w)
{
    QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
}

TEST(Combobox, WheelIsIgnoredOnRequestAndReleaseReportsClick)
{
    for (bool ignore : {false, true}) {
        tl::combobox combo(ignore);
        combo.addItems({"a", "b", "c"});
        combo.setCurrentIndex(1);
        combo.show();
        turn_wheel(&combo);
        EXPECT_EQ(combo.currentIndex(), ignore ? 1 : 2) << "ignore_wheel " << ignore;
    }

    tl::combobox_flat flat(true);
    QSignalSpy clicked(&flat, &tl::combobox::clicked);
    flat.show();
    // No press comes first: the release alone has to emit clicked.
    QTest::mouseRelease(&flat, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_NE(flat.styleSheet(), tl::combobox().styleSheet());
}

TEST(Combobox, EditorLineSelectsAllOnFocus)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* line = new tl::combobox_lineedit("some text", &window);
    line->move(0, 40);
    window.show();
    other->setFocus();
    QCoreApplication::processEvents();
    // The focus event is made by hand with a mouse reason. The selection is then polled for,
    // because it need not exist yet when the handler returns.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(line, &focus);
    EXPECT_EVENTUALLY((line->selectedText()) == (QString("some text")), 2000);
}

// A button combo in a window placed at (x, y) of a screen, 1920 x 1080 unless told.
struct button_combo_fixture
{
    explicit button_combo_fixture(QPoint at = QPoint(100, 100), std::optional<QRect> screen_geometry = QRect(0, 0, 1920, 1080))
        : screen(screen_geometry)
    {
        window.setGeometry(QRect(at, QSize(300, 60)));
        combo = new tl::button_combobox("Choose", 200, 100, &window, &window);
        combo->setGeometry(10, 10, 240, 30);
        window.show();
    }

    // Declared before window so that the screen rectangle is in place before the combo is built
    // and is dropped only after the window has gone. An empty optional stands for an unknown
    // screen.
    tl::scoped_focus_screen screen;
    QWidget window;
    tl::button_combobox* combo = nullptr;
};

TEST(ButtonCombobox, PanelTakesComboWidthAndLayoutHeightBelowTheCombo)
{
    button_combo_fixture f;
    for (const char* name : {"One", "Two", "Three"})
        f.combo->add_button(name, std::function<void()>());
    EXPECT_FALSE(f.combo->popup->isVisible());

    QTest::mouseClick(f.combo, Qt::LeftButton);
    const QSize hint = f.combo->popup->layout->sizeHint();
    ASSERT_TRUE(f.combo->popup->isVisible());
    // The panel is as wide as the combo (240) unless its layout wants more; the height comes from
    // the layout alone.
    EXPECT_EQ(f.combo->popup->size(), QSize(std::max(240, hint.width()), hint.height()));
    // The combo is 30 high, so y 29 is its last pixel row and the panel overlaps it by one. With
    // the window at (100, 100) the point is (110, 139).
    EXPECT_EQ(f.combo->popup->pos(), f.combo->mapToGlobal(QPoint(0, 29)));

    // A second click closes it.
    QTest::mouseClick(f.combo, Qt::LeftButton);
    EXPECT_FALSE(f.combo->popup->isVisible());
}

TEST(ButtonCombobox, PanelShiftsInsideTheScreenEdges)
{
    struct row
    {
        QPoint window;
        bool shifted_left, shifted_up;
    };
    // At window x 1800 the combo starts at 1810, and a panel at least 240 wide would end at 2049
    // or beyond, past the last column 1919. It is moved left to end at 1918, one pixel short of
    // the edge. At y 1040 the panel would start at 1079, so it is moved up to end at 1078.
    for (const row& r : {row{{1800, 100}, true, false}, row{{100, 1040}, false, true}, row{{1800, 1040}, true, true}}) {
        button_combo_fixture f(r.window);
        f.combo->add_text("Some text");
        f.combo->add_button("Button", std::function<void()>());
        QTest::mouseClick(f.combo, Qt::LeftButton);
        const QRect panel = f.combo->popup->geometry();
        const QPoint below = f.combo->mapToGlobal(QPoint(0, 29));
        EXPECT_EQ(panel.right(), r.shifted_left ? 1918 : below.x() + panel.width() - 1) << r.window.x();
        EXPECT_EQ(panel.bottom(), r.shifted_up ? 1078 : below.y() + panel.height() - 1) << r.window.y();
    }

    // Without a known screen the panel stays below the combo.
    button_combo_fixture f({1800, 1040}, std::nullopt);
    QTest::mouseClick(f.combo, Qt::LeftButton);
    EXPECT_EQ(f.combo->popup->pos(), f.combo->mapToGlobal(QPoint(0, 29)));
}

TEST(ButtonCombobox, ButtonsRunTheirFunctionThenClose)
{
    button_combo_fixture f;
    QString chosen;
    auto* pick = f.combo->add_button("Pick me", [&](const QString& text) { chosen = text; });
    auto* empty = f.combo->add_button("Nothing", std::function<void()>());
    // Declared ahead of the button because the lambda captures it by reference and reads it only
    // when clicked, after the assignment. As a QPointer it turns null once the button is deleted.
    QPointer<tl::button_dark_flat> self;
    self = f.combo->add_button("Remove me", [&] { f.combo->remove_and_delete_widget(self); });

    QTest::mouseClick(f.combo, Qt::LeftButton);
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_EQ(chosen, "Pick me");
    EXPECT_FALSE(f.combo->popup->isVisible());

    QTest::mouseClick(f.combo, Qt::LeftButton);
    QTest::mouseClick(empty, Qt::LeftButton);
    EXPECT_FALSE(f.combo->popup->isVisible());

    // A button may remove itself from its own click.
    QTest::mouseClick(f.combo, Qt::LeftButton);
    QTest::mouseClick(self, Qt::LeftButton);
    EXPECT_FALSE(f.combo->popup->isVisible());
    EXPECT_EQ(f.combo->popup->layout->indexOf(self), -1);
    // Carries out pending deleteLater calls now. A button removed from its own click must outlive
    // that click's handlers, so it may still exist up to this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(self.isNull());
}

TEST(ButtonCombobox, RemovingItemsLeavesTheRest)
{
    button_combo_fixture f;
    auto* keep = f.combo->add_button("Keep", std::function<void()>());
    auto* row = new QHBoxLayout;
    f.combo->add_layout(row);
    QPointer<QLayout> row_guard(row);
    auto* widget = new QWidget;
    f.combo->add_widget(widget);
    QPointer<QWidget> widget_guard(widget);

    f.combo->remove_and_delete_item(row);
    f.combo->remove_and_delete_widget(widget);
    // Null is accepted by both removal calls and leaves the layout as it was.
    f.combo->remove_and_delete_widget(nullptr);
    f.combo->remove_and_delete_item(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(row_guard.isNull());
    EXPECT_TRUE(widget_guard.isNull());
    ASSERT_EQ(f.combo->popup->layout->count(), 1);
    EXPECT_EQ(f.combo->popup->layout->itemAt(0)->widget(), keep);
}

TEST(ButtonCombobox, WheelOnlyWhileEnabled)
{
    button_combo_fixture f;
    f.combo->addItems({"a", "b"});
    // The flag is read for each wheel event, so it can be switched while the combo is in use.
    f.combo->wheel_enabled = false;
    turn_wheel(f.combo);
    EXPECT_EQ(f.combo->currentIndex(), 0);
    f.combo->wheel_enabled = true;
    turn_wheel(f.combo);
    EXPECT_EQ(f.combo->currentIndex(), 1);
}

TEST(ButtonCombobox, DisabledFacePaintsAtHalfOpacity)
{
    button_combo_fixture f;
    const QColor frame(146, 152, 148);
    const QImage enabled = f.combo->grab().toImage();
    f.combo->setEnabled(false);
    const QImage disabled = f.combo->grab().toImage();
    const QColor background = enabled.pixelColor(120, 4);
    EXPECT_EQ(enabled.pixelColor(0, 15), frame);
    const QColor half = disabled.pixelColor(0, 15);
    // Half opacity gives the mean of frame and background: a background red of 40 would give (146
    // + 40) / 2 = 93. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(half.red(), (frame.red() + background.red()) / 2, 2);
    EXPECT_NEAR(half.green(), (frame.green() + background.green()) / 2, 2);
    EXPECT_NEAR(half.blue(), (frame.blue() + background.blue()) / 2, 2);
}

TEST(ButtonCombobox, PanelGoneWithItsParentBeforeTheCombo)
{
    auto popup_parent = std::make_unique<QWidget>();
    tl::button_combobox combo("Choose", 100, 50, popup_parent.get());
    combo.add_button("One", std::function<void()>());
    // The popup dies with its parent while the combo lives on. The calls after this have nothing
    // to act on and must return without touching the deleted panel.
    popup_parent.reset();
    EXPECT_TRUE(combo.popup.isNull());
    combo.add_text("ignored");
    combo.showPopup();
}

} // namespace combobox_test
