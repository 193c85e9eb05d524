/*
 * Builds a column of library entries below a heading and runs it as a modal window. The
 * constructor puts in the Qt entry, callers append more with add_library, and exec then sizes the
 * window to what has been added. Because the window is deleted when exec ends, it has to be
 * created with new.
 */
#include "tl/widgets/dialog_3rd_part_lib_info.h"

#include "tl/widgets/library_versions.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tl {

dialog_3rd_part_lib_info::dialog_3rd_part_lib_info(QWidget* parent)
    : QDialog(parent)
{
    // One window per click would pile up hidden under the parent otherwise.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About 3rd party libraries"));
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(47,47,47); color:rgb(198,213,210);}"));
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(10);
    auto* header = new QLabel(
        tr("%1 uses the following open source and/or 3rd party libraries:").arg(QGuiApplication::applicationDisplayName()));
    header->setStyleSheet(QStringLiteral("font-size:16px;"));
    layout->addWidget(header);
    // Needs the layout and heading in place; entries appear in the order they are added.
    add_library({QStringLiteral("Qt ") + qt_runtime_version(),
        tr("This software dynamically links to Qt which is licensed under the LGPL license.\n"
           "The Qt source code is available at https://download.qt.io/archive/qt/"),
        QString()});
}

void dialog_3rd_part_lib_info::add_library(const library_info& info)
{
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(5);
    auto* name = new QLabel(info.name);
    name->setStyleSheet(QStringLiteral("font-size:14px; font-weight:bold;"));
    block->addWidget(name);
    auto* text = new QLabel(info.text);
    text->setStyleSheet(QStringLiteral("font-size:12px;"));
    block->addWidget(text);
    if (!info.license_resource.isEmpty()) {
        auto* license = new QTextEdit;
        license->setReadOnly(true);
        QFile file(info.license_resource);
        // A resource that cannot be opened is reported inside the text box, so the entry still
        // appears.
        if (file.open(QIODevice::ReadOnly))
            license->setPlainText(QString::fromUtf8(file.readAll()));
        else
            license->setPlainText(QStringLiteral("Could not open license text resource at ") + info.license_resource);
        block->addWidget(license);
    }
    // The labels were made without a parent; adding the block to the window's layout makes the
    // window own them.
    layout->addLayout(block);
}

int dialog_3rd_part_lib_info::exec()
{
    // Measured here and not in the constructor, so that entries added in between count.
    setFixedSize(sizeHint());
    // Deletes the window on its way out: nothing of it is used afterwards.
    return QDialog::exec();
}

} // namespace tl
