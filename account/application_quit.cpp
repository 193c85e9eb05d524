/*
 * Routes every quit request through one replaceable function, held in a function-local static so
 * that it exists before its first use.
 */
#include "application_quit.h"

#include <QCoreApplication>

namespace loomhub {

namespace {

std::function<void()>& installed()
{
    static std::function<void()> f;
    return f;
}

} // namespace

void quit_application()
{
    if (installed())
        installed()();
    else
        QCoreApplication::quit();
}

std::function<void()> set_quit_function(std::function<void()> f)
{
    std::function<void()> previous = std::move(installed());
    installed() = std::move(f);
    return previous;
}

} // namespace loomhub
