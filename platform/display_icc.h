#pragma once

#include <QByteArray>

namespace platform {

// ICC data of the primary display: on X11 the root window's "_ICC_PROFILE"
// property (as colour managers set it); empty when there is none or no X
// display can be reached (the display then counts as sRGB). An empty
// `display_name` means the DISPLAY environment variable.
QByteArray primary_display_icc(const QByteArray& display_name = QByteArray());

// ICC data of screen n: X11 colour managers keep one profile per screen in
// "_ICC_PROFILE" (screen 0) and "_ICC_PROFILE_<n>".
QByteArray display_icc_for_screen(int screen, const QByteArray& display_name = QByteArray());

} // namespace platform
