#pragma once

#include <QtGlobal>

namespace tl {

// Whether a TARGA file of file_size bytes whose first bytes are given can hold
// what its header claims. FreeImage's reader sizes its buffers from the header
// alone: a few bytes claiming a large picture cost gigabytes, and some such
// headers crash it. A header that cannot be told (an image type it does not
// know) passes; FreeImage judges those.
bool targa_data_fits(const unsigned char* head, qint64 head_size, qint64 file_size);

} // namespace tl
