// The slot's mouse side: dragging it out, drops onto it, its context menu
// and copying its picture into the project folder.
#include "widget_reference.h"

#include "file_browser.h"
#include "generated_file_names.h"
#include "ref_image_host.h"
#include "tl/app/message_box.h"
#include "tl/files/checked_image_read.h"
#include "tl/files/new_file.h"
#include "tl/image/save_libraries.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// dragEnterEvent and dragMoveEvent both ask this, so they give the same answer. URLs count without
// a look at what they name; dropEvent decides that, so an accepted drag can still end in an
// ignored drop.
bool carriesPicture(const QMimeData* mime) { return mime && (mime->hasUrls() || tl::mime_offers_image(*mime)); }

} // namespace

bool widget_reference::setMimeUrlsToLocalFile(QMimeData* mime, const QString& path)
{
    const QFileInfo info(path);
    if (!mime || path.isEmpty() || !info.exists() || !info.isFile())
        return false;
    // The URL has to be absolute, because the receiving program may run in another working
    // directory.
    mime->setUrls({QUrl::fromLocalFile(info.absoluteFilePath())});
    return true;
}

void widget_reference::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave pressPos_ alone, so it stays the point of the last left press, from
    // which mouseMoveEvent measures.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressPos_ = event->pos();
    QPushButton::mousePressEvent(event);
}

void widget_reference::mouseMoveEvent(QMouseEvent* event)
{
    // For a move event Qt reports the held buttons in buttons(); button() is always NoButton
    // there.
    if ((event->buttons() & Qt::LeftButton) && hasImage()) {
        const QPointF d = event->localPos() - QPointF(pressPos_);
        const float distance = std::sqrt(float(d.x() * d.x() + d.y() * d.y()));
        // The distance has to be exceeded, not just reached: with a start distance of 10, a move
        // by (6, 8) gives exactly 10 and starts nothing, while (7, 8) gives about 10.6 and starts
        // the drag.
        if (distance > float(QApplication::startDragDistance()))
            startDrag();
    }
    QPushButton::mouseMoveEvent(event);
}

QString widget_reference::dragFile(QPointer<QTemporaryFile>& temporary)
{
    const QFileInfo loaded(filePath_);
    if (!filePath_.isEmpty() && loaded.exists())
        return filePath_;
    // An unpredictable name; the file goes with the application at the latest.
    auto* file = new QTemporaryFile(
        QDir(QDir::tempPath()).filePath(QStringLiteral("vireo_ref_%1_XXXXXX.jpg").arg(index_)), qApp);
    if (!file->open() || !picture_.save(file, "JPG", 90)) {
        // Deleting the object also removes a partly written file from disk.
        delete file;
        return QString();
    }
    // Closing flushes the picture to disk for the receiver; the file itself stays until the object
    // is deleted.
    file->close();
    temporary = file;
    return file->fileName();
}

// Needs a loaded picture, since the preview divides by its height; mouseMoveEvent checks
// hasImage() before the call. The call returns only when the drag has ended.
void widget_reference::startDrag()
{
    // Set before the drag runs, because a slot that gets the drop reads it in dropEvent while this
    // method is still waiting.
    widget_being_dragged = this;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture_.save(&buffer, "BMP");
    mime->setData(QStringLiteral("image/bmp"), bmp);
    QPointer<QTemporaryFile> temporary;
    // The result may be ignored: if no file can be had, the path is empty, no URL is set and the
    // drag carries only the BMP data.
    setMimeUrlsToLocalFile(mime, dragFile(temporary));
    drag->setMimeData(mime);

    // The preview fits a box of 200 by 200 with the proportions kept: 800x400 gives r = 2 and
    // 200x100, 300x600 gives r = 0.5 and 100x200. A very narrow picture such as 1x1000 would come
    // out 0 wide, so each side is raised to at least 1.
    const double r = double(picture_.width()) / double(picture_.height());
    const int w = int(r > 1 ? 200 : r * 200);
    const int h = int(r > 1 ? 200 / r : 200);
    drag->setPixmap(QPixmap::fromImage(picture_.scaled_fast(std::max(w, 1), std::max(h, 1))));

    // The drag is a child of the slot and is deleted with it if the slot goes while the drag runs;
    // the guard is null then.
    QPointer<QDrag> guard(drag);
    if (run_drag)
        run_drag(*drag);
    else
        drag->exec(Qt::CopyAction);
    if (guard)
        guard->deleteLater();
    // The drop target may still read the file after the drag; the timer
    // belongs to the file, so it fires also when the slot is gone.
    if (temporary)
        QTimer::singleShot(drag_file_lifetime_ms, Qt::CoarseTimer, temporary.data(), &QObject::deleteLater);
    // Without this reset a later drop from another program would be taken for a copy between
    // slots.
    widget_being_dragged = nullptr;
}

void widget_reference::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesPicture(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void widget_reference::dragMoveEvent(QDragMoveEvent* event)
{
    if (carriesPicture(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void widget_reference::dropEvent(QDropEvent* event)
{
    // This has to come before the URLs: a slot's drag carries a file URL too, perhaps of a JPEG
    // made just for the drag, and the drop would load that file instead of copying the slot.
    if (widget_being_dragged && widget_being_dragged->hasImage()) {
        copy_from(widget_being_dragged);
        event->accept();
        return;
    }
    const QMimeData* mime = event->mimeData();
    if (!mime) {
        event->ignore();
        return;
    }
    if (mime->hasUrls()) {
        // Only the first URL is used. An empty list or a URL that is no local file, such as a web
        // link, gives an empty path, and the image data below gets its turn.
        const QString path = mime->urls().value(0).toLocalFile();
        if (!path.isEmpty()) {
            loadImage(path);
            event->accept();
            return;
        }
    }
    if (tl::mime_offers_image(*mime)) {
        // Through the same check as a file; a picture it refuses is ignored.
        const QImage dropped = tl::read_mime_image_checked(*mime);
        if (dropped.isNull()) {
            event->ignore();
            return;
        }
        tl::image_unified<tl::image_crossbreed> image(dropped.convertToFormat(QImage::Format_ARGB32));
        loadImageInternal(image, true);
        // Dropped image data has no file. A path left from an earlier picture would make dragFile
        // and save_to_project_folder hand out that older file.
        filePath_.clear();
        event->accept();
        return;
    }
    event->ignore();
}

QMenu* widget_reference::createContextMenu()
{
    if (!hasImage())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral("QMenu {background-color:rgb(40,40,40);}QMenu::item:selected{background-color:"
                                       "rgb(77,77,77);color:rgb(255,255,255);}"));
    menu->addAction(tr("Show in View"), this, &widget_reference::show_in_view);
    const QFileInfo file(filePath_);
    if (!filePath_.isEmpty() && file.exists()) {
        menu->addAction(tr("Show in File Browser"), this, [this] {
            // Checked again because the action runs later, when the slot may no longer have a
            // file.
            if (!filePath_.isEmpty())
                platform::reveal_in_file_browser(QFileInfo(filePath_).absoluteFilePath());
        });
    }
    menu->addAction(tr("Copy to project folder"), this, &widget_reference::save_to_project_folder);
    return menu;
}

void widget_reference::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu();
    if (!menu) {
        event->ignore();
        return;
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

QString widget_reference::save_to_project_folder() const
{
    ref_image_host* h = host();
    const QString folder = h ? h->reference_project_folder() : QString();
    // No project folder or an empty slot gives an empty path without a message; only a failed
    // write below shows one.
    if (folder.isEmpty() || !hasImage())
        return {};
    // A file the slot was loaded from is copied unchanged, under its own name.
    const QFileInfo file(filePath_);
    QString base = QStringLiteral("ref%1").arg(index_);
    QString extension = QStringLiteral("jpg");
    const bool copy = !filePath_.isEmpty() && file.isFile();
    // The name is split at its first dot: "tree.old.png" gives base "tree" and extension
    // "old.png". A name like ".png" has no base, so "ref3.jpg" would stay for index 3.
    const QFileInfo named(copy ? file.fileName() : QFileInfo(originalFileName()).fileName());
    // Only the name part of the remembered name is used, inside the folder.
    if (!named.fileName().isEmpty() && !named.baseName().isEmpty()) {
        base = named.baseName();
        if (!named.completeSuffix().isEmpty())
            extension = named.completeSuffix();
    }
    const tl::image_unified<tl::image_freeimage> image = copy ? tl::image_unified<tl::image_freeimage>()
                                                               : getImageAsFreeimage();
    QString error;
    const QString path = tl::write_new_file_under_free_name(
        folder, base, extension,
        [&](tl::new_file& temp) {
            if (copy) {
                QFile in(filePath_);
                return in.open(QIODevice::ReadOnly) && temp.write(in.readAll());
            }
            // The format is the last part of the extension only: "old.png" becomes "x.old.png",
            // whose suffix is "png".
            const QString format = QFileInfo(QStringLiteral("x.") + extension).suffix();
            return image && image.save(temp.path(), format, -1, tl::save_libraries::freeimage,
                tl::image_save_options::with_tags());
        },
        &error);
    if (path.isEmpty())
        tl::message_box::critical(window(), QCoreApplication::translate("MainWindow", "Save Image Failed"),
                                  QCoreApplication::translate("MainWindow", "The image could not be saved to:\n\n%1")
                                      .arg(QDir::toNativeSeparators(
                                          QDir(folder).filePath(base + QLatin1Char('.') + extension))));
    return path;
}
