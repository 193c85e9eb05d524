#pragma once

#include "fake_ai_proxy.h"
#include "main_window.h"
#include "service_roots.h"
#include "signed_in_proxy.h"

#include <memory>

namespace vireo_test {

// Makes window the main window as a signed-in user meets it: its services at
// the fake AI proxy, the generation client signed in there and its model
// catalogue built; false where the sign-in did not finish. A window held
// before is closed first.
inline bool open_signed_in_window(std::unique_ptr<MainWindow>& window, fake_ai_proxy& fake)
{
    window.reset();
    // The services take their roots from the environment as the window is made.
    qputenv(vireo::proxy_root_variable, fake.root().toUtf8());
    window = std::make_unique<MainWindow>();
    qunsetenv(vireo::proxy_root_variable);
    return sign_in_for_catalogue(window->proxy, fake);
}

} // namespace vireo_test
