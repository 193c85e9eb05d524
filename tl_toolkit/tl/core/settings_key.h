#pragma once

#include <QString>
#include <QVariant>

namespace tl::settings_key {

// A settings key together with the value a missing key reads as.
struct entry
{
    QString key;
    QVariant default_value;
};

} // namespace tl::settings_key
