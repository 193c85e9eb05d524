/*
 * Sends HTTP requests through Qt's network manager and repeats them after connection-level
 * failures. make_request creates a Reply for the caller and a RequestContext with what each
 * attempt needs; start_request_from_context builds one raw reply from it, and complete_attempt
 * either reports the outcome or schedules another attempt. Reply and context point at each other,
 * and whichever goes first clears the other's pointer, so the pointers are tested before use.
 * Timers, queued signals and deferred deletion all need a running event loop.
 */
#include "tl/net/network_request.h"

#include "tl/net/reply_timeout.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>

namespace tl::network_request {

namespace {

// Stands in for a reply that could not be sent at all (an operation the
// layer does not know, or a manager that is gone), so that the request
// still ends in exactly one `finished`.
class unsent_reply : public QNetworkReply
{
public:
    // Finished from the start, but the signals are queued: make_request starts the attempt before
    // it returns, and an immediate signal would fire before the caller could connect. The error
    // used is not a retryable one, so complete_attempt reports it at once.
    unsent_reply(QUrl const& url, QNetworkAccessManager::Operation operation, QString const& why)
    {
        setUrl(url);
        setOperation(operation);
        setError(QNetworkReply::ProtocolInvalidOperationError, why);
        setFinished(true);
        open(QIODevice::ReadOnly);
        QMetaObject::invokeMethod(this, [this] {
            emit errorOccurred(error());
            emit finished();
        }, Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

// Covers failures of the connection itself, and OperationCanceledError, which is what aborting a
// reply gives. Other errors, HTTP status errors among them, go to the caller without a retry.
bool is_retryable(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::RemoteHostClosedError
        || e == QNetworkReply::OperationCanceledError;
}

void schedule_attempt(RequestContext* context, int delay_ms)
{
    if (auto const& hook = attempt_scheduled_hook())
        hook(context, delay_ms);
    // The context is the timer's receiver, so the pending attempt is dropped if the context is
    // destroyed first.
    QTimer::singleShot(delay_ms, context, [context] { start_request_from_context(context); });
}

// Ends one attempt. With retries_left at 2, a request that keeps failing is sent three times
// before finished is emitted; -1 never runs out. A slot on finished may delete the Reply, so
// nothing here touches it after the emit.
void complete_attempt(RequestContext* context, QNetworkReply* raw)
{
    Reply* reply = context->reply;
    if (!reply)
        return;
    if (!is_retryable(raw->error())) {
        emit reply->finished(reply, raw);
        return;
    }
    // Computed from the count before it is raised, so the first retry is calculated with 0.
    int const delay = retry_delay_ms(context->retry_count, reply->retry_delay);
    ++context->retry_count;
    if (context->retries_left == -1) {
        schedule_attempt(context, delay);
    } else if (context->retries_left <= 0) {
        emit reply->finished(reply, raw);
    } else {
        --context->retries_left;
        schedule_attempt(context, delay);
    }
}

QNetworkReply* send(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation,
                    QNetworkRequest const& request, QByteArray const& body)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return manager->head(request);
    case QNetworkAccessManager::GetOperation:
        // A GET or DELETE with a body goes out as a custom request, since the plain calls take
        // none. HEAD drops the body, and an operation not listed gives null, which the caller
        // turns into an unsent_reply.
        return body.isEmpty() ? manager->get(request) : manager->sendCustomRequest(request, "GET", body);
    case QNetworkAccessManager::PutOperation:
        return manager->put(request, body);
    case QNetworkAccessManager::PostOperation:
        return manager->post(request, body);
    case QNetworkAccessManager::DeleteOperation:
        return body.isEmpty() ? manager->deleteResource(request)
                              : manager->sendCustomRequest(request, "DELETE", body);
    default:
        return nullptr;
    }
}

} // namespace

RequestContext::~RequestContext()
{
    if (reply)
        reply->context = nullptr;
    if (raw_reply)
        raw_reply->deleteLater();
}

// Clearing the back pointer first stops a timer that fires before the deferred deletion from
// starting another attempt. The deletion is deferred because a slot on finished may destroy the
// Reply while complete_attempt is still running on the context.
Reply::~Reply()
{
    if (context) {
        context->reply = nullptr;
        context->deleteLater();
    }
}

// Takes effect when the next failure is handled; it does not restart a request that has already
// finished.
void Reply::disable_retry_limit()
{
    if (context)
        context->retries_left = -1;
}

attempt_scheduled_observer& attempt_scheduled_hook()
{
    static attempt_scheduled_observer hook;
    return hook;
}

QString const& user_agent()
{
    // The application name and version must be set before the first request, as later changes do
    // not reach this text.
    static QString const text = QStringLiteral("%1/%2 (%3)")
                                    .arg(QCoreApplication::applicationName(),
                                         QCoreApplication::applicationVersion(), QSysInfo::prettyProductName());
    return text;
}

// A positive delay on the Reply wins outright. Otherwise counts 0 to 5 give 5 * 250 - 1000 = 250
// ms, count 6 gives 500 ms, and from count 24 on the wait stays at 5000 ms.
int retry_delay_ms(int retry_count, int reply_retry_delay)
{
    if (reply_retry_delay > 0)
        return reply_retry_delay;
    return std::min(std::max(retry_count, 5) * 250 - 1000, 5000);
}

Reply* make_request(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, QString const& url,
                    QByteArray const& body, QString const& content_type, int timeout_ms, int retries,
                    QMap<QString, QString> const& headers)
{
    static bool const registered = [] {
        qRegisterMetaType<Reply*>("tl::network_request::Reply*");
        qRegisterMetaType<QNetworkReply*>("QNetworkReply*");
        return true;
    }();
    Q_UNUSED(registered);
    auto* context = new RequestContext;
    context->manager = manager;
    context->operation = operation;
    context->url = QUrl(url, QUrl::TolerantMode);
    context->body = body;
    context->content_type = content_type;
    context->headers = headers;
    context->retries_left = retries;
    context->timeout = timeout_ms;

    auto* reply = new Reply;
    reply->context = context;
    context->reply = reply;
    start_request_from_context(context);
    return reply;
}

// Serialises the object and hands over to the byte-array overload. An empty object still becomes
// the two bytes {}, so send treats a GET or DELETE made here as having a body.
Reply* make_request(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, QString const& url,
                    QJsonObject const& body, int timeout_ms, int retries, QMap<QString, QString> const& headers)
{
    return make_request(manager, operation, url, QJsonDocument(body).toJson(QJsonDocument::Compact),
                        QStringLiteral("application/json"), timeout_ms, retries, headers);
}

Reply* make_request(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, QString const& url,
                    QJsonArray const& body, int timeout_ms, int retries, QMap<QString, QString> const& headers)
{
    return make_request(manager, operation, url, QJsonDocument(body).toJson(QJsonDocument::Compact),
                        QStringLiteral("application/json"), timeout_ms, retries, headers);
}

void start_request_from_context(RequestContext* context)
{
    if (!context || !context->reply)
        return; // the Reply is gone: no new attempt
    if (context->raw_reply)
        context->raw_reply->deleteLater();

    QNetworkRequest request(context->url);
    request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
    request.setRawHeader("Accept", "application/json");
    if (!context->content_type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, context->content_type.toUtf8());
    // Applied last, so a caller's header replaces a default of the same name, such as Accept.
    for (auto it = context->headers.cbegin(); it != context->headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    QNetworkReply* raw = nullptr;
    if (!context->manager)
        raw = new unsent_reply(context->url, context->operation, QStringLiteral("The network manager no longer exists"));
    else if (!(raw = send(context->manager, context->operation, request, context->body)))
        raw = new unsent_reply(context->url, context->operation, QStringLiteral("Unsupported network operation"));
    context->raw_reply = raw;

    // The connections below have the guard as their receiver, so those of an earlier attempt go
    // away with its guard. As a child of the context, the current guard also ends with the
    // request.
    if (context->attempt_guard)
        context->attempt_guard->deleteLater();
    context->attempt_guard = new QObject(context);

    if (context->timeout != -1)
        new reply_timeout(raw, context->timeout, 0, 10);

    QObject::connect(raw, &QNetworkReply::downloadProgress, context->attempt_guard,
                     [context](qint64 received, qint64 total) {
                         if (context->reply)
                             emit context->reply->progress(received, total);
                     });
    QObject::connect(raw, &QNetworkReply::finished, context->attempt_guard,
                     [context, raw] { complete_attempt(context, raw); });
}

// Sends the same request again after the Reply's delay, or after 1000 ms if none is set. It uses
// up no retry and resets neither counter, so a resend continues with the retries that are left.
void start_request_from_reply_context(Reply* reply)
{
    if (!reply || !reply->context)
        return;
    schedule_attempt(reply->context, reply->retry_delay > 0 ? reply->retry_delay : 1000);
}

// Strips the slashes on both sides of the joint and puts one back: "api//" and "/v1" give
// "api/v1". An empty path leaves "api/", and an empty root gives "/v1".
QString join_url(QString const& root, QString const& path)
{
    int end = root.size();
    while (end > 0 && root.at(end - 1) == QLatin1Char('/'))
        --end;
    int start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return root.left(end) + QLatin1Char('/') + path.mid(start);
}

} // namespace tl::network_request
