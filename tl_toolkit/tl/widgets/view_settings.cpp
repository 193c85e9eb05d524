/*
 * Keeps the last image folder and the view's background colour in the application's settings. Each
 * call opens a default QSettings, so the organisation and application names must be set before the
 * first one.
 */
#include "tl/widgets/view_settings.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace tl::view_settings {

namespace {
const QString load_path_key = QStringLiteral("last_image_load_path");
const QString background_key = QStringLiteral("view_background_color");
constexpr int background_default = 64;
} // namespace

QString last_image_load_path()
{
    return QSettings()
        .value(load_path_key, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .toString();
}

void set_last_image_load_path(const QString& folder) { QSettings().setValue(load_path_key, folder); }

QColor view_background_color()
{
    const QVariant stored = QSettings().value(background_key);
    if (!stored.isValid())
        return QColor(background_default, background_default, background_default);
    // The exact type is checked because a string also counts as convertible to QColor, and a
    // stored "64" has to reach the number branch below.
    if (stored.canConvert<QColor>() && stored.userType() == QMetaType::QColor)
        return stored.value<QColor>();
    bool ok = false;
    const double grey = stored.toDouble(&ok);
    if (ok) {
        // A number is a grey level: 300 becomes 255 and -5 becomes 0.
        const int g = std::clamp(int(grey), 0, 255);
        return QColor(g, g, g);
    }
    const QColor named(stored.toString());
    return named.isValid() ? named : QColor(background_default, background_default, background_default);
}

void set_view_background_color(const QColor& colour) { QSettings().setValue(background_key, colour); }

} // namespace tl::view_settings
