/*
 * Holds lists of numbers and strings and turns them into a flat byte string and back. Each block
 * is a tag byte followed by raw values in the host's byte order, so both ends must share that
 * order. Blocks are written kind by kind, which keeps the order within a list but not between
 * lists. Writing, reading and counting take the numeric kinds and tags from for_each_numeric,
 * while describe names each list itself, so a new kind has to be added in both places.
 */
#include "tl/net/packet.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <tuple>
#include <type_traits>

namespace tl {

namespace {

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE 754 single and double expected");

// The ten numeric kinds in wire order; kind i has single tag i + 1 and array tag i + 17.
template<typename Fn>
void for_each_numeric(packet& p, Fn fn)
{
    fn(p.int8s, 1); fn(p.uint8s, 2); fn(p.int16s, 3); fn(p.uint16s, 4); fn(p.int32s, 5);
    fn(p.uint32s, 6); fn(p.int64s, 7); fn(p.uint64s, 8); fn(p.floats, 9); fn(p.doubles, 10);
}

// Reuses the list above for constant packets. The cast does not open the packet to writing,
// because the wrapper hands each sequence on as const.
template<typename Fn>
void for_each_numeric(packet const& p, Fn fn)
{
    for_each_numeric(const_cast<packet&>(p), [&fn](auto const& seq, int tag) { fn(seq, tag); });
}

template<typename T>
void append_raw(std::string& out, T v)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Copies with memcpy because a value may start at an unaligned position. The caller must have
// checked that sizeof(T) bytes remain at pos.
template<typename T>
T read_raw(std::string const& in, std::size_t pos)
{
    T v;
    std::memcpy(&v, in.data() + pos, sizeof(T));
    return v;
}

template<typename T>
void describe_numbers(std::ostream& out, char const* title, std::vector<T> const& seq)
{
    out << title << seq.size() << "): ";
    for (T v : seq) {
        out << ' ';
        // One-byte integers would be printed as characters, so they are widened first.
        if constexpr (sizeof(T) == 1)
            out << int(v);
        else
            out << v;
    }
}

} // namespace

packet::packet(std::string const& bytes)
{
    deserialize(bytes);
}

packet::~packet() = default;

// Lists of 2 to 255 numbers go out as one array block, whose count fits one byte, unless
// single_items is set. Three int16 values take tag 19, count 3 and 6 bytes, 8 in all, against 9 as
// singles with tag 3. Longer lists are written as singles and cannot be split into several arrays,
// because deserialize empties the list at each array block.
std::string packet::serialize(bool single_items) const
{
    std::string out;
    for_each_numeric(*this, [&](auto const& seq, int tag) {
        using T = typename std::decay_t<decltype(seq)>::value_type;
        if (!single_items && seq.size() >= 2 && seq.size() <= 255) {
            out += char(tag + 16);
            out += char(std::uint8_t(seq.size()));
            for (T v : seq)
                append_raw(out, v);
        } else {
            for (T v : seq) {
                out += char(tag);
                append_raw(out, v);
            }
        }
    });
    for (std::string const& s : strings) {
        out += char(12);
        append_raw(out, std::uint32_t(s.size()));
        out += s;
    }
    return out;
}

// Replaces the whole content. It returns false at the first block that is cut short and keeps the
// values read before it.
bool packet::deserialize(std::string const& bytes)
{
    for_each_numeric(*this, [](auto& seq, int) { seq.clear(); });
    strings.clear();

    std::size_t const size = bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        int const tag = std::uint8_t(bytes[pos]);
        std::size_t const left = size - pos - 1; // bytes after the tag
        bool complete = true;
        bool known = false;
        // The tag is fixed before the loop over the kinds and matches at most one of them, so pos
        // moves at most once here.
        for_each_numeric(*this, [&](auto& seq, int kind_tag) {
            using T = typename std::decay_t<decltype(seq)>::value_type;
            if (tag == kind_tag) {
                known = true;
                if (left < sizeof(T)) {
                    complete = false;
                    return;
                }
                seq.push_back(read_raw<T>(bytes, pos + 1));
                pos += 1 + sizeof(T);
            } else if (tag == kind_tag + 16) {
                known = true;
                std::size_t const n = left >= 1 ? std::uint8_t(bytes[pos + 1]) : 0;
                // The test for the count byte comes first, since left - 1 would wrap around when
                // left is 0.
                if (left < 1 || left - 1 < n * sizeof(T)) {
                    complete = false;
                    return;
                }
                seq.clear();
                for (std::size_t i = 0; i < n; ++i)
                    seq.push_back(read_raw<T>(bytes, pos + 2 + i * sizeof(T)));
                pos += 2 + n * sizeof(T);
            }
        });
        // Tags 11 and 27 carry an eight-byte length and tag 12 a four-byte one; serialize writes
        // only tag 12. The length is compared with the bytes that remain, not added to pos, so a
        // huge value cannot overflow the test.
        if (!known && (tag == 11 || tag == 27 || tag == 12)) {
            known = true;
            std::size_t const length_size = tag == 12 ? 4 : 8;
            std::uint64_t const length = left < length_size ? 0
                : tag == 12 ? read_raw<std::uint32_t>(bytes, pos + 1) : read_raw<std::uint64_t>(bytes, pos + 1);
            if (left < length_size || left - length_size < length) {
                complete = false;
            } else {
                strings.emplace_back(bytes, pos + 1 + length_size, std::size_t(length));
                pos += 1 + length_size + std::size_t(length);
            }
        }
        if (!complete)
            return false;
        // The size of an unknown block cannot be told, so one byte is skipped and the next is read
        // as a tag.
        if (!known)
            ++pos;
    }
    return true;
}

// A packet with the single int8 value 5 serialises to the bytes 1 and 5 and gives "01 05 ", with a
// space after the last byte too.
std::string packet::to_hex() const
{
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : serialize(false)) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

std::string packet::describe(bool shorten_strings, bool without_hex) const
{
    std::ostringstream out;
    // The classic locale keeps digit grouping and local decimal signs out of the numbers.
    out.imbue(std::locale::classic());
    if (without_hex)
        out << "packet data:\n";
    else
        out << "packet data: " << to_hex() << '\n';
    describe_numbers(out, "8-Bit ints (", int8s);
    describe_numbers(out << '\n', "8-Bit unsigned ints (", uint8s);
    describe_numbers(out << '\n', "16-Bit ints (", int16s);
    describe_numbers(out << '\n', "16-Bit unsigned ints (", uint16s);
    describe_numbers(out << '\n', "32-Bit ints (", int32s);
    describe_numbers(out << '\n', "32-Bit unsigned ints (", uint32s);
    describe_numbers(out << '\n', "64-Bit ints (", int64s);
    describe_numbers(out << '\n', "64-Bit unsigned ints (", uint64s);
    describe_numbers(out << '\n', "floats (", floats);
    describe_numbers(out << '\n', "doubles (", doubles);
    out << "\nstrings (" << strings.size() << "): ";
    for (std::string const& s : strings) {
        // A string of exactly 100 bytes is still printed in full; 101 bytes give the placeholder
        // with the size.
        if (shorten_strings && s.size() > 100)
            out << " [string with " << s.size() << " bytes skipped]";
        else
            out << " \"" << s << '"';
    }
    return out.str();
}

// Counts values, not blocks: an array of three numbers and one string give 4.
std::uint32_t packet::count_elements() const
{
    std::size_t n = strings.size();
    for_each_numeric(*this, [&n](auto const& seq, int) { n += seq.size(); });
    return std::uint32_t(n);
}

} // namespace tl
