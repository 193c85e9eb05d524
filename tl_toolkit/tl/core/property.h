#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tl {

// A key with a process-wide unique number, in order of construction.
class property
{
public:
    property();

    int number() const { return number_; }

    // Appends this property to the list.
    std::vector<property*> operator,(std::vector<property*> list);

private:
    int number_;
};

bool operator==(property const* a, property const& b);

// A property carrying count default values of type T.
template <typename T, int Count = 1>
class property_type : public property
{
public:
    property_type() = default;
    explicit property_type(std::array<T, Count> defaults) : defaults_(defaults) {}

    T const& default_value(int i = 0) const { return defaults_[static_cast<size_t>(i)]; }
    std::array<T, Count> const& default_values() const { return defaults_; }

    // Stores the values in the key (fewer than Count repeat the last one) and
    // yields a one-entry property list; the values are read when the list is
    // applied.
    template <typename... A>
    std::vector<property*> operator()(A const&... values)
    {
        static_assert(sizeof...(A) >= 1 && sizeof...(A) <= Count, "1 to Count values");
        T const given[] = {T(values)...};
        for (int i = 0; i < Count; ++i)
            defaults_[static_cast<size_t>(i)] = given[i < int(sizeof...(A)) ? i : int(sizeof...(A)) - 1];
        return {this};
    }

private:
    std::array<T, Count> defaults_{};
};

template <>
class property_type<void, 1> : public property
{
};

std::vector<property*> make_property_vector();
std::vector<property*> _convert_to_property_vector(property_type<void, 1>& p);
std::vector<property*> _convert_to_property_vector(std::vector<property*> list);

} // namespace tl
