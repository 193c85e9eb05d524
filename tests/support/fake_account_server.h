#pragma once

#include "fake_http_server.h"

#include <QMap>
#include <QString>

namespace vireo_test {

// The account service on the fake HTTP server: login with e-mail and
// password ("/api/auth/login?include_auth_token"), the token check
// ("/app-api/v1/users/me" with "Authentication-Token") and plain pages for
// the account website's links. Scripted answers on `http` come first.
class fake_account_server : public QObject
{
    Q_OBJECT
public:
    struct account
    {
        QString password;
        qint64 id = 0;
        QString first_name;
        QString last_name;
    };

    explicit fake_account_server(QObject* parent = nullptr);

    QString root() const { return http.url(); }

    void add_account(QString const& email, account const& a);
    // The account's token, accepted from now on as after a login.
    QString issue_token(QString const& email);
    // Every token issued so far stops being accepted.
    void revoke_tokens() { tokens_.clear(); }

    fake_http_server http;

private:
    fake_http_response answer(fake_http_request const& request);
    fake_http_response login(fake_http_request const& request);
    fake_http_response users_me(fake_http_request const& request) const;

    QMap<QString, account> accounts_;  // by lower-case e-mail
    QMap<QString, QString> tokens_;    // token -> e-mail
};

} // namespace vireo_test
