/*
 * Drives the Login step of the sign-in dialog against the fake server, from the typed form to the
 * stored token and the end of the dialog. Opening the dialog either verifies a token the client
 * already holds or offers the form at once. Signing in fills the form and waits until the overlay
 * is gone; after that the tests read the shown error, the dialog's result, the client and the
 * settings. Tokens and queued replies have to be in place before the step that uses them.
 */
#include "account_fixture.h"
#include "wait_until.h"
#include "login_page.h"
#include "sign_in_dialog.h"
#include "wait_overlay.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/text_fields.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using loomhub::login_page;
using loomhub::sign_in_dialog;
using vireo_test::AccountTest;
using vireo_test::fake_http_response;

namespace login_page_test {

// A shown dialog on its Login step.
class LoginPage : public AccountTest
{
protected:
    // A test that wants a stored token has to set it before this call, because login() starts the
    // verification or leaves the form open depending on it.
    void open()
    {
        dialog = std::make_unique<sign_in_dialog>(nullptr);
        dialog->login();
        dialog->show();
        // hasFocus() is true only inside the active window, and the focus checks rely on it.
        QApplication::setActiveWindow(dialog.get());
        page = qobject_cast<login_page*>(dialog->current_page());
        ASSERT_NE(page, nullptr);
    }

    // Fills the form, clicks Login and waits until the answer was handled.
    void sign_in(QString const& email, QString const& password)
    {
        page->email_field()->setText(email);
        page->password_field()->setText(password);
        // Taken before the click, so a request that arrives during click() is not waited for a
        // second time. wait_for_requests() takes a total, hence before + 1. A form that is refused
        // without a request does not belong here, as the wait would be for nothing.
        int const before = server.http.request_count();
        page->login_button()->click();
        if (server.http.request_count() == before)
            server.http.wait_for_requests(before + 1);
        // The overlay covers the form while a request runs, so its hiding marks the answer as
        // handled.
        EXPECT_EVENTUALLY(!dialog->overlay()->isVisible(), 10000);
    }

    // A hidden label counts as no error, whatever text it still holds.
    QString error() const { return page->error_label()->isHidden() ? QString() : page->error_label()->text(); }

    // Wraps the given lists in the "response" object in which the page looks for them.
    static fake_http_response errors_400(QJsonObject const& response)
    {
        return fake_http_response::json(QJsonDocument(QJsonObject{{"response", response}}).toJson(), 400);
    }

    // Destroyed after TearDown has deleted the client, so the dialog must be able to end without
    // one.
    std::unique_ptr<sign_in_dialog> dialog;
    // Turns null if the page is destroyed, instead of dangling.
    QPointer<login_page> page;
};

TEST_F(LoginPage, without_a_token_the_form_is_there_at_once)
{
    open();
    EXPECT_FALSE(dialog->overlay()->isVisible());
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(page->hint_label()->isHidden());
    EXPECT_EQ(page->password_field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->login_button()->text(), "Login");
    // Without a token there is nothing to verify, so the server is not asked.
    EXPECT_EQ(server.http.request_count(), 0);
}

TEST_F(LoginPage, empty_fields_are_refused_with_the_focus_on_what_is_missing)
{
    open();
    page->email_field()->setText("  Ada@Example.COM ");
    // Blanks alone count as a missing password, so the focus goes there although the field is not
    // empty.
    page->password_field()->setText("   ");
    page->login_button()->click();
    EXPECT_EQ(error(), "Please enter an email and password to login.");
    EXPECT_EVENTUALLY(page->password_field()->hasFocus(), 5000);

    page->email_field()->clear();
    page->password_field()->setText("secret");
    page->login_button()->click();
    EXPECT_EVENTUALLY(page->email_field()->hasFocus(), 5000);
    // Both refusals happen in the page, before any request is made.
    EXPECT_EQ(server.http.request_count(), 0);
}

TEST_F(LoginPage, a_successful_login_stores_the_token_privately_and_ends_the_dialog)
{
    open();
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    sign_in("  Ada@Example.COM ", " secret ");
    ASSERT_EQ(finished.count(), 1) << error().toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    QJsonObject const body = QJsonDocument::fromJson(server.http.requests().last().body).object();
    EXPECT_EQ(body.value("email").toString(), "ada@example.com");
    EXPECT_EQ(body.value("password").toString(), "secret");

    // The account keeps its token, so asking again gives the one the login was answered with.
    QString const token = server.issue_token("ada@example.com");
    EXPECT_EQ(client->auth_token(), token);
    EXPECT_EQ(stored("loomhub_token").toString(), token);
    EXPECT_EQ(stored("loomhub_email").toString(), "ada@example.com");
    EXPECT_EQ(stored("login_hint").toInt(), 0);
    EXPECT_EQ(dialog->email_label()->text(), "ada@example.com");
    QFile::Permissions const others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(loomhub::account_settings().file_name()) & others, QFile::Permissions());
}

TEST_F(LoginPage, failures_are_shown_field_by_field)
{
    // Separates code and message inside an entry. It is joined in as a QString because a plain
    // string literal would end at the NUL.
    QString const nul(QChar(0));
    // The code is padded to four digits ("7" becomes 0007) and reads 0000 if it is not a number,
    // as with "12x". Without a code, an e-mail entry shows no code line while a password entry
    // shows 0000. field_errors is preferred to errors, and e-mail to password. An entry that is
    // not a string, such as 42, shows 0000 as its message.
    struct
    {
        const char* what;
        fake_http_response reply;
        QString shown;
        bool focus_on_email;
    } const cases[] = {
        {"e-mail entry with a code",
         errors_400({{"field_errors", QJsonObject{{"email", QJsonArray{"1001" + nul + "No such account."}}}}}),
         "Login failed: No such account.\nCode: 1001", true},
        {"e-mail entry without a code",
         errors_400({{"field_errors", QJsonObject{{"email", QJsonArray{"No such account."}}}}}),
         "Login failed: No such account.", true},
        {"e-mail entry that is a number",
         errors_400({{"field_errors", QJsonObject{{"email", QJsonArray{42}}}}}), "Login failed: 0000", true},
        {"e-mail beats password",
         errors_400({{"field_errors", QJsonObject{{"email", QJsonArray{"7" + nul + "Bad e-mail."}},
                                                  {"password", QJsonArray{"8" + nul + "Bad password."}}}}}),
         "Login failed: Bad e-mail.\nCode: 0007", true},
        {"password entry without a code",
         errors_400({{"errors", QJsonObject{{"password", QJsonArray{"Wrong password."}}}}}),
         "Login failed: Wrong password.\nCode: 0000", false},
        {"field_errors beats errors",
         errors_400({{"errors", QJsonObject{{"email", QJsonArray{"From errors."}}}},
                     {"field_errors", QJsonObject{{"password", QJsonArray{"12x" + nul + "From field_errors."}}}}}),
         "Login failed: From field_errors.\nCode: 0000", false},
        {"no entry", errors_400({{"errors", QJsonObject{}}}),
         "Login failed: Unexpected error: Please check your username and password.", false},
        {"200 without token", fake_http_response::json(R"({"response":{"user":{}}})"),
         "Login failed: Did not receive authentication_token.", false},
        {"another status", fake_http_response::json("{}", 404), "Login failed: Unexpected status code: 404.", false},
        {"401", fake_http_response::json("{}", 401), "Login failed: Not authorized, please try again.\n\nCode: 5",
         false},
    };
    open();
    for (auto const& c : cases) {
        // One dialog serves all cases: the old error is cleared and the focus taken off the
        // fields, so that neither can pass for the result of this case.
        page->clear_error();
        page->setFocus();
        // A queued reply replaces the server's own answer, so even the right password fails here.
        server.http.enqueue(c.reply);
        sign_in("ada@example.com", "secret");
        EXPECT_EQ(error(), c.shown) << c.what;
        EXPECT_TRUE(page->isEnabled()) << c.what;
        if (c.focus_on_email) {
            EXPECT_EVENTUALLY(page->email_field()->hasFocus(), 5000) << c.what;
        }
    }
    // Kept out of the table because the middle of the text is Qt's own error message; only its
    // start and end are compared. The 403 in it is QNetworkReply's number for an unavailable
    // service, not the HTTP status.
    server.http.enqueue(fake_http_response::json("{}", 503));
    sign_in("ada@example.com", "secret");
    EXPECT_TRUE(error().startsWith("Login failed: Network error, please try again.\nNetwork error 403: "))
        << error().toStdString();
    EXPECT_TRUE(error().endsWith("HTTP 503: Service Unavailable.\nCode: 1")) << error().toStdString();

    // No failure changed the token or the settings.
    EXPECT_TRUE(client->auth_token().isEmpty());
    EXPECT_FALSE(stored("loomhub_token").isValid());
    // 0 is also the value of QDialog::Rejected, so only the visibility below shows that the dialog
    // is still open.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LoginPage, a_valid_stored_token_ends_the_dialog_without_asking)
{
    store_token(server.issue_token("ada@example.com"));
    // A hint left from an earlier logout, to show that a good check clears it.
    loomhub::account_settings().set_login_hint(loomhub::login_hint_logged_out_for_security);
    open();
    // The answer needs the event loop, so right after open() the check is still running and the
    // form is locked.
    EXPECT_TRUE(dialog->overlay()->isVisible());
    EXPECT_EQ(dialog->overlay()->message_label()->text(), "Verifying login");
    EXPECT_FALSE(page->isEnabled());
    EXPECT_EVENTUALLY((dialog->result()) == (int(QDialog::Accepted)), 5000);
    EXPECT_FALSE(dialog->overlay()->isVisible());
    EXPECT_EQ(stored("login_hint").toInt(), 0);
    EXPECT_EQ(dialog->email_label()->text(), "ada@example.com");
}

TEST_F(LoginPage, a_rejected_stored_token_shows_the_security_hint_until_the_next_login)
{
    store_token("revoked");
    open();
    EXPECT_EVENTUALLY(page->isEnabled(), 5000);
    EXPECT_FALSE(dialog->overlay()->isVisible());
    EXPECT_FALSE(page->hint_label()->isHidden());
    EXPECT_EQ(page->hint_label()->text(), "You have been logged out for security reasons.\nPlease log in again.");
    // The page by itself sets the hint and empties the client's token. Removing the stored token
    // as well is seen only where the main window handles the rejection.
    EXPECT_EQ(stored("login_hint").toInt(), 1);
    EXPECT_TRUE(client->auth_token().isEmpty());
    // The stored token stays until a new login replaces it.
    EXPECT_EQ(stored("loomhub_token").toString(), "revoked");

    sign_in("ada@example.com", "secret");
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_EQ(stored("login_hint").toInt(), 0);
    EXPECT_TRUE(page->hint_label()->isHidden());
}

TEST_F(LoginPage, a_token_check_that_times_out_offers_a_retry)
{
    store_token(server.issue_token("ada@example.com"));
    client->set_default_timeout(100);
    // Without retries the client gives up after one attempt of 100 ms; more attempts would upset
    // the request count checked at the end.
    client->set_default_retry_count(0);
    fake_http_response silent = fake_http_response::json("{}");
    silent.delay_ms = 60000;
    server.http.enqueue(silent);
    open();
    EXPECT_EVENTUALLY(dialog->overlay()->retry_button()->isVisible(), 5000);
    // The gap after "Timeout: " is the place of the error text, which a time-out leaves empty.
    EXPECT_EQ(dialog->overlay()->error_label()->text(), "Login failed: Timeout: , please try again.");
    EXPECT_FALSE(page->isEnabled());

    // The retry is answered at once: its wait must not be the short one that
    // made the first try time out, or a busy machine times it out too.
    client->set_default_timeout(60000);
    dialog->overlay()->retry_button()->click();
    EXPECT_EVENTUALLY((dialog->result()) == (int(QDialog::Accepted)), 5000);
    // The silent reply was used up by the first request, so the retry gets the server's real
    // answer. Both must carry the same token: a time-out does not discard it.
    ASSERT_EQ(server.http.request_count(), 2);
    EXPECT_EQ(server.http.requests()[1].header("Authentication-Token"), server.http.requests()[0].header("Authentication-Token"));
}

} // namespace login_page_test
