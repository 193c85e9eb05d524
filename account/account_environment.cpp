/*
 * Keeps one process-wide record of the account environment and logo, starting from the production
 * values so that readers get usable answers before set-up. Set-up stores the environment first,
 * because constructing account_settings for the stored token reads the settings key prefix back
 * from that record.
 */
#include "account_environment.h"

#include "account_settings.h"
#include "loomhub_api.h"
#include "service_roots.h"

namespace loomhub {

namespace {

struct layer_state
{
    account_environment environment = default_production_environment();
    QString logo;
};

layer_state& state()
{
    static layer_state s;
    return s;
}

} // namespace

account_environment default_production_environment()
{
    return {vireo::account_service_root(), 5000, QString()};
}

void set_up_account_layer(account_environment const& environment, QString const& logo)
{
    state().environment = environment;
    state().logo = logo;
    // If a client already exists, init returns it with its old root; the time-out and token below
    // still replace its values.
    if (QPointer<loomhub_api> client = loomhub_api::init(environment.service_root, nullptr)) {
        client->set_default_timeout(environment.request_timeout_ms);
        client->set_auth_token(account_settings().token());
    }
}

account_environment const& current_environment()
{
    return state().environment;
}

QString application_logo()
{
    return state().logo;
}

} // namespace loomhub
