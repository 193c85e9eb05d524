#pragma once

#include <QColor>
#include <QString>

namespace tl {

// The settings of the image views, each key with its default in one place.
namespace view_settings {

// "last_image_load_path": the folder of the image area's load dialog;
// default the user's pictures folder.
QString last_image_load_path();
void set_last_image_load_path(const QString& folder);

// "view_background_color": the image view's background, stored as a colour.
// Older settings hold a number (a grey level 0 ... 255), which still reads.
// Default grey 64.
QColor view_background_color();
void set_view_background_color(const QColor& colour);

} // namespace view_settings

} // namespace tl
