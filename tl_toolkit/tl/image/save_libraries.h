#pragma once

namespace tl {

// The encoder an image save uses: fpng selects the fast PNG encoder for
// 4-byte-per-pixel FreeImage images; every other value selects FreeImage.
// The program's saves all pass freeimage.
enum class save_libraries : int
{
    freeimage = 1,
    fpng = 2,
};

} // namespace tl
