#pragma once

#include <QString>
#include <QStringList>

namespace vireo {

// Environment variables that point the program at other services than the
// build values, e.g. local stand-ins.
inline constexpr char account_root_variable[] = "VIREO_ACCOUNT_ROOT";
inline constexpr char proxy_root_variable[] = "VIREO_PROXY_ROOT";

// Why credentials may not be sent to root; empty when they may: an https
// root, or an http one whose host is this computer (127.0.0.0/8, ::1,
// localhost), as the local stand-ins are.
QString service_root_refusal(QString const& root);

// The account service root: VIREO_ACCOUNT_ROOT when set, else the build value;
// empty when the variable names a refused root, so nothing is sent there.
QString account_service_root();
// The AI proxy root: VIREO_PROXY_ROOT when set, else the build value; empty
// when the variable names a refused root.
QString ai_proxy_root();

// One message per root variable whose value is refused, each also logged as
// critical; the program does not start when there is one.
QStringList refused_service_root_variables();

} // namespace vireo
