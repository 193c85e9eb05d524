/*
 * Exercises the account client request by request: the shared instance, what it sends, how it
 * sorts answers into errors, its time-outs and retries, the switch-off header and the token check.
 * Replies are queued on the fake server before the requests that use them, and a helper runs the
 * event loop until a result is done. The client is one instance for the whole process, so each
 * test that creates one deletes it again; otherwise the next would get the old client with its old
 * root.
 */
#include "loomhub_api.h"

#include "fake_account_server.h"

#include "tl/app/message_box.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using vireo_test::fake_http_response;

namespace loomhub_api_test {

TEST(LoomhubApi, init_creates_one_client_with_defaults)
{
    // Holds only if no earlier test in the process left a client behind.
    EXPECT_TRUE(loomhub_api::instance().isNull());
    QPointer<loomhub_api> client = loomhub_api::init("https://one.example/api", nullptr);
    ASSERT_FALSE(client.isNull());
    EXPECT_EQ(loomhub_api::instance(), client);
    EXPECT_EQ(client->root(), "https://one.example/api");
    EXPECT_FALSE(client->get_uid().has_value());

    // A second init() returns the existing client and ignores the new root. Only after that client
    // has been deleted does init() make one with another root.
    EXPECT_EQ(loomhub_api::init("https://two.example/api", nullptr), client);
    EXPECT_EQ(client->root(), "https://one.example/api");

    delete client.data();
    EXPECT_TRUE(loomhub_api::instance().isNull());
    QPointer<loomhub_api> again = loomhub_api::init("https://two.example/api", nullptr);
    EXPECT_EQ(again->root(), "https://two.example/api");
    delete again.data();
}

TEST(LoomhubApi, error_texts)
{
    EXPECT_EQ(api_result::error_string(api_error_none), "No error");
    EXPECT_EQ(api_result::error_string(api_error_network), "Network error");
    EXPECT_EQ(api_result::error_string(api_error_timeout), "Timeout");
    EXPECT_EQ(api_result::error_string(api_error_api_disabled), "API Disabled");
    EXPECT_EQ(api_result::error_string(api_error_invalid_reply), "Invalid server reply");
    EXPECT_EQ(api_result::error_string(api_error_not_authorized), "Not authorized");
    EXPECT_EQ(api_result::error_string(api_error_internal_server), "Internal server error");
    // A number without a text of its own gets the general one instead of an empty string.
    EXPECT_EQ(api_result::error_string(api_error(7)), "Unknown error");
}

// A client on a fake account server with short time-outs.
class LoomhubApiRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client = loomhub_api::init(server.root(), nullptr);
        client->set_default_timeout(2000);
    }
    // Runs before the server member is destroyed, so the client never outlives the server it talks
    // to.
    void TearDown() override { delete client.data(); }

    // Runs a request to its end; the result is owned by the test.
    std::unique_ptr<api_result> run(api_result* result, int timeout_ms = 10000)
    {
        // The ASSERT macros return without a value and cannot be used in this function, so the
        // check is an EXPECT followed by a return.
        EXPECT_NE(result, nullptr);
        if (!result)
            return {};
        // The result reports from the event loop, so a spy attached right after the request was
        // started still sees the signal.
        QSignalSpy done(result, &api_result::done);
        EXPECT_TRUE(done.wait(timeout_ms));
        // Taken from its QObject parent first; otherwise both the parent and the unique_ptr would
        // delete it.
        result->setParent(nullptr);
        // Gives a wrongly repeated signal the chance to arrive before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(done.count(), 1);
        return std::unique_ptr<api_result>(result);
    }

    // Appends without adding a separator, so p has to begin with a slash.
    QUrl path(QString const& p) const { return QUrl(server.root() + p); }

    vireo_test::fake_account_server server;
    QPointer<loomhub_api> client;
};

TEST_F(LoomhubApiRequests, headers_and_login_body)
{
    client->set_auth_token("stored-token");
    server.http.enqueue(fake_http_response::json("{}"));
    server.http.enqueue(fake_http_response::json("{}"));
    server.http.enqueue(fake_http_response::json("{}"));
    // Each request is finished before the next starts, which fixes the order the indexes below
    // rely on.
    run(client->api_get(path("/a")));
    run(client->login("someone@example.com", "pass word"));
    run(client->api_get(path("/b"), "given-token"));
    ASSERT_EQ(server.http.request_count(), 3);

    auto const& get = server.http.requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.header("Accept"), "application/json");
    // A GET has no body, so it must not announce a content type.
    EXPECT_FALSE(get.has_header("Content-Type"));
    EXPECT_EQ(get.header("Authentication-Token"), "stored-token");

    auto const& login = server.http.requests()[1];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.path, "/api/auth/login?include_auth_token");
    EXPECT_EQ(login.header("Content-Type"), "application/json");
    EXPECT_EQ(login.header("Accept"), "application/json");
    // Compared byte for byte: QJsonObject writes its keys in sorted order, so "email" comes before
    // "password".
    EXPECT_EQ(login.body, R"({"email":"someone@example.com","password":"pass word"})");

    // A token given with the call takes the place of the stored one for that request.
    EXPECT_EQ(server.http.requests()[2].header("Authentication-Token"), "given-token");

    // An empty token means that the header is left out, not sent empty.
    client->set_auth_token(QString());
    server.http.enqueue(fake_http_response::json("{}"));
    run(client->api_get(path("/c")));
    EXPECT_FALSE(server.http.requests()[3].has_header("Authentication-Token"));
}

// A root given with its trailing slash meets the request path at one slash.
TEST_F(LoomhubApiRequests, a_root_with_a_trailing_slash_joins_with_one_slash)
{
    // SetUp has already made a client, and init() would hand that one back with its root
    // unchanged. The new client starts with its own defaults, so the time-out is set again below.
    delete client.data();
    client = loomhub_api::init(server.root() + "/", nullptr);
    client->set_default_timeout(2000);
    server.http.enqueue(fake_http_response::json("{}"));
    std::unique_ptr<api_result> const login = run(client->login("someone@example.com", "pass word"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->request_path, server.root() + "/api/auth/login?include_auth_token");
}

TEST_F(LoomhubApiRequests, outcomes_are_classified)
{
    // The value "Yes" switches the program off even though status and body are fine.
    fake_http_response disabled = fake_http_response::json("{}");
    disabled.headers.append(qMakePair(QByteArray("X-TL-Disabled"), QByteArray("Yes")));
    // A JSON answer with 400 or 404 is no error here: the caller has to look at http_status. 401
    // and 403 become not authorized, a 200 without JSON is an invalid reply, and a 503 is a
    // network error whose text carries Qt's error number 403 rather than the status.
    struct
    {
        const char* what;
        fake_http_response response;
        api_error code;
        int status;
        QString text_start;
    } const cases[] = {
        {"200 JSON", fake_http_response::json(R"({"a":1})"), api_error_none, 200, ""},
        {"401 JSON", fake_http_response::json(R"({"errors":[]})", 401), api_error_not_authorized, 401, ""},
        {"403 JSON", fake_http_response::json("{}", 403), api_error_not_authorized, 403, ""},
        {"404 JSON", fake_http_response::json(R"({"errors":[]})", 404), api_error_none, 404, ""},
        {"400 JSON", fake_http_response::json("{}", 400), api_error_none, 400, ""},
        {"empty 200", fake_http_response::json(""), api_error_invalid_reply, 200, "Failed to parse server response: "},
        {"text 200", fake_http_response::json("hello"), api_error_invalid_reply, 200, "Failed to parse server response: "},
        {"503", fake_http_response::json("{}", 503), api_error_network, 503, "Network error 403: "},
        {"switched off", disabled, api_error_api_disabled, 200, ""},
    };
    for (auto const& c : cases) {
        server.http.enqueue(c.response);
        auto result = run(client->api_get(path("/x")));
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->error, c.code) << c.what;
        EXPECT_EQ(result->http_status, c.status) << c.what;
        // An empty start stands for "no text at all". It needs its own branch, as startsWith("")
        // is true for any text.
        if (c.text_start.isEmpty())
            EXPECT_TRUE(result->error_text.isEmpty()) << c.what;
        else
            EXPECT_TRUE(result->error_text.startsWith(c.text_start)) << c.what << ": " << result->error_text.toStdString();
        EXPECT_EQ(result->request_path, server.root() + "/x") << c.what;
    }
    // One request for each case shows that none of these outcomes is retried, not even the 503.
    EXPECT_EQ(server.http.request_count(), int(std::size(cases)));

    server.http.enqueue(fake_http_response::json("{}", 503));
    auto unavailable = run(client->api_get(path("/x")));
    EXPECT_TRUE(unavailable->error_text.endsWith(". HTTP 503: Service Unavailable."))
        << unavailable->error_text.toStdString();
    EXPECT_EQ(unavailable->reason_phrase, "Service Unavailable");

    // The body of a 404 is still parsed, so callers can read the details the server sent.
    server.http.enqueue(fake_http_response::json(R"({"k":"v"})", 404));
    EXPECT_EQ(run(client->api_get(path("/x")))->document.object().value("k").toString(), "v");
}

TEST_F(LoomhubApiRequests, a_server_that_never_answers_gets_five_attempts_with_growing_waits)
{
    fake_http_response silent = fake_http_response::json("{}");
    silent.delay_ms = 60000;
    // A queued reply would serve a single attempt. As the default, with the server's handler taken
    // away, the silent one meets every attempt.
    server.http.set_default_response(silent);
    server.http.set_handler(nullptr);
    // The client's own retry count: four retries after the first attempt.
    int const timeout = 150;
    // Five attempts of 150 ms plus waits of 200 + 400 + 800 + 1000 ms take at least 3150 ms, so
    // run() gets a longer limit than usual.
    auto result = run(client->api_get(path("/slow"), QString(), timeout), 20000);
    EXPECT_EQ(result->error, api_error_timeout);
    EXPECT_TRUE(result->error_text.isEmpty());
    ASSERT_EQ(server.http.request_count(), 5);
    // Doubling 800 would give 1600; the cap makes it 1000.
    int const waits[] = {200, 400, 800, 1000};
    // Only a lower bound: each attempt waits at least its delay after the one
    // before timed out. How much later it comes depends on the machine's load.
    for (int i = 0; i < 4; ++i) {
        qint64 const gap = server.http.requests()[i + 1].received_ms - server.http.requests()[i].received_ms;
        EXPECT_GE(gap, waits[i]) << "before attempt " << i + 2;
    }

    server.http.clear_requests();
    // A retry count of 0 still means one attempt.
    auto single = run(client->api_get(path("/slow"), QString(), timeout, 0));
    EXPECT_EQ(single->error, api_error_timeout);
    EXPECT_EQ(server.http.request_count(), 1);
}

TEST_F(LoomhubApiRequests, retry_delays)
{
    // Each retry waits twice as long as the one before, until the waits
    // reach a cap of at most a second, however many attempts there were.
    api_request_context context(nullptr);
    // Sets the number of attempts by hand, so the waits can be checked without sending requests or
    // spending the time.
    auto const delay = [&](int attempts) {
        context.attempts_started = attempts;
        return loomhub_api::get_retry_delay(&context);
    };
    EXPECT_GT(delay(0), 0);
    // Far past the point where plain doubling would overflow an integer. The result has to stay
    // above the first wait and within a second.
    int const cap = delay(1000);
    EXPECT_LE(cap, 1000);
    EXPECT_GT(cap, delay(0));
    for (int attempts = 1; attempts < 40; ++attempts) {
        // With a cap of 1000, a wait of 400 is followed by 800, then by 1000 instead of 1600, and
        // stays there.
        EXPECT_EQ(delay(attempts), std::min(2 * delay(attempts - 1), cap)) << attempts;
    }
}

// A client as made, with its own time-out and retry count: a slow answer,
// within the time-out, comes back from the one attempt.
TEST(LoomhubApi, a_default_client_waits_for_a_slow_answer)
{
    vireo_test::fake_account_server server;
    fake_http_response slow = fake_http_response::json(R"({"k":"late"})");
    // Longer than the 2000 ms the fixture sets, so the test only passes with the client's own,
    // longer time-out. That is why it does without the fixture.
    slow.delay_ms = 2500;
    server.http.enqueue(slow);
    QPointer<loomhub_api> client = loomhub_api::init(server.root(), nullptr);
    api_result* result = client->api_get(QUrl(server.root() + "/slow"));
    ASSERT_NE(result, nullptr);
    QSignalSpy done(result, &api_result::done);
    EXPECT_TRUE(done.wait(30000));
    EXPECT_EQ(result->error, api_error_none);
    EXPECT_EQ(result->document.object().value("k").toString(), "late");
    // A second request would mean that the client had given up on the first and retried.
    EXPECT_EQ(server.http.request_count(), 1);
    // Detached from its parent before it is deleted by hand, as in run().
    result->setParent(nullptr);
    delete result;
    delete client.data();
}

TEST_F(LoomhubApiRequests, a_refused_connection_is_not_retried)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the listener is closed nobody answers there,
    // so the connection is refused at once rather than timing out.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    quint16 const port = closed.serverPort();
    closed.close();
    auto result = run(client->api_get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))));
    EXPECT_EQ(result->error, api_error_network);
    // 1 is QNetworkReply's number for a refused connection. With no HTTP answer there is no status
    // either, which is reported as -1.
    EXPECT_TRUE(result->error_text.startsWith("Network error 1: ")) << result->error_text.toStdString();
    EXPECT_EQ(result->http_status, -1);
}

TEST_F(LoomhubApiRequests, an_unsupported_operation_gives_no_result)
{
    // The caller gets null instead of a failed result, so it has to check before connecting to the
    // result's signals.
    EXPECT_EQ(client->api_raw_request(QNetworkAccessManager::CustomOperation, path("/x"), {}, {}), nullptr);
    EXPECT_EQ(server.http.request_count(), 0);
}

TEST_F(LoomhubApiRequests, a_switch_off_date_shows_one_update_box)
{
    QStringList texts;
    // Answers the box in place of a user; otherwise it would stay open waiting for a click.
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        texts << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    // The second reply names another date, yet only the first one brings up a box.
    for (QByteArray value : {"2030-06-01", "2031-01-01"}) {
        fake_http_response warned = fake_http_response::json(R"({"a":1})");
        warned.headers.append(qMakePair(QByteArray("X-TL-Disabled"), QByteArray(value)));
        server.http.enqueue(warned);
        auto result = run(client->api_get(path("/x")));
        // The body is still read after the warning.
        EXPECT_EQ(result->error, api_error_none);
        EXPECT_EQ(result->document.object().value("a").toInt(), 1);
    }
    ASSERT_EQ(texts.size(), 1);
    // The box writes the day in the current locale, so the expected text is made the same way
    // instead of being spelled out. The day occurs twice in the message.
    QString const day = QLocale().toString(QDate(2030, 6, 1), QLocale::LongFormat);
    EXPECT_TRUE(texts[0].startsWith("Application needs to be updated!|Your version of ")) << texts[0].toStdString();
    EXPECT_EQ(texts[0].count(day), 2) << texts[0].toStdString();
}

TEST_F(LoomhubApiRequests, a_lower_case_yes_is_a_date_that_does_not_parse)
{
    QStringList texts;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        texts << box.text();
        return QMessageBox::Ok;
    });
    fake_http_response warned = fake_http_response::json("{}");
    // Only the exact "Yes" switches the program off. Anything else is read as a date, and since
    // "yes" is none, the place of the day in the message stays empty: "unavailable on .". The
    // request itself still succeeds.
    warned.headers.append(qMakePair(QByteArray("X-TL-Disabled"), QByteArray("yes")));
    server.http.enqueue(warned);
    EXPECT_EQ(run(client->api_get(path("/x")))->error, api_error_none);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("unavailable on .")) << texts[0].toStdString();
}

TEST_F(LoomhubApiRequests, token_check)
{
    server.add_account("ada@example.com", {"secret", 4711, "Ada", "Lovelace"});
    QString const token = server.issue_token("ada@example.com");
    // Both spies live through the whole test, so the indexes and the final count cover all three
    // checks.
    QSignalSpy valid(client.data(), &loomhub_api::auth_token_valid);
    QSignalSpy invalid(client.data(), &loomhub_api::auth_token_invalid);

    client->check_auth_token(token);
    ASSERT_TRUE(valid.wait(5000));
    EXPECT_EQ(valid[0], (QVariantList{"ada@example.com", "Ada", "Lovelace"}));
    // The id comes with the answer to the check: the account's number 4711, handed on as a string.
    EXPECT_EQ(client->get_uid(), std::optional<QString>("4711"));
    EXPECT_EQ(server.http.requests().last().path, "/app-api/v1/users/me");
    EXPECT_EQ(server.http.requests().last().header("Authentication-Token"), token.toUtf8());

    // A stored token is sent when none is given.
    client->set_auth_token("revoked");
    client->check_auth_token(QString());
    ASSERT_TRUE(invalid.wait(5000));
    EXPECT_EQ(server.http.requests().last().header("Authentication-Token"), "revoked");
    // The signal carries the error code, its general text and the detail text, which is empty for
    // a plain 401.
    EXPECT_EQ(invalid[0].value(0).value<api_error>(), api_error_not_authorized);
    EXPECT_EQ(invalid[0].value(1).toString(), "Not authorized");
    EXPECT_EQ(invalid[0].value(2).toString(), "");
    // A failed check keeps what the last good one learnt.
    EXPECT_EQ(client->get_uid(), std::optional<QString>("4711"));

    // The request counts as free of errors with a 404, but the token was not confirmed. The check
    // therefore reports the token invalid with api_error_none, and a receiver must not take that
    // code for success.
    server.http.enqueue(fake_http_response::json("{}", 404));
    client->check_auth_token(token);
    ASSERT_TRUE(invalid.wait(5000));
    EXPECT_EQ(invalid[1].value(0).value<api_error>(), api_error_none);
    EXPECT_EQ(invalid[1].value(1).toString(), "No error");
    EXPECT_EQ(valid.count(), 1);
}

} // namespace loomhub_api_test
