#pragma once

#include <QSettings>
#include <QString>

#include <initializer_list>

namespace loomhub {

// Account settings keys, before the environment's prefix.
inline constexpr char token_key[] = "loomhub_token";
inline constexpr char email_key[] = "loomhub_email";
inline constexpr char login_hint_key[] = "login_hint";

// The hint above the login form, also stored under "login_hint".
enum login_hint : int
{
    login_hint_none = 0,
    login_hint_logged_out_for_security = 1,
};

// The account settings in the organisation-wide settings file that the
// maker's applications share. The file holds the sign-in token, so every
// write leaves it readable by its owner only.
class account_settings
{
public:
    account_settings();

    QString token() const;
    QString email() const;
    int login_hint() const;

    void set_token(QString const& token);
    void set_email(QString const& email);
    void set_login_hint(int hint);
    void remove_token();
    // Removes token, e-mail and hint.
    void remove_sign_in();

    QString file_name() const { return settings_.fileName(); }

private:
    QString key(char const* name) const { return prefix_ + QLatin1String(name); }
    void write(char const* name, QVariant const& value);
    void remove(std::initializer_list<char const*> names);
    void keep_private();

    QSettings settings_;
    QString prefix_;
};

} // namespace loomhub
