#pragma once

#include <QtGlobal>

class QIODevice;

namespace tl {

// Whether the compressed metadata of a PNG, MNG or JNG stream (zTXt, iTXt,
// iCCP and compressed eXIf chunks, after the end chunk too) inflates to at
// most bound bytes in all, counted as ExifTool would inflate it. Reads from
// the device's start in small pieces and inflates no further than the bound.
// Other streams hold no such chunks and pass.
bool png_text_inflates_within(QIODevice& in, qint64 bound);

} // namespace tl
