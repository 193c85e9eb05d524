/*
 * Reads JSON text into a tree of values and writes such a tree back as text. interpret strips
 * whitespace outside quotes and starts read_value, which picks a reader from the first characters;
 * objects and arrays locate their closing bracket first and then call read_value again for their
 * contents. The readers share a position that each moves past what it consumed, and a reader
 * object whose first error stops the loops. to_json walks the tree recursively in the other
 * direction. Both directions use the same escape table and the same switch to "C" number
 * formatting.
 */
#include "tl/net/json.h"

#include "tl/core/misc.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string_view>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace tl::json {

// Used both ways: append_escaped looks up the first part and writes the second, while unescape
// compares the character after the backslash with the second character of the pair.
std::pair<char, char const*> const escape_characters[8] = {
    {'\\', "\\\\"}, {'\'', "\\'"}, {'"', "\\\""}, {'\n', "\\n"},
    {'\r', "\\r"},  {'\v', "\\v"}, {'\b', "\\b"}, {'\f', "\\f"},
};

namespace {

// Switches only the calling thread to the "C" numeric conventions, so that
// numbers read and write the same in every user locale without touching the
// process-wide locale other threads use.
class c_numeric_scope
{
public:
    // uselocale returns the thread's former locale, which the destructor puts back, so scopes have
    // to end in reverse order of their creation.
    c_numeric_scope()
        : previous_(uselocale(c_locale()))
    {
    }
    ~c_numeric_scope() { uselocale(previous_); }
    // A copy would restore the earlier locale a second time, possibly in the middle of another
    // scope.
    c_numeric_scope(c_numeric_scope const&) = delete;
    c_numeric_scope& operator=(c_numeric_scope const&) = delete;

private:
    static locale_t c_locale()
    {
        // Created once on first use and kept for the life of the process. If newlocale fails, the
        // handle is null, and uselocale then merely reports the current locale without changing
        // it.
        static locale_t const c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t previous_;
};

// Reading state shared by the steps of one read: the first fault stops it.
struct reader
{
    tl::view<char> text;
    tl::string error;
    int depth = 0;

    // An empty message means that no fault has occurred.
    bool failed() const { return !error.empty(); }
    void fail(tl::string message, unsigned long pos)
    {
        // Later faults are often consequences of the first, so they do not replace it. Under
        // interpret the offset counts characters of the text after whitespace was removed.
        if (error.empty())
            error = message + " at offset " + std::to_string(pos);
    }
    // Gives '\0' past the end, so callers can look ahead without a bounds check.
    char at(unsigned long i) const { return i < text.size ? text[i] : '\0'; }
};

value read_value(reader& r, unsigned long& pos);

bool is_number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Index of the closing quote of the string whose opening quote is at open, or
// the text's length when there is none. A backslash always takes the next
// character with it.
unsigned long find_closing_quote(reader const& r, unsigned long open)
{
    unsigned long i = open + 1;
    while (i < r.text.size) {
        char const c = r.text[i];
        // A backslash as the very last character moves i past the end, and the loop then reports
        // the text's length. In "a\"b", quotes included, the backslash at 2 skips the quote at 3
        // and the result is 5.
        if (c == '\\')
            i += 2;
        else if (c == '"')
            return i;
        else
            ++i;
    }
    return r.text.size;
}

// Index of the bracket that closes the one at open, or the text's length.
// Brackets inside strings do not count.
unsigned long find_closing_bracket(reader const& r, unsigned long open, char opening, char closing)
{
    // Counts brackets opened inside. In {"a":{}} the inner pair moves the count to 1 and back to
    // 0, and the brace at index 7 makes it -1. Other kinds of bracket are not matched here; the
    // readers of the contents report those.
    long count = 0;
    unsigned long i = open + 1;
    while (i < r.text.size) {
        char const c = r.text[i];
        if (c == '"') {
            // Jumps to the closing quote; the increment at the end of the loop then steps over it.
            i = find_closing_quote(r, i);
            if (i >= r.text.size)
                break;
        } else if (c == opening) {
            ++count;
        } else if (c == closing && --count < 0) {
            return i;
        }
        ++i;
    }
    return r.text.size;
}

tl::string unescape(std::string_view raw)
{
    tl::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            bool replaced = false;
            for (auto const& e : escape_characters) {
                // A pair that is not in the table keeps its backslash, as does a backslash at the
                // end.
                if (raw[i + 1] == e.second[1]) {
                    out += e.first;
                    replaced = true;
                    break;
                }
            }
            if (replaced) {
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

value read_string(reader& r, unsigned long& pos)
{
    unsigned long const close = find_closing_quote(r, pos);
    if (close >= r.text.size) {
        r.fail("unterminated string", pos);
        // Moving to the end of the text leaves nothing for the calling loops to read.
        pos = r.text.size;
        return value(tl::string());
    }
    value v(unescape(std::string_view(r.text.data + pos + 1, close - pos - 1)));
    pos = close + 1;
    return v;
}

value read_number(reader& r, unsigned long& pos)
{
    unsigned long const start = pos;
    bool has_point = false;
    // Collects the whole run of number characters first and checks its form afterwards, so 1.2.3
    // is one malformed number and not two values.
    while (pos < r.text.size && is_number_char(r.text[pos])) {
        char const c = r.text[pos];
        // An exponent alone also makes a floating value: 1e5 is read as the double 100000.
        has_point = has_point || c == '.' || c == 'e' || c == 'E';
        ++pos;
    }
    // strtod needs a terminated string, which a view into the text does not offer.
    tl::string const run(r.text.data + start, pos - start);
    if (has_point) {
        double d;
        char* end = nullptr;
        {
            c_numeric_scope scope;
            d = std::strtod(run.c_str(), &end);
        }
        // strtod stops at the first character it cannot use, so an end before the end of the run
        // shows surplus characters.
        if (end != run.c_str() + run.size()) {
            r.fail("malformed number", start);
            return value();
        }
        // strtod returns infinity for something like 1e999, which is rejected here.
        if (!std::isfinite(d)) {
            r.fail("number out of range", start);
            return value();
        }
        return value(d);
    }
    // Like atoi: an optional sign and the digits that follow; a lone sign is 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-'))
        negative = run[i++] == '-';
    std::uint64_t magnitude = 0;
    // The negative range reaches one further, to 9223372036854775808.
    std::uint64_t const limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) {
        unsigned const digit = unsigned(run[i] - '0');
        // Tested before multiplying, so magnitude cannot wrap. With the positive limit and
        // magnitude 922337203685477580, a digit of 7 passes, while for 8 the right side is
        // 922337203685477579 and the number is refused.
        if (magnitude > (limit - digit) / 10) {
            r.fail("integer out of range", start);
            return value();
        }
        magnitude = magnitude * 10 + digit;
    }
    if (i != run.size()) {
        r.fail("malformed number", start);
        return value();
    }
    // The smallest integer is returned directly, since its magnitude does not fit in a positive
    // std::int64_t that could be negated.
    if (negative)
        return value(magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude));
    return value(std::int64_t(magnitude));
}

value read_boolean(reader& r, unsigned long& pos)
{
    if (r.text.size - pos >= 4 && std::string_view(r.text.data + pos, 4) == "true") {
        pos += 4;
        return value(true);
    }
    if (r.text.size - pos >= 5 && std::string_view(r.text.data + pos, 5) == "false") {
        pos += 5;
        return value(false);
    }
    r.fail("unknown token", pos);
    pos = r.text.size;
    return value(false);
}

// Reads the members of an object whose opening brace is just before pos and
// whose closing brace is at closing.
value read_members(reader& r, unsigned long& pos, unsigned long closing)
{
    value result = value::make_object();
    unsigned long p = pos;
    while (!r.failed() && p < closing) {
        // The first member has no comma before it, so the test is skipped and p stays. For later
        // members p++ also steps over the comma, hence p - 1 in the message.
        if (p != pos && r.at(p++) != ',') {
            r.fail("expected ',' or '}'", p - 1);
            break;
        }
        if (r.at(p) != '"') {
            r.fail("expected a member name", p);
            break;
        }
        unsigned long const name_close = find_closing_quote(r, p);
        if (name_close >= closing || r.at(name_close + 1) != ':') {
            r.fail("expected ':'", name_close);
            break;
        }
        unsigned long value_pos = name_close + 2;
        value v = read_value(r, value_pos);
        // Duplicate names are kept in their order; value::find returns the first.
        result.members().emplace_back(unescape(std::string_view(r.text.data + p + 1, name_close - p - 1)),
                                      std::move(v));
        p = value_pos;
    }
    // A value that ended beyond the brace means that brackets overlap.
    if (!r.failed() && p > closing)
        r.fail("expected '}'", closing);
    pos = closing + 1;
    return result;
}

value read_elements(reader& r, unsigned long& pos, unsigned long closing)
{
    value result = value::make_array();
    unsigned long const open = pos;
    // pos starts on the opening bracket, unlike in read_members. The last condition handles an
    // empty array: for [] open is 0 and closing is 1, so the loop is not entered.
    while (!r.failed() && pos < closing && (pos != open || pos + 1 < closing)) {
        if (pos != open && r.at(pos) != ',') {
            r.fail("expected ',' or ']'", pos);
            break;
        }
        // Steps over the bracket the first time and over a comma after that. For [1,2] the values
        // are read at 1 and 3, and pos then equals closing, 4.
        ++pos;
        result.elements().push_back(read_value(r, pos));
    }
    if (!r.failed() && pos > closing)
        r.fail("expected ']'", closing);
    pos = closing + 1;
    return result;
}

template<typename Body>
value read_nested(reader& r, unsigned long& pos, char opening, char closing_char, Body body)
{
    unsigned long const closing = find_closing_bracket(r, pos, opening, closing_char);
    if (closing >= r.text.size) {
        r.fail(tl::string("missing '") + closing_char + "'", pos);
        pos = r.text.size;
        return opening == '{' ? value::make_object() : value::make_array();
    }
    // Each level adds several nested calls, so the limit bounds the use of the stack. The count is
    // not lowered on this path, as the fault ends the reading anyway.
    if (++r.depth > max_depth) {
        r.fail("nesting too deep", pos);
        pos = r.text.size;
        return value();
    }
    value v = body(closing);
    --r.depth;
    return v;
}

value read_value(reader& r, unsigned long& pos)
{
    if (pos >= r.text.size) {
        r.fail("unexpected end of text", pos);
        return value();
    }
    // Five characters are enough for get_type, whose longest word is "false".
    unsigned long const n = std::min<unsigned long>(5, r.text.size - pos);
    switch (get_type(tl::string(r.text.data + pos, n))) {
    case type::string:
        return read_string(r, pos);
    // get_type reports integer for any number; read_number decides whether it is floating.
    case type::integer:
    case type::floating:
        return read_number(r, pos);
    case type::boolean:
        return read_boolean(r, pos);
    case type::object:
        return read_nested(r, pos, '{', '}', [&](unsigned long closing) {
            // read_members expects the position after the brace.
            ++pos;
            return read_members(r, pos, closing);
        });
    case type::array:
        return read_nested(r, pos, '[', ']',
                           [&](unsigned long closing) { return read_elements(r, pos, closing); });
    case type::null:
        break;
    }
    // get_type answers null for unknown text as well, so the word itself is checked here.
    if (r.text.size - pos >= 4 && std::string_view(r.text.data + pos, 4) == "null") {
        pos += 4;
        return value();
    }
    r.fail("unknown token", pos);
    pos = r.text.size;
    return value();
}

// The numeric value at pos, whatever get_type says about it.
template<typename Step>
value read_alone(tl::view<char> text, unsigned long& pos, Step step)
{
    // The reader is local, so its error message is dropped when the function returns. The readers
    // do not skip whitespace; text has to come without any between tokens, as interpret prepares
    // it.
    reader r{text, {}, 0};
    return step(r, pos);
}

void append_escaped(tl::string& out, tl::string const& s)
{
    out += '"';
    for (char c : s) {
        char const* escape = nullptr;
        for (auto const& e : escape_characters)
            if (e.first == c)
                escape = e.second;
        if (escape)
            out += escape;
        else
            out += c;
    }
    out += '"';
}

tl::string format_floating(double d, char const* format)
{
    tl::string out;
    {
        c_numeric_scope scope;
        // A large number in "%f" would be cut at the buffer; "%.17g" always
        // fits and still gives the double exactly.
        int const length = std::snprintf(nullptr, 0, format, d);
        out = length >= 0 && length < 100 ? tl::snprintf(100, format, d) : tl::snprintf(100, "%.17g", d);
    }
    for (char& c : out)
        if (c == ',')
            c = '.';
    return out;
}

} // namespace

value::value(value&& other) noexcept
    : data_(std::move(other.data_))
{
    // A moved-from std::variant keeps its old alternative, so it is reset here to hold nothing.
    other.data_ = std::monostate{};
}

value& value::operator=(value&& other) noexcept
{
    // Without this test, moving a value onto itself would end in the reset and lose the data.
    if (this != &other) {
        data_ = std::move(other.data_);
        other.data_ = std::monostate{};
    }
    return *this;
}

value const* value::find(tl::string const& name) const
{
    if (kind() != type::object)
        return nullptr;
    // Searches in order, so with duplicate names the first wins. The pointer refers into this
    // value and must not outlive it.
    for (auto const& m : members())
        if (m.first == name)
            return &m.second;
    return nullptr;
}

tl::string value::to_json(bool indented, int level, char const* format) const
{
    switch (kind()) {
    case type::null:
        return "null";
    case type::boolean:
        return as_bool() ? "true" : "false";
    case type::integer:
        return std::to_string(as_int());
    case type::floating:
        // The caller's format applies to this value alone; numbers inside arrays and objects are
        // written with "%f".
        return format_floating(as_double(), format);
    case type::string: {
        tl::string out;
        append_escaped(out, as_string());
        return out;
    }
    case type::array: {
        tl::string out = "[";
        bool first = true;
        for (value const& e : elements()) {
            if (!first)
                out += indented ? ", " : ",";
            first = false;
            // Arrays stay on one line and do not add a level.
            out += e.to_json(indented, level, "%f");
        }
        return out + "]";
    }
    case type::object: {
        tl::string out;
        if (!indented) {
            out = "{";
            bool first = true;
            for (member const& m : members()) {
                if (!first)
                    out += ',';
                first = false;
                append_escaped(out, m.first);
                out += ':' + m.second.to_json(false, level + 1, "%f");
            }
            return out + "}";
        }
        tl::string const pad(std::size_t(4 * level), ' ');
        tl::string const inner(std::size_t(4 * (level + 1)), ' ');
        // A nested object starts on a new line of its own, below the name that holds it. At level
        // 0 the member "a" with value 1 gives an opening brace, a line with four spaces and "a":
        // 1, and a closing brace.
        if (level > 0)
            out += '\n' + pad;
        out += "{\n";
        auto const& ms = members();
        for (std::size_t i = 0; i < ms.size(); ++i) {
            out += inner;
            append_escaped(out, ms[i].first);
            out += ": " + ms[i].second.to_json(true, level + 1, "%f");
            out += i + 1 < ms.size() ? ",\n" : "\n";
        }
        return out + pad + "}";
    }
    }
    return "null";
}

type get_type(tl::string start)
{
    auto const is_trim = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
    std::size_t b = 0, e = start.size();
    while (b < e && is_trim(start[b]))
        ++b;
    while (e > b && is_trim(start[e - 1]))
        --e;
    std::string_view const s(start.data() + b, e - b);
    if (s.empty())
        return type::null;
    char const c = s[0];
    if (c == '"')
        return type::string;
    // No distinction is made here: 1.5 counts as integer too.
    if (c == '-' || (c >= '0' && c <= '9'))
        return type::integer;
    if (c == '[')
        return type::array;
    if (c == '{')
        return type::object;
    // Too short for any of the words; this also covers a cut-off word at the end of the text.
    if (s.size() < 4)
        return type::null;
    if (s.substr(0, 4) == "true" || s.substr(0, 5) == "false")
        return type::boolean;
    return type::null;
}

value interpret(tl::string text, tl::string* error)
{
    // Whitespace outside quotes goes; a backslash keeps the next character.
    std::size_t out = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        // Handled before the quotes, so an escaped quote does not end a string. As out never gets
        // ahead of i, the text can be compacted in place: { "a b" : 1 } becomes {"a b":1}.
        if (c == '\\') {
            text[out++] = c;
            if (i + 1 < text.size())
                text[out++] = text[++i];
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        }
        text[out++] = c;
    }
    // Cuts off the old characters left behind the compacted text. The reader's view is taken after
    // this, and text must not change while it is in use.
    text.resize(out);

    reader r{tl::view<char>(text.data(), text.size()), {}, 0};
    unsigned long pos = 0;
    value v = read_value(r, pos);
    // One value has to fill the whole text, so {}x is an error.
    if (!r.failed() && pos != r.text.size)
        r.fail("unexpected text", pos);
    // Written on success too, as an empty string, so an old message does not remain.
    if (error)
        *error = r.error;
    return r.failed() ? value() : v;
}

value interpret_value(tl::view<char> text, unsigned long& pos)
{
    return read_alone(text, pos, read_value);
}

value interpret_object(tl::view<char> text, unsigned long& pos, unsigned long closing)
{
    // A closing of 0 stands for the last character of the text.
    if (closing == 0)
        closing = text.size ? text.size - 1 : 0;
    return read_alone(text, pos, [closing](reader& r, unsigned long& p) {
        // Accepts a position on the opening brace or just after it.
        if (r.at(p) == '{')
            ++p;
        return read_members(r, p, std::min<unsigned long>(closing, r.text.size));
    });
}

value interpret_object(tl::view<char> text, unsigned long& pos)
{
    return interpret_object(text, pos, 0);
}

value interpret_array(tl::view<char> text, unsigned long& pos, unsigned long closing)
{
    // pos has to be on the opening bracket, because read_elements steps over that character before
    // the first value.
    return read_alone(text, pos, [closing](reader& r, unsigned long& p) {
        return read_elements(r, p, std::min<unsigned long>(closing, r.text.size));
    });
}

value interpret_array(tl::view<char> text, unsigned long& pos)
{
    return interpret_array(text, pos, text.size ? text.size - 1 : 0);
}

value interpret_string(tl::view<char> text, unsigned long& pos)
{
    return read_alone(text, pos, read_string);
}

value interpret_number(tl::view<char> text, unsigned long& pos)
{
    return read_alone(text, pos, read_number);
}

value interpret_boolean(tl::view<char> text, unsigned long& pos)
{
    return read_alone(text, pos, read_boolean);
}

} // namespace tl::json
