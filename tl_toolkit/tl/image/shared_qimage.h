#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace tl {

// Holder of one QImage behind a shared pointer, used by the plain stores' file
// constructors and saving. Every operation first makes an empty QImage when
// the holder has none.
class shared_qimage
{
public:
    shared_qimage() = default;
    explicit shared_qimage(QString const& path);
    // Filled with 0 (transparent black); reports when memory ran out.
    shared_qimage(QSize size, QImage::Format format);

    int width();
    int height();
    QImage& image();
    shared_qimage converted(QImage::Format format, Qt::ImageConversionFlags flags = Qt::AutoColor);
    shared_qimage converted(QImage::Format format, QVector<QRgb> const& colors,
                            Qt::ImageConversionFlags flags = Qt::AutoColor);
    bool save(QString const& path, char const* format = nullptr, int quality = -1);

private:
    std::shared_ptr<QImage> image_;
};

} // namespace tl
