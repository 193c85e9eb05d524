// Writes the AdobeRGB (1998) ICC profile of the toolkit's resources, made
// with Little CMS from the colour space's published definition: D65 white
// point, the primaries below and a pure power curve of 563/256.

#include "tl/colour/cms_handles.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.icc>\n", argv[0]);
        return 2;
    }
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    const tl::cms_tone_curve gamma(cmsBuildGamma(nullptr, 563.0 / 256.0));
    cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
    const tl::cms_profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    if (!profile)
        return 1;
    cmsSetProfileVersion(profile.get(), 2.1);
    const tl::cms_mlu description(cmsMLUalloc(nullptr, 1));
    cmsMLUsetASCII(description.get(), "en", "US", "Adobe RGB (1998)");
    const tl::cms_mlu copyright(cmsMLUalloc(nullptr, 1));
    cmsMLUsetASCII(copyright.get(), "en", "US", "No copyright, use freely");
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description.get());
    cmsWriteTag(profile.get(), cmsSigCopyrightTag, copyright.get());
    cmsMD5computeID(profile.get());
    return cmsSaveProfileToFile(profile.get(), argv[1]) ? 0 : 1;
}
