// Token balance and model prices: the "/token-info" request of every service.
#include "base_service.h"

#include "tl/net/network_request.h"

#include <QJsonObject>
#include <QNetworkReply>

namespace tl::api_proxy {

namespace {

QList<json_utils::ExpectedFieldDef> const& token_reply_fields()
{
    static QList<json_utils::ExpectedFieldDef> const fields{
        {"token_limit", QJsonValue::Double, true, false},
        {"token_used", QJsonValue::Double, true, false},
        {"subscription_product", QJsonValue::String, false, false},
        {"price_information", QJsonValue::Object, true, false},
    };
    return fields;
}

QList<json_utils::ExpectedFieldDef> const& price_entry_fields()
{
    static QList<json_utils::ExpectedFieldDef> const fields{
        {"cost_unit", QJsonValue::String, true, false},
        {"per_reference_image_price", QJsonValue::Double, true, false},
        {"service_price", QJsonValue::Double, true, false},
        {"pricing_mode", QJsonValue::String, true, false},
    };
    return fields;
}

} // namespace

void base_service::refresh_token_info()
{
    // One request at a time: a call made while one is running is dropped, not queued.
    if (token_request_pending)
        return;
    token_request_pending = true;
    // Stopped while the request is under way; end() in handle_token_reply() starts it again.
    token_timer->stop();
    network_request::Reply* reply = make_service_request("/token-info", {});
    connect(reply, &network_request::Reply::finished, this, &base_service::handle_token_reply);
}

// Reads the reply in three stages: transport error, schema, then the service's own status. A
// failure at any of them leaves the stored balance and prices untouched.
void base_service::handle_token_reply(network_request::Reply* reply, QNetworkReply* raw)
{
    // Each final exit must go through this, otherwise the pending flag stays set and
    // refresh_token_info() ignores every later call.
    auto const end = [this, reply] {
        reply->deleteLater();
        token_request_pending = false;
        token_timer->start();
    };
    if (raw->error() != QNetworkReply::NoError) {
        qCWarning(ai_api_common_log, "Failed to fetch token-info: %s (%d).", qUtf8Printable(raw->errorString()),
                  int(raw->error()));
        qCWarning(ai_api_common_log, "Server response: %s", raw->readAll().constData());
        return end();
    }
    // Kept in a variable because readAll() consumes the data and the schema warning below logs it
    // again.
    QByteArray const body = raw->readAll();
    json_utils::BaseReplyCheckResult const result = json_utils::check_base_derived_object_reply(body, token_reply_fields());
    if (!result.valid) {
        qCWarning(ai_api_common_log, "Failed to fetch token-info: Schema error: %s (%s).", qUtf8Printable(result.error),
                  qUtf8Printable(result.detail));
        qCWarning(ai_api_common_log, "Response: '%s'.", body.constData());
        return end();
    }
    // Must come before the status check, which reads message_text and message_id from the reply.
    json_utils::copy_envelope(result, *reply);

    if (!result.ok) {
        qCWarning(ai_api_common_log, "Failed to fetch token-info with service error: %s (%d).",
                  qUtf8Printable(reply->message_text), reply->message_id);
        // The service asks for another try, so the same reply object is started again. end() is
        // skipped on purpose: the reply is still needed, and the pending flag has to keep other
        // refreshes out.
        if (reply->message_id == int(ApiError::service_retry)) {
            reply->disable_retry_limit();
            network_request::start_request_from_reply_context(reply);
            return;
        }
        return end();
    }

    token_info info;
    info.valid = true;
    // An absent subscription reads as an empty string.
    info.subscription = result.object.value("subscription_product").toString();
    // toInt() falls back to 0 for a number that is not whole or does not fit an int.
    info.used = result.object.value("token_used").toInt(0);
    info.limit = result.object.value("token_limit").toInt(0);
    basic_info = info;
    // Goes through the operator that takes a token_info, so the prices already stored stay in
    // place.
    full_info = info;

    QJsonObject const prices = result.object.value("price_information").toObject();
    // Merges into the stored prices: a valid entry replaces the one with the same id, while a
    // model that is absent from the reply or skipped below keeps its earlier price.
    for (auto it = prices.begin(); it != prices.end(); ++it) {
        QByteArray const id = it.key().toUtf8();
        QJsonObject const entry = it.value().toObject();
        json_utils::CheckResult const check = json_utils::check_json_object_fields(entry, price_entry_fields());
        if (!check.valid) {
            qCWarning(ai_api_common_log, "Skipping entry: Price information for id %s has invalid schema: %s (%s).",
                      id.constData(), qUtf8Printable(check.error), qUtf8Printable(check.detail));
            // A bad entry costs only itself; the other prices and the balance are still taken
            // over.
            continue;
        }
        usage_price price;
        price.base_cost = entry.value("service_price").toInt(0);
        price.per_input_image = entry.value("per_reference_image_price").toInt(0);
        QString const unit = entry.value("cost_unit").toString();
        if (unit == "tokens") {
            price.unit = tokens;
        } else if (unit == "credits") {
            price.unit = credits;
        } else {
            // An unknown unit is skipped rather than stored with the default, which would show the
            // price as tokens.
            qCWarning(ai_api_common_log, "Skipping entry: Price information for id %s has invalid cost_unit=\"%s\".",
                      id.constData(), qUtf8Printable(unit));
            continue;
        }
        QString const mode = entry.value("pricing_mode").toString();
        if (mode == "fixed") {
            price.mode = static_pricing;
        } else if (mode == "dynamic") {
            price.mode = dynamic_pricing;
        } else {
            qCWarning(ai_api_common_log, "Skipping entry: Price information for id %s has invalid pricing_mode=\"%s\".",
                      id.constData(), qUtf8Printable(mode));
            continue;
        }
        // Reached only when unit and mode were both recognised, so a half-read price is never
        // stored.
        full_info.prices.insert(it.key(), price);
    }
    // Comes after the loop so that balance and prices are announced together. The pending flag is
    // still set at this point, so a refresh_token_info() call made from within it does nothing.
    emit_token_info();
    end();
}

} // namespace tl::api_proxy
