/*
 * Reads and writes the token, e-mail and login hint in a shared settings file, each under the
 * environment's key prefix. Setters and removers go through write or remove, which restrict the
 * file's permissions, change the values, sync to disk and restrict the permissions again.
 */
#include "account_settings.h"

#include "account_environment.h"

#include "tl/app/settings_format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace loomhub {

namespace {

constexpr QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

// The empty application name selects the organisation-wide file. The prefix is copied here, so an
// object built before set_up_account_layer keeps the earlier prefix.
account_settings::account_settings()
    : settings_(tl::settings_format(), QSettings::UserScope, QCoreApplication::organizationName(), QString())
    , prefix_(current_environment().settings_key_prefix)
{
}

QString account_settings::token() const
{
    return settings_.value(key(token_key)).toString();
}

QString account_settings::email() const
{
    return settings_.value(key(email_key)).toString();
}

int account_settings::login_hint() const
{
    return settings_.value(key(login_hint_key), int(login_hint_none)).toInt();
}

void account_settings::set_token(QString const& token)
{
    write(token_key, token);
}

void account_settings::set_email(QString const& email)
{
    write(email_key, email);
}

void account_settings::set_login_hint(int hint)
{
    write(login_hint_key, hint);
}

void account_settings::remove_token()
{
    remove({token_key});
}

void account_settings::remove_sign_in()
{
    remove({token_key, email_key, login_hint_key});
}

void account_settings::remove(std::initializer_list<char const*> names)
{
    keep_private();
    for (char const* name : names)
        settings_.remove(key(name));
    // Written out now rather than at some later event loop turn, so the permissions below are
    // applied to the file that holds the change.
    settings_.sync();
    keep_private();
}

void account_settings::write(char const* name, QVariant const& value)
{
    // The file is made private before the token reaches it; rewrites keep
    // the mode of the file they replace.
    keep_private();
    settings_.setValue(key(name), value);
    settings_.sync();
    keep_private();
}

void account_settings::keep_private()
{
    QString const path = settings_.fileName();
    // A missing file is created empty first, because permissions can be set just on a file that
    // exists; its directory may be missing too.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
    }
    QFile::setPermissions(path, owner_only);
}

} // namespace loomhub
