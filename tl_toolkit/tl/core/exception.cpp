/*
 * Prints an exception's message to standard error as it is constructed, while a failed assertion
 * throws a bare std::string, which a handler for std::exception does not catch.
 */
#include "tl/core/exception.h"

#include <iostream>

namespace tl {

exception::exception(std::string message) : message_(std::move(message))
{
    std::cerr << message_ << '\n';
    std::cerr.flush();
}

exception::~exception() = default;

const char* exception::what() const noexcept { return message_.c_str(); }

void check_assertion(bool condition, const char* file, int line, const char* function, const char* expression)
{
    if (condition)
        return;
    std::string text = "assert \"";
    text += expression;
    text += "\" failed at ";
    text += file;
    text += ':';
    text += std::to_string(line);
    text += " in ";
    text += function;
    text += '\n';
    throw text;
}

} // namespace tl
