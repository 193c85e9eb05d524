/*
 * Checks the JSON reader and writer, separately and against each other. Text goes through
 * interpret into a tree of values, to_json turns a tree back into text, and the round-trip tests
 * require that reading written text gives an equal tree. Tests that handle numbers first try to
 * switch the process to a locale with a decimal comma, since the text form must use a point
 * whatever the locale. The rest covers malformed, very deep and out-of-range input, and the
 * readers that move a caller's position.
 */
#include "tl/net/json.h"

#include <gtest/gtest.h>

#include <clocale>

using tl::json::type;
using tl::json::value;

namespace json_test {

// Reads text that is expected to be valid. A failure is recorded without stopping the test, so the
// caller still gets whatever value interpret returned.
value read(tl::string const& text)
{
    tl::string error;
    value v = tl::json::interpret(text, &error);
    EXPECT_TRUE(error.empty()) << text << ": " << error;
    return v;
}

// Switches the process to a decimal-comma locale for one test, when one exists.
class comma_locale
{
public:
    comma_locale()
    {
        // setlocale returns null for a locale that is not installed, so the names are tried in
        // turn. If none exists the locale stays as it was and active() stays false.
        for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                active_ = true;
                break;
            }
        }
    }
    // Runs on early exits as well, such as a failed ASSERT or a skip, so the comma does not reach
    // later tests.
    ~comma_locale() { std::setlocale(LC_NUMERIC, "C"); }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

TEST(Json, LayoutDoesNotChangeTheTree)
{
    value const compact = read(R"({"a b":[1,2,3],"s":"x y","o":{"t":true,"f":false,"n":null}})");
    // Line breaks, tabs and indentation between tokens are dropped, while the spaces inside "a b"
    // and "x y" belong to the strings and must survive.
    value const laid_out = read("{\n    \"a b\": [1, 2,\t3],\r\n    \"s\": \"x y\",\n    \"o\": {\n        \"t\": true,\n"
                                "        \"f\": false,\n        \"n\": null\n    }\n}\n");
    EXPECT_EQ(compact, laid_out);
    ASSERT_EQ(compact.kind(), type::object);
    EXPECT_EQ(compact.members()[0].first, "a b");
    ASSERT_EQ(compact.find("a b")->elements().size(), 3u);
    EXPECT_EQ(compact.find("a b")->elements()[2].as_int(), 3);
    EXPECT_EQ(compact.find("s")->as_string(), "x y");
    EXPECT_EQ(compact.find("o")->find("t")->as_bool(), true);
    EXPECT_EQ(compact.find("o")->find("f")->as_bool(), false);
    EXPECT_TRUE(compact.find("o")->find("n")->is_null());
}

TEST(Json, NumbersAndStrings)
{
    comma_locale locale;
    struct row { char const* text; type kind; double number; };
    // A point or an exponent makes a number floating; otherwise it is an integer. A lone minus
    // sign reads as integer 0 without an error. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so both sides of that comparison round to 9007199254740992.
    row const rows[] = {
        {"1.5", type::floating, 1.5}, {"15", type::integer, 15}, {"-0.25", type::floating, -0.25},
        {"-7", type::integer, -7}, {"9007199254740993", type::integer, 9007199254740993.0}, {"-", type::integer, 0},
        {"1e5", type::floating, 1e5}, {"1e+104", type::floating, 1e104}, {"-2.5E-3", type::floating, -2.5e-3},
    };
    for (row const& r : rows) {
        value const v = read(r.text);
        ASSERT_EQ(v.kind(), r.kind) << r.text;
        EXPECT_EQ(r.kind == type::integer ? double(v.as_int()) : v.as_double(), r.number) << r.text;
    }
    EXPECT_EQ(read(R"("a\nb")").as_string(), "a\nb");
    EXPECT_EQ(read(R"("a\tb")").as_string(), "a\\tb"); // no tab escape
    EXPECT_EQ(read(R"("q\"q")").as_string(), "q\"q");
    EXPECT_EQ(read(R"("ends\\")").as_string(), "ends\\");
    EXPECT_EQ(read(R"("\\n")").as_string(), "\\n"); // an escaped backslash before n stays a backslash
    EXPECT_EQ(read("[]").elements().size(), 0u);
    EXPECT_EQ(read("{}").members().size(), 0u);
    EXPECT_EQ(read(R"({"b":"}"})").find("b")->as_string(), "}"); // brackets in strings do not count
    // get_type skips leading spaces and judges by the whole word: the cut-off "tru" counts as
    // null, not as boolean.
    EXPECT_EQ(tl::json::get_type("  false"), type::boolean);
    EXPECT_EQ(tl::json::get_type("tru"), type::null);
    // The skip stands last so that the checks above run in either locale; it just reports that the
    // comma case was not covered.
    if (!locale.active())
        GTEST_SKIP() << "checked in the C locale only: no decimal-comma locale";
}

TEST(Json, Writing)
{
    comma_locale locale;
    // The indented form puts a line break between the braces even when there are no members.
    EXPECT_EQ(value::make_object().to_json(true, 0, "%f"), "{\n}");
    EXPECT_EQ(value::make_object().to_json(false, 0, "%f"), "{}");
    EXPECT_EQ(value(2.5).to_json(true, 0, "%f"), "2.500000");
    EXPECT_EQ(value(2.5).to_json(true, 0, "%.2f"), "2.50");
    // The tab is written raw, matching the reader, which has no escape for it.
    EXPECT_EQ(value("a\tb").to_json(), "\"a\tb\"");
    EXPECT_EQ(value("say \"hi\"\n").to_json(), R"("say \"hi\"\n")");
    EXPECT_EQ(value(std::int64_t(-42)).to_json(), "-42");

    value inner = value::make_object();
    inner.members().emplace_back("x", value(1));
    value root = value::make_object();
    // The number format applies to floating values: the integer 1 is written as 1, while 2.5
    // becomes 2.500000 under "%f".
    root.members().emplace_back("list", value(value::elements_type{value(1), value(2.5)}));
    root.members().emplace_back("inner", inner);
    // Arrays stay on one line. A nested object starts on a new line at the indentation of its key,
    // which leaves a space after the colon at the end of the line before.
    EXPECT_EQ(root.to_json(true, 0, "%f"),
              "{\n    \"list\": [1, 2.500000],\n    \"inner\": \n    {\n        \"x\": 1\n    }\n}");
    EXPECT_EQ(root.to_json(false, 0, "%f"), R"({"list":[1,2.500000],"inner":{"x":1}})");
    EXPECT_EQ(read(root.to_json(true, 0, "%f")), root);
    if (!locale.active())
        GTEST_SKIP() << "checked in the C locale only: no decimal-comma locale (scripts/setup.sh generates de_DE.UTF-8)";
    // Passing null queries the locale without changing it. Looking for a capital C is enough,
    // since none of the names tried by comma_locale contains one.
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)).find('C'), std::string::npos)
        << "the process-wide locale is left alone";
}

// A number whose "%f" text would not fit the 99-character buffer is written
// whole in "%.17g" instead of being cut.
TEST(Json, LargeNumbersAreNotCut)
{
    comma_locale locale;
    struct row { double number; char const* expected; };
    row const rows[] = {
        {-1e91, "-1.0000000000000001e+91"}, // "%f" needs 100 characters
        {1e92, "1e+92"},
        {1.5e200, "1.5e+200"},
        {1e300, "1.0000000000000001e+300"},
        {-1e300, "-1.0000000000000001e+300"},
    };
    for (row const& r : rows) {
        EXPECT_EQ(value(r.number).to_json(true, 0, "%f"), r.expected) << r.number;
        EXPECT_EQ(value(r.number).to_json(false, 0, "%f"), r.expected) << r.number;
    }
    // 99 characters still fit: "%f" is kept, every digit of it.
    std::string const fits = value(1e91).to_json(true, 0, "%f");
    // 1e91 has 92 digits before the point, and the point plus six decimals make 99. A minus sign
    // or one more digit brings it to 100, which is where the rows above begin.
    EXPECT_EQ(fits.size(), 99u);
    // The double nearest to 1e91 is not a round number, so these digits show that the exact
    // expansion was written rather than padded with zeros.
    EXPECT_EQ(fits.substr(0, 20), "10000000000000000795");
    EXPECT_EQ(fits.substr(92), ".000000");
    // Inside an array the same holds.
    EXPECT_EQ(value(value::elements_type{value(1e300), value(2.5)}).to_json(false, 0, "%f"),
              "[1.0000000000000001e+300,2.500000]");
    // What the writer writes reads back, exponents included.
    for (row const& r : rows)
        EXPECT_EQ(read(value(r.number).to_json(false, 0, "%f")).as_double(), r.number) << r.expected;
    if (!locale.active())
        GTEST_SKIP() << "checked in the C locale only: no decimal-comma locale";
}

TEST(Json, RoundTripKeepsAwkwardStrings)
{
    for (char const* s : {"back\\slash", "\\n literal", "ends with \\", "quote \" and 'apostrophe'", "a\rb\vc\bd\fe"}) {
        value const v(s);
        // Backslashes must be escaped on writing: a backslash followed by n would otherwise read
        // back as a line break, and a final backslash would swallow the closing quote.
        EXPECT_EQ(read(v.to_json()).as_string(), s);
        // Member names are written and read with the same escapes.
        value object = value::make_object();
        object.members().emplace_back(s, value(1));
        for (bool indented : {true, false})
            EXPECT_EQ(read(object.to_json(indented)), object) << object.to_json(indented);
    }
}

// Truncated and hostile texts all end, with an error and a null value.
TEST(Json, TruncatedAndHostileInputsEndWithAnError)
{
    std::string const deep_open(100000, '[');
    // The brackets balance, so this text is well formed and fails for its depth alone. Nesting has
    // to be limited, because one level of recursion per bracket could exhaust the stack.
    std::string const deep = deep_open + std::string(100000, ']');
    std::string const texts[] = {
        "\"unterminated",
        "[\"unterminated",
        "{\"a\":\"unterminated}",
        "{\"a\":1",
        "{\"a\":[1,2}",
        "[1,2,3",
        "[[[[",
        "{\"a\":tr",
        "fals",
        "nul",
        "[nu]",
        "{\"a\":}",
        "[1,,2]",
        "[1,2]x",
        "{\"a\":1}}",
        "{\"a\":1,}",
        "[1,]",
        "{\"a\":1\"b\":2}",
        "{\"a\" 1}",
        "1e",
        "1.5.5",
        "12-3",
        "9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
        std::string(400, '9') + ".5",
        "\\",
        "\"\\",
        deep_open,
        deep,
        "",
    };
    // The integers one past either end of the 64-bit range must be refused rather than wrapped,
    // and 400 nines with a fraction exceed the largest double, about 1.8e308. Trailing text after
    // a complete value, as in "[1,2]x", is an error too.
    for (std::string const& text : texts) {
        tl::string error;
        value const v = tl::json::interpret(text, &error);
        EXPECT_FALSE(error.empty()) << text.substr(0, 40);
        EXPECT_TRUE(v.is_null()) << text.substr(0, 40);
    }
    // The extremes of the integer range still read.
    EXPECT_EQ(read("9223372036854775807").as_int(), INT64_MAX);
    // The magnitude of INT64_MIN is one more than INT64_MAX, so reading the digits as a positive
    // number and negating it would overflow.
    EXPECT_EQ(read("-9223372036854775808").as_int(), INT64_MIN);
}

TEST(Json, PositionReadersStopAtTheEndOfTheView)
{
    std::string const text = "[\"abc";
    unsigned long pos = 0;
    // These readers start at pos and move it past what they read. Called directly on a cut-off
    // text, the array reader still returns an array, not the null value that interpret gives.
    value const v = tl::json::interpret_array(tl::view<char>(text), pos);
    EXPECT_GE(pos, text.size());
    EXPECT_EQ(v.kind(), type::array);
    // Position 1 is the opening quote; the string has no end, so the reader stops at the size of
    // the text, 5.
    pos = 1;
    tl::json::interpret_string(tl::view<char>(text), pos);
    EXPECT_EQ(pos, text.size());
    std::string const obj = "{\"k\":2}";
    pos = 0;
    EXPECT_EQ(tl::json::interpret_object(tl::view<char>(obj), pos).find("k")->as_int(), 2);
    // The position ends just past the closing brace, where a caller would go on reading.
    EXPECT_EQ(pos, obj.size());
}

} // namespace json_test
