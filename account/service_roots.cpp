#include "service_roots.h"

#include "build_config.h"

namespace vireo {

namespace {

QString root_from(char const* variable, char const* build_value)
{
    QString const value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromLatin1(build_value) : value;
}

} // namespace

QString account_service_root()
{
    return root_from(account_root_variable, build_config::account_service_root);
}

QString ai_proxy_root()
{
    return root_from(proxy_root_variable, build_config::ai_proxy_root);
}

} // namespace vireo
