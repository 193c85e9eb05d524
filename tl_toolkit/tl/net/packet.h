#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

// Typed values in one sequence per kind, and their compact tagged byte form:
// items of a one-byte tag followed by the value, little-endian.
struct packet
{
    std::vector<std::int8_t> int8s;
    std::vector<std::uint8_t> uint8s;
    std::vector<std::int16_t> int16s;
    std::vector<std::uint16_t> uint16s;
    std::vector<std::int32_t> int32s;
    std::vector<std::uint32_t> uint32s;
    std::vector<std::int64_t> int64s;
    std::vector<std::uint64_t> uint64s;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<std::string> strings;

    packet() = default;
    explicit packet(std::string const& bytes);
    ~packet();

    // Replaces the contents by what the bytes hold. Returns false when an
    // item runs past the end of the bytes; the items before it are kept.
    bool deserialize(std::string const& bytes);

    // single_items: no array items.
    std::string serialize(bool single_items = false) const;
    std::string to_hex() const;
    std::string describe(bool shorten_strings, bool without_hex) const;
    std::uint32_t count_elements() const;
};

} // namespace tl
