#pragma once

#include <FreeImage.h>

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace tl {

// The most pixels a picture may declare: 16384 x 16384. Beyond it the
// program can neither show it (a display copy near 2 GB at 8 bytes a pixel)
// nor reasonably scale it for a request.
inline constexpr qint64 image_pixels_max = qint64(1) << 28;

// Whether an image file that FreeImage would read as format fif can hold the
// pixels its header claims, and claims no more than image_pixels_max.
// FreeImage's readers size their bitmap from the header alone and fill what
// the data lacks: a few bytes claiming a large picture cost gigabytes, and
// some such headers crash them. Uncompressed data must hold every pixel,
// compressed data at least what its coding's best case needs (TIFF, PNG,
// JPEG, Radiance HDR, GIF, PSD, BMP, Targa, OpenEXR, PCX, SGI, Sun raster,
// IFF, Dr. Halo, DDS, X bitmaps and pixmaps, WBMP, PICT); run-length BMP codes
// must reach the last row and code at least half the picture; MNG and JNG
// must reach their picture whole; a WebP far smaller than its picture must
// decode whole at a few pixels; Koala paint and Photo CD pictures, of fixed
// sizes, must be whole. A JPEG must have a frame its decoder can lay out and
// at most a few hundred scans. A size the header does not let be read refuses
// the file. Codings without a least size of data (arithmetic JPEG, JPEG 2000,
// OpenEXR's PIZ and DWA, TIFF's LZMA, WebP, LogLuv and other codings, and
// any it does not know) may declare only a picture whose decode is within a
// budget that grows with the file (header_check::within_decode_budget); so
// may formats without a check of their own, by the size and depth of
// FreeImage's header read, and one whose header cannot be read so is
// refused. Reads the device from its start.
bool image_header_fits(FREE_IMAGE_FORMAT fif, QIODevice& in);
bool image_header_fits(FREE_IMAGE_FORMAT fif, QByteArray const& data);

namespace header_check {
// The tests' seam: with the check off every header fits, so that a decoder
// meets what the check would have refused. A decoder process takes it with
// each request (tl::decoder::set_size_check_for_tests).
void switch_off_for_tests(bool off);
bool switched_off_for_tests();
} // namespace header_check

// The size the header of the image file at path declares, when it is more
// than image_pixels_max pixels: a load refused for that can say so. Empty
// for any other file, and when the size cannot be read without the pixels.
std::optional<QSize> image_declared_size_over_bound(QString const& path);

// What the header of the image file at path declares, for the format the
// file loader reads it as (by the name), read without the pixels: its size
// and the bytes a pixel takes once the loader has decoded it (8 for colour
// samples wider than 8 bits, else 4). Empty when it cannot be told that way.
struct declared_picture
{
    QSize size;
    int decoded_pixel_bytes = 4;
    qint64 decoded_bytes() const { return qint64(size.width()) * size.height() * decoded_pixel_bytes; }
};
std::optional<declared_picture> image_declared_picture(QString const& path);

} // namespace tl
