#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace vireo_test {

// The file bytes of an image in the given format (quality -1: the format's default).
inline QByteArray image_bytes(QImage const& image, char const* format = "PNG", int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace vireo_test
