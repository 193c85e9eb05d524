#pragma once

#include "account_environment.h"
#include "account_settings.h"
#include "application_quit.h"
#include "fake_account_server.h"
#include "loomhub_api.h"

#include "tl/app/message_box.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

namespace vireo_test {

inline constexpr char demo_email[] = "ada@example.com";
inline constexpr char demo_password[] = "secret";

// The account layer set up against a fake account server with one account,
// clean account settings, short time-outs, and the quitting of the program
// counted instead of done.
class AccountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.add_account(demo_email, {demo_password, 4711, "Ada", "Lovelace"});
        loomhub::account_settings().remove_sign_in();
        loomhub::set_up_account_layer({server.root(), 2000, QString()}, QStringLiteral(":/images/Logo_loomhub.png"));
        client = loomhub_api::instance();
        previous_quit = loomhub::set_quit_function([this] { ++quits; });
    }

    void TearDown() override
    {
        loomhub::set_quit_function(previous_quit);
        delete client.data();
        loomhub::account_settings().remove_sign_in();
    }

    // The organisation-wide settings as another program reads them.
    static QVariant stored(QString const& key)
    {
        QSettings settings(QCoreApplication::organizationName(), QString());
        return settings.value(key);
    }

    // Stores a token as an earlier run would have and hands it to the client.
    void store_token(QString const& token)
    {
        loomhub::account_settings().set_token(token);
        client->set_auth_token(token);
    }

    fake_account_server server;
    QPointer<loomhub_api> client;
    int quits = 0;
    std::function<void()> previous_quit;
};

} // namespace vireo_test
