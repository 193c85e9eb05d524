/*
 * Runs the request layer against a local fake HTTP server and judges it mainly by what the server
 * received and when. Tests queue answers, build a Reply, connect a log and a spy, and then wait;
 * the event loop runs inside the wait, so connections made before it miss nothing. Retry delays
 * are checked as lower bounds on elapsed time or on the gaps between the server's receive times.
 */
#include "fake_http_server.h"

#include "tl/network_request.h"
#include "tl/reply_timeout.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using tl::network_request::Reply;
using vireo_test::fake_http_response;
using vireo_test::fake_http_server;

namespace {

// Records every `finished` of one Reply together with the raw reply's state.
struct finished_log
{
    // Holds copies taken during the signal, since the raw reply may be deleted before the test
    // looks at them.
    struct entry
    {
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
        QNetworkReply* raw;
    };
    QList<entry> entries;

    // The lambda writes into this object and is tied only to the Reply, so the log has to be alive
    // whenever finished is emitted.
    void attach(Reply* reply)
    {
        QObject::connect(reply, &Reply::finished, [this](Reply*, QNetworkReply* raw) {
            // The body can be read only once, so it is stored here. Without an HTTP answer the
            // status converts to 0.
            entries.append({raw->error(), raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            raw->readAll(), raw});
        });
    }
};

quint16 closed_port()
{
    // Listening on port 0 yields a free port, and once the probe is closed a connection to it is
    // refused. serverPort() has to be read first, as it returns 0 after close().
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    quint16 const port = probe.serverPort();
    probe.close();
    return port;
}

// Each test gets its own manager and server, so no connection, queued answer or recorded request
// carries over.
class NetworkRequest : public ::testing::Test
{
protected:
    Reply* post(QString const& path, QByteArray const& body, int timeout, int retries,
                QMap<QString, QString> const& headers = {})
    {
        return tl::network_request::make_request(&manager, QNetworkAccessManager::PostOperation, server.url(path), body,
                                                 "application/json", timeout, retries, headers);
    }

    QNetworkAccessManager manager;
    fake_http_server server;
};

} // namespace

TEST(NetworkRequestDelay, FollowsTheRetryTableUnlessTheReplyNamesADelay)
{
    struct row { int retry_count; int reply_delay; int expected; };
    // Counts up to 5 give 250 ms, and each further one adds 250: count 7 gives 3 * 250 = 750. From
    // 24 on the result stays at 5000, unless a positive reply delay replaces it.
    row const rows[] = {
        {0, -1, 250}, {5, -1, 250}, {6, 0, 500}, {7, -1, 750}, {23, -1, 4750}, {24, -1, 5000}, {100, -1, 5000},
        {0, 3000, 3000}, {40, 3000, 3000}, {0, 9000, 9000},
    };
    for (row const& r : rows)
        EXPECT_EQ(tl::network_request::retry_delay_ms(r.retry_count, r.reply_delay), r.expected)
            << "retry count " << r.retry_count << ", reply delay " << r.reply_delay;
}

TEST_F(NetworkRequest, SendsBuiltInHeadersThenExtraOnesWhichWin)
{
    server.enqueue(fake_http_response::json("{}"));
    // Accept is overridden by the caller and must arrive with that value, next to the built-in
    // User-Agent.
    Reply* reply = post("/h", "{\"a\":1}", -1, 0, {{"Accept", "text/plain"}, {"X-Extra", "one"}});
    QSignalSpy spy(reply, &Reply::finished);
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(server.request_count(), 1);
    auto const& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/h");
    EXPECT_EQ(request.body, "{\"a\":1}");
    EXPECT_EQ(request.header("User-Agent"), tl::network_request::user_agent().toUtf8());
    EXPECT_EQ(request.header("Accept"), "text/plain");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Extra"), "one");
    // The extra headers go out after the built-in ones.
    QList<QByteArray> names;
    // Names are lowered because HTTP ignores their case; positions in this list then show the
    // order in which the headers were sent.
    for (auto const& h : request.headers)
        names.append(h.first.toLower());
    EXPECT_LT(names.indexOf("user-agent"), names.indexOf("accept"));
    EXPECT_LT(names.indexOf("accept"), names.indexOf("x-extra"));
    delete reply;
}

TEST_F(NetworkRequest, UserAgentNamesApplicationVersionAndSystem)
{
    QString const ua = tl::network_request::user_agent();
    // The part in parentheses varies with the system, so only its surroundings are compared.
    EXPECT_TRUE(ua.startsWith(QCoreApplication::applicationName() + "/" + QCoreApplication::applicationVersion() + " ("))
        << ua.toStdString();
    EXPECT_TRUE(ua.endsWith(")"));
}

TEST_F(NetworkRequest, GetAndDeleteCarryABodyOnlyWhenGivenOne)
{
    struct row { QNetworkAccessManager::Operation op; QByteArray body; QByteArray method; };
    // The empty and filled rows differ only in the body, which must arrive exactly as given, even
    // for GET and DELETE.
    row const rows[] = {
        {QNetworkAccessManager::GetOperation, "", "GET"},
        {QNetworkAccessManager::GetOperation, "q=1", "GET"},
        {QNetworkAccessManager::DeleteOperation, "", "DELETE"},
        {QNetworkAccessManager::DeleteOperation, "id=2", "DELETE"},
        {QNetworkAccessManager::PutOperation, "put", "PUT"},
        {QNetworkAccessManager::HeadOperation, "", "HEAD"},
    };
    for (row const& r : rows) {
        server.clear_requests();
        server.enqueue(fake_http_response::json(""));
        // Owned inside the loop, so each Reply is destroyed before the next row clears the
        // recorded requests.
        std::unique_ptr<Reply> reply(
            tl::network_request::make_request(&manager, r.op, server.url("/x"), r.body, QString(), -1, 0, {}));
        QSignalSpy spy(reply.get(), &Reply::finished);
        ASSERT_TRUE(spy.wait(5000)) << r.method.constData();
        ASSERT_EQ(server.request_count(), 1);
        EXPECT_EQ(server.requests()[0].method, r.method);
        EXPECT_EQ(server.requests()[0].body, r.body) << r.method.constData();
        EXPECT_FALSE(server.requests()[0].has_header("Content-Type")) << r.method.constData();
    }
}

TEST_F(NetworkRequest, RefusedConnectionIsRetriedWithTheTableDelaysThenFails)
{
    // Started before the request is made, so that the delays of all retries fall inside the
    // measured span.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Reply> reply(tl::network_request::make_request(
        &manager, QNetworkAccessManager::GetOperation, QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()),
        QByteArray(), QString(), -1, 3, {}));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::ConnectionRefusedError);
    // Failed attempts are counted, not retries: one initial attempt plus three repeats, and the
    // fourth failure exceeds the budget of 3.
    EXPECT_EQ(reply->context->retry_count, 4);
    EXPECT_GE(clock.elapsed(), 3 * 250); // three retries of 250 ms each
}

TEST_F(NetworkRequest, RefusedConnectionWithoutBudgetEndsAtOnce)
{
    std::unique_ptr<Reply> reply(tl::network_request::make_request(
        &manager, QNetworkAccessManager::GetOperation, QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()),
        QByteArray(), QString(), -1, 0, {}));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(log.entries[0].error, QNetworkReply::ConnectionRefusedError);
    // The only attempt counts as a failure, which already exceeds a budget of 0.
    EXPECT_EQ(reply->context->retry_count, 1);
}

TEST_F(NetworkRequest, DroppedConnectionsAreRetriedUntilAnAnswerComes)
{
    server.enqueue(fake_http_response::dropped());
    server.enqueue(fake_http_response::dropped());
    // The queue is served in order, so this answer is reached only after both drops, well within
    // the budget of 5.
    server.enqueue(fake_http_response::json("{\"ok\":true}"));
    std::unique_ptr<Reply> reply(post("/r", "{}", -1, 5));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::NoError);
    EXPECT_EQ(log.entries[0].body, "{\"ok\":true}");
    EXPECT_EQ(server.request_count(), 3);
    for (auto const& r : server.requests())
        EXPECT_EQ(r.body, "{}");
}

TEST_F(NetworkRequest, HttpErrorStatusIsNotRetried)
{
    server.enqueue(fake_http_response::json("{\"error\":1}", 500));
    // Left in the queue on purpose: a retry would fetch it and raise the request count to 2.
    server.enqueue(fake_http_response::json("{}"));
    std::unique_ptr<Reply> reply(post("/e", "{}", -1, 5));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].status, 500);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::InternalServerError);
    EXPECT_EQ(server.request_count(), 1);
}

TEST_F(NetworkRequest, ResendEmitsFinishedAgainWithTheSameRequest)
{
    server.enqueue(fake_http_response::json("{\"n\":1}"));
    server.enqueue(fake_http_response::json("{\"n\":2}"));
    std::unique_ptr<Reply> reply(post("/again", "{\"same\":true}", -1, 5, {{"X-Key", "k"}}));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(5000));
    // Tracks the raw reply's lifetime, which the plain pointer in the log cannot do.
    QPointer<QNetworkReply> first_raw = log.entries[0].raw;
    reply->message_id = 700;
    tl::network_request::start_request_from_reply_context(reply.get());
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_EQ(log.entries[1].body, "{\"n\":2}");
    EXPECT_NE(log.entries[1].raw, log.entries[0].raw);
    EXPECT_EQ(reply->message_id, 700); // the layer leaves the envelope values alone
    ASSERT_EQ(server.request_count(), 2);
    EXPECT_EQ(server.requests()[1].body, server.requests()[0].body);
    EXPECT_EQ(server.requests()[1].path, server.requests()[0].path);
    EXPECT_EQ(server.requests()[1].header("X-Key"), "k");
    // The bound sits 100 ms below the default, leaving room for timer inaccuracy.
    EXPECT_GE(server.requests()[1].received_ms - server.requests()[0].received_ms, 900); // default 1000 ms
    if (!first_raw.isNull()) { // the first raw reply was scheduled for deletion
        // The deletion is carried out by the event loop, so the test has to let it run. A null
        // pointer means it has already happened.
        QSignalSpy gone(first_raw.data(), &QObject::destroyed);
        EXPECT_TRUE(gone.wait(2000));
    }
}

TEST_F(NetworkRequest, PositiveRetryDelayIsHonouredForResendAndRetry)
{
    server.enqueue(fake_http_response::dropped());
    server.enqueue(fake_http_response::json("{}"));
    server.enqueue(fake_http_response::json("{}"));
    std::unique_ptr<Reply> reply(post("/d", "{}", -1, 5));
    // Takes effect for the first failure too, because no attempt can finish before the wait below
    // starts the event loop.
    reply->retry_delay = 600;
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(5000));
    tl::network_request::start_request_from_reply_context(reply.get());
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(server.request_count(), 3);
    auto const& r = server.requests();
    // 550 tolerates a timer that fires a little early, yet stays far above the 250 ms that the
    // table would give.
    EXPECT_GE(r[1].received_ms - r[0].received_ms, 550); // retry after the dropped connection
    EXPECT_GE(r[2].received_ms - r[1].received_ms, 550); // resend
}

TEST_F(NetworkRequest, DeletingTheReplyStopsItsRetries)
{
    // With each connection dropped and a budget of -1, the request keeps retrying until the Reply
    // is deleted.
    server.set_default_response(fake_http_response::dropped());
    Reply* reply = post("/drop", "{}", -1, -1);
    QPointer<tl::network_request::RequestContext> context = reply->context;
    QSignalSpy finished(reply, &Reply::finished);
    ASSERT_TRUE(server.wait_for_requests(2)); // retries are running
    QSignalSpy context_gone(context.data(), &QObject::destroyed);
    delete reply;
    // wait() accepts only a new emission, so this expects the context to be destroyed from the
    // event loop after the Reply's destructor has returned.
    ASSERT_TRUE(context_gone.wait(2000));
    // Counted once the context is gone, so a request that was still arriving during the deletion
    // is not held against it.
    int const count = server.request_count();
    QSignalSpy more(&server, &fake_http_server::request_received);
    // 1500 ms is six times the table's first delay of 250, long enough for a surviving retry to
    // show up.
    EXPECT_FALSE(more.wait(1500));
    EXPECT_EQ(server.request_count(), count);
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(NetworkRequest, TimeoutGuardAbortsASlowReply)
{
    fake_http_response slow = fake_http_response::json("{}");
    slow.delay_ms = 4000;
    server.enqueue(slow);
    // The guard's 300 ms run out long before the 4000 ms answer, and without a budget the abort is
    // the final result.
    std::unique_ptr<Reply> reply(post("/slow", "{}", 300, 0));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(3000)); // long before the server would answer
    EXPECT_EQ(log.entries[0].error, QNetworkReply::OperationCanceledError);
}

TEST_F(NetworkRequest, TimedOutAttemptIsRetried)
{
    fake_http_response slow = fake_http_response::json("{\"late\":1}");
    slow.delay_ms = 4000;
    server.enqueue(slow);
    // Served to the second attempt. The two bodies differ, so the log shows which answer was
    // delivered.
    server.enqueue(fake_http_response::json("{\"quick\":1}"));
    std::unique_ptr<Reply> reply(post("/slow", "{}", 300, 1));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    // Shorter than the 4000 ms of the first answer, so a pass cannot come from waiting for it.
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_EQ(log.entries[0].error, QNetworkReply::NoError);
    EXPECT_EQ(log.entries[0].body, "{\"quick\":1}");
}

TEST_F(NetworkRequest, UnsupportedOperationStillFinishesOnce)
{
    std::unique_ptr<Reply> reply(tl::network_request::make_request(
        &manager, QNetworkAccessManager::CustomOperation, server.url("/"), QByteArray(), QString(), -1, 5, {}));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::ProtocolInvalidOperationError);
    // Nothing reaches the server: the error is produced locally, and the budget of 5 is not spent
    // on it.
    EXPECT_EQ(server.request_count(), 0);
}

TEST_F(NetworkRequest, ProgressIsForwarded)
{
    server.enqueue(fake_http_response::json(QByteArray(100000, 'x')));
    std::unique_ptr<Reply> reply(post("/big", "{}", -1, 0));
    // Connected before the wait, since progress is reported only while the event loop runs.
    QSignalSpy progress(reply.get(), &Reply::progress);
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_FALSE(progress.isEmpty());
    // The last emission must give the complete size as its first argument; the number of emissions
    // before it is left open.
    EXPECT_EQ(progress.last().at(0).toLongLong(), 100000);
}
