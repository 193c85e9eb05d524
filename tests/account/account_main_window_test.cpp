/*
 * Tests how the main window follows the account client: what its getters hand on, when it opens
 * the sign-in dialog and disables itself, and when closing that dialog quits the program. The
 * window runs against the fixture's fake server, and a subclass records what the getters give at
 * each notification. A test prepares its token or queued reply first, then starts the check and
 * waits, since answers arrive through the event loop.
 */
#include "account_fixture.h"
#include "wait_until.h"
#include "account_main_window.h"
#include "login_page.h"
#include "sign_in_dialog.h"
#include "wait_overlay.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/text_fields.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using vireo_test::AccountTest;
using vireo_test::fake_http_response;

namespace account_main_window_test {

// Counts the account notifications and what they could hand on.
class counting_window : public loomhub::main_window
{
public:
    void account_state_changed() override
    {
        loomhub::main_window::account_state_changed();
        handed << get_loomhub_token().value_or("<none>") + "/" + get_account_id().value_or("<none>");
    }
    QStringList handed;
};

class AccountMainWindow : public AccountTest
{
protected:
    void TearDown() override
    {
        // The delay is static and outlives the test; without this reset a 100 or 300 ms recheck
        // would carry over into the tests that follow.
        loomhub::main_window::recheck_delay_ms = 60000;
        AccountTest::TearDown();
    }

    loomhub::sign_in_dialog* dialog() const { return window->findChild<loomhub::sign_in_dialog*>(); }

    // Built before SetUp makes the client and destroyed after TearDown has deleted it, so the
    // window must cope without a client at both ends.
    std::unique_ptr<counting_window> window = std::make_unique<counting_window>();
};

TEST(AccountMainWindowGetters, nothing_without_a_client)
{
    ASSERT_TRUE(loomhub_api::instance().isNull());
    loomhub::main_window window;
    EXPECT_FALSE(window.get_loomhub_token().has_value());
    EXPECT_FALSE(window.get_account_id().has_value());
}

TEST_F(AccountMainWindow, getters_follow_the_client)
{
    // With a client but no token the optional is set and holds an empty string; the id stays unset
    // until a check has brought it.
    EXPECT_EQ(window->get_loomhub_token(), std::optional<QString>(QString()));
    EXPECT_FALSE(window->get_account_id().has_value());
}

TEST_F(AccountMainWindow, a_valid_stored_token_is_handed_on_at_start)
{
    QString const token = server.issue_token("ada@example.com");
    store_token(token);
    window->show();
    window->verify_sign_in_at_start();
    EXPECT_EVENTUALLY((window->handed) == (QStringList{token + "/4711"}), 5000);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(AccountMainWindow, closing_the_sign_in_after_a_rejected_token_quits)
{
    // The fake server never issued this token, so the check rejects it.
    store_token("revoked");
    window->show();
    window->verify_sign_in_at_start();
    EXPECT_EVENTUALLY(dialog() != nullptr, 5000);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(stored("loomhub_token").isValid());
    EXPECT_EQ(stored("login_hint").toInt(), 1);
    EXPECT_TRUE(client->auth_token().isEmpty());

    auto* page = qobject_cast<loomhub::login_page*>(dialog()->current_page());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->hint_label()->isHidden());
    // A second report while the dialog is open must not stack another one.
    window->login_token_invalid();
    EXPECT_EQ(window->findChildren<loomhub::sign_in_dialog*>().size(), 1);

    dialog()->close();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(AccountMainWindow, a_re_sign_in_is_handed_on_and_checked_again_later)
{
    loomhub::main_window::recheck_delay_ms = 300;
    window->show();
    window->verify_sign_in_at_start();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(server.http.request_count(), 0);

    auto* page = qobject_cast<loomhub::login_page*>(dialog()->current_page());
    page->email_field()->setText("ada@example.com");
    page->password_field()->setText("secret");
    page->login_button()->click();
    // Gives the token the account already has, which is how the test learns what the login
    // received.
    QString const token = server.issue_token("ada@example.com");
    // The token at once, the account id as soon as the check brought it.
    EXPECT_EVENTUALLY((window->handed) == ((QStringList{token + "/<none>", token + "/4711"})), 5000);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(quits, 0);
    EXPECT_EVENTUALLY(dialog() == nullptr, 5000);

    // The later check finds the token revoked: sign in again, with the hint.
    server.revoke_tokens();
    EXPECT_EVENTUALLY(dialog() != nullptr, 5000);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(stored("loomhub_token").isValid());
    EXPECT_EQ(stored("login_hint").toInt(), 1);
    // The token is gone, but the id from the last good check is kept.
    EXPECT_EQ(window->handed.last(), "/4711");
}

TEST_F(AccountMainWindow, a_later_check_that_fails_otherwise_changes_nothing)
{
    loomhub::main_window::recheck_delay_ms = 100;
    QString const token = server.issue_token("ada@example.com");
    store_token(token);
    window->show();
    window->login_token_invalid();
    QPointer<loomhub::sign_in_dialog> opened = dialog();
    // The page verifies the stored token and the dialog ends on its own.
    EXPECT_EVENTUALLY(opened.isNull(), 5000);
    EXPECT_EQ(quits, 0);
    // Queued only after the dialog has ended, so that the later check gets the 503 and not the
    // dialog's own verification.
    server.http.enqueue(fake_http_response::json("{}", 503));
    QSignalSpy answered(client.data(), &loomhub_api::auth_token_invalid);
    ASSERT_TRUE(answered.wait(5000));
    // A 503 counts as a network error and says nothing about the token, so token, settings and
    // window stay as they were.
    EXPECT_EQ(answered[0].value(0).value<api_error>(), api_error_network);
    EXPECT_EQ(client->auth_token(), token);
    EXPECT_EQ(stored("loomhub_token").toString(), token);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(dialog(), nullptr);
}

} // namespace account_main_window_test
