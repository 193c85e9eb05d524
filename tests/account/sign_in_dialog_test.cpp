/*
 * Drives the sign-in dialog through its calls, page signals and mouse clicks, and checks what it
 * shows, what it stores and how it ends. The tests share the AccountTest fixture, through which
 * they read stored values, the client's token and the number of quit requests. Questions that
 * would open a window are answered by lambdas: a message box answerer and a replaceable item
 * chooser. The settings and some static members outlive a dialog, so their order of setting and
 * restoring matters.
 */
#include "account_fixture.h"
#include "wait_until.h"
#include "login_page.h"
#include "page.h"
#include "sign_in_dialog.h"
#include "wait_overlay.h"

#include "tl/widgets/button_dark.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using loomhub::sign_in_dialog;
using vireo_test::AccountTest;

namespace sign_in_dialog_test {

class SignInDialog : public AccountTest
{
};

TEST_F(SignInDialog, top_bar_shows_the_signed_in_email_only)
{
    sign_in_dialog dialog(nullptr);
    dialog.show();
    // The dialog is already shown here, so a label that is not visible was hidden on its own
    // account and not through its parent.
    EXPECT_FALSE(dialog.logged_in_as_label()->isVisible());
    EXPECT_FALSE(dialog.email_label()->isVisible());
    EXPECT_GE(dialog.width(), 800);
    EXPECT_GE(dialog.height(), 600);
    // Before any step is started the current page is an error page with a placeholder title.
    auto* placeholder = qobject_cast<loomhub::error_page*>(dialog.current_page());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->title_label()->text(), "<PLACEHOLDER>");

    dialog.logged_in_as("ada@example.com");
    EXPECT_TRUE(dialog.logged_in_as_label()->isVisible());
    EXPECT_EQ(dialog.logged_in_as_label()->text(), "Logged in as:");
    EXPECT_EQ(dialog.email_label()->text(), "ada@example.com");
    EXPECT_EQ(stored("loomhub_email").toString(), "ada@example.com");

    // The same e-mail again writes nothing: the file keeps its time stamp.
    QString const file = loomhub::account_settings().file_name();
    {
        // setFileTime() needs an open file, and the block closes it again before the dialog is
        // called. With the time set back to second 1000000 after the epoch, any later write would
        // move it to the present.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000), QFileDevice::FileModificationTime));
    }
    dialog.logged_in_as("ada@example.com");
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), 1000000);

    // A new dialog starts from the stored e-mail.
    sign_in_dialog again(nullptr);
    again.show();
    EXPECT_TRUE(again.email_label()->isVisible());
    EXPECT_EQ(again.email_label()->text(), "ada@example.com");
}

TEST_F(SignInDialog, overlay_covers_the_dialog_after_a_resize)
{
    sign_in_dialog dialog(nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.overlay()->isVisible());
    // The overlay is up before the resize, so it has to follow a change of size, not just take the
    // size it finds when shown.
    dialog.wait("Logging in");
    EXPECT_TRUE(dialog.overlay()->isVisible());
    dialog.resize(1000, 760);
    // The geometry is relative to the dialog, hence the origin 0, 0. It is polled for up to 5000
    // ms because the overlay may follow only once events are handled.
    EXPECT_EVENTUALLY((dialog.overlay()->geometry()) == (QRect(0, 0, 1000, 760)), 5000);
    dialog.done_waiting();
    EXPECT_FALSE(dialog.overlay()->isVisible());
    // Hiding alone is not enough: a timer left running could still act on an overlay nobody waits
    // for.
    EXPECT_FALSE(dialog.overlay()->timer_running());
}

TEST_F(SignInDialog, steps_end_the_dialog)
{
    // One round per outcome with a fresh dialog, since the page's done signal ends it: true gives
    // Accepted, false gives Rejected.
    for (bool success : {true, false}) {
        sign_in_dialog dialog(nullptr);
        dialog.login();
        ASSERT_EQ(dialog.steps().size(), 1);
        auto* page = qobject_cast<loomhub::login_page*>(dialog.current_page());
        ASSERT_NE(page, nullptr);
        // The spy must be connected before done is emitted, because the dialog finishes within
        // that emit and no event loop runs afterwards.
        QSignalSpy finished(&dialog, &QDialog::finished);
        emit page->done(success);
        EXPECT_TRUE(dialog.steps().isEmpty());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(dialog.result(), success ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(SignInDialog, a_step_without_a_page_shows_no_page)
{
    sign_in_dialog dialog(nullptr);
    // Going to a step that has no page gives an error page that names the step instead of leaving
    // the old page or a null one.
    dialog.back_step(sign_in_dialog::NoStep);
    auto* page = qobject_cast<loomhub::error_page*>(dialog.current_page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title_label()->text(), "<NO PAGE>");
    EXPECT_TRUE(page->text_label()->text().contains("NoStep"));
}

TEST_F(SignInDialog, dark_buttons_are_padded_while_it_exists)
{
    // The flag is static and so shared by all dark buttons. It starts false here to make the
    // constructor's change visible, and is left true for the tests that follow.
    tl::button_dark::enable_padding = false;
    {
        sign_in_dialog dialog(nullptr);
        EXPECT_TRUE(tl::button_dark::enable_padding);
    }
    EXPECT_FALSE(tl::button_dark::enable_padding);
    tl::button_dark::enable_padding = true;
}

TEST_F(SignInDialog, logout_removes_the_sign_in_and_quits_when_confirmed)
{
    // Token and e-mail are stored before the dialog is built, because a new dialog takes its
    // e-mail from the settings.
    store_token("t0ken");
    loomhub::account_settings().set_email("ada@example.com");
    sign_in_dialog dialog(nullptr);

    QStringList asked;
    auto answer = QMessageBox::No;
    // `answer` is captured by reference, so assigning Yes further down changes the reply to the
    // next question without a new answerer.
    tl::scoped_message_box_answerer answerer([&](QMessageBox& box) {
        asked << box.windowTitle() + "|" + box.text();
        return answer;
    });
    // The link is a plain label and is found by its caption; the ASSERT keeps the clicks below
    // from using a null pointer.
    QLabel* link = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == "Logout")
            link = label;
    ASSERT_NE(link, nullptr);

    // Answering No must leave everything as it was: no quit and the token still stored.
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Logout & Quit?|Do you really want to logout your Loomhub account and quit "));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(stored("loomhub_token").toString(), "t0ken");

    answer = QMessageBox::Yes;
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(client->auth_token().isEmpty());
    // The token's key must be gone altogether, while the e-mail and the hint may also remain with
    // an empty or zero value.
    EXPECT_FALSE(stored("loomhub_token").isValid());
    EXPECT_TRUE(stored("loomhub_email").toString().isEmpty());
    EXPECT_EQ(stored("login_hint").toInt(), 0);
    EXPECT_FALSE(dialog.email_label()->isVisible());
}

TEST_F(SignInDialog, choosing_the_language_in_use_offers_no_restart)
{
    QStringList offered;
    int current = -1;
    // The chooser is static, and the lambda put in its place refers to locals of this test. It is
    // put back right after the call, before the first ASSERT, which could leave the function
    // early.
    sign_in_dialog::item_chooser const previous = sign_in_dialog::choose_item;
    sign_in_dialog::choose_item = [&](QWidget*, QString const& title, QString const& label, QStringList const& items,
                                      int selected, bool* ok) {
        // Title and label come first, so item i is found at index 2 + i.
        offered = QStringList{title, label} + items;
        current = selected;
        *ok = true;
        // Returns the preselected item, as if the user had confirmed the dialog without choosing
        // another language.
        return items.value(selected);
    };
    int boxes = 0;
    tl::scoped_message_box_answerer answerer([&](QMessageBox&) {
        ++boxes;
        return QMessageBox::No;
    });
    QSettings().setValue("lang", "de");

    sign_in_dialog dialog(nullptr);
    dialog.change_language();
    sign_in_dialog::choose_item = previous;
    ASSERT_GE(offered.size(), 3);
    EXPECT_EQ(offered[0], "Change language");
    EXPECT_EQ(offered[1], "Language:");
    // If no item had been preselected, `current` would be -1 and index 1 would give "Language:",
    // so the comparison would fail rather than read out of range.
    EXPECT_EQ(offered.value(2 + current), QLocale(QLocale::German).nativeLanguageName());
    EXPECT_EQ(QSettings().value("lang").toString(), "de");
    EXPECT_EQ(boxes, 0);
    QSettings().remove("lang");
}

} // namespace sign_in_dialog_test
