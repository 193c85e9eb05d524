// Requests still under way when their service goes: each waiting handle ends
// once, with an error, and every request is freed with its attempts.
#include "api_proxy.h"
#include "fake_ai_proxy.h"
#include "handle.h"
#include "prompt_visualizer_service.h"
#include "proxy_fixture.h"

#include "tl/net/network_request.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tl::api_proxy::ApiError;
using tl::network_request::Reply;

namespace service_teardown_test {

// A reply the fake holds back far longer than any test runs.
vireo_test::fake_http_response held_back()
{
    vireo_test::fake_http_response r = vireo_test::fake_http_response::json(R"({"ok":true})");
    // The waits in these tests end after 5000 ms, so a reply delayed by 60000 ms is still
    // outstanding when the service is destroyed.
    r.delay_ms = 60000;
    return r;
}

// Every outcome a handle announces, by the handle's finished signal.
template<typename Handle>
void record_outcomes(Handle* h, QList<ApiError>& outcomes)
{
    // The error is copied while the signal is being emitted, because the handle may be gone by the
    // time the list is checked. A second emission would add a second entry, which the comparisons
    // with one-element lists would catch.
    QObject::connect(h, &Handle::finished, [&outcomes](Handle* done) { outcomes.append(done->error); });
}

// findChildren searches the whole object tree below the service. A QPointer turns null when its
// object is destroyed, so the list can still be examined after the service has gone.
QList<QPointer<Reply>> requests_of(QObject* service)
{
    QList<QPointer<Reply>> out;
    for (Reply* r : service->findChildren<Reply*>())
        out.append(r);
    return out;
}

// Meant to be called after the service was reset; an empty list would pass without proving
// anything.
void expect_all_freed(QList<QPointer<Reply>> const& requests)
{
    for (QPointer<Reply> const& r : requests)
        EXPECT_TRUE(r.isNull());
}

TEST(ServiceTeardown, GenerationRequestsUnderWayEndOnceAndAreFreed)
{
    tl::api_proxy::base_service::register_metatypes();
    vireo_test::fake_ai_proxy proxy;
    QString const path = "/proxy/" + QString(vireo_test::image_model_id);
    // The held-back reply has to be queued before the request is made, otherwise the fake would
    // answer in its normal way.
    proxy.push_response(path, held_back());
    auto service = std::make_unique<tl::api_proxy::api_proxy>();
    // The spy exists before init, so a catalogue that arrives early is still counted; the check
    // below waits only if nothing has come yet.
    QSignalSpy models(service.get(), &tl::api_proxy::base_service::available_models_changed);
    ASSERT_TRUE(service->init(proxy.root()));
    service->set_auth("token-1", "account-1");
    ASSERT_TRUE(models.count() > 0 || models.wait(5000));

    QList<ApiError> outcomes;
    QPointer<tl::api_proxy::handle> h = service->generate_image(vireo_test::image_model_id, "p", {1, 1}, {});
    record_outcomes(h.data(), outcomes);
    // Destroying the service earlier would test a request that never left. Once the fake has
    // counted it, the request is really under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.count(path) == 1; }, 5000));
    QList<QPointer<Reply>> const requests = requests_of(service.get());
    // Without this guard the later check that the requests are freed could pass on an empty list.
    ASSERT_FALSE(requests.isEmpty());

    service.reset();
    // The handle must be gone as soon as the destructor returns, before the event loop runs again.
    EXPECT_TRUE(h.isNull());
    expect_all_freed(requests);
    // Gives late timers a chance to fire, so that an outcome announced twice would be seen.
    ASSERT_TRUE(vireo_test::run_pending_timers());
    EXPECT_EQ(outcomes, QList<ApiError>{ApiError::network_error});
}

TEST(ServiceTeardown, VisualizerRequestsUnderWayOrQueuedEndOnce)
{
    tl::api_proxy::base_service::register_metatypes();
    vireo_test::fake_ai_proxy proxy;
    proxy.push_response("/categories", held_back());
    proxy.push_response("/e1/thumb/135", held_back());
    auto service = std::make_unique<tl::api_proxy::prompt_visualizer_service>();
    ASSERT_TRUE(service->init(proxy.root() + "/vis"));
    service->set_auth("token-1", "account-1");

    QList<ApiError> categories, thumbnail, queued, cancelled;
    record_outcomes(service->get_categories().data(), categories);
    record_outcomes(service->get_thumbnail("e1", tl::api_proxy::prompt_visualizer::small).data(), thumbnail);
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.http.request_count() >= 2; }, 5000));
    // Collected before the prompt requests are issued, so it covers the categories and thumbnail
    // requests the fake has already seen.
    QList<QPointer<Reply>> const requests = requests_of(service.get());
    // Issued but not yet sent when the service goes; a cancelled one needs no outcome.
    record_outcomes(service->get_prompt("e1").data(), queued);
    QPointer<tl::api_proxy::prompt_visualizer_handle> dropped = service->get_prompt("e2");
    record_outcomes(dropped.data(), cancelled);
    dropped->cancel();

    // The event loop has not run since the prompts were requested, so the one for "e1" is still
    // queued and must nevertheless end with an error.
    service.reset();
    expect_all_freed(requests);
    ASSERT_TRUE(vireo_test::run_pending_timers());
    EXPECT_EQ(categories, QList<ApiError>{ApiError::network_error});
    EXPECT_EQ(thumbnail, QList<ApiError>{ApiError::network_error});
    EXPECT_EQ(queued, QList<ApiError>{ApiError::network_error});
    EXPECT_TRUE(cancelled.isEmpty());
}

} // namespace service_teardown_test
