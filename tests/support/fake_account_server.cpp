/*
 * Plays the account service from two maps, one from e-mail to account and one from token to
 * e-mail. A login checks the password and issues a token, and the user request turns that token
 * back into an account. Accounts have to be added before they can log in. E-mail addresses are
 * lower-cased on the way in, so their case does not matter.
 */
#include "fake_account_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vireo_test {

namespace {

QByteArray to_json(QJsonObject const& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A 400 answer with one field error, "<code>\0<message>" as the service sends them.
fake_http_response field_error(QString const& field, int code, QString const& message)
{
    // For code 1002 the entry is "1002", a NUL character and the message. The NUL is added as a
    // QChar because a "\0" inside a C string literal would end the text there.
    QString const entry = QString::number(code) + QChar(0) + message;
    QJsonObject const errors{{field, QJsonArray{entry}}};
    return fake_http_response::json(to_json({{"meta", QJsonObject{{"code", 400}}},
                                             {"response", QJsonObject{{"field_errors", errors}}}}),
                                    400);
}

} // namespace

fake_account_server::fake_account_server(QObject* parent)
    : QObject(parent)
{
    http.set_handler([this](fake_http_request const& request) { return answer(request); });
}

void fake_account_server::add_account(QString const& email, account const& a)
{
    // Adding the same address again replaces the account; tokens issued before stay valid, since
    // they lead to the address.
    accounts_.insert(email.toLower(), a);
}

QString fake_account_server::issue_token(QString const& email)
{
    // The same account always gets the same token, so a stand-in that is
    // started again still accepts the token a program stored before.
    QByteArray const seed = email.toLower().toUtf8() + '\n' + accounts_.value(email.toLower()).password.toUtf8();
    // The token is 64 hex digits made from address and password, so a changed password gives a new
    // token while the old one is still accepted until revoke_tokens.
    QString const token = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex());
    tokens_.insert(token, email.toLower());
    return token;
}

fake_http_response fake_account_server::answer(fake_http_request const& request)
{
    QString const path = QString::fromUtf8(request.path);
    // The path is compared together with its query, so a login without "?include_auth_token" ends
    // in the 404 below.
    if (request.method == "POST" && path == "/api/auth/login?include_auth_token")
        return login(request);
    if (request.method == "GET" && path == "/app-api/v1/users/me")
        return users_me(request);
    if (request.method == "GET" && (path == "/requestresetpassword" || path == "/register")) {
        fake_http_response page;
        page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        page.body = "<html><body><p>This stand-in account service has no account website.</p></body></html>";
        return page;
    }
    return fake_http_response::json(to_json({{"errors", QJsonArray{"not found"}}}), 404);
}

fake_http_response fake_account_server::login(fake_http_request const& request)
{
    // A body that is not JSON becomes an empty object and so an empty e-mail, which is answered
    // like any unknown address.
    QJsonObject const body = QJsonDocument::fromJson(request.body).object();
    QString const email = body.value("email").toString();
    auto const it = accounts_.constFind(email.toLower());
    if (it == accounts_.constEnd())
        return field_error("email", 1001, "There is no account with this e-mail address.");
    if (it->password != body.value("password").toString())
        return field_error("password", 1002, "The password is not correct.");
    QJsonObject const user{{"id", it->id}, {"authentication_token", issue_token(email)}};
    return fake_http_response::json(
        to_json({{"meta", QJsonObject{{"code", 200}}}, {"response", QJsonObject{{"user", user}}}}));
}

fake_http_response fake_account_server::users_me(fake_http_request const& request) const
{
    // A missing, unknown or revoked token gives an empty e-mail here and so the 401.
    QString const email = tokens_.value(QString::fromUtf8(request.header("Authentication-Token")));
    if (email.isEmpty())
        return fake_http_response::json(to_json({{"errors", QJsonArray{"You are not authorized."}}}), 401);
    // Looked up anew on each request, so changes to the account show under an existing token.
    account const a = accounts_.value(email);
    return fake_http_response::json(to_json(
        {{"id", a.id}, {"email", email}, {"first_name", a.first_name}, {"last_name", a.last_name}}));
}

} // namespace vireo_test
