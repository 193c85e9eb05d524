#include "tl/files/checked_image_read.h"

#include "tl/files/image_header_check.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace tl {

namespace {

// The FreeImage format whose header check judges a file Qt reads as format.
FREE_IMAGE_FORMAT checked_format(QByteArray const& format)
{
    static const struct
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
    } formats[] = {
        {"png", FIF_PNG}, {"jpeg", FIF_JPEG}, {"jpg", FIF_JPEG}, {"tif", FIF_TIFF}, {"tiff", FIF_TIFF},
        {"bmp", FIF_BMP}, {"gif", FIF_GIF}, {"pbm", FIF_PBMRAW}, {"pgm", FIF_PGMRAW}, {"ppm", FIF_PPMRAW},
        {"ico", FIF_ICO}, {"tga", FIF_TARGA}, {"webp", FIF_WEBP}, {"psd", FIF_PSD}, {"hdr", FIF_HDR},
    };
    for (const auto& f : formats)
        if (format == f.name)
            return f.fif;
    return FIF_UNKNOWN;
}

QImage read_checked(QIODevice& in)
{
    if (!checked_image_header(in) || !in.seek(0))
        return QImage();
    QImageReader reader(&in);
    return reader.read();
}

} // namespace

bool checked_image_header(QIODevice& in, QByteArray* format)
{
    if (format)
        format->clear();
    if (!in.seek(0))
        return false;
    QImageReader reader(&in);
    const QByteArray name = reader.format().toLower();
    if (name.isEmpty() || !reader.canRead())
        return false;
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > image_pixels_max)
        return false;
    const FREE_IMAGE_FORMAT fif = checked_format(name);
    if (fif != FIF_UNKNOWN && !image_header_fits(fif, in))
        return false;
    if (format)
        *format = name;
    return true;
}

QImage read_image_checked(QString const& path)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read_checked(file);
}

QImage read_image_checked(QByteArray const& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return read_checked(buffer);
}

} // namespace tl
