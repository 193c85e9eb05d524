#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace platform {

QString file_dialog_start_in(const QString& folder)
{
#ifdef Q_OS_MACOS
    return QDir(folder).filePath(QStringLiteral("dummy.file"));
#else
    return folder;
#endif
}

QFileDialog* make_folder_dialog(QWidget* parent, const QString& title, const QString& folder)
{
    auto* dialog = new QFileDialog(parent, title, file_dialog_start_in(folder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return dialog;
}

} // namespace platform
