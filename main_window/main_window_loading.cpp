// Loading images: files, folders, clipboard and drops.
#include "main_window.h"

#include "tl/widgets/widget_image_area.h"

#include <QStackedWidget>

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>

void MainWindow::do_load_image(QString const& path, bool) { load_image(path); }

void MainWindow::load_image(QString const& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile() || !image_area)
        return;
    if (view_stack)
        view_stack->setCurrentIndex(0);
    relative_zoom_push();
    bool const was_fitted = view_fitted;
    if (!image_area->load_image(path))
        return;
    image_current_path = path;
    set_viewed_reference_image(-1);
    display_suppressed = true;
    zoom_to_fit();
    display_suppressed = false;
    if (!was_fitted) {
        relative_zoom_pop();
        view_fitted = false;
    }
    update_image(QRect());
}

void MainWindow::load_mime(QMimeData const* mime, Qt::KeyboardModifiers)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return;
    do_load_image(mime->urls().first().toLocalFile(), false);
}

void MainWindow::setFileDragHovering(bool) {}

void MainWindow::updateFileDragCopyCursorFromModifiers() {}

void MainWindow::applyIncomingFileDropAction(QDropEvent* event) { event->setDropAction(Qt::CopyAction); }

void MainWindow::clearFileDragCopyCursor() {}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void MainWindow::dragLeaveEvent(QDragLeaveEvent*) {}

void MainWindow::dropEvent(QDropEvent* event)
{
    load_mime(event->mimeData(), event->keyboardModifiers());
    event->acceptProposedAction();
}
