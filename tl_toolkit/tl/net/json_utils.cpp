/*
 * Checks JSON replies against lists of expected members before a caller reads them. The raw-body
 * checks pass through parse_body, then through the field check or the array element check, and
 * copy that verdict into a result that also carries the parsed content. The envelope check runs
 * the same path with its own fixed list, moves most envelope values out of the object and then
 * tests the caller's fields. A check stops at the first fault and reports it through valid, error
 * and detail.
 */
#include "tl/net/json_utils.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tl::json_utils {

namespace {

QList<ExpectedFieldDef> const& envelope_fields()
{
    // Built on the first call and shared by later ones. "ok" must be present as a boolean; the
    // other three may be missing or null.
    static QList<ExpectedFieldDef> const fields{
        {"ok", QJsonValue::Bool, true, true},
        {"message_id", QJsonValue::Double, false, true},
        {"message_text", QJsonValue::String, false, true},
        {"retry_delay", QJsonValue::Double, false, true},
    };
    return fields;
}

// Reads the body as one JSON document; on failure fills error and detail.
template<typename Result>
std::optional<QJsonDocument> parse_body(QByteArray const& body, Result& result)
{
    // Set first so that both early returns leave the result invalid. It turns true once the parser
    // has accepted the body, and the callers may still set it back to false.
    result.valid = false;
    if (body.isEmpty()) {
        result.error = QStringLiteral("Empty reply");
        return std::nullopt;
    }
    QJsonParseError parse_error;
    QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("Failed to parse response");
        result.detail = parse_error.errorString();
        return std::nullopt;
    }
    result.valid = true;
    return doc;
}

} // namespace

// Walks the expected list, not the object, so members that no definition names are ignored. Nested
// lists are checked by calling this function again, so the recursion is as deep as the
// definitions, whatever the input holds.
CheckResult check_json_object_fields(QJsonObject const& object, QList<ExpectedFieldDef> const& fields)
{
    CheckResult result;
    auto fail = [&result](QString error, QString detail) {
        result.valid = false;
        result.error = std::move(error);
        result.detail = std::move(detail);
        return result;
    };
    for (ExpectedFieldDef const& def : fields) {
        QJsonValue::Type expected;
        // The index follows the order of the alternatives in Expectation: plain type, nested list,
        // typed array. Reordering the variant means changing these cases and the index tests
        // below.
        switch (def.expectation.index()) {
        case 0: expected = std::get<0>(def.expectation); break;
        case 1: expected = QJsonValue::Object; break;
        case 2: expected = QJsonValue::Array; break;
        default:
            return fail(QStringLiteral("Invalid ExpectedFieldDef configuration: Unknown variant contents."),
                        QStringLiteral("Variant index: ") + QString::number(int(def.expectation.index())));
        }
        // Absence is settled before the type test, because value() gives Undefined for a missing
        // name and would be reported as a wrong type.
        if (!object.contains(def.name)) {
            if (def.required)
                return fail(QStringLiteral("Missing required field"), def.name);
            continue;
        }
        QJsonValue const value = object.value(def.name);
        if (value.type() != expected) {
            // Services send null for an optional member they have nothing for.
            if (!def.required && value.isNull())
                continue;
            // If message_id arrives as a string, expected is Double (2) and the actual type String
            // (3): "Expected message_id to have type 2 but it has 3".
            return fail(QStringLiteral("Field has wrong type"),
                        QStringLiteral("Expected %1 to have type %2 but it has %3")
                            .arg(def.name)
                            .arg(int(expected))
                            .arg(int(value.type())));
        }
        if (def.expectation.index() == 1) {
            // The nested error and detail go into this level's detail, so a deep fault names each
            // member on the way to it. The three-string arg call substitutes in one pass, which
            // leaves percent signs in the nested texts alone.
            CheckResult const nested = check_json_object_fields(value.toObject(), std::get<1>(def.expectation));
            if (!nested.valid)
                return fail(QStringLiteral("Subobject is invalid"),
                            QStringLiteral("Subobject in '%1' is invalid: %2 (%3).")
                                .arg(def.name, nested.error, nested.detail));
        } else if (def.expectation.index() == 2) {
            CheckResult const nested =
                check_json_array_types(value.toArray(), std::get<2>(def.expectation).element_type);
            if (!nested.valid)
                return fail(QStringLiteral("Subarray is invalid"),
                            QStringLiteral("Subarray in '%1' is invalid: %2 (%3).")
                                .arg(def.name, nested.error, nested.detail));
        }
    }
    return result;
}

// Without an element type any mix of elements passes, and an empty array passes either way. For
// [1, "a"] against Double the check stops at index 1 with actual type 3 and expected 2. Elements
// that are objects or arrays are compared by type alone, not looked into.
CheckResult check_json_array_types(QJsonArray const& array, std::optional<QJsonValue::Type> element_type)
{
    CheckResult result;
    if (!element_type)
        return result;
    for (int i = 0; i < array.size(); ++i) {
        QJsonValue::Type const actual = array.at(i).type();
        if (actual != *element_type) {
            result.valid = false;
            result.error = QStringLiteral("Invalid type in array");
            result.detail = QStringLiteral("Array value at index %1 has type %2 but expected %3.")
                                .arg(i)
                                .arg(int(actual))
                                .arg(int(*element_type));
            return result;
        }
    }
    return result;
}

ObjectCheckResult check_raw_object_reply(QByteArray const& body, QList<ExpectedFieldDef> const& fields)
{
    ObjectCheckResult result;
    std::optional<QJsonDocument> const doc = parse_body(body, result);
    if (!doc)
        return result;
    if (!doc->isObject()) {
        result.valid = false;
        result.error = QStringLiteral("Response is not an object");
        return result;
    }
    // Stored before the field check, so the parsed object is there even when a field fault makes
    // the result invalid.
    result.object = doc->object();
    CheckResult const check = check_json_object_fields(result.object, fields);
    result.valid = check.valid;
    result.error = check.error;
    result.detail = check.detail;
    return result;
}

ArrayCheckResult check_raw_array_reply(QByteArray const& body, std::optional<QJsonValue::Type> element_type)
{
    ArrayCheckResult result;
    std::optional<QJsonDocument> const doc = parse_body(body, result);
    if (!doc)
        return result;
    if (!doc->isArray()) {
        result.valid = false;
        result.error = QStringLiteral("Response is not an array");
        return result;
    }
    result.array = doc->array();
    CheckResult const check = check_json_array_types(result.array, element_type);
    result.valid = check.valid;
    result.error = check.error;
    result.detail = check.detail;
    return result;
}

// The envelope is checked first, and the caller's fields only if the service reports ok. A reply
// with ok false is therefore valid without those fields, and after an envelope fault ok still has
// its default of true, so callers need to read valid first and then ok.
BaseReplyCheckResult check_base_derived_object_reply(QByteArray const& body, QList<ExpectedFieldDef> const& fields)
{
    BaseReplyCheckResult result;
    ObjectCheckResult const envelope = check_raw_object_reply(body, envelope_fields());
    if (!envelope.valid) {
        result.valid = false;
        result.error = envelope.error;
        result.detail = envelope.detail;
        return result;
    }
    result.object = envelope.object;
    result.ok = result.object.value("ok").toBool();
    // Taking the values out leaves the caller's own members and "ok" in the object. A null member
    // still counts as present: message_id then becomes 0, the toInt default, and not an empty
    // optional.
    if (result.object.contains("message_id"))
        result.message_id = result.object.take("message_id").toInt(0);
    if (result.object.contains("message_text"))
        result.message_text = result.object.take("message_text").toString();
    if (result.object.contains("retry_delay"))
        result.retry_delay = result.object.take("retry_delay").toInt(0);
    if (result.ok) {
        CheckResult const check = check_json_object_fields(result.object, fields);
        result.valid = check.valid;
        result.error = check.error;
        result.detail = check.detail;
    }
    return result;
}

bool operator==(TypedArrayDef const& a, TypedArrayDef const& b)
{
    return a.element_type == b.element_type;
}

// Comparing the variants compares the held alternative and then its content, so nested lists come
// back to this operator and typed arrays use the one above.
bool operator==(ExpectedFieldDef const& a, ExpectedFieldDef const& b)
{
    return a.name == b.name && a.expectation == b.expectation && a.required == b.required;
}

} // namespace tl::json_utils
