#pragma once

#include "api_proxy.h"
#include "fake_ai_proxy.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace vireo_test {

inline constexpr char const* text_model_id = "8d925826ce222c831e8b0c65e005b96c3539b945";  // "Chat GPT 4.1"
inline constexpr char const* image_model_id = "795b657a5c5dc749d7e387dd54401467f5d325cd"; // "Nano Banana"

// Lets the timers queued so far run: zero-delay calls first, then short
// timers started by them, which expire before a later 5 ms timer. Ordering,
// not elapsed time, makes this deterministic.
inline bool run_pending_timers()
{
    bool zero = false, later = false;
    QTimer::singleShot(0, [&] {
        zero = true;
        QTimer::singleShot(5, Qt::PreciseTimer, [&] { later = true; });
    });
    return QTest::qWaitFor([&] { return zero && later; }, 5000);
}

// A generation client talking to a fake AI proxy.
class ProxyTest : public ::testing::Test
{
protected:
    ProxyTest() { tl::api_proxy::base_service::register_metatypes(); }

    // init and credentials; waits for the catalogue and the first token information.
    void ready()
    {
        QSignalSpy models(&service, &tl::api_proxy::base_service::available_models_changed);
        QSignalSpy tokens(&service, &tl::api_proxy::base_service::token_info_updated);
        ASSERT_TRUE(service.init(proxy.root()));
        service.set_auth("token-1", "account-1");
        ASSERT_TRUE(models.count() > 0 || models.wait(5000));
        ASSERT_TRUE(tokens.count() > 0 || tokens.wait(5000));
    }

    // Waits for the handle's finished; false on a time-out.
    static bool wait_finished(tl::api_proxy::handle* h, int timeout_ms = 10000)
    {
        QSignalSpy spy(h, &tl::api_proxy::handle::finished);
        return spy.wait(timeout_ms);
    }

    fake_ai_proxy proxy;
    tl::api_proxy::api_proxy service;
};

} // namespace vireo_test
