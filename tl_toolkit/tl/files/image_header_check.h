#pragma once

#include <FreeImage.h>

#include <QByteArray>

class QIODevice;

namespace tl {

// Whether an image file that FreeImage would read as format fif can hold the
// pixels its header claims. FreeImage's readers of uncompressed formats size
// their bitmap from the header alone: a few bytes claiming a large picture
// cost gigabytes, and some such headers crash them. Formats without a check
// here, and headers a check cannot tell, pass: FreeImage judges those. Reads
// the device from its start.
bool image_header_fits(FREE_IMAGE_FORMAT fif, QIODevice& in);
bool image_header_fits(FREE_IMAGE_FORMAT fif, QByteArray const& data);

} // namespace tl
