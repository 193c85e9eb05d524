/*
 * Signs the user in, first with a stored token and otherwise through a form. The constructor
 * builds the form, shows the stored hint and starts the token check, which disables the page until
 * the client answers. A rejected token brings the form back with a hint. The form's values go to
 * the client's login request, and the reply either yields a token, kept in both client and
 * settings, or an error text. Both ways of succeeding end by emitting done(true).
 */
#include "login_page.h"

#include "account_environment.h"
#include "link_label.h"
#include "loomhub_api.h"
#include "wait_overlay.h"

#include "tl/net/network_request.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/text_fields.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QUrl>

namespace loomhub {

namespace {

// A service error entry: "<code>\0<message>", or a bare message (code 0).
struct error_entry
{
    // 0 also stands for a code that is missing or not a number.
    uint code = 0;
    QString message;
};

// The code is read as decimal: "0012", a null character and "Unknown user" give code 12 and
// "Unknown user". With "x" in front of the null character the code is 0 and the message is kept.
error_entry split_entry(QString const& entry)
{
    int const separator = entry.indexOf(QChar(0));
    if (separator < 0)
        return {0, entry};
    bool ok = false;
    uint const code = entry.left(separator).toUInt(&ok);
    return {ok ? code : 0, entry.mid(separator + 1)};
}

QString first_entry(QJsonObject const& errors, QString const& field)
{
    // A missing field or an empty array gives an undefined value here, not a failure, so the
    // fallback text is used. Having no separator, "0000" then becomes the message itself with code
    // 0.
    QJsonValue const first = errors.value(field).toArray().at(0);
    return first.isString() ? first.toString() : QStringLiteral("0000");
}

QString padded(uint code)
{
    // At least four decimal digits, filled with zeros: 12 becomes "0012", and 12345 stays as it
    // is.
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

} // namespace

login_page::login_page(sign_in_dialog::StepOptions step_options, sign_in_dialog* owner)
    : page(step_options, owner)
{
    hint_ = new QLabel(this);
    hint_->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(tr("Login with My Tessaloom"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    email_ = new tl::lineedit(this);
    email_->setPlaceholderText(tr("name@example.com"));
    password_ = new tl::lineedit(this);
    password_->setEchoMode(QLineEdit::Password);
    login_button_ = new tl::button_dark(tr("Login"), this);
    auto* forgot = new link_label(tr("Forgot password?"), true, this);
    auto* create = new link_label(tr("Click here to create a <b>free</b> account."), true, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(hint_, 0, 0, 1, 4);
    grid->addWidget(error_label(), 1, 0, 1, 4);
    grid->addWidget(title, 2, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Email:"), this), 3, 0, Qt::AlignRight);
    grid->addWidget(email_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Password:"), this), 4, 0, Qt::AlignRight);
    grid->addWidget(password_, 4, 1, 1, 2);
    grid->addWidget(forgot, 5, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(login_button_, 5, 2, Qt::AlignRight);
    auto* account_row = new QHBoxLayout();
    account_row->addWidget(new QLabel(tr("Don't have an account?"), this));
    account_row->addWidget(create);
    account_row->addStretch();
    grid->addLayout(account_row, 6, 1, 1, 2, Qt::AlignTop);
    grid->setRowStretch(7, 1);

    connect(email_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
    // Return goes through the button's click, so it does nothing while the button is disabled.
    connect(password_, &QLineEdit::returnPressed, login_button_, &QPushButton::click);
    connect(login_button_, &QPushButton::clicked, this, &login_page::check_form);
    connect(forgot, &link_label::clicked, this, [this] { open_website_page(QStringLiteral("/requestresetpassword")); });
    connect(create, &link_label::clicked, this, [this] { open_website_page(QStringLiteral("/register")); });

    // These calls come last because they use the hint label and the form built above, and the
    // check may disable the whole page.
    set_login_hint(settings_.login_hint());
    check_login_token();
}

void login_page::set_login_hint(int hint)
{
    // A hint value other than these two leaves the present text alone; the label is then shown or
    // hidden by whether it has text.
    if (hint == login_hint_logged_out_for_security) {
        hint_->setStyleSheet(error_label()->styleSheet());
        hint_->setText(tr("You have been logged out for security reasons.\nPlease log in again."));
    } else if (hint == login_hint_none) {
        hint_->clear();
    }
    hint_->setVisible(!hint_->text().isEmpty());
}

void login_page::check_login_token()
{
    QPointer<loomhub_api> client = loomhub_api::instance();
    // Without a client, a token or a dialog there is nothing to verify, and the form stays enabled
    // for input.
    if (!client || client->auth_token().isEmpty() || !dialog)
        return;
    dialog->wait(tr("Verifying login"));
    setEnabled(false);

    // Deleting the guard ends all three connections at once.
    auto* guard = new QObject(this);
    // The lambda takes just the first of the signal's three arguments, the e-mail the service
    // knows the token by.
    connect(client, &loomhub_api::auth_token_valid, guard, [this, guard](QString email) {
        settings_.set_login_hint(login_hint_none);
        set_login_hint(login_hint_none);
        if (dialog)
            dialog->logged_in_as(email);
        guard->deleteLater();
        if (dialog)
            dialog->done_waiting();
        setEnabled(true);
        emit done(true);
    });
    connect(client, &loomhub_api::auth_token_invalid, guard,
            [this, guard, client](api_error code, QString name, QString message) {
                // Failures such as a time-out say nothing about the token, so it is kept and a
                // retry is offered. The guard stays alive on this path, which lets the same
                // connections handle the retried check. Code api_error_none means an answered
                // request without status 200 and is treated as a rejection, like
                // api_error_not_authorized.
                if (code != api_error_none && code != api_error_not_authorized) {
                    if (dialog)
                        dialog->overlay()->show_retry_button(
                            tr("Login failed: %1: %2, please try again.").arg(name, message));
                    return;
                }
                guard->deleteLater();
                if (dialog) {
                    dialog->done_waiting();
                    dialog->logged_out(login_hint_logged_out_for_security);
                }
                set_login_hint(login_hint_logged_out_for_security);
                // The client drops the token too, so its later requests stop sending the rejected
                // one.
                if (client)
                    client->set_auth_token(QString());
                setEnabled(true);
            });
    // The token is read again at each click, so a retry sends whatever the client holds at that
    // moment.
    connect(dialog->overlay(), &wait_overlay::retry_clicked, guard, [client] {
        if (client)
            client->check_auth_token(client->auth_token());
    });
    client->check_auth_token(client->auth_token());
}

void login_page::check_form()
{
    QString const email = email_->text().trimmed().toLower();
    QString const password = password_->text().trimmed();
    if (!email.isEmpty() && !password.isEmpty()) {
        clear_error();
        setEnabled(false);
        login(email, password);
        return;
    }
    set_error(tr("Please enter an email and password to login."));
    // The cursor goes to the first field that still needs input, the e-mail when both are empty.
    if (email.isEmpty())
        email_->setFocus();
    else
        password_->setFocus();
}

void login_page::login(QString const& email, QString const& password)
{
    if (dialog)
        dialog->wait(tr("Logging in"));
    setEnabled(false);
    QPointer<loomhub_api> client = loomhub_api::instance();
    api_result* result = client ? client->login(email, password) : nullptr;
    // No request was started, so no done() will come. The failure is reported here as a network
    // error with code 1 and an empty detail line, and the form is enabled again.
    if (!result) {
        if (dialog)
            dialog->done_waiting();
        set_error(tr("Login failed: %1, please try again.\n%2\nCode: %3")
                      .arg(api_result::error_string(api_error_network), QString())
                      .arg(int(api_error_network)));
        setEnabled(true);
        return;
    }
    // The result goes also when this page went first.
    connect(result, &api_result::done, result, &QObject::deleteLater);
    // With this page as context the reply is ignored once the page is gone. The deleteLater
    // connected above runs first but takes effect later, so the result is still valid in
    // handle_reply.
    connect(result, &api_result::done, this, [this, result, email] { handle_reply(result, email); });
}

void login_page::handle_reply(api_result* result, QString const& email)
{
    if (dialog)
        dialog->done_waiting();
    // Covers requests without a usable answer and also 401 and 403 replies that the client reports
    // as not authorized. Other statuses, 400 among them, pass with api_error_none and are told
    // apart below.
    if (result->error != api_error_none) {
        set_error(tr("Login failed: %1, please try again.\n%2\nCode: %3")
                      .arg(result->error_string(), result->error_text)
                      .arg(int(result->error)));
        setEnabled(true);
        return;
    }
    // Missing or wrongly typed members turn into empty objects, so an unexpected document ends in
    // one of the error texts below.
    QJsonObject const response = result->document.object().value("response").toObject();
    if (result->http_status == 200) {
        QString const token =
            response.value("user").toObject().value("authentication_token").toString();
        if (token.isEmpty()) {
            set_error(tr("Login failed: Did not receive authentication_token."));
            setEnabled(true);
            return;
        }
        // The token reaches the client and the settings before done is emitted, so receivers
        // already find the new sign-in in both. The page stays disabled on this path.
        if (QPointer<loomhub_api> client = loomhub_api::instance())
            client->set_auth_token(token);
        settings_.set_token(token);
        settings_.set_login_hint(login_hint_none);
        set_login_hint(login_hint_none);
        if (dialog)
            dialog->logged_in_as(email);
        emit done(true);
        return;
    }
    // Enabled first: the field errors move the focus.
    setEnabled(true);
    if (result->http_status == 400)
        show_field_errors(response);
    else
        set_error(tr("Login failed: Unexpected status code: %1.").arg(result->http_status));
}

void login_page::show_field_errors(QJsonObject const& response)
{
    // When "field_errors" is present it is used even if empty; "errors" is read just in its
    // absence.
    QJsonObject const errors = response.contains("field_errors") ? response.value("field_errors").toObject()
                                                                 : response.value("errors").toObject();
    // One error is shown at a time, and e-mail goes before password when both are reported.
    if (errors.contains("email")) {
        error_entry const e = split_entry(first_entry(errors, "email"));
        if (e.code != 0)
            set_error(tr("Login failed: %1\nCode: %2").arg(e.message, padded(e.code)));
        else
            set_error(tr("Login failed: %1").arg(e.message));
        email_->setFocus();
    } else if (errors.contains("password")) {
        // Unlike the e-mail case, the code line is shown for code 0 too, as "Code: 0000".
        error_entry const e = split_entry(first_entry(errors, "password"));
        set_error(tr("Login failed: %1\nCode: %2").arg(e.message, padded(e.code)));
        password_->setFocus();
    } else {
        set_error(tr("Login failed: Unexpected error: Please check your username and password."));
    }
}

void login_page::open_website_page(QString const& path) const
{
    // The root comes from the current environment, so the web pages belong to the same service the
    // page signs in to.
    QDesktopServices::openUrl(QUrl(tl::network_request::join_url(current_environment().service_root, path)));
}

} // namespace loomhub
