#pragma once

#include "ai_model_info.h"

#include <QVector>

namespace tl::api_proxy {

struct catalogue_entry
{
    QString id; // 40 lower-case hexadecimal digits
    ai_model_info info;
};

// The 42 models the proxy forwards to, in build order; made once per process.
QVector<catalogue_entry> const& model_catalogue();

} // namespace tl::api_proxy
