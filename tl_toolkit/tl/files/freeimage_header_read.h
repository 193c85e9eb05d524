#pragma once

// FreeImage's header read (FIF_LOAD_NOPIXELS): the size and depth its reader
// would decode, without the pixels. The read parses more than the header
// (texts, resources, attributes, thumbnails), so it runs in a decoder
// process like a decode; the _in_process forms are what a decoder runs.

#include <FreeImage.h>

#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace tl {

struct freeimage_header_picture
{
    QSize size;
    unsigned bits_a_pixel = 0;
};

// The bytes on the device as fif: a file's by its name, any other device's
// sent whole.
std::optional<freeimage_header_picture> freeimage_read_header(FREE_IMAGE_FORMAT fif, QIODevice& in);
std::optional<freeimage_header_picture> freeimage_read_header_in_process(FREE_IMAGE_FORMAT fif, QIODevice& in);

// Through FreeImage's own file read, which some readers need (camera raw
// files).
std::optional<freeimage_header_picture> freeimage_read_file_header(FREE_IMAGE_FORMAT fif, QString const& path);
std::optional<freeimage_header_picture> freeimage_read_file_header_in_process(FREE_IMAGE_FORMAT fif,
                                                                              QString const& path);

} // namespace tl
