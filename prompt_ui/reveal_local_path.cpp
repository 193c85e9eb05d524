/*
 * Shows an existing path in the system file browser, or warns when nothing is there; an empty path
 * is silently ignored.
 */
#include "reveal_local_path.h"

#include "file_browser.h"
#include "tl/app/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tl {

void revealLocalPathInSystemFileBrowser(QWidget* parent, const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // Folders pass too, while a link to a missing target counts as missing.
    if (info.exists()) {
        platform::reveal_in_file_browser(info.absoluteFilePath());
        return;
    }
    tl::message_box::warning(parent, QCoreApplication::translate("QObject", "Quick Start"),
                         QCoreApplication::translate("QObject", "File does not exist:\n%1").arg(path),
                         QMessageBox::Ok);
}

} // namespace tl
