#pragma once

#include "account_settings.h"
#include "page.h"

#include <QPointer>

class QLabel;

namespace tl {
class button_dark;
class lineedit;
} // namespace tl

class api_result;

namespace loomhub {

// The page of the Login step: verifies a stored token without asking; when
// there is none or the service rejects it, a form for e-mail and password
// whose answer is read field by field. On success the token and the e-mail
// are stored and the step reports done.
class login_page : public page
{
    Q_OBJECT

public:
    login_page(sign_in_dialog::StepOptions options, sign_in_dialog* dialog);

    void set_login_hint(int hint);
    void check_login_token();
    void login(QString const& email, QString const& password);

    QLabel* hint_label() const { return hint_; }
    tl::lineedit* email_field() const { return email_; }
    tl::lineedit* password_field() const { return password_; }
    tl::button_dark* login_button() const { return login_button_; }

private:
    void check_form();
    void handle_reply(api_result* result, QString const& email);
    void show_field_errors(QJsonObject const& response);
    void open_website_page(QString const& path) const;

    account_settings settings_;
    QLabel* hint_ = nullptr;
    tl::lineedit* email_ = nullptr;
    tl::lineedit* password_ = nullptr;
    tl::button_dark* login_button_ = nullptr;
};

} // namespace loomhub
