// The visualizer panel's outside picture: a file chosen with "Upload Image",
// decoded away from the window's thread, or the main window's picture, as
// the starting point of a search by picture.
#include "visualizer_widget.h"

#include "visualizer_settings_keys.h"

#include "tl/app/message_box.h"
#include "tl/files/background_picture_reader.h"
#include "tl/files/freeimage_file_extensions.h"
#include "tl/image/image_unified.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace keys = visualizer_settings_keys;

QSize VisualizerWidget::customerPictureSize(QSize size)
{
    constexpr int short_side = 518;
    // A thin picture is not blown up beyond this long side: 3000 x 2 would
    // otherwise take gigabytes.
    constexpr int long_side_max = 4096;
    int const w = size.width(), h = size.height();
    if (w < 1 || h < 1)
        return QSize();
    if (std::min(w, h) == short_side && std::max(w, h) <= long_side_max)
        return size;
    double const s = std::min(double(short_side) / std::min(w, h), double(long_side_max) / std::max(w, h));
    QSize const scaled(qRound(w * s), qRound(h * s));
    return scaled.width() >= 1 && scaled.height() >= 1 ? scaled : QSize();
}

QImage VisualizerWidget::customerPictureFromFile(QString const& path)
{
    QImage picture;
    {
        tl::image_unified<tl::image_freeimage> const loaded(path, tl::image_load_options::upright());
        if (!loaded)
            return QImage();
        picture = loaded.to_crossbreed();
    }
    // Scaled here, so that the window's thread gets the picture it searches with.
    QSize const size = customerPictureSize(picture.size());
    if (!size.isEmpty() && size != picture.size())
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void VisualizerWidget::loadCustomerImage(QImage const& image)
{
    dropUploadInProgress();
    if (image.isNull()) {
        dropCustomerImage();
        setCurrentId(QString());
        clearCurrentImage();
        return;
    }
    QSize const size = customerPictureSize(image.size());
    // The current picture stays when this one cannot be used.
    if (size.isEmpty()) {
        tl::message_box::warning(this, tr("Picture Not Usable"),
                                 tr("A picture of %1 x %2 pixels cannot be used to find similar images.")
                                     .arg(image.width())
                                     .arg(image.height()));
        return;
    }
    QImage const scaled =
        size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    customerImage_ = scaled;
    setCurrentId(QString());
    setCurrentImageFromPixmap(QPixmap::fromImage(scaled));
    requestSimilarityFromCustomerImage();
}

void VisualizerWidget::onUploadImageClicked()
{
    QString start = QSettings().value(keys::kLastOpenPath).toString().trimmed();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty())
        start = QDir::homePath();
    QString const caption = tr("Load Customer Image");
    QString const filter = tr("All Supported Image Files") + QStringLiteral(" (") +
                           tl::freeimage_file_extensions::filter_normal().join(QLatin1Char(' ')) + QStringLiteral(")");
    QString const path = choose_file ? choose_file(window(), caption, start, filter)
                                     : QFileDialog::getOpenFileName(window(), caption, start, filter);
    if (path.isEmpty())
        return;
    QString const folder = QFileInfo(path).absolutePath();
    if (!folder.isEmpty())
        QSettings().setValue(keys::kLastOpenPath, folder);
    // A large picture takes seconds to decode; the panel stays usable and
    // shows that it is busy meanwhile. A later choice replaces this one.
    dropUploadInProgress();
    uploadPath_ = path;
    uploadRequest_ = uploadReader_->read_async([path] { return customerPictureFromFile(path); });
    setCursor(Qt::BusyCursor);
}

void VisualizerWidget::onUploadRead(quint64 request, QImage const& picture)
{
    if (request != uploadRequest_)
        return;
    uploadRequest_ = 0;
    unsetCursor();
    if (picture.isNull()) {
        tl::message_box::warning(
            this, tr("Picture Not Usable"),
            tr("The file could not be read as a picture:\n\n%1").arg(QDir::toNativeSeparators(uploadPath_)));
        return;
    }
    loadCustomerImage(picture);
}

void VisualizerWidget::dropUploadInProgress()
{
    if (uploadRequest_ == 0)
        return;
    uploadReader_->cancel();
    uploadRequest_ = 0;
    unsetCursor();
}
