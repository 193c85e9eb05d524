/*
 * Forwards image_freeimage::init() to freeimage_init() and keeps no state itself.
 */
#include "tl/image_freeimage.h"

#include "tl/freeimage_codec.h"

namespace tl {

void image_freeimage::init()
{
    freeimage_init();
}

} // namespace tl
