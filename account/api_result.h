#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

// Outcome of one account-service request.
enum api_error : int
{
    api_error_none = 0,
    api_error_network = 1,
    api_error_timeout = 2,
    api_error_api_disabled = 3,
    api_error_invalid_reply = 4,
    api_error_not_authorized = 5,
    api_error_internal_server = 6,
};

// The outcome of one request. Created per request with the client as parent;
// whoever handles done() deletes it (deleteLater).
class api_result : public QObject
{
    Q_OBJECT

public:
    explicit api_result(QObject* parent);

    // Untranslated text of a code; "Unknown error" for a value outside the table.
    static QString error_string(api_error code);
    QString error_string() const { return error_string(error); }

    api_error error = api_error_none;
    QString error_text;
    int http_status = -1;
    QString reason_phrase;
    QString request_path;
    QJsonDocument document;

signals:
    // Exactly once per request, after its last attempt.
    void done();
};

// Carries one request across its attempts.
class api_request_context : public QObject
{
    Q_OBJECT

public:
    explicit api_request_context(QObject* parent);

    QNetworkAccessManager::Operation operation = QNetworkAccessManager::UnknownOperation;
    QNetworkRequest request;
    QByteArray body;
    QPointer<QNetworkReply> reply;
    api_result* result = nullptr;
    int attempts_started = 0;
    int max_attempts = 1;
    int timeout_ms = 0;
};

Q_DECLARE_METATYPE(api_error)
