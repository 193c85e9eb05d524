#pragma once

#include <functional>
#include <utility>

namespace tl {

// Runs its function when it goes out of scope, while armed.
class scope_exit_function
{
public:
    explicit scope_exit_function(std::function<void()> f) : function_(std::move(f)) {}
    scope_exit_function(scope_exit_function const&) = delete;
    scope_exit_function& operator=(scope_exit_function const&) = delete;
    ~scope_exit_function() noexcept(false)
    {
        if (armed)
            function_();
    }

    bool armed = true;

private:
    std::function<void()> function_;
};

} // namespace tl
