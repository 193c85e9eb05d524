#pragma once

// A served result's decode, made into what the load of the file written
// from its bytes gives, so that the load takes it from the full-size
// loader's cache instead of decoding the same pixels again. No widgets.

#include "ai_result.h"

#include "tl/image/exif_tag_map.h"

#include <QByteArray>
#include <QString>

namespace vireo {

// What served PNG or JPEG bytes carry that changes how their file opens:
// EXIF (orientation, colour space) as a chunk, a raw-profile text chunk or
// an APP1 segment; an ICC profile; for PNG, 16-bit samples or a colour key.
struct served_image_traits
{
    bool exif = false;
    bool icc = false;
    bool deep_or_keyed = false;
    bool recognised = false; // PNG or JPEG
};
served_image_traits image_bytes_traits(QByteArray const& bytes);

// Turns the proxy's 32-bit decode of bytes into the file's load at path,
// whose metadata ExifTool read as file_tags: the tags, the format flags and
// the sRGB profile a file without one opens with. False, and the image
// untouched, where that load could give other pixels or another profile:
// EXIF, an ICC profile, deep or keyed PNG samples, or tags that turn or
// colour the picture.
bool make_result_as_loaded(result_image& decoded, QByteArray const& bytes, QString const& path,
                           tl::exif_tag_map const& file_tags);

// Metadata ExifTool read from a file before it was renamed to path, as it
// reads them from path: the name and folder changed.
tl::exif_tag_map tags_as_renamed(tl::exif_tag_map tags, QString const& path);

} // namespace vireo
