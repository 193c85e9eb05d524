#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

QString file_dialog_start_in(const QString& folder)
{
#ifdef Q_OS_MACOS
    return QDir(folder).filePath(QStringLiteral("dummy.file"));
#else
    // A folder that is gone (or not made yet, as a fresh Pictures folder) would
    // land in the name field: open its nearest existing parent instead.
    QString path = QDir::cleanPath(folder);
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return QFileInfo(path).isDir() ? path : folder;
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
