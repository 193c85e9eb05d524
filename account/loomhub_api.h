#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The account-service client, one per process. For now it only holds the
// service root, the token and the request defaults; requests come later.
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

public slots:
    void set_auth_token(QString token);
    void set_default_timeout(int timeout);
    void set_default_retry_count(int count);

private:
    loomhub_api(QString root, QObject* parent);

    QString root_;
    QString token_;
    int default_timeout_ = 10000;
    int default_retry_count_ = 4;
};
