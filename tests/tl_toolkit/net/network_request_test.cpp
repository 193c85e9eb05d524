/*
 * Drives the HTTP request layer against a local fake server, and checks its delay and URL helpers
 * with plain tables. A request is built first, then a log and a spy are connected, and only then
 * does the test wait: the event loop runs inside that wait, so the outcome is delivered there.
 * Below the Reply, the manager counts attempts, its finished signal records how they ended, and a
 * hook records the delay before a scheduled one. Retry tests compare those tallies instead of
 * measuring time, which keeps them independent of machine speed.
 */
#include "fake_http_server.h"

#include "tl/net/network_request.h"
#include "tl/net/reply_timeout.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using tl::network_request::Reply;
using vireo_test::fake_http_response;
using vireo_test::fake_http_server;

namespace network_request_test {

// Records every `finished` of one Reply together with the raw reply's state.
struct finished_log
{
    // Error, status and body are copied out while the signal is being delivered, so they stay
    // usable after the raw reply is deleted. The raw pointer may dangle by then and serves for
    // identity.
    struct entry
    {
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
        QNetworkReply* raw;
    };
    // One entry per emission, so the size shows whether finished came once or again after a
    // resend.
    QList<entry> entries;

    // The connection has no context object and lasts as long as the Reply, so the log must still
    // exist whenever finished is emitted.
    void attach(Reply* reply)
    {
        QObject::connect(reply, &Reply::finished, [this](Reply*, QNetworkReply* raw) {
            // The status becomes 0 when no HTTP answer came, since an invalid attribute converts
            // to 0. readAll consumes the body, so later code has to use the copy.
            entries.append({raw->error(), raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            raw->readAll(), raw});
        });
    }
};

// Counts every request the layer hands to the manager, i.e. every attempt.
class counting_manager : public QNetworkAccessManager
{
public:
    int created = 0;

protected:
    // The manager's get, post and similar calls all pass through this virtual, so a retry by the
    // layer adds one. A request that Qt repeats inside a running reply does not come through here.
    QNetworkReply* createRequest(Operation operation, QNetworkRequest const& request, QIODevice* data) override
    {
        ++created;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

// An answer that does not come while a test runs.
fake_http_response held()
{
    fake_http_response r = fake_http_response::json("{\"held\":1}");
    // One hour, against waits of 20 seconds: only the timeout guard or a deletion can end such an
    // attempt within a test.
    r.delay_ms = 3600 * 1000;
    return r;
}

// The connection closed as soon as the request is in, without a byte of
// answer. A cut answer would not do: Qt may take a body cut after its head
// for a complete one.
fake_http_response closed_unanswered()
{
    fake_http_response r;
    r.drop = true;
    return r;
}

quint16 closed_port()
{
    // Port 0 lets the system pick a free port, and closing the probe leaves nobody listening
    // there, so a connection is refused. The port is read before close() because a closed server
    // reports 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    quint16 const port = probe.serverPort();
    probe.close();
    return port;
}

// googletest builds a new fixture for each test, so the counters and lists start empty. A test
// that loops over several cases has to reset what it compares.
class NetworkRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook lives outside the fixture while its lambda points into it, hence the reset in
        // TearDown. Without that, a later request could write into a destroyed list.
        tl::network_request::attempt_scheduled_hook() = [this](tl::network_request::RequestContext*, int delay_ms) {
            scheduled_delays.append(delay_ms);
        };
        // The manager reports each attempt here, including failed ones that the layer retries
        // without emitting Reply::finished.
        QObject::connect(&manager, &QNetworkAccessManager::finished,
                         [this](QNetworkReply* raw) { attempt_errors.append(raw->error()); });
    }
    void TearDown() override { tl::network_request::attempt_scheduled_hook() = nullptr; }

    // The caller owns the returned Reply. With retries at 0 the first failure is final, while -1
    // still permits retries, as the timed-out attempt test relies on.
    Reply* post(QString const& path, QByteArray const& body, int timeout, int retries,
                QMap<QString, QString> const& headers = {})
    {
        return tl::network_request::make_request(&manager, QNetworkAccessManager::PostOperation, server.url(path), body,
                                                 "application/json", timeout, retries, headers);
    }

    counting_manager manager;
    fake_http_server server;
    QList<int> scheduled_delays; // every delay an attempt was scheduled after
    QList<QNetworkReply::NetworkError> attempt_errors; // how each attempt ended

    // Closes every connection unanswered until the layer has scheduled
    // `retries` attempts, then answers. Qt sends a closed request again by
    // itself a varying number of times, so the switch follows the layer.
    void close_until_retried(int retries, fake_http_response then)
    {
        server.set_handler([this, retries, then](vireo_test::fake_http_request const&) {
            // With retries = 2, requests are closed while the list holds 0 or 1 delays, and
            // answered once the second retry is scheduled. It keeps answering afterwards, so a
            // later resend succeeds too.
            return scheduled_delays.size() >= retries ? then : closed_unanswered();
        });
    }
};

// The rows fit a flat 250 ms up to count 5, then 250 ms more per count up to 5000. Count 23 gives
// (23 - 4) * 250 = 4750, and 24 reaches the ceiling, where 100 stays.
TEST(NetworkRequestDelay, FollowsTheRetryTableUnlessTheReplyNamesADelay)
{
    struct row { int retry_count; int reply_delay; int expected; };
    // A reply delay of 0 or -1 falls back to the table. A positive one is returned unchanged
    // whatever the count, even 9000, which lies above the table's ceiling.
    row const rows[] = {
        {0, -1, 250}, {5, -1, 250}, {6, 0, 500}, {7, -1, 750}, {23, -1, 4750}, {24, -1, 5000}, {100, -1, 5000},
        {0, 3000, 3000}, {40, 3000, 3000}, {0, 9000, 9000},
    };
    for (row const& r : rows)
        EXPECT_EQ(tl::network_request::retry_delay_ms(r.retry_count, r.reply_delay), r.expected)
            << "retry count " << r.retry_count << ", reply delay " << r.reply_delay;
}

TEST(NetworkRequestUrl, RootAndPathMeetAtExactlyOneSlash)
{
    struct row { char const* root; char const* path; char const* expected; };
    row const rows[] = {
        {"https://h/v1", "/proxy/x", "https://h/v1/proxy/x"},
        {"https://h/v1/", "/proxy/x", "https://h/v1/proxy/x"},
        {"https://h/v1//", "//proxy/x", "https://h/v1/proxy/x"},
        {"https://h/v1/", "e1/full", "https://h/v1/e1/full"},
        {"https://h", "api/a?b", "https://h/api/a?b"},
        {"https://h/vis", "e1//thumb/135", "https://h/vis/e1//thumb/135"}, // only the joint is touched
    };
    for (row const& r : rows)
        EXPECT_EQ(tl::network_request::join_url(r.root, r.path), r.expected) << r.root << " + " << r.path;
}

TEST_F(NetworkRequest, SendsBuiltInHeadersThenExtraOnesWhichWin)
{
    server.enqueue(fake_http_response::json("{}"));
    // Accept is passed as an extra header to show that the caller's value is the one the server
    // receives. QMap keeps its keys sorted, which puts Accept ahead of X-Extra.
    Reply* reply = post("/h", "{\"a\":1}", -1, 0, {{"Accept", "text/plain"}, {"X-Extra", "one"}});
    QSignalSpy spy(reply, &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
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
    // Header names are case-insensitive, so they are lowered before their positions are compared.
    // indexOf yields -1 for an absent name; the value checks above are what show that the headers
    // arrived.
    for (auto const& h : request.headers)
        names.append(h.first.toLower());
    EXPECT_LT(names.indexOf("user-agent"), names.indexOf("accept"));
    EXPECT_LT(names.indexOf("accept"), names.indexOf("x-extra"));
    delete reply;
}

TEST_F(NetworkRequest, UserAgentNamesApplicationVersionAndSystem)
{
    QString const ua = tl::network_request::user_agent();
    // Only the prefix and the closing parenthesis are fixed, because the text between them depends
    // on the system the test runs on.
    EXPECT_TRUE(ua.startsWith(QCoreApplication::applicationName() + "/" + QCoreApplication::applicationVersion() + " ("))
        << ua.toStdString();
    EXPECT_TRUE(ua.endsWith(")"));
}

TEST_F(NetworkRequest, GetAndDeleteCarryABodyOnlyWhenGivenOne)
{
    struct row { QNetworkAccessManager::Operation op; QByteArray body; QByteArray method; };
    // GET and DELETE appear with and without a body, since a body given for either must reach the
    // server. No row passes a content type, and then no such header may be sent.
    row const rows[] = {
        {QNetworkAccessManager::GetOperation, "", "GET"},
        {QNetworkAccessManager::GetOperation, "q=1", "GET"},
        {QNetworkAccessManager::DeleteOperation, "", "DELETE"},
        {QNetworkAccessManager::DeleteOperation, "id=2", "DELETE"},
        {QNetworkAccessManager::PutOperation, "put", "PUT"},
        {QNetworkAccessManager::HeadOperation, "", "HEAD"},
    };
    for (row const& r : rows) {
        // Clearing first makes the count of 1 and index 0 below refer to this row's request alone.
        server.clear_requests();
        // The empty answer suits the HEAD row as well, whose response carries no body.
        server.enqueue(fake_http_response::json(""));
        std::unique_ptr<Reply> reply(
            tl::network_request::make_request(&manager, r.op, server.url("/x"), r.body, QString(), -1, 0, {}));
        QSignalSpy spy(reply.get(), &Reply::finished);
        ASSERT_TRUE(spy.wait(20000)) << r.method.constData();
        ASSERT_EQ(server.request_count(), 1);
        EXPECT_EQ(server.requests()[0].method, r.method);
        EXPECT_EQ(server.requests()[0].body, r.body) << r.method.constData();
        EXPECT_FALSE(server.requests()[0].has_header("Content-Type")) << r.method.constData();
    }
}

TEST_F(NetworkRequest, RefusedConnectionIsRetriedWithTheTableDelaysThenFails)
{
    std::unique_ptr<Reply> reply(tl::network_request::make_request(
        &manager, QNetworkAccessManager::GetOperation, QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()),
        QByteArray(), QString(), -1, 3, {}));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::ConnectionRefusedError);
    // The count rises with each failed attempt: the first one and three retries make 4, which
    // exceeds the budget of 3 and ends the request.
    EXPECT_EQ(reply->context->retry_count, 4);
    EXPECT_EQ(manager.created, 4);
    EXPECT_EQ(scheduled_delays, QList<int>({250, 250, 250})); // three retries, none after the budget
}

TEST_F(NetworkRequest, RefusedConnectionWithoutBudgetEndsAtOnce)
{
    std::unique_ptr<Reply> reply(tl::network_request::make_request(
        &manager, QNetworkAccessManager::GetOperation, QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()),
        QByteArray(), QString(), -1, 0, {}));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(log.entries[0].error, QNetworkReply::ConnectionRefusedError);
    // The single failure is counted although no retry follows, so 1 against a budget of 0 is
    // already final.
    EXPECT_EQ(reply->context->retry_count, 1);
}

TEST_F(NetworkRequest, DroppedConnectionsAreRetriedUntilAnAnswerComes)
{
    close_until_retried(2, fake_http_response::json("{\"ok\":true}"));
    std::unique_ptr<Reply> reply(post("/r", "{}", -1, 5));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::NoError);
    EXPECT_EQ(log.entries[0].body, "{\"ok\":true}");
    // Only the two failures count. The successful third attempt leaves the number alone, so it is
    // one less than the attempts made by the manager.
    EXPECT_EQ(reply->context->retry_count, 2);
    EXPECT_EQ(manager.created, 3);
    EXPECT_EQ(attempt_errors, QList<QNetworkReply::NetworkError>({QNetworkReply::RemoteHostClosedError,
                                                                  QNetworkReply::RemoteHostClosedError,
                                                                  QNetworkReply::NoError}));
    // Qt's own repeats reach the server as well, so the number of requests is left open, but each
    // one must carry the full body.
    for (auto const& r : server.requests())
        EXPECT_EQ(r.body, "{}");
}

TEST_F(NetworkRequest, HttpErrorStatusIsNotRetried)
{
    server.enqueue(fake_http_response::json("{\"error\":1}", 500));
    // A retry would pick up this second answer. The final status of 500 and the single request
    // show that the budget of 5 was left untouched.
    server.enqueue(fake_http_response::json("{}"));
    std::unique_ptr<Reply> reply(post("/e", "{}", -1, 5));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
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
    ASSERT_TRUE(spy.wait(20000));
    // QPointer turns null when the raw reply is deleted, which may happen during the wait below;
    // the plain pointer in the log would not reveal it.
    QPointer<QNetworkReply> first_raw = log.entries[0].raw;
    reply->message_id = 700;
    tl::network_request::start_request_from_reply_context(reply.get());
    // The same spy is used again: wait() returns on the next emission, not on the one already
    // recorded.
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_EQ(log.entries[1].body, "{\"n\":2}");
    EXPECT_NE(log.entries[1].raw, log.entries[0].raw);
    EXPECT_EQ(reply->message_id, 700); // the layer leaves the envelope values alone
    ASSERT_EQ(server.request_count(), 2);
    EXPECT_EQ(server.requests()[1].body, server.requests()[0].body);
    EXPECT_EQ(server.requests()[1].path, server.requests()[0].path);
    EXPECT_EQ(server.requests()[1].header("X-Key"), "k");
    // The first attempt leaves no entry in this list; the resend alone does.
    EXPECT_EQ(scheduled_delays, QList<int>({1000})); // the default resend delay
    if (!first_raw.isNull()) { // the first raw reply was scheduled for deletion
        // Deferred deletion needs a running event loop, which this wait supplies. If the object is
        // already gone, there is nothing left to connect to.
        QSignalSpy gone(first_raw.data(), &QObject::destroyed);
        EXPECT_TRUE(gone.wait(20000));
    }
}

TEST_F(NetworkRequest, PositiveRetryDelayIsHonouredForResendAndRetry)
{
    close_until_retried(1, fake_http_response::json("{}"));
    std::unique_ptr<Reply> reply(post("/d", "{}", -1, 5));
    // Set before the event loop runs, so the value is in place when the first attempt fails. 600
    // differs from both the table's 250 and the default resend delay of 1000, so neither can be
    // mistaken for it.
    reply->retry_delay = 600;
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    tl::network_request::start_request_from_reply_context(reply.get());
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::NoError);
    EXPECT_EQ(log.entries[1].error, QNetworkReply::NoError);
    // One closed attempt, its answered retry and the resend.
    EXPECT_EQ(manager.created, 3);
    EXPECT_EQ(scheduled_delays, QList<int>({600, 600})); // the retry after the dropped connection, then the resend
}

// Deleting the Reply ends the request whatever state it is in: no attempt is
// made afterwards and nothing is emitted. Attempts are counted at the manager.
TEST_F(NetworkRequest, DeletingTheReplyStopsItsRetries)
{
    enum class state { retry_pending, attempt_in_flight };
    struct row { char const* name; state when; };
    row const rows[] = {{"retry pending", state::retry_pending}, {"attempt in flight", state::attempt_in_flight}};
    for (row const& r : rows) {
        SCOPED_TRACE(r.name);
        // Both rows share one fixture, so the count of attempts starts over here.
        manager.created = 0;
        server.clear_requests();
        // The refused port brings the request quickly to a pending retry, while the held answer
        // keeps the first attempt running for as long as the test needs.
        QString const url = r.when == state::retry_pending
                                ? QStringLiteral("http://127.0.0.1:%1/").arg(closed_port())
                                : server.url("/held");
        if (r.when == state::attempt_in_flight)
            server.enqueue(held());
        Reply* reply = tl::network_request::make_request(&manager, QNetworkAccessManager::PostOperation, url, "{}",
                                                         "application/json", -1, -1, {});
        // A wide retry delay keeps the retry from starting before the test
        // has seen it pending, however slow the machine.
        reply->retry_delay = 1000;
        // Watches the context without owning it, so the check at the end can tell that it was
        // destroyed along with the Reply.
        QPointer<tl::network_request::RequestContext> context = reply->context;
        QSignalSpy finished(reply, &Reply::finished);

        if (r.when == state::retry_pending) {
            QSignalSpy attempt_done(&manager, &QNetworkAccessManager::finished);
            ASSERT_TRUE(attempt_done.wait(20000));
            ASSERT_EQ(context->retry_count, 1); // attempt 1 refused; its retry timer is pending
            ASSERT_EQ(manager.created, 1);
            delete reply;
        } else {
            // Waiting for the server to see the request proves that the attempt is really under
            // way before the Reply is deleted.
            ASSERT_TRUE(server.wait_for_requests(1, 20000));
            ASSERT_EQ(manager.created, 1);
            QPointer<QNetworkReply> raw = context->raw_reply;
            ASSERT_FALSE(raw.isNull());
            ASSERT_TRUE(raw->isRunning());
            // Connected before the deletion, because afterwards the raw reply may be gone and its
            // destroyed signal missed.
            QSignalSpy raw_gone(raw.data(), &QObject::destroyed);
            delete reply;
            ASSERT_TRUE(raw_gone.wait(20000)); // the context went and took the attempt with it
        }

        // Timers of equal interval fire in the order they were started, so
        // any retry scheduled so far would have started by the time this fires.
        QTimer after;
        after.setSingleShot(true);
        // A coarse timer may be off by 5 percent, about 50 ms here, and could fire before a retry
        // that is still due.
        after.setTimerType(Qt::PreciseTimer);
        QSignalSpy fired(&after, &QTimer::timeout);
        // The positive reply delay is returned as it is, so this waits the same 1000 ms that a
        // pending retry would.
        after.start(tl::network_request::retry_delay_ms(0, 1000));
        ASSERT_TRUE(fired.wait(20000));
        EXPECT_TRUE(context.isNull());
        EXPECT_EQ(manager.created, 1);
        EXPECT_EQ(finished.count(), 0);
    }
}

// The guard, not the server, ends an attempt whose answer never comes.
TEST_F(NetworkRequest, TimeoutGuardAbortsASlowReply)
{
    server.enqueue(held());
    // The guard gets 300 ms and the budget is 0, so the aborted attempt is reported instead of
    // being repeated.
    std::unique_ptr<Reply> reply(post("/slow", "{}", 300, 0));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(manager.created, 1); // no budget: not retried
}

TEST_F(NetworkRequest, TimedOutAttemptIsRetried)
{
    server.enqueue(held());
    // Answers whatever comes after the single held response. A slow machine may exceed 300 ms more
    // than once, hence the budget of -1 and the lower bounds below.
    server.set_default_response(fake_http_response::json("{\"quick\":1}"));
    std::unique_ptr<Reply> reply(post("/slow", "{}", 300, -1));
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::NoError);
    EXPECT_EQ(log.entries[0].body, "{\"quick\":1}");
    EXPECT_GE(server.request_count(), 2);
    EXPECT_GE(reply->context->retry_count, 1);
}

TEST_F(NetworkRequest, UnsupportedOperationStillFinishesOnce)
{
    std::unique_ptr<Reply> reply(tl::network_request::make_request(
        &manager, QNetworkAccessManager::CustomOperation, server.url("/"), QByteArray(), QString(), -1, 5, {}));
    // Attaching after make_request is early enough even for an operation that is refused, because
    // finished comes later from the event loop.
    finished_log log;
    log.attach(reply.get());
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].error, QNetworkReply::ProtocolInvalidOperationError);
    // The operation is turned down before anything is sent, and the budget of 5 does not make it
    // repeat.
    EXPECT_EQ(server.request_count(), 0);
}

TEST_F(NetworkRequest, ProgressIsForwarded)
{
    server.enqueue(fake_http_response::json(QByteArray(100000, 'x')));
    std::unique_ptr<Reply> reply(post("/big", "{}", -1, 0));
    QSignalSpy progress(reply.get(), &Reply::progress);
    QSignalSpy spy(reply.get(), &Reply::finished);
    ASSERT_TRUE(spy.wait(20000));
    ASSERT_FALSE(progress.isEmpty());
    // The first argument is the number of bytes received so far. Only the last emission is
    // compared, because how the body splits into chunks is not fixed.
    EXPECT_EQ(progress.last().at(0).toLongLong(), 100000);
}

} // namespace network_request_test
