#include "loomhub_api.h"

#include <gtest/gtest.h>

namespace {

TEST(LoomhubApi, init_creates_one_client_with_defaults)
{
    EXPECT_TRUE(loomhub_api::instance().isNull());
    QPointer<loomhub_api> client = loomhub_api::init("https://one.example/api", nullptr);
    ASSERT_FALSE(client.isNull());
    EXPECT_EQ(loomhub_api::instance(), client);
    EXPECT_EQ(client->root(), "https://one.example/api");
    EXPECT_EQ(client->default_timeout(), 10000);
    EXPECT_EQ(client->default_retry_count(), 4);

    EXPECT_EQ(loomhub_api::init("https://two.example/api", nullptr), client);
    EXPECT_EQ(client->root(), "https://one.example/api");

    client->set_default_timeout(5000);
    EXPECT_EQ(loomhub_api::instance()->default_timeout(), 5000);

    delete client.data();
    EXPECT_TRUE(loomhub_api::instance().isNull());
    QPointer<loomhub_api> again = loomhub_api::init("https://two.example/api", nullptr);
    EXPECT_EQ(again->root(), "https://two.example/api");
    delete again.data();
}

} // namespace
