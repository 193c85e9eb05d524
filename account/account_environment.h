#pragma once

#include <QString>

namespace loomhub {

// The values the account layer is set up with at start.
struct account_environment
{
    QString service_root;
    int request_timeout_ms = 5000;
    // Put in front of every account settings key.
    QString settings_key_prefix;
};

// The released program's environment: the account root (the build value,
// or VIREO_ACCOUNT_ROOT), 5000 ms per attempt, no key prefix.
account_environment default_production_environment();

// Sets the account layer up: creates the client (no parent, it lives until
// the process ends) with the root and time-out, gives it the stored token and
// keeps the environment and the application logo for the sign-in dialog.
void set_up_account_layer(account_environment const& environment, QString const& application_logo);

// The environment the layer was set up with (the production one before).
account_environment const& current_environment();
// The application logo the layer received; empty when none.
QString application_logo();

} // namespace loomhub
