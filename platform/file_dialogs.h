#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace platform {

// The start path that opens a file or folder dialog inside a folder. The
// macOS panels open inside a folder only when given a file in it, whose name
// they then show in their name field; elsewhere the dialogs open in the
// folder itself, or its nearest existing parent, and keep the name field
// empty.
QString file_dialog_start_in(const QString& folder);

// A folder chooser opened inside folder; accepting it without a click takes
// the folder shown. The caller owns the dialog and runs it.
QFileDialog* make_folder_dialog(QWidget* parent, const QString& title, const QString& folder);

} // namespace platform
