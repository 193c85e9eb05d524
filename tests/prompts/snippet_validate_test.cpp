/*
 * Runs tl::SnippetCollection's prompt validation over a table of small JSON texts and compares the
 * verdict, the exact error message and the category it reports. The rows pin down which rule
 * applies when several could: "data" against the top level, "formatVersion" against "version",
 * "text" against "variants". A second test covers the simpler question of whether a payload is a
 * JSON object at all. No files are involved, as both functions take bytes.
 */
#include "snippet_collection.h"

#include <gtest/gtest.h>

namespace snippet_validate_test {

const char* const kParse = "Invalid prompt file: could not parse JSON.";
// Expected when there is no usable "text" and "variants" is absent or empty. Text of blanks only,
// or a number in its place, counts as no text.
const char* const kMissing = "Invalid prompt file: must include non-empty \"text\" or a non-empty \"variants\" array.";
// Expected when "variants" does hold objects but none of them has text, as with one empty "text"
// and one entry without the member.
const char* const kNoVariantText =
    "Invalid prompt file: must include non-empty \"text\" or at least one variant with non-empty \"text\".";

// The bytes are a C string, so a row cannot hold a NUL. The category is compared for rejected rows
// too, where it is mostly empty.
struct ValidationCase {
    const char* bytes;
    bool ok;
    const char* error; // null: a null error string
    const char* category;
};

// Versions compare by number: "10.1" passes the minimum 2.0 although it sorts before it as text. A
// "formatVersion" that is no string is passed over for "version", so 5 beside "1.0" is refused as
// 1.0. A category under "data" is trimmed and beats the top-level one unless it is blank. The last
// row shows that a category is still reported when the text check fails.
const ValidationCase kCases[] = {
    // Accepted.
    {R"({"formatVersion":"2.8","text":"x"})", true, nullptr, ""},
    {R"({"category":"Standalone","text":"x"})", true, nullptr, "Standalone"},
    {R"({"version":"2.5","text":"legacy"})", true, nullptr, ""},
    {R"({"formatVersion":"3.0","text":"future"})", true, nullptr, ""},
    {R"({"formatVersion":"10.1","text":"far future"})", true, nullptr, ""},
    {R"({"formatVersion":"2.0","variants":[{"label":"A","text":"v1","enabled":true}]})", true, nullptr, ""},
    {R"({"formatVersion":"2.8","text":"main","variants":[{"label":"A","text":"v1","enabled":true}]})", true, nullptr, ""},
    {R"({"data":{"text":"payload in data","formatVersion":"2.8"}})", true, nullptr, ""},
    {R"({"formatVersion":"2.8","variants":[],"data":{"text":"inner only"}})", true, nullptr, ""},
    {R"({"formatVersion":"2.8","text":"with ref","images":[{"ref":"ref1","base64image":"Zm9rZQ==","slotNumber":1,"active":true}]})",
     true, nullptr, ""},
    {R"({"formatVersion":"2.8","variants":["not-an-object"],"data":{"text":"from data"}})", true, nullptr, ""},
    // Categories.
    {R"({"data":{"category":"  Quick Start Cats  "},"text":"x"})", true, nullptr, "Quick Start Cats"},
    {R"({"category":"TopLevelCategory","text":"x"})", true, nullptr, "TopLevelCategory"},
    {R"({"data":{"category":"DataCat"},"category":"RootCat","text":"x"})", true, nullptr, "DataCat"},
    {R"({"data":{"category":"   "},"category":"RootCat","text":"x"})", true, nullptr, "RootCat"},
    // Rejected.
    {R"({"text":"x")", false, kParse, ""},
    {R"(["text"])", false, kParse, ""},
    {R"("text")", false, kParse, ""},
    {"", false, kParse, ""},
    {R"({"data":123,"text":"x"})", false, "Invalid prompt file: \"data\" must be a JSON object.", ""},
    {R"({"data":{"category":123},"text":"x"})", false, "Invalid prompt file: \"data.category\" must be text.", ""},
    {R"({"category":7,"text":"x"})", false, "Invalid prompt file: \"category\" must be text.", ""},
    {R"({"formatVersion":"2.8","text":"   "})", false, kMissing, ""},
    {R"({"formatVersion":"2.8","variants":[]})", false, kMissing, ""},
    {R"({"formatVersion":"2.8","variants":{"a":1}})", false, "Invalid prompt file: \"variants\" must be an array.", ""},
    {R"({"text":12})", false, kMissing, ""},
    {R"({"formatVersion":"2.8"})", false, kMissing, ""},
    {R"({"formatVersion":"1.9","text":"legacy"})", false, "Unsupported prompt format version \"1.9\" (minimum 2.0).", ""},
    {R"({"data":{"formatVersion":"1.0"},"text":"legacy"})", false,
     "Unsupported prompt format version \"1.0\" (minimum 2.0).", ""},
    {R"({"formatVersion":"x.y","text":"bad"})", false, "Unsupported prompt format version \"x.y\" (minimum 2.0).", ""},
    {R"({"formatVersion":"-5","text":"bad"})", false, "Unsupported prompt format version \"-5\" (minimum 2.0).", ""},
    {R"({"formatVersion":5,"version":"1.0","text":"typed"})", false,
     "Unsupported prompt format version \"1.0\" (minimum 2.0).", ""},
    {R"({"formatVersion":"2.8","variants":["not-an-object"]})", false,
     "Invalid prompt file: each entry in \"variants\" must be an object.", ""},
    {R"({"formatVersion":"2.8","variants":[{"text":3}]})", false, "Invalid prompt file: variant \"text\" must be a string.",
     ""},
    {R"({"formatVersion":"2.8","variants":[{"label":"A","text":"","enabled":true},{"label":"B","enabled":true}]})", false,
     kNoVariantText, ""},
    {R"({"category":"Kept","text":"  "})", false, kMissing, "Kept"},
};

TEST(PromptValidation, Matrix)
{
    for (const ValidationCase& k : kCases) {
        SCOPED_TRACE(k.bytes);
        // Both outputs start with a wrong value, so a call that leaves either one unset is caught
        // in the rows that expect nothing.
        QString error = "stale";
        QString category = "stale";
        EXPECT_EQ(tl::SnippetCollection::validatePromptJson(QByteArray(k.bytes), &error, &category), k.ok);
        // A null error in the table demands a null string, which is stricter than an empty one.
        if (k.error)
            EXPECT_EQ(error, QString::fromUtf8(k.error));
        else
            EXPECT_TRUE(error.isNull()) << error.toStdString();
        EXPECT_EQ(category, QString::fromUtf8(k.category));
        // Both pointers may be null.
        EXPECT_EQ(tl::SnippetCollection::validatePromptJson(QByteArray(k.bytes), nullptr, nullptr), k.ok);
    }
}

TEST(PromptValidation, PayloadIsJsonObject)
{
    // White space around the object is accepted.
    EXPECT_TRUE(tl::SnippetCollection::promptPayloadIsJsonObject("  {\"a\":1}  \n"));
    // Valid JSON of another kind, an empty payload and broken JSON are refused alike.
    for (const char* bad : {"[1]", "\"s\"", "", "{oops"})
        EXPECT_FALSE(tl::SnippetCollection::promptPayloadIsJsonObject(bad)) << bad;
}

} // namespace snippet_validate_test
