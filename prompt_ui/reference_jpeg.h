#pragma once

#include "tl/image/image_unified.h"

#include <QByteArray>

// The JPEG a reference picture is stored and sent as: 24-bit colour (8-bit
// grey stays grey), quality 85 with 4:1:1 chroma subsampling, the image's ICC
// profile kept. Empty when the image is empty or encoding fails.
QByteArray encodeReferenceJpeg(const tl::image_unified<tl::image_freeimage>& image);
