#pragma once

#include <cstddef>
#include <string>

namespace tl {

// The toolkit's byte string.
using string = std::string;

// A non-owning view of elements: a start and a length.
template<typename T>
struct view
{
    T const* data = nullptr;
    std::size_t size = 0;

    view() = default;
    view(T const* start, std::size_t length)
        : data(start)
        , size(length)
    {
    }
    template<typename Container>
    view(Container const& c)
        : data(c.data())
        , size(c.size())
    {
    }

    T const& operator[](std::size_t i) const { return data[i]; }
    std::size_t length() const { return size; }
    bool empty() const { return size == 0; }
};

} // namespace tl
