/*
 * Gives each request outcome a fixed text and sets up the objects that hold a request's result and
 * its state between attempts.
 */
#include "api_result.h"

api_result::api_result(QObject* parent)
    : QObject(parent)
{
}

QString api_result::error_string(api_error code)
{
    // There is no default case, so a compiler can warn about an enumerator without a text.
    switch (code) {
    case api_error_none: return QStringLiteral("No error");
    case api_error_network: return QStringLiteral("Network error");
    case api_error_timeout: return QStringLiteral("Timeout");
    case api_error_api_disabled: return QStringLiteral("API Disabled");
    case api_error_invalid_reply: return QStringLiteral("Invalid server reply");
    case api_error_not_authorized: return QStringLiteral("Not authorized");
    case api_error_internal_server: return QStringLiteral("Internal server error");
    }
    return QStringLiteral("Unknown error");
}

api_request_context::api_request_context(QObject* parent)
    : QObject(parent)
{
}
