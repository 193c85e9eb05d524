/*
 * Checks how the sign-in is kept in the settings file shared by the organisation's programs: it
 * must be private to its owner, keep the values of others and survive a failed write. The tests
 * seed the file through a plain QSettings, write through the account settings and read the outcome
 * back as values, permissions or raw bytes.
 */
#include "account_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include "tl/app/settings_format.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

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
        // Writes the file now, since permissions can only be set on a file that exists.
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
    // This object read the file before the removal; sync() takes in the change.
    stored.sync();
    for (const char* key : {"loomhub_token", "loomhub_email", "login_hint"})
        EXPECT_FALSE(stored.contains(key)) << key;
    EXPECT_EQ(settings.login_hint(), 0);
    EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
}

QByteArray bytes_of(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a full disk (room for the settings' lock file, none for the file) the
// sign-in is not stored, and the file the maker's programs share keeps what
// it held; the check at quit finds the sign-in unsaved and saves it once
// there is room.
TEST(AccountSettings, a_sign_in_stored_on_a_full_disk_leaves_the_shared_file_as_it_was)
{
    loomhub::account_settings settings;
    QString const file = settings.file_name();
    {
        QSettings other(QCoreApplication::organizationName(), QString());
        // 500 characters make sure that the file cannot fit into the 200 bytes allowed below.
        other.setValue("other_app_value", QString(500, 'o'));
    }
    settings.set_token("old token");
    QByteArray const before = bytes_of(file);
    ASSERT_TRUE(before.contains("old token"));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // the write fail with an error instead.
    auto const previous = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. With the hard limit kept, the process may raise it again.
    rlimit const full{200, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    settings.set_token("new token");
    // Kept for a check after the limit is lifted, as the limit holds for every file the process
    // writes.
    bool const saved = tl::user_settings_saved();
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(bytes_of(file), before);
    EXPECT_FALSE(saved);
    // With room again, the same call now saves the pending sign-in.
    EXPECT_TRUE(tl::user_settings_saved());
    EXPECT_TRUE(bytes_of(file).contains("new token"));
    EXPECT_TRUE(bytes_of(file).contains(QByteArray(500, 'o')));
    settings.remove_sign_in();
}

} // namespace account_settings_test
