#pragma once

#include <QObject>

// Enumerations of the proxy client whose value names Qt can print.
namespace tl::api_proxy {
Q_NAMESPACE

enum price_unit : qint32 { tokens = 0, credits = 1 };
Q_ENUM_NS(price_unit)

enum pricing_mode : qint32 { static_pricing = 0, dynamic_pricing = 1 };
Q_ENUM_NS(pricing_mode)

enum class ai_model_type : int { image = 0, text = 1, upscale_image = 2 };
Q_ENUM_NS(ai_model_type)

} // namespace tl::api_proxy
