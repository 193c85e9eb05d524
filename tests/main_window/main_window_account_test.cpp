#include "main_window.h"
#include "wait_until.h"

#include "account_environment.h"
#include "account_settings.h"
#include "fake_account_server.h"
#include "fake_ai_proxy.h"
#include "loomhub_api.h"
#include "service_roots.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace main_window_account_test {

// Both AI proxy services get token and account id once the stored token was
// checked, and not before.
TEST(MainWindowAccount, hands_the_sign_in_to_both_proxy_services)
{
    vireo_test::fake_account_server accounts;
    accounts.add_account("ada@example.com", {"secret", 4711, "Ada", "Lovelace"});
    vireo_test::fake_ai_proxy proxy;
    qputenv(vireo::proxy_root_variable, proxy.root().toUtf8());
    loomhub::set_up_account_layer({accounts.root(), 2000, QString()}, QString());
    QPointer<loomhub_api> client = loomhub_api::instance();
    QString const token = accounts.issue_token("ada@example.com");
    client->set_auth_token(token);
    {
        MainWindow window;
        window.verify_sign_in_at_start();
        // Generous: under a sanitizer on a busy machine the first account reply may time out once.
        EXPECT_EVENTUALLY((proxy.count("/token-info")) == (2), 20000);
        QStringList paths;
        for (auto const& r : proxy.http.requests())
            paths << QString::fromUtf8(r.path);
        // One from each service: the visualizer lives under "<root>/vis".
        EXPECT_EQ(paths.filter(QRegularExpression("^/vis/")).size(), 1) << paths.join(' ').toStdString();
        for (QJsonObject const& body : proxy.bodies("/token-info")) {
            EXPECT_EQ(body.value("loomhub_token").toString(), token);
            EXPECT_EQ(body.value("license_id").toString(), "4711");
        }
    }
    qunsetenv(vireo::proxy_root_variable);
    delete client.data();
    loomhub::account_settings().remove_sign_in();
}

TEST(MainWindowAccount, service_roots_follow_the_environment)
{
    qputenv(vireo::account_root_variable, "http://127.0.0.1:1");
    qputenv(vireo::proxy_root_variable, "http://127.0.0.1:2");
    EXPECT_EQ(vireo::account_service_root(), "http://127.0.0.1:1");
    EXPECT_EQ(vireo::ai_proxy_root(), "http://127.0.0.1:2");
    qunsetenv(vireo::account_root_variable);
    qunsetenv(vireo::proxy_root_variable);
    EXPECT_EQ(vireo::account_service_root(), "https://loomhub.tessaloom.com");
    EXPECT_EQ(vireo::ai_proxy_root(), "https://aiproxy.tessaloom.com/v1");
}

} // namespace main_window_account_test
