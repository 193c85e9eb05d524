#pragma once

#include "tl/core/view.h"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace tl::json {

// Kind codes; get_type never yields floating (numbers are reported as integer).
enum class type : std::uint8_t { null = 0, integer = 1, floating = 2, object = 3, boolean = 4, string = 5, array = 6 };

// The toolkit's own small JSON tree. Copies are deep; a moved-from value is null.
class value
{
public:
    using member = std::pair<tl::string, value>;
    using members_type = std::vector<member>;
    using elements_type = std::vector<value>;

    value() = default;
    value(std::nullptr_t) {}
    value(bool b) : data_(b) {}
    value(int i) : data_(std::int64_t(i)) {}
    value(std::int64_t i) : data_(i) {}
    value(double d) : data_(d) {}
    value(tl::string s) : data_(std::move(s)) {}
    value(char const* s) : data_(tl::string(s)) {}
    value(members_type m) : data_(std::move(m)) {}
    value(elements_type e) : data_(std::move(e)) {}

    value(value const&) = default;
    value& operator=(value const&) = default;
    value(value&& other) noexcept;
    value& operator=(value&& other) noexcept;

    static value make_object() { return value(members_type{}); }
    static value make_array() { return value(elements_type{}); }

    type kind() const { return type(data_.index()); }
    bool is_null() const { return kind() == type::null; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
    double as_double() const { return std::get<double>(data_); }
    tl::string const& as_string() const { return std::get<tl::string>(data_); }
    members_type const& members() const { return std::get<members_type>(data_); }
    members_type& members() { return std::get<members_type>(data_); }
    elements_type const& elements() const { return std::get<elements_type>(data_); }
    elements_type& elements() { return std::get<elements_type>(data_); }

    // First member of that name, or null when there is none (or this is no object).
    value const* find(tl::string const& name) const;

    // Indented (true) or compact form; level is the indentation level, format
    // the printf format of a floating-point number at this level.
    tl::string to_json(bool indented = true, int level = 0, char const* format = "%f") const;

    friend bool operator==(value const& a, value const& b) { return a.data_ == b.data_; }
    friend bool operator!=(value const& a, value const& b) { return !(a == b); }

private:
    // Alternatives in the order of the kind codes.
    std::variant<std::monostate, std::int64_t, double, members_type, bool, tl::string, elements_type> data_;
};

// Reads a whole text. Malformed or truncated text (an unterminated string, a
// missing closing bracket or separator, an unknown token, a malformed number,
// an integer out of range, nesting deeper than max_depth, anything after the
// value) gives a null value and, when error is given, a description of the
// first fault; error is cleared on success. Numbers may have exponents.
value interpret(tl::string text, tl::string* error = nullptr);

constexpr int max_depth = 512;

// Position-based readers: each reads at pos and advances pos past what it
// read. They never read beyond the view and always end; faults leave the
// value read so far.
value interpret_value(tl::view<char> text, unsigned long& pos);
value interpret_object(tl::view<char> text, unsigned long& pos, unsigned long closing);
value interpret_object(tl::view<char> text, unsigned long& pos);
value interpret_array(tl::view<char> text, unsigned long& pos, unsigned long closing);
value interpret_array(tl::view<char> text, unsigned long& pos);
value interpret_string(tl::view<char> text, unsigned long& pos);
value interpret_number(tl::view<char> text, unsigned long& pos);
value interpret_boolean(tl::view<char> text, unsigned long& pos);

// Kind of the value whose first characters are given.
type get_type(tl::string start);

// Pairs of a character and its two-character escape, in reading order.
extern std::pair<char, char const*> const escape_characters[8];

} // namespace tl::json
