#pragma once

#include <QString>

namespace tl {

// Moves a file or folder to the user's trash (the freedesktop Trash on
// Linux). On success, trashed_path (when given) receives its path in the
// trash; otherwise it is left alone.
bool move_to_trash(QString const& path, QString* trashed_path);

} // namespace tl
