/*
 * Sends requests to the account service through one process-wide client and turns each reply into
 * an api_result. A request gets a result for the caller and a context that carries it across
 * attempts. Each attempt may run under a timer; time-outs are retried with growing delays, and
 * other outcomes are sorted into an api_error by finish, which emits done(). The token check
 * builds on this, storing the user's data and answering through signals instead of a returned
 * result.
 */
#include "loomhub_api.h"

#include "update_warning.h"

#include "tl/net/network_request.h"

#include <QDate>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QTimer>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(api_log, "loomhub.api")

struct client_holder
{
    // Guards the pointer below, not the client's own members. The QPointer turns null when the
    // client is destroyed, after which init can create a new one.
    QMutex mutex;
    QPointer<loomhub_api> client;
};

client_holder& holder()
{
    static client_holder h;
    return h;
}

// Qt's codes for HTTP 4xx replies: the body is still the service's answer.
bool is_content_error(QNetworkReply::NetworkError error)
{
    // Qt reports HTTP 400 as ProtocolInvalidOperationError, which lies outside the 201 to 299
    // range of content errors and so needs its own test. A 404 is 203 and falls inside it.
    int const code = int(error);
    return (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError;
}

QString json_string(QJsonObject const& object, QString const& key)
{
    // The integer cast below keeps large ids readable: 1234567 gives "1234567", where the default
    // text of a double would be "1.23457e+06". Missing or null members give an empty string.
    QJsonValue const value = object.value(key);
    // Services send numeric ids as numbers; the account id is their text.
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

} // namespace

QPointer<loomhub_api> loomhub_api::init(QString const& root, QObject* parent)
{
    client_holder& h = holder();
    QMutexLocker lock(&h.mutex);
    // Once a client exists, root and parent are ignored and the existing one is returned.
    if (!h.client)
        h.client = new loomhub_api(root, parent);
    return h.client;
}

QPointer<loomhub_api> loomhub_api::instance()
{
    client_holder& h = holder();
    QMutexLocker lock(&h.mutex);
    return h.client;
}

loomhub_api::loomhub_api(QString root, QObject* parent)
    : QObject(parent)
    , root_(std::move(root))
    , network_(new QNetworkAccessManager(this))
{
    // Lets api_error travel as an argument in queued signal connections.
    qRegisterMetaType<api_error>("api_error");
}

loomhub_api::~loomhub_api() = default;

void loomhub_api::set_auth_token(QString token)
{
    token_ = std::move(token);
}

void loomhub_api::set_network_manager(QNetworkAccessManager* manager)
{
    // The client takes ownership of the manager. The member already points to the new one when the
    // old one is deleted.
    manager->setParent(this);
    delete std::exchange(network_, manager);
}

void loomhub_api::set_default_timeout(int timeout)
{
    default_timeout_ = timeout;
}

void loomhub_api::set_default_retry_count(int count)
{
    default_retry_count_ = count;
}

std::optional<QString> loomhub_api::get_uid() const
{
    // The id is filled in by a successful check_auth_token, so before one there is nothing to
    // return.
    if (user_id_.isEmpty())
        return std::nullopt;
    return user_id_;
}

QUrl loomhub_api::url(QString const& path) const
{
    return QUrl(tl::network_request::join_url(root_, path), QUrl::TolerantMode);
}

api_result* loomhub_api::api_raw_request(QNetworkAccessManager::Operation operation, QUrl const& url,
                                         QByteArray const& body, QString const& token, int timeout_ms, int retries)
{
    // Negative arguments select the client's defaults, while 0 is a value of its own: a time-out
    // of 0 starts no timer, and 0 retries means a single attempt.
    if (timeout_ms < 0)
        timeout_ms = default_timeout_;
    if (retries < 0)
        retries = default_retry_count_;

    QNetworkRequest request(url);
    // Account answers depend on the token and the moment, so they are neither taken from a cache
    // nor stored in one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "application/json");
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authentication-Token", token.toUtf8());

    // Result and context are both children of the client and go with it at the latest. Normally
    // the context is deleted when the request finishes, and the result by whoever handles done().
    auto* result = new api_result(this);
    result->request_path = url.toString();
    auto* context = new api_request_context(this);
    context->operation = operation;
    context->request = request;
    context->body = body;
    context->result = result;
    // The first attempt is not a retry: 2 retries allow 3 attempts.
    context->max_attempts = retries + 1;
    context->timeout_ms = timeout_ms;

    // Fails just for an operation the start function does not support. No reply exists then and
    // done() is not emitted, so callers have to test for null.
    if (!internal_start_request_from_context(context)) {
        result->deleteLater();
        context->deleteLater();
        qCCritical(api_log, "%s: Unsupported operation %d.", Q_FUNC_INFO, int(operation));
        qCritical("%s: Unsupported operation %d.", Q_FUNC_INFO, int(operation));
        return nullptr;
    }
    return result;
}

api_result* loomhub_api::api_get(QUrl const& url, QString const& token, int timeout_ms, int retries)
{
    // An empty token means the client's own one, not a request without a token; the header is left
    // out just when both are empty.
    return api_raw_request(QNetworkAccessManager::GetOperation, url, QByteArray(), token.isEmpty() ? token_ : token,
                           timeout_ms, retries);
}

api_result* loomhub_api::api_post(QUrl const& url, QByteArray const& body, QString const& token, int timeout_ms,
                                  int retries)
{
    return api_raw_request(QNetworkAccessManager::PostOperation, url, body, token.isEmpty() ? token_ : token,
                           timeout_ms, retries);
}

bool loomhub_api::internal_start_request_from_context(api_request_context* context)
{
    QNetworkReply* reply = nullptr;
    switch (context->operation) {
    case QNetworkAccessManager::HeadOperation: reply = network_->head(context->request); break;
    case QNetworkAccessManager::GetOperation: reply = network_->get(context->request); break;
    case QNetworkAccessManager::PutOperation: reply = network_->put(context->request, context->body); break;
    case QNetworkAccessManager::PostOperation: reply = network_->post(context->request, context->body); break;
    case QNetworkAccessManager::DeleteOperation: reply = network_->deleteResource(context->request); break;
    default: return false;
    }
    if (context->timeout_ms > 0) {
        // Owned by the reply, so it goes with this attempt and cannot hit the next one. Its abort
        // makes the reply finish with OperationCanceledError, which internal_request_finished
        // handles as a time-out.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [reply] {
            if (reply->isRunning())
                reply->abort();
        });
        timer->start(context->timeout_ms);
    }
    // Counted before the reply can finish, since the retry limit and the delay are both worked out
    // from this number.
    ++context->attempts_started;
    context->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, context] { internal_request_finished(context); });
    return true;
}

int loomhub_api::get_retry_delay(api_request_context const* context)
{
    // The count includes the attempt that just failed: 200 ms after the first, 400 after the
    // second, 800 after the third, then 1000 each time.
    int const attempts = context->attempts_started;
    return attempts < 4 ? 100 << attempts : 1000;
}

void loomhub_api::finish(api_request_context* context, api_error code)
{
    api_result* result = context->result;
    // Deletion is deferred, so the context stays valid until control is back in the event loop.
    // The error is set before done(), because receivers read it from the result.
    context->deleteLater();
    result->error = code;
    emit result->done();
}

void loomhub_api::internal_request_finished(api_request_context* context)
{
    QNetworkReply* reply = context->reply;
    reply->deleteLater();
    api_result* result = context->result;
    QString const url = reply->url().toString();
    QNetworkReply::NetworkError const error = reply->error();

    // Time-outs are the one outcome that is retried. With 3 attempts allowed, the waits are 200
    // and 400 ms, and the third time-out ends the request with api_error_timeout.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        qCInfo(api_log).noquote() << "Timeout while talking to" << url << "on try" << context->attempts_started << "of"
                        << context->max_attempts;
        if (context->attempts_started >= context->max_attempts)
            return finish(context, api_error_timeout);
        int const delay = get_retry_delay(context);
        qCInfo(api_log).noquote() << "Retrying request in" << delay << "ms.";
        // The context is the timer's receiver, so the retry is dropped if the context is destroyed
        // during the wait.
        QTimer::singleShot(delay, context, [this, context] { internal_start_request_from_context(context); });
        return;
    }

    QVariant const status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString const reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    // No answer from the service itself is expected here, so the body is not read. When no HTTP
    // status arrived, http_status keeps its initial -1.
    if (error != QNetworkReply::NoError && !is_content_error(error)) {
        result->error_text = tr("Network error %1: %2.").arg(int(error)).arg(reply->errorString());
        if (status.isValid()) {
            result->error_text += QLatin1Char(' ') + tr("HTTP %1: %2.").arg(status.toInt()).arg(reason);
            result->http_status = status.toInt();
            result->reason_phrase = reason;
        }
        return finish(context, api_error_network);
    }

    result->http_status = status.isValid() ? status.toInt() : -1;
    result->reason_phrase = reason;
    // Tested before the body is parsed, so a disabled service is recognised even when its reply
    // holds no JSON.
    if (service_disabled(reply, result))
        return finish(context, api_error_api_disabled);

    QJsonParseError parse;
    QJsonDocument const document = QJsonDocument::fromJson(reply->readAll(), &parse);
    // An empty body fails to parse as well. This comes before the status is judged, so a 401
    // without JSON is reported as an invalid reply.
    if (parse.error != QJsonParseError::NoError) {
        result->error_text = tr("Failed to parse server response: %1 (%2).").arg(parse.errorString()).arg(int(parse.error));
        return finish(context, api_error_invalid_reply);
    }
    result->document = document;
    int const code = result->http_status;
    if (code == 401 || code == 403)
        return finish(context, api_error_not_authorized);
    if (code >= 500)
        return finish(context, api_error_internal_server);
    // Statuses such as 400 or 404 with a JSON body also end with api_error_none, so callers must
    // look at http_status before they treat a result as success.
    finish(context, api_error_none);
}

bool loomhub_api::service_disabled(QNetworkReply* reply, api_result* result)
{
    static QByteArray const header = QByteArrayLiteral("X-TL-Disabled");
    // Without the header the service is in normal use. The exact value "Yes" means it is switched
    // off now and fails the request; another value is read as the ISO date of a coming switch-off
    // and lets the request go on.
    if (!reply->hasRawHeader(header))
        return false;
    QByteArray const value = reply->rawHeader(header);
    QString const url = result->request_path;
    if (value == "Yes") {
        qCCritical(api_log).noquote() << "Used API" << url << "is disabled.";
        return true;
    }
    // One warning per client, however many replies carry a date.
    if (!update_warning_shown_) {
        // Set before the box opens: replies evaluated while it is open show none.
        update_warning_shown_ = true;
        QDate const date = QDate::fromString(QString::fromUtf8(value), Qt::ISODate);
        qCCritical(api_log).noquote() << "Used API" << url << "will be disabled on" << date.toString(Qt::ISODate) << "(in"
                            << QDate::currentDate().daysTo(date) << "days).";
        loomhub::show_update_warning(date);
    }
    return false;
}

api_result* loomhub_api::login(QString email, QString password)
{
    QJsonObject const body{{"email", email}, {"password", password}};
    // The query asks for the token in the reply, where the login page looks for it under response,
    // user, authentication_token.
    return api_post(url(QStringLiteral("/api/auth/login?include_auth_token")),
                    QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void loomhub_api::logout()
{
}

void loomhub_api::check_auth_token(QString token)
{
    // An empty argument checks the token the client holds, because api_get fills it in.
    api_result* result = api_get(url(QStringLiteral("/app-api/v1/users/me")), token);
    if (!result)
        return;
    connect(result, &api_result::done, this, [this, result] {
        result->deleteLater();
        // Both tests are needed, as a 404 with a JSON body has no error code. It then reaches the
        // invalid signal below with api_error_none and the text "No error".
        if (result->error == api_error_none && result->http_status == 200) {
            QJsonObject const user = result->document.object();
            // Stored before the signal goes out, so a receiver that calls get_uid() already gets
            // the new id.
            user_id_ = json_string(user, "id");
            email_ = json_string(user, "email");
            first_name_ = json_string(user, "first_name");
            last_name_ = json_string(user, "last_name");
            emit auth_token_valid(email_, first_name_, last_name_);
            return;
        }
        emit auth_token_invalid(result->error, result->error_string(), result->error_text);
    });
}
