#pragma once

#include <QImage>
#include <QString>

namespace quick_start_thumbnail {

// The card picture of a Quick Start prompt: the image scaled to cover
// 800x450, centre-cropped, and encoded as a PNG (images with alpha) or JPEG
// data URL. errorText may be null; it is left alone on success.
bool encodeDataUrl(const QImage& image, QString* dataUrl, QString* errorText);

} // namespace quick_start_thumbnail
