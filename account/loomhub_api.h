#pragma once

#include "api_result.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

// The account-service client, one per process: signs in with e-mail and
// password, checks a stored token, and runs every request through one core
// with a time-out per attempt, retries of timed-out attempts and a fixed
// classification of the outcome.
class loomhub_api : public QObject
{
    Q_OBJECT

public:
    // Creates the client unless a live one exists; returns the live client.
    static QPointer<loomhub_api> init(QString const& root, QObject* parent);
    // The client, null before init or after it was destroyed.
    static QPointer<loomhub_api> instance();

    ~loomhub_api() override;

    QString const& root() const { return root_; }
    QString const& auth_token() const { return token_; }
    int default_timeout() const { return default_timeout_; }
    int default_retry_count() const { return default_retry_count_; }

    // A negative time-out or retry count means the default. Null (and no
    // done()) for an operation the core does not send.
    api_result* api_raw_request(QNetworkAccessManager::Operation operation, QUrl const& url, QByteArray const& body,
                                QString const& token, int timeout_ms = -1, int retries = -1);
    // Both send the stored token when token is empty.
    api_result* api_get(QUrl const& url, QString const& token = QString(), int timeout_ms = -1, int retries = -1);
    api_result* api_post(QUrl const& url, QByteArray const& body, QString const& token = QString(),
                         int timeout_ms = -1, int retries = -1);

    // Requests from now on go through manager, which the client takes over;
    // call before the first request (tests and fuzzing answer in-process).
    void set_network_manager(QNetworkAccessManager* manager);

    // Wait before the next attempt of a timed-out request.
    static int get_retry_delay(api_request_context const* context);

    // The user id of the last successful token check.
    std::optional<QString> get_uid() const;
    QString const& first_name() const { return first_name_; }
    QString const& last_name() const { return last_name_; }
    QString const& email() const { return email_; }

public slots:
    void set_auth_token(QString token);
    void set_default_timeout(int timeout);
    void set_default_retry_count(int count);

    api_result* login(QString email, QString password);
    // Signing out is the sign-in dialog's work; it empties the token itself.
    void logout();
    void check_auth_token(QString token);

    bool internal_start_request_from_context(api_request_context* context);
    void internal_request_finished(api_request_context* context);

signals:
    void auth_token_valid(QString email, QString first_name, QString last_name);
    void auth_token_invalid(api_error error_code, QString error_name, QString error_message);

private:
    loomhub_api(QString root, QObject* parent);

    QUrl url(QString const& path) const;
    void finish(api_request_context* context, api_error code);
    // Reads the switch-off header; true when the service is switched off.
    bool service_disabled(QNetworkReply* reply, api_result* result);

    QString root_;
    QString token_;
    int default_timeout_ = 10000;
    int default_retry_count_ = 4;
    QNetworkAccessManager* network_ = nullptr;
    QString user_id_;
    QString first_name_;
    QString last_name_;
    QString email_;
    bool update_warning_shown_ = false;
};
