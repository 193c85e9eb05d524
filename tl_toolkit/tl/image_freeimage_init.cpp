#include "tl/image_freeimage.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <cstdlib>
#include <iostream>

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, char const* message)
{
    std::cerr << std::endl;
    char const* name = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
    std::cerr << "FreeImage Error (fif=" << int(fif) << ", format=" << (name ? name : "Unknown") << " Format): '"
              << (message ? message : "") << "'" << std::endl;
}

void LCMS2ErrorHandler(cmsContext, cmsUInt32Number code, char const* text)
{
    std::cerr << "LCMS2 Error (" << code << "): " << (text ? text : "") << std::endl;
}

namespace tl {

void image_freeimage::init()
{
    static bool const done = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(FreeImageErrorHandler);
        cmsSetLogErrorHandler(LCMS2ErrorHandler);
        std::atexit([] { FreeImage_DeInitialise(); });
        return true;
    }();
    (void)done;
}

} // namespace tl
