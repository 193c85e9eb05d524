/*
 * Checks the validation of JSON replies from a service: a body is parsed, its envelope (ok,
 * message and retry values) is read, and the remaining object is compared with a list of expected
 * fields. Failures come back as a short error plus a detail text, and both are compared word for
 * word. Later tests cover the rules that decide when fields are checked at all, how null is
 * treated, and how field definitions compare.
 */
#include "tl/net/json_utils.h"

#include <gtest/gtest.h>

namespace json_utils_test {
using namespace tl::json_utils;

// A definition holds the name, the expected type, whether the field is required, and whether null
// is accepted. The type can itself be a list of definitions, which describes a nested object.
QList<ExpectedFieldDef> const data_with_images{
    {"data", QList<ExpectedFieldDef>{{"images", TypedArrayDef{QJsonValue::String}, true, false}}, true, false},
};

// Every error and detail text of the checks, one row per case.
TEST(JsonUtils, ErrorAndDetailTexts)
{
    struct row
    {
        char const* name;
        QByteArray body;
        QList<ExpectedFieldDef> fields;
        char const* error;
        QString detail; // null: compare only that it is not empty
    };
    QList<ExpectedFieldDef> const strings_as_numbers{{"list", TypedArrayDef{QJsonValue::Double}, true, false}};
    QList<ExpectedFieldDef> const required_count{{"count", QJsonValue::Double, true, false}};
    // The rows follow the body from the outside in: empty, not an object, not parsable, envelope
    // wrong, then the expected fields. The numbers in the texts are QJsonValue::Type values: 1 is
    // Bool, 2 is Double, 3 is String. An inner failure is wrapped in the outer detail as "error
    // (detail).", so the nested row names both data and images.
    row const rows[] = {
        {"empty body", "", {}, "Empty reply", ""},
        {"array body", "[1,2]", {}, "Response is not an object", ""},
        {"truncated", "{\"ok\": tr", {}, "Failed to parse response", QString()},
        {"no ok", "{\"message_id\": 3}", {}, "Missing required field", "ok"},
        {"ok is a string", "{\"ok\": \"yes\"}", {}, "Field has wrong type", "Expected ok to have type 1 but it has 3"},
        {"ok true, field missing", "{\"ok\": true}", required_count, "Missing required field", "count"},
        {"nested", "{\"ok\": true, \"data\": {}}", data_with_images, "Subobject is invalid",
         "Subobject in 'data' is invalid: Missing required field (images)."},
        {"typed array", "{\"ok\": true, \"list\": [\"a\"]}", strings_as_numbers, "Subarray is invalid",
         "Subarray in 'list' is invalid: Invalid type in array (Array value at index 0 has type 3 but expected 2.)."},
    };
    for (row const& r : rows) {
        BaseReplyCheckResult const result = check_base_derived_object_reply(r.body, r.fields);
        EXPECT_FALSE(result.valid) << r.name;
        EXPECT_EQ(result.error.toStdString(), r.error) << r.name;
        // QString() is null, whereas the "" of other rows is empty but not null and so demands an
        // empty detail. The unparsable body uses null to leave the wording open.
        if (r.detail.isNull())
            EXPECT_FALSE(result.detail.isEmpty()) << r.name;
        else
            EXPECT_EQ(result.detail.toStdString(), r.detail.toStdString()) << r.name;
    }

    ArrayCheckResult const not_array = check_raw_array_reply("{}", QJsonValue::Double);
    EXPECT_EQ(not_array.error, "Response is not an array");
    CheckResult const bad_type = check_json_array_types(QJsonArray{"a", "b"}, QJsonValue::Double);
    // Both elements are wrong, yet the detail names index 0: the check reports the first mismatch.
    EXPECT_EQ(bad_type.error, "Invalid type in array");
    EXPECT_EQ(bad_type.detail, "Array value at index 0 has type 3 but expected 2.");
}

TEST(JsonUtils, ServiceErrorIsValidAndCarriesTheEnvelope)
{
    QList<ExpectedFieldDef> const demanding{{"images", TypedArrayDef{QJsonValue::String}, true, false}};
    BaseReplyCheckResult const r = check_base_derived_object_reply(
        R"({"ok": false, "message_id": 700, "message_text": "later", "retry_delay": 3000})", demanding);
    // With ok false the expected fields are not checked: images is required and absent, yet the
    // reply is valid. Callers must therefore test ok as well as valid before they use the fields.
    EXPECT_TRUE(r.valid);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message_id, 700);
    EXPECT_EQ(r.message_text, QString("later"));
    EXPECT_EQ(r.retry_delay, 3000);
    // The message and retry values are taken out of the object once they have been read into the
    // result, while ok stays in it.
    EXPECT_EQ(r.object.keys(), QStringList{"ok"});
}

TEST(JsonUtils, EnvelopeValuesNullOrFractionalBecomeZero)
{
    BaseReplyCheckResult const r =
        check_base_derived_object_reply(R"({"ok": true, "message_id": null, "retry_delay": 2.5})", {});
    EXPECT_TRUE(r.valid);
    // Neither null nor 2.5 is a whole number, and both become 0 without making the reply invalid.
    // An absent message_text stays without a value instead of becoming an empty string.
    EXPECT_EQ(r.message_id, 0);
    EXPECT_EQ(r.retry_delay, 0);
    EXPECT_FALSE(r.message_text.has_value());
}

TEST(JsonUtils, EnvelopeFilledEvenWhenFieldsFail)
{
    BaseReplyCheckResult const r =
        check_base_derived_object_reply(R"({"ok": true, "message_id": 5})", {{"count", QJsonValue::Double, true, false}});
    EXPECT_FALSE(r.valid);
    // The envelope is filled in although count is missing, so a caller can still report the
    // message id of a reply that failed the check.
    EXPECT_EQ(r.message_id, 5);
}

TEST(JsonUtils, OptionalNullAcceptedWithoutNestedCheck)
{
    // For sub and arr a null ends the check, so the required inner field must is not asked for.
    // The last definition is both required and nullable, and there required wins: null is refused
    // as a wrong type.
    QList<ExpectedFieldDef> const fields{
        {"sub", QList<ExpectedFieldDef>{{"must", QJsonValue::String, true, false}}, false, true},
        {"arr", TypedArrayDef{QJsonValue::String}, false, true},
        {"req", QJsonValue::String, true, true},
    };
    EXPECT_TRUE(check_json_object_fields(QJsonObject{{"sub", QJsonValue()}, {"arr", QJsonValue()}, {"req", "x"}}, fields).valid);
    // A required field never takes null.
    CheckResult const r = check_json_object_fields(QJsonObject{{"req", QJsonValue()}}, fields);
    EXPECT_EQ(r.error, "Field has wrong type");
    // An empty array has no element that could mismatch, and a type of nullopt accepts mixed
    // elements.
    EXPECT_TRUE(check_json_array_types(QJsonArray{}, QJsonValue::Double).valid);
    EXPECT_TRUE(check_json_array_types(QJsonArray{1, "x"}, std::nullopt).valid);
}

TEST(JsonUtils, FieldDefinitionsCompareWithoutTheNullFlag)
{
    ExpectedFieldDef const a{"a", QJsonValue::String, true, false};
    // The extra parentheses are needed: the macro would otherwise split its argument at the commas
    // inside the braces.
    EXPECT_TRUE((a == ExpectedFieldDef{"a", QJsonValue::String, true, true}));
    EXPECT_FALSE((a == ExpectedFieldDef{"a", QJsonValue::String, false, false}));
    EXPECT_FALSE((a == ExpectedFieldDef{"a", TypedArrayDef{QJsonValue::String}, true, false}));
    // Here the type is a nested list of definitions, so equality has to descend into it.
    EXPECT_TRUE((data_with_images[0] == data_with_images[0]));
}

} // namespace json_utils_test
