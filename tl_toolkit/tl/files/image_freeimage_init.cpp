/*
 * Forwards the class's init() to the codec's shared FreeImage set-up.
 */
#include "tl/image/image_freeimage.h"

#include "tl/files/freeimage_codec.h"

namespace tl {

void image_freeimage::init()
{
    freeimage_init();
}

} // namespace tl
