#pragma once

#include <exception>
#include <string>

namespace tl {

// Thrown by toolkit code for unsupported cases. The message is printed to
// standard error on construction so it reaches the terminal and the in-app
// log even when nobody catches it.
class exception : public std::exception
{
public:
    explicit exception(std::string message);
    ~exception() override;
    const char* what() const noexcept override;

private:
    std::string message_;
};

// A violated precondition: throws the text
//   assert "<expression>" failed at <file>:<line> in <function>\n
// as a plain std::string (not a tl::exception); prints nothing.
void check_assertion(bool condition, const char* file, int line, const char* function, const char* expression);

} // namespace tl

#define TL_ASSERT(cond) ::tl::check_assertion(static_cast<bool>(cond), __FILE__, __LINE__, __PRETTY_FUNCTION__, #cond)
