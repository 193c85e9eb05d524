#pragma once

// A whole image load at bitmap level: decode, depth check, profile,
// normalised pixel layout, ICC block, D50 check and the transforms to sRGB.
// The FreeImage-backed image takes the result over.

#include "tl/colour/image_icc.h"

#include <FreeImage.h>

#include <QByteArray>
#include <QSize>
#include <QString>

namespace tl {

struct freeimage_loaded
{
    FIBITMAP* bitmap = nullptr;  // rows top first; null when nothing was decoded
    cms_profile profile;
    cms_transform forward;  // image profile -> sRGB
    cms_transform reverse;
    int load_error = 0;  // files only: 1 cannot be opened, 2 nothing decoded
};

struct freeimage_load_options
{
    exif_colour_tags tags;
    bool raw_preview = false;
    bool ignore_non_d50_profile = false;
    int non_d50_profile_fallback = 0;
    // A preview: a JPEG may come at a reduced size (see freeimage_decode_file),
    // and only the pixels are wanted, without profile or transforms. A
    // picture still more than twice this size on a side after its decode
    // (any format without a reduced decode, a JPEG whose smallest scale is
    // still larger) is reduced to that before anything else.
    int preview_size = 0;
};

// The size of a preview's picture in its file, before a scaled decode or a
// reduction (both kept in the bitmap's comments); empty when it was neither.
QSize preview_decoded_size(FIBITMAP* dib);

// The pixels laid out as a load leaves them: a preview's reduced (see
// preview_size), then normalised (freeimage_normalise); a bitmap of a depth
// the program does not handle stays as it is. Returns the bitmap to keep.
FIBITMAP* freeimage_prepare_pixels(FIBITMAP* dib, int preview_size);

freeimage_loaded freeimage_load_file(QString const& path, freeimage_load_options const& options);
freeimage_loaded freeimage_load_memory(QByteArray const& data, freeimage_load_options const& options);

// Releases whatever a result holds.
void release(freeimage_loaded& loaded);

} // namespace tl
