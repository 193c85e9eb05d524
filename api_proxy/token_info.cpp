/*
 * Prints prices and token balances to QDebug for log output, with both balance types sharing
 * print_balance().
 */
#include "token_info.h"

#include <QDebug>
#include <QMetaEnum>

namespace tl::api_proxy {

namespace {

template<typename E>
char const* enum_name(E value)
{
    // valueToKey() returns null for a number that is no enumerator; the "?" keeps that null out of
    // the stream.
    char const* key = QMetaEnum::fromType<E>().valueToKey(int(value));
    return key ? key : "?";
}

// Leaves the "<" open: each caller closes it, so the full variant can append its prices.
QDebug& print_balance(QDebug& debug, token_info const& info)
{
    debug << "TokenInfo<subscription=" << info.subscription << ", used=" << info.used << ", limit=" << info.limit;
    return debug;
}

} // namespace

QDebug operator<<(QDebug debug, usage_price const& price)
{
    // Restores the caller's spacing when the operator returns, since nospace() would otherwise
    // stick.
    QDebugStateSaver saver(debug);
    debug.nospace() << "UsagePrice<unit=" << enum_name(price.unit) << ", mode=" << enum_name(price.mode)
                    << ", base_cost=" << price.base_cost << ", per_input_image=" << price.per_input_image << ">";
    return debug;
}

QDebug operator<<(QDebug debug, token_info const& info)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    print_balance(debug, info) << ">";
    return debug;
}

QDebug operator<<(QDebug debug, full_token_info const& info)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    print_balance(debug, info) << ">, prices=" << info.prices;
    return debug;
}

} // namespace tl::api_proxy
