#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tl::json_utils {

struct ExpectedFieldDef;

// An array whose elements all have one type.
struct TypedArrayDef
{
    QJsonValue::Type element_type = QJsonValue::Null;
};

// One expected member of a JSON object: its own type, a nested object
// (checked against the list), or a typed array.
struct ExpectedFieldDef
{
    using Expectation = std::variant<QJsonValue::Type, QList<ExpectedFieldDef>, TypedArrayDef>;

    QString name;
    Expectation expectation;
    bool required = true;
    bool null_allowed = false; // optional members take null whatever this says
};

struct CheckResult
{
    bool valid = true;
    QString error;
    QString detail;
};

struct ObjectCheckResult
{
    bool valid = true;
    QString error;
    QString detail;
    QJsonObject object;
};

struct ArrayCheckResult
{
    bool valid = true;
    QString error;
    QString detail;
    QJsonArray array;
};

struct BaseReplyCheckResult
{
    bool valid = true;
    QString error;
    QString detail;
    QJsonObject object; // without "message_id", "message_text", "retry_delay"
    bool ok = true;
    std::optional<int> message_id;
    std::optional<QString> message_text;
    std::optional<int> retry_delay;
};

// Copies the envelope values a reply carried onto the request's Reply (or any
// object with the same members); absent values leave the old ones.
template <typename Target>
void copy_envelope(BaseReplyCheckResult const& result, Target& target)
{
    target.ok = result.ok;
    if (result.message_id)
        target.message_id = *result.message_id;
    if (result.message_text)
        target.message_text = *result.message_text;
    if (result.retry_delay)
        target.retry_delay = *result.retry_delay;
}

BaseReplyCheckResult check_base_derived_object_reply(QByteArray const& body, QList<ExpectedFieldDef> const& fields);
ObjectCheckResult check_raw_object_reply(QByteArray const& body, QList<ExpectedFieldDef> const& fields);
CheckResult check_json_object_fields(QJsonObject const& object, QList<ExpectedFieldDef> const& fields);
CheckResult check_json_array_types(QJsonArray const& array, std::optional<QJsonValue::Type> element_type);
ArrayCheckResult check_raw_array_reply(QByteArray const& body, std::optional<QJsonValue::Type> element_type);

bool operator==(TypedArrayDef const& a, TypedArrayDef const& b);
bool operator==(ExpectedFieldDef const& a, ExpectedFieldDef const& b);

} // namespace tl::json_utils
