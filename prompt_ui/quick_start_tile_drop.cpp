// Image drops on a Quick Start card: a new thumbnail for its prompt.
#include "quick_start_tile_widget.h"

#include "tl/files/checked_image_read.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

// Decides from the offered formats and file names alone, without decoding, since it runs on every
// drag move. One matching local file is enough, and lower-casing the suffix lets "photo.JPG" pass.
bool QuickStartTileWidget::mimeCarriesImage(const QMimeData* mime)
{
    if (!mime)
        return false;
    if (tl::mime_offers_image(*mime))
        return true;
    static const QStringList suffixes = {QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("bmp"),  QStringLiteral("gif"), QStringLiteral("webp"),
                                         QStringLiteral("tiff"), QStringLiteral("tif")};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && suffixes.contains(QFileInfo(url.toLocalFile()).suffix().toLower()))
            return true;
    }
    return false;
}

// Tries the image data first, then takes the first local file that decodes. Suffixes are not
// looked at here, and a null image means that nothing could be read.
QImage QuickStartTileWidget::imageFromMime(const QMimeData* mime)
{
    if (!mime)
        return QImage();
    // Pictures go through the same check as the card's own.
    if (tl::mime_offers_image(*mime)) {
        const QImage image = tl::read_mime_image_checked(*mime);
        if (!image.isNull())
            return image;
    }
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QImage image = tl::read_image_checked(url.toLocalFile());
        if (!image.isNull())
            return image;
    }
    return QImage();
}

// A card without a prompt file has nothing to attach a thumbnail to, so it refuses the drag.
bool QuickStartTileWidget::acceptsDrag(const QMimeData* mime) const
{
    return m_editingEnabled && !m_jsonPath.isEmpty() && mimeCarriesImage(mime);
}

void QuickStartTileWidget::setDropHighlight(bool on)
{
    m_dropHighlight = on;
    m_thumbnail->setStyleSheet(on ? QStringLiteral("background-color: rgb(62, 62, 62);border-radius: 4px;border: 2px "
                                                   "dashed rgb(160, 160, 160);")
                                  : thumbnailSheet());
}

// Qt sends the later move and drop events only to a widget that accepted the enter event.
void QuickStartTileWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropHighlight(true);
}

void QuickStartTileWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QuickStartTileWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropHighlight(false);
    QFrame::dragLeaveEvent(event);
}

void QuickStartTileWidget::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the highlight has to be cleared here.
    setDropHighlight(false);
    if (m_jsonPath.isEmpty()) {
        event->ignore();
        return;
    }
    const QImage image = imageFromMime(event->mimeData());
    // The drag test went by names and formats only, so a file that passed it may still fail to
    // decode; the drop is then refused.
    if (image.isNull()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The card keeps its current picture; the new one shows once a receiver sets it.
    emit thumbnailChangeRequested(image);
}
