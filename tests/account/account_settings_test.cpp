#include "account_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace account_settings_test {

constexpr QFile::Permissions owner_read_write = QFile::ReadOwner | QFile::WriteOwner;

TEST(AccountSettings, the_file_with_the_token_is_private)
{
    QString const file = loomhub::account_settings().file_name();
    QFile::remove(file);
    {
        // Another program of the maker wrote the file readable by everyone.
        QSettings other(QCoreApplication::organizationName(), QString());
        other.setValue("other_app_value", 7);
        other.sync();
        QFile::setPermissions(file, owner_read_write | QFile::ReadGroup | QFile::ReadOther);
    }
    loomhub::account_settings settings;
    settings.set_token("t0ken");
    settings.set_email("ada@example.com");
    settings.set_login_hint(loomhub::login_hint_logged_out_for_security);
    QFile::Permissions const others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
    EXPECT_EQ(QFile::permissions(file) & owner_read_write, owner_read_write);

    QSettings stored(QCoreApplication::organizationName(), QString());
    EXPECT_EQ(stored.fileName(), file);
    EXPECT_EQ(stored.value("loomhub_token").toString(), "t0ken");
    EXPECT_EQ(stored.value("loomhub_email").toString(), "ada@example.com");
    EXPECT_EQ(stored.value("login_hint").toInt(), 1);
    EXPECT_EQ(stored.value("other_app_value").toInt(), 7);

    settings.remove_sign_in();
    stored.sync();
    for (const char* key : {"loomhub_token", "loomhub_email", "login_hint"})
        EXPECT_FALSE(stored.contains(key)) << key;
    EXPECT_EQ(settings.login_hint(), 0);
    EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
}

} // namespace account_settings_test
