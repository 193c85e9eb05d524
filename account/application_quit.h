#pragma once

#include <functional>

namespace loomhub {

// How the account layer ends the program: QCoreApplication::quit() unless a
// test installed its own function.
void quit_application();
// Installs f (an empty function restores the default); returns the previous one.
std::function<void()> set_quit_function(std::function<void()> f);

} // namespace loomhub
