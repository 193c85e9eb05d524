#pragma once

// The per-format checks behind image_header_fits. Each reads the device from
// its current position (its start) and answers whether the file can hold
// the picture its header declares.

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace tl::header_check {

// bytes bytes from at, most significant first.
inline quint64 be_at(const QByteArray& b, int at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// The fewest bytes compressed data of raw_bytes can take when the coding
// packs at most ratio bytes into one.
inline double least_bytes(double raw_bytes, double ratio)
{
    return raw_bytes / ratio;
}

// Deflate's best case: a 258-byte match in a one-bit length code and a
// one-bit distance code.
inline constexpr double deflate_ratio = 258 * 8 / 2.0;

// Whether a picture of width x height pixels is within image_pixels_max.
bool pixels_within_bound(double width, double height);

// Codings whose data has no least size (arithmetic-coded JPEG, JPEG 2000,
// OpenEXR's PIZ and DWA, TIFF's LZMA, WebP, LERC, JBIG, LogLuv and the
// others) cannot tell a plain picture from a few bytes claiming a large one:
// a decode of them may allocate only what a budget that grows with the file
// allows. It counts the bytes the decoder allocates: the decoded picture's
// (pixels x components x bytes a sample, as the decoder holds them) and its
// buffers and tile structures. A decode of at most what the same decoder
// takes for an 8192 x 8192 RGBA 8-bit picture (rgba_pixel_bytes a pixel: 4
// where it holds the bitmap alone) always fits; a larger one needs a byte
// of file for what 1024 such pixels take (1/128 bit a pixel, where real
// photos in these codings take a tenth of a bit and more). So a few bytes
// cost at most what a real 67-megapixel picture does, and a real 16384 x
// 16384 RGBA photo of 256 KB or more still opens.
inline constexpr double decode_budget_pixels = 8192.0 * 8192;
inline constexpr double decode_budget_pixels_a_byte = 1024;
bool within_decode_budget(double decode_bytes, double file_bytes, double rgba_pixel_bytes = 4);

// Classic TIFF and BigTIFF, either byte order, every compression FreeImage's
// TIFF reader takes.
bool tiff_fits(QIODevice& in);
// Whether the texts FreeImage's TIFF reader copies at a length of their own
// hold it (true for bytes that are not TIFF).
bool tiff_metadata_sound(QIODevice& in);

// Compressed formats, against their coding's best case.
bool png_fits(QIODevice& in);
bool jpeg_fits(QIODevice& in);
bool hdr_fits(QIODevice& in);
bool gif_fits(QIODevice& in);
bool psd_fits(QIODevice& in);
// A Photoshop file's image resources (length bytes from at) that FreeImage
// decodes or parses while it reads the header: thumbnails and Exif data.
bool psd_resources_sound(QIODevice& in, qint64 at, quint64 length);
// The same for a whole file, from its start (true for bytes that are not
// Photoshop's).
bool psd_metadata_sound(QIODevice& in);
bool bmp_fits(QIODevice& in);
bool exr_fits(QIODevice& in);
// JPEG 2000, as a codestream or in its JP2 boxes: the codestream's size
// against the decode budget.
bool jpeg2000_fits(QIODevice& in);
// A JPEG stream inside another format (JNG's picture, PICT's QuickTime data,
// a Photoshop thumbnail), which FreeImage's JPEG reader decodes with its
// metadata: the JPEG check, and Exif blocks its reader stays inside.
bool embedded_jpeg_fits(const QByteArray& jpeg);
// MNG and JNG: the chunks up to the first picture, and its PNG or JPEG stream.
bool mng_fits(QIODevice& in);
// Whether FreeImage's walk of an MNG or JNG stream's chunks ends (its header
// read walks them too).
bool mng_chunks_end(QIODevice& in);
// WebP, whose codings state no best case: a stream far smaller than its
// picture must decode whole.
bool webp_fits(QIODevice& in);

// Older and rarer formats: rows, planes and run-length codings.
bool pcx_fits(QIODevice& in);
bool sgi_fits(QIODevice& in);
bool ras_fits(QIODevice& in);
bool iff_fits(QIODevice& in);
bool cut_fits(QIODevice& in);
bool dds_fits(QIODevice& in);
bool xbm_fits(QIODevice& in);
bool xpm_fits(QIODevice& in);
bool wbmp_fits(QIODevice& in);
// Koala paint and Photo CD: pictures of a fixed size, read whole.
bool koala_fits(QIODevice& in);
bool pcd_fits(QIODevice& in);
// Macintosh PICT: every PackBits row within what FreeImage's reader
// allocates for it; the JPEG of a QuickTime picture by the JPEG check.
bool pict_fits(QIODevice& in);

} // namespace tl::header_check
