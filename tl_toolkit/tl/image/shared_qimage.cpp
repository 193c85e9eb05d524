/*
 * Keeps a QImage behind a shared pointer, so copies of a filled holder refer to the same pixels
 * and a change made through image() shows in each of them. Measuring, converting and saving go
 * through image(), which creates an empty QImage on demand, so a default-constructed holder needs
 * no null check. A conversion returns a new holder with a QImage of its own.
 */
#include "tl/image/shared_qimage.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace tl {

shared_qimage::shared_qimage(QString const& path) : image_(std::make_shared<QImage>(path)) {}

shared_qimage::shared_qimage(QSize size, QImage::Format format) : image_(std::make_shared<QImage>(size, format))
{
    // A failed allocation shows as a null QImage, but 0 x 0 gives a null image too, so that size
    // passes without a message.
    if (image_->isNull() && !(size.width() == 0 && size.height() == 0)) {
        QMessageBox::critical(
            nullptr, QCoreApplication::translate("tl::shared_qimage", "Out Of Memory while creating an image."),
            QCoreApplication::translate("tl::shared_qimage",
                                        "There seems to be not enough usable memory.\nYou can work with smaller "
                                        "images or use a 64-bit version of this program to avoid this problem. %1 %2")
                .arg(size.width())
                .arg(size.height()),
            QMessageBox::Ok);
        return;
    }
    image_->fill(0);
}

QImage& shared_qimage::image()
{
    // Copies taken while the pointer is still null do not share the image made here.
    if (!image_)
        image_ = std::make_shared<QImage>();
    return *image_;
}

int shared_qimage::width() { return image().width(); }
int shared_qimage::height() { return image().height(); }

shared_qimage shared_qimage::converted(QImage::Format format, Qt::ImageConversionFlags flags)
{
    shared_qimage result;
    result.image_ = std::make_shared<QImage>(image().convertToFormat(format, flags));
    return result;
}

shared_qimage shared_qimage::converted(QImage::Format format, QVector<QRgb> const& colors,
                                       Qt::ImageConversionFlags flags)
{
    shared_qimage result;
    result.image_ = std::make_shared<QImage>(image().convertToFormat(format, colors, flags));
    return result;
}

bool shared_qimage::save(QString const& path, char const* format, int quality)
{
    return image().save(path, format, quality);
}

} // namespace tl
