#pragma once

// Colour profiles of FreeImage bitmaps through Little CMS: the profile a
// loaded image gets (embedded, else guessed from EXIF), the D50 check and
// conversion, transform building and small fixed-point helpers.

#include "tl/colour/cms_handles.h"

#include <FreeImage.h>

#include <QByteArray>
#include <QString>

namespace tl {

// The built-in AdobeRGB (1998) profile. Null (with a line on standard
// output) when the resource cannot be read.
cms_profile load_adobe_rgb_profile();

unsigned int cmsAdjustEndianess32(unsigned int v);
double cms15Fixed16toDouble(int v);
int cmsDoubleTo15Fixed16(double x);

// The serialised bytes of a profile (empty for none).
QByteArray icc_profile_bytes(cmsHPROFILE profile);

// Whether the bytes are Little CMS's built-in sRGB profile (the one files
// without a profile open with), made at any time: the creation date and the
// profile ID are not compared.
bool is_builtin_srgb_profile(QByteArray const& bytes);

// The EXIF tags that decide the fallback profile; null when absent.
struct exif_colour_tags
{
    const QString* color_space = nullptr;
    const QString* interop_index = nullptr;
};

// The profile of a freshly decoded bitmap: its embedded ICC block, else a
// guess from the tags (sRGB or AdobeRGB). `who` is the path or "Image" for
// the lines on debug_out. Always returns an open profile; `bytes` receives what
// the bitmap's ICC block must hold.
cms_profile determine_image_profile(FIBITMAP* dib, exif_colour_tags const& tags, QString const& who,
                                    QByteArray& bytes);

// Whether an ICC block's PCS illuminant is D50.
bool icc_block_is_d50(const FIICCPROFILE* block);

// Replaces the bitmap's ICC block by bytes (none when empty).
void set_icc_block(FIBITMAP* dib, QByteArray const& bytes);

// Builds the transforms between two profiles for the bitmap's pixel layout,
// with the console lines on failure; both are null when they cannot be made.
// Whatever the two held before is freed.
void create_transforms(cmsHPROFILE from, cmsHPROFILE to, unsigned bits_per_pixel, unsigned flags,
                       cms_transform& forward, cms_transform& reverse);

// Whether the bitmap has a layout the transforms handle: 32-bit FIT_BITMAP
// or FIT_RGBA16.
bool icc_transformable(FIBITMAP* dib);

// Applies a transform to every pixel of the bitmap in place; does nothing
// when the transform's pixel size is not the bitmap's.
void apply_transform_in_place(FIBITMAP* dib, cmsHTRANSFORM transform);

// The target of the conversion of non-D50 profiles: 0 sRGB, 1 AdobeRGB,
// anything else sRGB with a line on standard error.
cms_profile non_d50_target_profile(int fallback);

} // namespace tl
