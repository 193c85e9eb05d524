/*
 * Holds the token balance of an account and the price of each model, as filled in from a
 * token-info reply. full_token_info extends the plain balance with a price map that survives a
 * balance update.
 */
#pragma once

#include "api_proxy_types.h"

#include <QMap>
#include <QMetaType>
#include <QString>

class QDebug;

namespace tl::api_proxy {

struct usage_price
{
    price_unit unit = tokens;
    pricing_mode mode = static_pricing;
    int base_cost = 0;        // "service_price"
    int per_input_image = 0;  // "per_reference_image_price"

    bool operator==(usage_price const& o) const
    {
        return unit == o.unit && mode == o.mode && base_cost == o.base_cost && per_input_image == o.per_input_image;
    }
    bool operator!=(usage_price const& o) const { return !(*this == o); }
};

struct token_info
{
    // Stays false until a balance has been read, which tells real zeros from unset ones.
    bool valid = false;
    QString subscription;
    int used = 0;
    int limit = 0;
};

struct full_token_info : token_info
{
    QMap<QString, usage_price> prices; // keyed by model id

    // Replaces the balance and keeps the prices.
    full_token_info& operator=(token_info const& info)
    {
        // Assigns the inherited fields only. Assigning another full_token_info uses the implicit
        // copy and takes its prices as well.
        token_info::operator=(info);
        return *this;
    }
};

QDebug operator<<(QDebug debug, usage_price const& price);
QDebug operator<<(QDebug debug, token_info const& info);
QDebug operator<<(QDebug debug, full_token_info const& info);

} // namespace tl::api_proxy

// Must stand outside the namespace and after the complete types.
Q_DECLARE_METATYPE(tl::api_proxy::usage_price)
Q_DECLARE_METATYPE(tl::api_proxy::token_info)
Q_DECLARE_METATYPE(tl::api_proxy::full_token_info)
