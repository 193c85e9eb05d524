// The validation matrix of outside prompt bytes and the Quick Start category folder rule.
#include "prompt_domain_self_test_groups.h"
#include "quick_start_import.h"
#include "snippet_collection.h"

namespace tl::self_test {

namespace {

// One row of a table: a payload, whether the caller asks for the category, the expected answer and
// the message if the answer differs.
struct Case
{
    const char* payload;
    // False passes a null category pointer, so a row can also show that a rule holds when nobody
    // asks for the category.
    bool withCategory;
    bool accept;
    const char* failureText;
};

} // namespace

// The error and category strings are shared by the calls below and keep their values between them.
// A check that reads one of them therefore needs it set to a known value just before the call.
void validationMatrix(PromptDomainSelfTestContext& ctx)
{
    QString error;
    QString category;
    // Turns the two flags into pointers or null, since both outputs of validatePromptJson are
    // optional.
    auto validate = [&](const char* payload, bool withError, bool withCategory) {
        return SnippetCollection::validatePromptJson(QByteArray(payload), withError ? &error : nullptr,
                                                     withCategory ? &category : nullptr);
    };

    // Cleared first, so a category found afterwards was written by this call and isn't left from
    // an earlier one.
    category.clear();
    // The category sits under data and the text at the root: one payload may use both levels. The
    // padding around the category must be gone in the output.
    ctx.check(validate(R"({"data":{"category":"  Quick Start Cats  "},"text":"x"})", true, true),
              "validatePromptJson rejected valid nested category + root text");
    ctx.check(category == QLatin1String("Quick Start Cats"), "validatePromptJson did not trim nested category");
    category.clear();
    ctx.check(validate(R"({"category":"TopLevelCategory","text":"x"})", true, true),
              "validatePromptJson rejected valid top-level category");
    ctx.check(category == QLatin1String("TopLevelCategory"), "validatePromptJson did not return top-level category");
    // Text and format version are both under data here, with nothing at the root.
    ctx.check(validate(R"({"data":{"text":"payload in data","formatVersion":"2.8"}})", true, true),
              "validatePromptJson rejected text-only payload under data");
    category.clear();
    // Both levels name a category, which settles the precedence: "DataCat" wins over "RootCat".
    ctx.check(validate(R"({"data":{"category":"DataCat"},"category":"RootCat","text":"x"})", true, true),
              "validatePromptJson rejected payload with data + root category");
    ctx.check(category == QLatin1String("DataCat"), "validatePromptJson should prefer data.category over root category");
    ctx.check(validate(R"({"category":"Standalone","text":"x"})", false, false),
              "validatePromptJson should accept valid payload with null output pointers");
    category.clear();
    // A missing category is no error; the caller just gets an empty string.
    ctx.check(validate(R"({"formatVersion":"2.8","text":"x"})", true, true),
              "validatePromptJson rejected valid payload without category");
    ctx.check(category.isEmpty(), "validatePromptJson should leave category empty when omitted");

    // These rows must pass. The text may come from variants alone, the version may stand under the
    // older key "version", and 2.0 is accepted as well as 3.0, so a newer major version is no
    // reason to refuse.
    static const Case firstCases[] = {
        {R"({"formatVersion":"2.0","variants":[{"label":"A","text":"v1","enabled":true}]})", false, true,
         "validatePromptJson rejected valid variants-only payload"},
        {R"({"formatVersion":"2.8","text":"main","variants":[{"label":"A","text":"v1","enabled":true}]})", false, true,
         "validatePromptJson rejected payload with both text and variants"},
        {R"({"version":"2.5","text":"legacy"})", false, true, "validatePromptJson rejected legacy version field"},
        {R"({"formatVersion":"3.0","text":"future"})", false, true, "validatePromptJson rejected formatVersion 3.x"},
    };
    // Comparing with the accept flag lets the same loop body serve tables of accepted and refused
    // payloads.
    for (const Case& c : firstCases)
        ctx.check(validate(c.payload, true, c.withCategory) == c.accept, c.failureText);

    error.clear();
    category.clear();
    // The payload breaks off after the colon, so it fails in the parser before any rule about its
    // fields can apply.
    ctx.check(!validate(R"({"category":)", true, true), "validatePromptJson accepted malformed JSON");
    // Only a fragment is compared, ignoring case, so the rest of the message may change freely.
    ctx.check(error.contains(QLatin1String("parse JSON"), Qt::CaseInsensitive),
              "validatePromptJson malformed JSON error message mismatch");

    // These rows must be refused. A field of the wrong type spoils the payload even beside usable
    // text, as with data 123 and text "x". The number in data.category is refused with a null
    // category pointer, so that rule doesn't depend on the caller asking. Versions 1.9 and nested
    // 1.0 lie below the limit of 2.0, and text made of spaces counts as none.
    static const Case rejectCases[] = {
        {"[]", false, false, "validatePromptJson accepted JSON array root"},
        {R"("plain")", false, false, "validatePromptJson accepted JSON string root"},
        {R"({"data":123,"text":"x"})", true, false, "validatePromptJson accepted non-object data field"},
        {R"({"data":{"category":123},"text":"x"})", false, false, "validatePromptJson accepted non-string data.category"},
        {R"({"category":123,"text":"x"})", true, false, "validatePromptJson accepted non-string category"},
        {R"({"formatVersion":"2.8","text":"   "})", false, false, "validatePromptJson accepted whitespace-only text"},
        {R"({"formatVersion":"2.8","variants":[]})", false, false, "validatePromptJson accepted empty variants array"},
        {R"({"text":"x","variants":"nope"})", false, false, "validatePromptJson accepted non-array variants"},
        {R"({"text":42})", false, false, "validatePromptJson accepted non-string text without variants"},
        {R"({"formatVersion":"2.8"})", false, false, "validatePromptJson accepted payload without text or variants"},
        {R"({"formatVersion":"1.9","text":"legacy"})", false, false,
         "validatePromptJson accepted format version below 2.0"},
        {R"({"data":{"formatVersion":"1.0"},"text":"legacy"})", false, false,
         "validatePromptJson accepted nested format version below 2.0"},
        {R"({"formatVersion":"x.y","text":"bad"})", false, false, "validatePromptJson accepted non-numeric formatVersion"},
    };
    for (const Case& c : rejectCases)
        ctx.check(validate(c.payload, true, c.withCategory) == c.accept, c.failureText);

    // This group is about the kind of the JSON root: an object passes, with or without spaces
    // around it, while an array, a string or text that isn't JSON does not.
    ctx.check(SnippetCollection::promptPayloadIsJsonObject(R"({"category":"TopLevelCategory","text":"x"})"),
              "promptPayloadIsJsonObject rejected valid object");
    ctx.check(!SnippetCollection::promptPayloadIsJsonObject("not json"),
              "promptPayloadIsJsonObject accepted malformed JSON");
    ctx.check(!SnippetCollection::promptPayloadIsJsonObject("[]"), "promptPayloadIsJsonObject accepted JSON array");
    ctx.check(!SnippetCollection::promptPayloadIsJsonObject(R"("plain")"),
              "promptPayloadIsJsonObject accepted JSON string");
    ctx.check(SnippetCollection::promptPayloadIsJsonObject(R"(  { "text" : "x" }  )"),
              "promptPayloadIsJsonObject rejected whitespace-padded object");

    // A string in place of a variant object supplies no text, and this payload has no other source
    // of it.
    ctx.check(!validate(R"({"formatVersion":"2.8","variants":["not-an-object"]})", true, false),
              "validatePromptJson accepted non-object variant entry");
    // A value is planted so that the empty string expected below proves that the call cleared it.
    error = QStringLiteral("stale");
    // The root has the same unusable variants as above, but data holds text. The payload passes on
    // the strength of data, and the failure at the root must not be reported.
    ctx.check(validate(R"({"formatVersion":"2.8","variants":["not-an-object"],"data":{"text":"from data"}})", true,
                       false),
              "validatePromptJson rejected payload with bad root variants but usable data");
    ctx.check(error.isEmpty(), "validatePromptJson should clear outError when data payload succeeds after root failure");
    // The two literals join into one payload. Variant A has an empty text and variant B no text
    // key; both count as having none.
    ctx.check(!validate(R"({"formatVersion":"2.8","variants":[{"label":"A","text":"","enabled":true},)"
                        R"({"label":"B","enabled":true}]})",
                        true, false),
              "validatePromptJson accepted variants with no non-empty text");

    // Only the outer spaces go; the one inside "My Cat" stays.
    ctx.check(quickStartCategoryFolderFromPayloadCategory(QStringLiteral("  My Cat  ")) == QLatin1String("My Cat"),
              "quickStartCategoryFolderFromPayloadCategory should trim non-empty category");
    // The blank test has to apply to the trimmed value, or three spaces would become a folder
    // name.
    ctx.check(quickStartCategoryFolderFromPayloadCategory(QStringLiteral("   ")) == QLatin1String("Uncategorized"),
              "quickStartCategoryFolderFromPayloadCategory should use Uncategorized for blank category");
    // A null QString is treated like a blank one, so a payload without a category still gets a
    // folder.
    ctx.check(quickStartCategoryFolderFromPayloadCategory(QString()) == QLatin1String("Uncategorized"),
              "quickStartCategoryFolderFromPayloadCategory should use Uncategorized for empty category");
}

} // namespace tl::self_test
