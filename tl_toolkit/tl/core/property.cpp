/*
 * Numbers properties as they are constructed, compares them by that number and builds lists of
 * pointers to them; the lists do not own the properties.
 */
#include "tl/core/property.h"

#include <atomic>

namespace tl {

namespace {

int next_property_number()
{
    // Atomic: properties may be built on more than one thread.
    static std::atomic<int> type_counter{0};
    return type_counter.fetch_add(1);
}

} // namespace

property::property() : number_(next_property_number()) {}

// With key on the left of a list {other} the result is {other, key}: the left operand ends up
// last.
std::vector<property*> property::operator,(std::vector<property*> list)
{
    list.push_back(this);
    return list;
}

// A null pointer equals no property.
bool operator==(property const* a, property const& b) { return a && a->number() == b.number(); }

std::vector<property*> make_property_vector() { return {}; }

std::vector<property*> _convert_to_property_vector(property_type<void, 1>& p) { return {&p}; }

std::vector<property*> _convert_to_property_vector(std::vector<property*> list) { return list; }

} // namespace tl
