#pragma once

#include <map>
#include <mutex>
#include <string>

namespace tl {

// Process-wide named values. Each Key/Value pair is its own store with its own
// map and mutex, created on first use; any thread may use it.
template <typename Key, typename Value, typename Map = std::map<Key, Value>>
class global_storage
{
public:
    // Inserts only when the key is absent: the first value stays.
    static void insert(Key const& key, Value const& value)
    {
        std::lock_guard<std::mutex> guard(lock());
        data().emplace(key, value);
    }

    static Value value(Key const& key, Value const& fallback)
    {
        std::lock_guard<std::mutex> guard(lock());
        auto const& map = data();
        auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }

    static void erase(Key const& key)
    {
        std::lock_guard<std::mutex> guard(lock());
        data().erase(key);
    }

    static Map& data()
    {
        static Map map;
        return map;
    }

    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
};

using global_strings = global_storage<std::string, std::string>;
using global_bools = global_storage<std::string, bool>;
using global_ints = global_storage<std::string, int>;

} // namespace tl
