/*
 * Checks the wait overlay's labels, retry button and timer, the veil it lays over its parent, and
 * the labels and action button of an error page. The delay given to an overlay decides what a test
 * can see: 150 runs out during the test, 5000 leaves the timer running while the checks are made.
 * In each test the covered widget is declared before the overlay, so the overlay is destroyed
 * first and its parent never tries to delete an object on the stack.
 */
#include "page.h"
#include "wait_until.h"
#include "wait_overlay.h"

#include "tl/widgets/button_dark.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace wait_overlay_test {

using loomhub::wait_overlay;

TEST(WaitOverlay, tells_when_a_wait_takes_longer_than_the_delay)
{
    QWidget covered;
    covered.resize(400, 300);
    // A child counts as visible only while its parents are shown, so without this the isVisible()
    // checks on the overlay would fail.
    covered.show();
    wait_overlay overlay(150, &covered);
    overlay.show("Logging in");
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.message_label()->text(), "Logging in");
    EXPECT_FALSE(overlay.longer_label()->isVisible());
    EXPECT_FALSE(overlay.retry_button()->isVisible());
    // Handles events until the delay of 150 has passed and the label appears, with 5000 as the
    // upper limit.
    EXPECT_EVENTUALLY(overlay.longer_label()->isVisible(), 5000);

    // A new wait starts without the label and its own delay.
    overlay.show("Verifying login");
    EXPECT_FALSE(overlay.longer_label()->isVisible());
    EXPECT_TRUE(overlay.timer_running());
    overlay.stop_timer();
    EXPECT_FALSE(overlay.timer_running());
}

TEST(WaitOverlay, retry_disables_itself_until_offered_again)
{
    QWidget covered;
    covered.resize(400, 300);
    covered.show();
    wait_overlay overlay(5000, &covered);
    QSignalSpy retries(&overlay, &wait_overlay::retry_clicked);
    overlay.show("Verifying login");

    // Offering a retry ends the wait: the timer stops and the error text takes its place.
    overlay.show_retry_button("Login failed: Timeout: , please try again.");
    EXPECT_TRUE(overlay.retry_button()->isVisible());
    EXPECT_TRUE(overlay.retry_button()->isEnabled());
    EXPECT_TRUE(overlay.error_label()->isVisible());
    EXPECT_EQ(overlay.error_label()->text(), "Login failed: Timeout: , please try again.");
    EXPECT_FALSE(overlay.timer_running());
    EXPECT_EQ(overlay.retry_button()->width(), overlay.retry_button()->sizeHint().width());

    QTest::mouseClick(overlay.retry_button(), Qt::LeftButton);
    // The first click disables the button, and a disabled button emits nothing, so the second
    // click must not add a signal.
    QTest::mouseClick(overlay.retry_button(), Qt::LeftButton);
    EXPECT_EQ(retries.count(), 1);
    EXPECT_TRUE(overlay.retry_button()->isVisible());
    EXPECT_FALSE(overlay.retry_button()->isEnabled());
    EXPECT_FALSE(overlay.error_label()->isVisible());
    EXPECT_TRUE(overlay.error_label()->text().isEmpty());
    // The click starts the wait again, including the timer that show_retry_button() had stopped.
    EXPECT_TRUE(overlay.timer_running());

    // Without a text only the button comes back.
    overlay.show_retry_button(QString());
    EXPECT_TRUE(overlay.retry_button()->isEnabled());
    EXPECT_FALSE(overlay.error_label()->isVisible());
    QTest::mouseClick(overlay.retry_button(), Qt::LeftButton);
    EXPECT_EQ(retries.count(), 2);
}

TEST(WaitOverlay, veils_what_it_covers)
{
    QWidget covered;
    covered.resize(200, 100);
    covered.setAutoFillBackground(true);
    QPalette palette = covered.palette();
    palette.setColor(QPalette::Window, Qt::white);
    covered.setPalette(palette);
    wait_overlay overlay(5000, &covered);
    // The covered widget is not shown in this test, so the overlay gets its size by hand; grab()
    // draws the widget and its children even so.
    overlay.setGeometry(covered.rect());
    overlay.show(QString());
    QImage const shot = covered.grab().toImage();
    // White under 10, 10, 10 at alpha 192: 255 * 63/255 + 10 * 192/255, about 70.
    QColor const veiled = shot.pixelColor(5, 5);
    // The exact sum is 63 + 7.5 = 70.5, and the tolerance of 3 takes up rounding in the blend.
    EXPECT_NEAR(veiled.red(), 70, 3);
    EXPECT_EQ(veiled.red(), veiled.blue());
}

TEST(Pages, error_label_and_action_button)
{
    loomhub::sign_in_dialog dialog(nullptr);
    auto* page = new loomhub::error_page("Title", "Text", {}, &dialog);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false
    // throughout, as the dialog is never shown.
    EXPECT_TRUE(page->error_label()->isHidden());
    page->set_error("Something failed");
    EXPECT_FALSE(page->error_label()->isHidden());
    EXPECT_EQ(page->error_label()->text(), "Something failed");
    page->clear_error();
    EXPECT_TRUE(page->error_label()->isHidden());

    EXPECT_EQ(page->title_label()->text(), "Title");
    EXPECT_TRUE(page->icon_label()->isHidden());
    page->set_icon(":/images/Logo.png");
    EXPECT_FALSE(page->icon_label()->isHidden());
    EXPECT_EQ(page->icon_label()->pixmap(Qt::ReturnByValue).width(), 256);

    // The width is set before the button appears: on a page 100 wide the button is held to 75,
    // although its caption needs more.
    page->resize(100, 200);
    page->show_action_button("A rather long caption for a narrow page");
    EXPECT_FALSE(page->action_button()->isHidden());
    EXPECT_EQ(page->action_button()->width(), 75);
    QSignalSpy clicked(page, &loomhub::error_page::action_button_clicked);
    // click() works on a button that is not on screen, and the page passes it on as its own
    // signal.
    page->action_button()->click();
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace wait_overlay_test
