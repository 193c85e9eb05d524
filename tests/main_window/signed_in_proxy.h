#pragma once

#include "api_proxy.h"
#include "fake_ai_proxy.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vireo_test {

// Signs a generation client in at the fake AI proxy; true once the client has
// built its model catalogue.
inline bool sign_in_for_catalogue(tl::api_proxy::api_proxy& client, fake_ai_proxy& fake)
{
    tl::api_proxy::base_service::register_metatypes();
    QSignalSpy models(&client, &tl::api_proxy::base_service::available_models_changed);
    if (!client.init(fake.root()))
        return false;
    client.set_auth(QStringLiteral("token-1"), QStringLiteral("account-1"));
    return models.count() > 0 || models.wait(5000);
}

} // namespace vireo_test
