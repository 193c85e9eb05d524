#pragma once

#include <FreeImage.h>

namespace tl {

// Registers the program's RAW format with FreeImage in place of FreeImage's
// own one (which is disabled) and returns its format number. Called once by
// the FreeImage set-up.
FREE_IMAGE_FORMAT register_raw_plugin();

// The format number of the program's RAW format (FIF_UNKNOWN before set-up).
FREE_IMAGE_FORMAT freeimage_raw_format();

} // namespace tl
