#pragma once

#include <QString>

namespace vireo {

// Environment variables that point the program at other services than the
// build values, e.g. local stand-ins.
inline constexpr char account_root_variable[] = "VIREO_ACCOUNT_ROOT";
inline constexpr char proxy_root_variable[] = "VIREO_PROXY_ROOT";

// The account service root: VIREO_ACCOUNT_ROOT when set, else the build value.
QString account_service_root();
// The AI proxy root: VIREO_PROXY_ROOT when set, else the build value.
QString ai_proxy_root();

} // namespace vireo
