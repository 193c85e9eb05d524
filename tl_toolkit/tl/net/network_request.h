#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace tl::network_request {

class Reply;

// One request over all its attempts. Owned by its Reply: it is deleted once
// the Reply is gone.
class RequestContext : public QObject
{
    Q_OBJECT
public:
    RequestContext() = default;
    ~RequestContext() override;

    QPointer<QNetworkAccessManager> manager;
    Reply* reply = nullptr;
    QNetworkAccessManager::Operation operation = QNetworkAccessManager::GetOperation;
    QUrl url;
    QByteArray body;
    QString content_type;
    QMap<QString, QString> headers;
    int retries_left = 0;   // -1: unlimited
    int timeout = -1;       // milliseconds, -1: no guard
    int retry_count = 0;
    QObject* attempt_guard = nullptr;
    QPointer<QNetworkReply> raw_reply;
};

// The caller's handle of one request. `finished` fires once when a run of
// attempts ends and once more after each resend. The envelope values are
// written by the caller; retry_delay is read by this layer.
class Reply : public QObject
{
    Q_OBJECT
public:
    Reply() = default;
    ~Reply() override;

    void disable_retry_limit();

    RequestContext* context = nullptr;
    int message_id = -1;
    QString message_text;
    bool ok = true;
    int retry_delay = -1; // milliseconds

signals:
    void finished(tl::network_request::Reply* reply, QNetworkReply* raw_reply);
    void progress(qlonglong bytes_received, qlonglong bytes_total);
};

Reply* make_request(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, QString const& url,
                    QByteArray const& body, QString const& content_type, int timeout_ms, int retries,
                    QMap<QString, QString> const& headers);
Reply* make_request(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, QString const& url,
                    QJsonObject const& body, int timeout_ms, int retries, QMap<QString, QString> const& headers);
Reply* make_request(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, QString const& url,
                    QJsonArray const& body, int timeout_ms, int retries, QMap<QString, QString> const& headers);

void start_request_from_context(RequestContext* context);
void start_request_from_reply_context(Reply* reply);

// Wait before the next attempt after a connection-level failure, given the
// retries decided before this one and the Reply's retry delay.
int retry_delay_ms(int retry_count, int reply_retry_delay);

// Test seam: when set, called with the delay of every attempt scheduled for
// later (retries and resends), so tests check delays without timing them.
using attempt_scheduled_observer = std::function<void(RequestContext* context, int delay_ms)>;
attempt_scheduled_observer& attempt_scheduled_hook();

// A service root and a request path joined with exactly one slash: doubled
// slashes make some servers and proxies answer 404 or redirect.
QString join_url(QString const& root, QString const& path);

// "<application name>/<version> (<operating system>)", made once per process.
QString const& user_agent();

} // namespace tl::network_request
