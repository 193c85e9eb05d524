#pragma once

#include <cstdint>

namespace tl {

// A block of bytes from the C allocator with its count; the receiver frees
// data with free(). Empty: null and 0.
template <typename T>
struct memory_plain
{
    T* data = nullptr;
    std::int64_t size = 0;
};

} // namespace tl
