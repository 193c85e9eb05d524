// Which service roots the e-mail address, password and token may be sent to.
#include "service_roots.h"

#include "message_recorder.h"

#include <gtest/gtest.h>

namespace service_roots_test {

// Sets the root variables for one test and clears them again.
struct root_variables
{
    // The destructor unsets the variables rather than putting back earlier values, so from the
    // first use on every later check starts from an unset environment.
    root_variables(QByteArray const& account, QByteArray const& proxy)
    {
        qputenv(vireo::account_root_variable, account);
        qputenv(vireo::proxy_root_variable, proxy);
    }
    ~root_variables()
    {
        qunsetenv(vireo::account_root_variable);
        qunsetenv(vireo::proxy_root_variable);
    }
};

TEST(ServiceRoots, only_https_or_http_to_this_computer_is_accepted)
{
    struct root_case
    {
        char const* root;
        bool accepted;
    };
    root_case const cases[] = {
        {"https://loomhub.tessaloom.com", true},
        {"HTTPS://Example.org:8443/api/v1", true},
        {"https://10.1.2.3", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.200.3.4/v1", true}, // all of 127.0.0.0/8
        {"http://[::1]:5000", true},
        {"http://localhost:5000/v1", true},
        {"http://LocalHost", true},
        {"http://example.org", false},
        {"http://10.0.0.1:8080", false},
        {"http://128.0.0.1", false},
        {"http://[::2]", false},
        {"http://127.0.0.1.example.org", false},
        {"http://localhost.example.org", false},
        {"http://127.0.0.1@example.org", false}, // user info, host elsewhere
        {"ftp://127.0.0.1", false},
        {"file:///tmp/socket", false},
        {"ws://localhost", false},
        {"127.0.0.1:8080", false},
        {"https://", false},
        {"not a url", false},
    };
    for (auto const& c : cases) {
        // An empty refusal text means the root is accepted; otherwise the text holds the reason,
        // which is printed when a row fails.
        QString const why = vireo::service_root_refusal(QString::fromLatin1(c.root));
        EXPECT_EQ(why.isEmpty(), c.accepted) << c.root << ": " << why.toStdString();
    }
}

// The blocks matter: root_variables must unset its pair at each closing brace, because the last
// two checks need both variables unset, not just empty.
TEST(ServiceRoots, a_refused_variable_leaves_no_root_and_is_reported)
{
    {
        root_variables set("http://example.org/account", "ftp://127.0.0.1/proxy");
        // Has to exist before the first call below, since the messages are compared as a complete
        // list at the end of the block.
        vireo_test::message_recorder log;
        EXPECT_TRUE(vireo::account_service_root().isEmpty());
        EXPECT_TRUE(vireo::ai_proxy_root().isEmpty());
        QStringList const refused = vireo::refused_service_root_variables();
        // ASSERT rather than EXPECT, because the lines below index both entries.
        ASSERT_EQ(refused.size(), 2);
        EXPECT_TRUE(refused[0].startsWith("VIREO_ACCOUNT_ROOT=http://example.org/account is refused: "))
            << refused[0].toStdString();
        EXPECT_TRUE(refused[1].startsWith("VIREO_PROXY_ROOT=ftp://127.0.0.1/proxy is refused: "))
            << refused[1].toStdString();
        // Two getters and the report have run by now, yet each refusal is logged once, account
        // before proxy.
        EXPECT_EQ(log.messages(), (QStringList{"vireo.service_roots: " + refused[0],
                                                "vireo.service_roots: " + refused[1]}));
    }
    {
        // Only the refused one is reported; the accepted one is used.
        root_variables set("https://accounts.example.org", "http://example.org");
        EXPECT_EQ(vireo::account_service_root(), "https://accounts.example.org");
        EXPECT_TRUE(vireo::ai_proxy_root().isEmpty());
        QStringList const refused = vireo::refused_service_root_variables();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused[0].startsWith("VIREO_PROXY_ROOT=")) << refused[0].toStdString();
    }
    {
        // The proxy value has a space at both ends; the getter returns it trimmed, and the spaces
        // are no reason to refuse it.
        root_variables set("http://127.0.0.1:1", " http://localhost:2 ");
        EXPECT_EQ(vireo::account_service_root(), "http://127.0.0.1:1");
        EXPECT_EQ(vireo::ai_proxy_root(), "http://localhost:2");
        EXPECT_TRUE(vireo::refused_service_root_variables().isEmpty());
    }
    // Unset: the build values, nothing refused.
    EXPECT_EQ(vireo::account_service_root(), "https://loomhub.tessaloom.com");
    EXPECT_TRUE(vireo::refused_service_root_variables().isEmpty());
}

} // namespace service_roots_test
