// Service replies read by the clients' own reply steps, each request
// answered in-process by a canned manager: the text and token-information
// replies of the AI proxy, the prompt visualizer's and the account service's.
#include "canned_network.h"
#include "fuzz_targets.h"
#include "target_support.h"

#include "api_proxy.h"
#include "loomhub_api.h"
#include "prompt_visualizer_service.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace vireo_fuzz {

namespace {

using namespace tl::api_proxy;

// The .invalid top-level name is reserved and does not resolve, so a request that got past the
// canned manager would still reach no host.
constexpr char root[] = "http://services.invalid/";

// A service kind whose requests go through a canned manager.
template<typename Service>
struct canned : Service
{
    // The service's own manager is deleted before its pointer is overwritten, since nothing else
    // here could free it afterwards. The canned one is in place before init() runs, so whatever
    // init() sends already goes through it.
    canned()
    {
        base_service::register_metatypes();
        delete this->network_manager;
        this->network_manager = manager = new canned_network_manager(this);
        this->init(root);
    }
    // The same object as network_manager, kept under its own type so that the targets can call
    // answer() on it.
    canned_network_manager* manager;
};

// One handle's outcome: finished once, or left waiting for a resend.
template<typename Handle>
std::string await(QPointer<Handle> const& h, int& finished)
{
    // A null handle is reported at once, before the connect below would need an object.
    if (!h)
        return "no handle for a request";
    // The lambda writes to the caller's counter by reference, so that counter has to outlive the
    // handle's last signal. The callers delete the handle before they return.
    QObject::connect(h, &Handle::finished, [&finished] { ++finished; });
    // A scheduled resend ends the wait with finished still 0 and no fault, so callers test
    // finished == 1 before they judge the results.
    if (!settle([&] { return finished > 0 || resend_scheduled(); }))
        return "a reply without an outcome";
    if (finished > 1)
        return "a reply finished twice";
    return {};
}

} // namespace

// Keeps one service for all inputs, because its model list has to be loaded before a prompt can be
// sent. Each call sets the canned reply, sends one prompt, waits in await() and compares the
// handle's ok with its text.
std::string text_reply(const std::uint8_t* data, std::size_t size)
{
    // The loop blocks for events until a text model is listed: firstKey() below needs a map that
    // is not empty.
    static canned<api_proxy>* service = [] {
        auto* s = new canned<api_proxy>;
        s->refresh_model_info();
        while (s->get_available_models(ai_model_type::text).isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return s;
    }();
    static QString const model = service->get_available_models(ai_model_type::text).firstKey();
    service->manager->answer(bytes_of(data, size));
    // The flag is shared between calls. Left set by an earlier input, it would end this wait
    // before the new reply was read.
    resend_scheduled() = false;
    QPointer<handle> h = service->send_prompt(model, QStringLiteral("a prompt"));
    int finished = 0;
    std::string fault = await(h, finished);
    if (fault.empty() && finished == 1 && h->ok != h->result_text.has_value())
        fault = h->ok ? "a success without a text" : "an error with a text";
    // A handle still waiting for a resend takes its request along.
    delete h.data();
    return fault;
}

// Uses a fresh service for each input, so a balance taken from an earlier reply cannot pass for
// the result of this one.
std::string token_info_reply(const std::uint8_t* data, std::size_t size)
{
    canned<base_service> service;
    service.manager->answer(bytes_of(data, size));
    resend_scheduled() = false;
    int announced = 0;
    // Connected before the refresh starts, so an announcement made during that call is counted as
    // well.
    QObject::connect(&service, &base_service::token_info_updated, [&announced] { ++announced; });
    service.refresh_token_info();
    if (!settle([&] { return service.token_refresh_pending() || resend_scheduled(); }))
        return "a token reply without an end";
    // With a resend scheduled the reply was not the final one, so no announcement may have come
    // from it.
    if (resend_scheduled())
        return announced == 0 ? "" : "a resent token reply was announced";
    // Taken replies are announced once; refused ones leave nothing behind.
    const full_token_info& info = service.current_full_token_info();
    if (announced > 1)
        return "a token reply announced twice";
    // Both sides have to agree: one announcement with a valid balance, or none with an invalid
    // one. The full and the short token information must also give the same validity.
    if ((announced == 1) != info.valid || info.valid != service.current_token_info().valid)
        return "an announcement that does not match the balance taken";
    if (!info.valid && !info.prices.isEmpty())
        return "prices without a balance";
    return {};
}

// Feeds the same body to four kinds of request in turn and stops at the first fault. Each kind
// expects its own member of the handle to be filled.
std::string visualizer_reply(const std::uint8_t* data, std::size_t size)
{
    canned<prompt_visualizer_service> service;
    service.manager->answer(bytes_of(data, size));
    resend_scheduled() = false;
    using request = QPointer<prompt_visualizer_handle> (*)(prompt_visualizer_service&);
    // Lambdas without captures convert to plain function pointers, which lets the four requests
    // share one array.
    const request requests[] = {
        [](prompt_visualizer_service& s) { return s.get_categories(); },
        [](prompt_visualizer_service& s) { return s.get_similarity(QStringLiteral("p1"), 0.5f, 0.5f); },
        [](prompt_visualizer_service& s) { return s.get_full_size(QStringLiteral("p1")); },
        [](prompt_visualizer_service& s) { return s.get_prompt(QStringLiteral("p1")); },
    };
    for (const request& make : requests) {
        // Reset for each request, or a resend scheduled by one kind would end the wait of the
        // next.
        resend_scheduled() = false;
        QPointer<prompt_visualizer_handle> h = make(service);
        // A finished handle goes once it has been handed on: its results are
        // read as it finishes.
        bool ok = false;
        int filled = 0;
        // Connected before await() adds its counter: Qt calls slots in the order of connection, so
        // the results are read before the finish is counted.
        if (h)
            QObject::connect(h, &prompt_visualizer_handle::finished, [&](prompt_visualizer_handle* done) {
                ok = done->ok;
                // Adds one for each member that holds a value, giving 0 to 4. Only 1 fits a
                // success.
                filled = int(done->categories.has_value()) + int(done->ids.has_value())
                         + int(done->raw_data.has_value()) + int(done->prompt.has_value());
            });
        int finished = 0;
        std::string fault = await(h, finished);
        // A success fills the member of its request kind.
        if (fault.empty() && finished == 1 && ok && filled != 1)
            fault = "a success that filled " + std::to_string(filled) + " results";
        // A request that is still waiting, or that ended in a fault, is cancelled before its
        // handle is deleted.
        if (h && (finished == 0 || !fault.empty()))
            h->cancel();
        // The QPointer is null once the handle has deleted itself, and deleting null does nothing.
        delete h.data();
        if (!fault.empty())
            return fault;
    }
    return {};
}

std::string account_reply(const std::uint8_t* data, std::size_t size)
{
    // The client is a single instance reached through instance(), so it is set up once and keeps
    // this manager for later inputs.
    static canned_network_manager* manager = [] {
        auto* m = new canned_network_manager;
        QPointer<loomhub_api> client = loomhub_api::init(root, nullptr);
        client->set_network_manager(m);
        client->set_default_timeout(0);
        return m;
    }();
    QPointer<loomhub_api> client = loomhub_api::instance();
    const QByteArray body = bytes_of(data, size);
    // The same body is tried under a success status and three refusals, since the status alone may
    // change the outcome.
    for (int status : {200, 400, 401, 500}) {
        manager->answer(body, status);
        // The token check: exactly one of its two signals.
        int valid = 0, invalid = 0;
        QMetaObject::Connection a = QObject::connect(client, &loomhub_api::auth_token_valid, [&valid] { ++valid; });
        QMetaObject::Connection b = QObject::connect(client, &loomhub_api::auth_token_invalid, [&invalid] { ++invalid; });
        client->check_auth_token(QStringLiteral("token"));
        const bool ended = settle([&] { return valid + invalid > 0; });
        // The lambdas refer to counters of this pass while the client lives on, so both
        // connections go before any return below.
        QObject::disconnect(a);
        QObject::disconnect(b);
        if (!ended)
            return "a token check without an outcome";
        // Catches one signal sent twice as well as both sent once: 2 + 0 and 1 + 1 both give 2.
        if (valid + invalid != 1)
            return "a token check with two outcomes";
        if (valid && status != 200)
            return "a token taken from a refused reply";

        // The sign-in request: done once, the document only for a read reply.
        api_result* result = client->login(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        if (!result)
            return "no sign-in request";
        int done = 0;
        QObject::connect(result, &api_result::done, [&done] { ++done; });
        const bool finished = settle([&] { return done > 0; });
        // The outcome is copied out first, because the result is deleted before the checks that
        // may return.
        const bool parsed = !result->document.isNull();
        const api_error error = result->error;
        delete result;
        if (!finished || done != 1)
            return "a sign-in reply without exactly one outcome";
        // A document together with some other error passes, such as a readable body under status
        // 401.
        if (parsed && error == api_error_invalid_reply)
            return "a document kept from an unreadable reply";
    }
    return {};
}

} // namespace vireo_fuzz
