/*
 * Runs the proxy service against a fake HTTP server and checks what is sent, how replies become
 * results or error codes, and how long handles live. A test queues replies for a path, calls the
 * service and waits for a signal; the server's counts and recorded bodies then show which requests
 * really went out. Prompts return a handle at once and report through it later, and the tests hold
 * it in a QPointer because the service may delete it. Token information has its own request and a
 * timer that starts again after each reply.
 */
#include "proxy_fixture.h"

#include "message_recorder.h"
#include "tl/net/network_request.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using tl::api_proxy::ApiError;
using tl::api_proxy::base_service;
using tl::api_proxy::handle;

namespace base_service_test {
using namespace vireo_test;

// An empty root is refused and leaves the service uninitialised. A second init() also returns true
// but changes nothing: the first root stays, with a slash added.
TEST_F(ProxyTest, InitKeepsTheFirstRootWithATrailingSlash)
{
    EXPECT_FALSE(service.init(""));
    EXPECT_FALSE(service.initialised());
    EXPECT_TRUE(service.init("http://127.0.0.1:1/a"));
    EXPECT_TRUE(service.init("http://other"));
    EXPECT_EQ(service.get_service_url(), "http://127.0.0.1:1/a/");
}

TEST_F(ProxyTest, ServiceUrlChangeRequestsUpdatesOnlyWhenItDiffersFromTheStoredValue)
{
    // ready() has already caused token requests, so the count is taken as a base and the test
    // looks only at the increase.
    ready();
    int const before = proxy.count("/token-info");
    service.set_service_url(service.get_service_url()); // same stored value: nothing
    QSignalSpy models(&service, &base_service::available_models_changed);
    QSignalSpy tokens(&service, &base_service::token_info_updated);
    service.set_service_url(proxy.root()); // without its slash: a change
    ASSERT_TRUE(models.wait(5000));
    // The token signal may have come while the line above waited for the models, and wait() only
    // sees new signals, so the count is looked at first.
    ASSERT_TRUE(tokens.count() > 0 || tokens.wait(5000));
    EXPECT_EQ(proxy.count("/token-info"), before + 1);
}

TEST_F(ProxyTest, CredentialsAndPathsGoOutUnchanged)
{
    ready();
    ASSERT_GE(proxy.http.request_count(), 1);
    fake_http_request const& first = proxy.http.requests()[0];
    EXPECT_EQ(first.method, "POST");
    // Qt's HTTP stack collapses the double slash on the request line.
    EXPECT_EQ(first.path, "/token-info");
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    QJsonObject const body = proxy.bodies("/token-info")[0];
    EXPECT_EQ(body.value("license_id").toString(), "account-1");
    EXPECT_EQ(body.value("loomhub_token").toString(), "token-1");

    // Caller fields named like the credentials are replaced.
    std::unique_ptr<tl::network_request::Reply> reply(
        service.make_service_request("/proxy/x", {{"license_id", "forged"}, {"loomhub_token", "forged"}, {"a", 1}}));
    // The caller owns the reply that make_service_request() returns. The spy can be connected
    // after the call because the reply finishes only once events are handled.
    QSignalSpy done(reply.get(), &tl::network_request::Reply::finished);
    ASSERT_TRUE(done.wait(5000));
    QJsonObject const sent = proxy.bodies("/proxy/x").last();
    EXPECT_EQ(sent.value("license_id").toString(), "account-1");
    EXPECT_EQ(sent.value("loomhub_token").toString(), "token-1");
    // Only the two credential names are replaced; other fields pass through with their values.
    EXPECT_EQ(sent.value("a").toInt(), 1);
    // Root and path meet at one slash, whether the path starts with one or not.
    EXPECT_EQ(reply->context->url.toString(), proxy.root() + "/proxy/x");
    // The same address results from "proxy/y" as from "/proxy/y", and the context can be read
    // before anything is sent.
    std::unique_ptr<tl::network_request::Reply> bare(service.make_service_request("proxy/y", {}));
    EXPECT_EQ(bare->context->url.toString(), proxy.root() + "/proxy/y");
    QSignalSpy bare_done(bare.get(), &tl::network_request::Reply::finished);
    EXPECT_TRUE(bare_done.wait(5000));
}

TEST_F(ProxyTest, SetAuthBeforeInitOnlyStoresAndIncompleteCredentialsInvalidate)
{
    service.set_auth("t", "a");
    QSignalSpy models(&service, &base_service::available_models_changed);
    EXPECT_TRUE(service.init(proxy.root()));
    // Lets any queued update run first; without this the two zero counts below would prove
    // nothing.
    ASSERT_TRUE(run_pending_timers());
    EXPECT_EQ(models.count(), 0); // neither init nor the earlier set_auth asks for updates
    EXPECT_EQ(proxy.http.request_count(), 0);

    // These differ from the stored pair and the service now has a root, so this call does ask for
    // updates.
    service.set_auth("token-1", "account-1");
    QSignalSpy tokens(&service, &base_service::token_info_updated);
    ASSERT_TRUE(tokens.wait(5000));
    EXPECT_TRUE(service.current_token_info().valid);

    QSignalSpy full(&service, &base_service::full_token_info_updated);
    service.set_auth("token-1", "account-1"); // unchanged: nothing
    EXPECT_EQ(full.count(), 0);
    // An empty token makes the pair incomplete. The signal comes from within set_auth(), as the
    // count is checked without waiting, and only `valid` changes.
    service.set_auth("", "account-1");
    ASSERT_EQ(full.count(), 1);
    auto const info = full.takeFirst().at(0).value<tl::api_proxy::full_token_info>();
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(info.used, 10); // old numbers stay
}

TEST_F(ProxyTest, UninitialisedServiceAnswersMinus100WithoutSending)
{
    // send_prompt() returns null for a model it does not know, so the catalogue has to be loaded
    // before the missing root can be reached as the cause of the failure.
    service.refresh_model_info(); // a catalogue, but no root
    QSignalSpy models(&service, &base_service::available_models_changed);
    ASSERT_TRUE(models.wait(5000));
    QPointer<handle> h = service.send_prompt(text_model_id, "hello");
    // The missing root is reported through the handle and not by a null return, so callers have
    // one place to look for the error.
    ASSERT_TRUE(h);
    ASSERT_TRUE(wait_finished(h));
    EXPECT_FALSE(h->ok);
    EXPECT_EQ(h->error, ApiError::not_initialised);
    EXPECT_EQ(h->error_text, "An internal error happened: api_proxy not inizialized");
    EXPECT_EQ(proxy.http.request_count(), 0);
}

TEST_F(ProxyTest, ServiceBusyResendsTheIdenticalRequestAfterItsDelay)
{
    ready();
    proxy.texts = QStringList{"answer"};
    // The first number is the message id, the last one the delay before the resend.
    proxy.push_service_error("/proxy/" + QString(text_model_id), 700, "busy", 700);
    QPointer<handle> h = service.send_prompt(text_model_id, "hello");
    ASSERT_TRUE(wait_finished(h));
    EXPECT_TRUE(h->ok);
    EXPECT_EQ(h->result_text, QString("answer"));
    QString const path = "/proxy/" + QString(text_model_id);
    // One request got the busy reply and one the answer. The handle stays unfinished in between,
    // so the caller sees a single, successful result.
    ASSERT_EQ(proxy.count(path), 2);
    EXPECT_EQ(proxy.bodies(path)[0], proxy.bodies(path)[1]);
}

// The using-declaration makes check_reply() public here, so a test can hand it a reply and look at
// the outcome directly.
class reply_checking_proxy : public tl::api_proxy::api_proxy
{
public:
    using base_service::check_reply;
};

TEST_F(ProxyTest, ServiceBusyReplyKeepsTheDelayTheResendWaitsFor)
{
    reply_checking_proxy checking;
    ASSERT_TRUE(checking.init(proxy.root()));
    // This is a separate service, not the fixture's, so it needs its own root and credentials
    // before it can send.
    checking.set_auth("token-1", "account-1");
    proxy.push_service_error("/proxy/busy", 700, "busy", 700);
    std::unique_ptr<tl::network_request::Reply> reply(checking.make_service_request("/proxy/busy", {{"a", 1}}));
    QSignalSpy done(reply.get(), &tl::network_request::Reply::finished);
    ASSERT_TRUE(done.wait(5000));
    // The network reply is the second argument of finished, hence index 1.
    auto* raw = done.takeFirst().at(1).value<QNetworkReply*>();
    // Declared after `checking`, so it is destroyed before the service it was given.
    handle h(&checking);
    bool resent = false;
    // False alone does not mean failure: with `resent` set, the same request goes out again and
    // the caller must leave the handle open.
    EXPECT_FALSE(checking.check_reply(&h, reply.get(), raw, {}, tl::api_proxy::thirdparty_log(), resent));
    EXPECT_TRUE(resent);
    // The network layer waits this long before the resend.
    EXPECT_EQ(reply->retry_delay, 700);
    EXPECT_EQ(reply->message_id, 700);
    EXPECT_EQ(h.error, ApiError::no_error); // a resend is no failure
}

TEST_F(ProxyTest, FailuresBecomeCodesOnTheHandle)
{
    ready();
    QString const path = "/proxy/" + QString(text_model_id);
    // A null text means that the text is not compared, as in the last row; an empty but non-null
    // one would be.
    struct row { char const* name; fake_http_response response; int code; QString text; };
    // The status counts before the body: the first row is a network error although its body says
    // ok. Bodies that are not JSON or lack required fields give -99. With ok false the message id
    // becomes the code: 500 gets a text of its own in place of "x", while 903 keeps the service's
    // "odd", and without an id the code is -1. An empty list of texts is a failure too, even
    // though ok is true.
    row const rows[] = {
        {"http 500", fake_http_response::json("{\"ok\":true}", 500), -86, "Network error"},
        {"schema", fake_http_response::json("{\"ok\":true,\"token_used\":1}"), -99,
         "An internal error happened: Failed to Validate JSON schema. See application log for details."},
        {"not json", fake_http_response::json("<html>"), -99,
         "An internal error happened: Failed to Validate JSON schema. See application log for details."},
        {"tokens empty", fake_http_response::json("{\"ok\":false,\"message_id\":500,\"message_text\":\"x\"}"), 500,
         "Your tokens are empty. Please purchase a new package or wait until your subscription renews."},
        {"unknown code", fake_http_response::json("{\"ok\":false,\"message_id\":903,\"message_text\":\"odd\"}"), 903, "odd"},
        {"no id", fake_http_response::json("{\"ok\":false,\"message_text\":\"bare\"}"), -1, "bare"},
        {"no texts", fake_http_response::json("{\"ok\":true,\"token_used\":1,\"token_limit\":2,\"data\":{\"texts\":[]}}"),
         704, QString()},
    };
    for (row const& r : rows) {
        // Queued before the prompt is sent; each round uses up its one reply, so the rows do not
        // affect each other.
        proxy.push_response(path, r.response);
        QPointer<handle> h = service.send_prompt(text_model_id, "hello");
        ASSERT_TRUE(wait_finished(h)) << r.name;
        EXPECT_FALSE(h->ok) << r.name;
        // Compared as a number because a code such as 903 comes from the service and is kept even
        // if it is not a known one.
        EXPECT_EQ(int(h->error), r.code) << r.name;
        if (!r.text.isNull()) {
            EXPECT_EQ(h->error_text.toStdString(), r.text.toStdString()) << r.name;
        }
    }
}

// A transport failure logs its line, then the body the service sent, if any:
// never an empty warning.
TEST_F(ProxyTest, TransportFailureLogsTheBodyOnlyWhenThereIsOne)
{
    ready();
    QString const path = "/proxy/" + QString(text_model_id);
    for (QByteArray const& body : {QByteArray(), QByteArray("{\"detail\":\"overloaded\"}")}) {
        // A new recorder for each round, so that lines from the round with the empty body are not
        // counted in the next.
        message_recorder recorder;
        proxy.push_response(path, fake_http_response::json(body, 500));
        QPointer<handle> h = service.send_prompt(text_model_id, "hello");
        ASSERT_TRUE(wait_finished(h));
        QStringList const lines = recorder.messages().filter(QRegularExpression("^corvane: "));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().startsWith("corvane: Request to ")) << lines.first().toStdString();
        // The pattern matches a line with nothing but blanks after the category, which is what
        // logging an empty body would leave.
        EXPECT_EQ(lines.filter(QRegularExpression("^corvane: \\s*$")), QStringList()) << body.constData();
        // Both sides are false for the empty body and true for the other, so one line checks both
        // rounds.
        EXPECT_EQ(lines.contains("corvane: " + QString::fromUtf8(body)), !body.isEmpty()) << body.constData();
    }
}

TEST_F(ProxyTest, TextPromptReturnsTheFirstTextAndTheBalance)
{
    ready();
    proxy.texts = QStringList{"first", "second"};
    QSignalSpy tokens(&service, &base_service::token_info_updated);
    QPointer<handle> h = service.send_prompt(text_model_id, "hello");
    ASSERT_TRUE(wait_finished(h));
    EXPECT_TRUE(h->ok);
    EXPECT_EQ(h->result_text, QString("first"));
    EXPECT_EQ(proxy.bodies("/proxy/" + QString(text_model_id)).last().value("prompt").toString(), "hello");
    EXPECT_TRUE(h->reply_token_info.valid);
    // The balance comes with the prompt's own reply: 12 used, where the token information had said
    // 10.
    EXPECT_EQ(h->reply_token_info.used, 12);
    ASSERT_GE(tokens.count(), 1); // announced before the handle finished
    EXPECT_EQ(service.current_token_info().used, 12);
    // The reply also carries a limit of 100, which replaces the earlier 1000 in the full
    // information, so no separate token request is needed to see it.
    EXPECT_EQ(service.current_full_token_info().limit, 100);
}

TEST_F(ProxyTest, TextPromptRefusalsArriveLaterWithoutSending)
{
    ready();
    // ready() has sent requests of its own, so the refusals are measured against this number and
    // not against zero.
    int const sent = proxy.http.request_count();
    // An unknown model gives no handle at all, unlike the two refusals below, which give one that
    // fails later.
    EXPECT_TRUE(service.send_prompt("0000000000000000000000000000000000000000", "x").isNull());
    // Wrong in two ways, image model and empty prompt, so the error it ends with shows which check
    // comes first.
    QPointer<handle> image_model = service.send_prompt(image_model_id, "");
    QPointer<handle> empty = service.send_prompt(text_model_id, "");
    QSignalSpy spy(empty.data(), &handle::finished);
    // A caller must have time to connect to the handle after send_prompt() returns, so even an
    // immediate refusal waits for the event loop.
    EXPECT_EQ(spy.count(), 0); // never synchronously
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(empty->error, ApiError::empty_prompt);
    EXPECT_EQ(image_model->error, ApiError::wrong_model_type); // the type is checked first
    EXPECT_EQ(proxy.http.request_count(), sent);
}

TEST_F(ProxyTest, PromptHandleDeletedBeforeItsStartIsLeftAlone)
{
    // Uninitialised: the start would mark the handle at once.
    service.refresh_model_info();
    QSignalSpy models(&service, &base_service::available_models_changed);
    ASSERT_TRUE(models.wait(5000));
    // Deleted after send_prompt() has returned but before its queued start has run.
    delete service.send_prompt(text_model_id, "early").data();
    // Runs the queued start, which must notice that its handle is gone instead of writing to freed
    // memory.
    ASSERT_TRUE(run_pending_timers());

    // Initialised: the start would send the request.
    ready();
    proxy.texts = QStringList{"answer"};
    delete service.send_prompt(text_model_id, "deleted").data();
    ASSERT_TRUE(run_pending_timers());
    QPointer<handle> later = service.send_prompt(text_model_id, "later");
    ASSERT_TRUE(wait_finished(later));
    EXPECT_TRUE(later->ok);
    QList<QJsonObject> const sent = proxy.bodies("/proxy/" + QString(text_model_id));
    // Just one body arrived, so the deleted prompt was never sent and did not hold up the one
    // after it.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("prompt").toString(), "later");
}

TEST_F(ProxyTest, HandleWithoutReceiverOrCancelledIsDeletedAndNeverEmits)
{
    ready();
    proxy.texts = QStringList{"x"};
    // Nothing is connected to this handle's finished signal; the spy further down listens to
    // destroyed only.
    QPointer<handle> lonely = service.send_prompt(text_model_id, "hello");
    QPointer<handle> cancelled = service.send_prompt(text_model_id, "hello");
    // This spy gives the handle a receiver, so its deletion can only come from cancel() and not
    // from having nobody to tell.
    QSignalSpy cancelled_spy(cancelled.data(), &handle::finished);
    cancelled->cancel();
    QSignalSpy gone(lonely.data(), &QObject::destroyed);
    QSignalSpy gone2(cancelled.data(), &QObject::destroyed);
    ASSERT_TRUE(gone.wait(5000));
    // Both handles may go during the first wait, and a second wait() would then miss the signal
    // and time out.
    ASSERT_TRUE(gone2.count() > 0 || gone2.wait(5000));
    EXPECT_EQ(cancelled_spy.count(), 0);
    EXPECT_TRUE(lonely.isNull());
}

TEST_F(ProxyTest, TokenInformationRefreshesAfterEachReply)
{
    // Set before ready(), whose token request fetches it. Only m1 and m2 are valid: m3 spells the
    // unit with a capital, m4 gives a price as a string and m5 has an unknown pricing mode. Each
    // bad entry is dropped alone, without failing the reply.
    proxy.price_information = QJsonObject{
        {"m1", QJsonObject{{"cost_unit", "tokens"}, {"per_reference_image_price", 2}, {"service_price", 10},
                           {"pricing_mode", "fixed"}}},
        {"m2", QJsonObject{{"cost_unit", "credits"}, {"per_reference_image_price", 0}, {"service_price", 3},
                           {"pricing_mode", "dynamic"}}},
        {"m3", QJsonObject{{"cost_unit", "Tokens"}, {"per_reference_image_price", 0}, {"service_price", 3},
                           {"pricing_mode", "fixed"}}},
        {"m4", QJsonObject{{"cost_unit", "tokens"}, {"per_reference_image_price", "1"}, {"service_price", 3},
                           {"pricing_mode", "fixed"}}},
        {"m5", QJsonObject{{"cost_unit", "tokens"}, {"per_reference_image_price", 0}, {"service_price", 3},
                           {"pricing_mode", "auction"}}},
    };
    service.set_token_refresh_interval(60000); // long enough to stay pending while the test looks
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    ready();
    ASSERT_TRUE(full.count() > 0 || full.wait(5000));
    auto info = full.last().at(0).value<tl::api_proxy::full_token_info>();
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.subscription, "Studio");
    EXPECT_EQ(info.used, 10);
    EXPECT_EQ(info.limit, 1000);
    ASSERT_EQ(info.prices.keys(), (QStringList{"m1", "m2"}));
    // The order is unit, pricing mode, service price, price per reference image: m1 has 10 and 2,
    // and its "fixed" becomes static_pricing.
    EXPECT_EQ(info.prices["m1"], (tl::api_proxy::usage_price{tl::api_proxy::tokens, tl::api_proxy::static_pricing, 10, 2}));
    EXPECT_EQ(info.prices["m2"], (tl::api_proxy::usage_price{tl::api_proxy::credits, tl::api_proxy::dynamic_pricing, 3, 0}));
    // The timer was started by the reply, and at 60000 it cannot fire a second request before the
    // count is checked.
    EXPECT_TRUE(service.token_refresh_pending());
    EXPECT_EQ(service.token_refresh_interval(), 60000);
    EXPECT_EQ(proxy.count("/token-info"), 1);

    // The next refresh follows the interval after the reply, with new numbers.
    proxy.token_used = 55;
    proxy.price_information = QJsonObject{};
    // Without this the last entry could be the one from before the change.
    full.clear();
    service.set_token_refresh_interval(1); // restarts the pending timer
    ASSERT_TRUE(full.wait(5000));
    info = full.last().at(0).value<tl::api_proxy::full_token_info>();
    EXPECT_EQ(info.used, 55);
    EXPECT_EQ(info.prices.size(), 2); // prices no longer listed stay
    EXPECT_EQ(proxy.count("/token-info"), 2);
}

TEST_F(ProxyTest, TokenInformationFailuresChangeNothingAndA700Resends)
{
    // Keeps the timer from sending requests of its own, which would use up the queued replies and
    // upset the exact count at the end.
    service.set_token_refresh_interval(60000);
    ready();
    auto const before = service.current_full_token_info();

    // No "price_information": schema failure, nothing changes, the timer restarts.
    proxy.push_response("/token-info",
                        fake_http_response::json("{\"ok\":true,\"token_limit\":1,\"token_used\":1}"));
    // Then the service is busy once and answers after its delay.
    proxy.push_service_error("/token-info", 700, "busy", 200);
    proxy.token_used = 77;
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    // Takes the first queued reply, the one that fails the schema. If the second call were not
    // dropped, it would use up the busy reply too early.
    service.refresh_token_info();
    service.refresh_token_info(); // one under way: dropped
    // The restarted timer shows that the failed reply has been dealt with; only then is it worth
    // checking that the old numbers remain.
    ASSERT_TRUE(QTest::qWaitFor([this] { return service.token_refresh_pending(); }, 5000));
    EXPECT_EQ(service.current_full_token_info().used, before.used);
    // Now gets the busy reply and, after 200, the answer to its resend, so a single call ends with
    // the new number 77.
    service.refresh_token_info();
    ASSERT_TRUE(full.wait(5000));
    EXPECT_EQ(service.current_token_info().used, 77);
    EXPECT_EQ(proxy.count("/token-info"), 4); // first, schema failure, 700, its resend
    EXPECT_TRUE(service.token_refresh_pending());
}

} // namespace base_service_test
