#pragma once

// The per-format checks behind image_header_fits. Each reads the device from
// its current position (its start) and answers whether the file can hold
// the picture its header declares.

#include <QtGlobal>

class QIODevice;

namespace tl::header_check {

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
// OpenEXR's PIZ and DWA) cannot tell a plain picture from a few
// bytes claiming a large one: a decode of them may allocate only what a
// budget that grows with the file allows. Any picture up to 8192 x 8192
// fits; a larger one needs a byte of file for every 1024 pixels (1/128 bit
// a pixel, where real photos in these codings take a tenth of a bit and
// more). So a few bytes cost at most what a real 67-megapixel picture does,
// and a real 16384 x 16384 photo of 256 KB or more still opens.
inline constexpr double decode_budget_pixels = double(1 << 26);
inline constexpr double decode_budget_pixels_a_byte = 1024;
bool within_decode_budget(double width, double height, double file_bytes);

// Classic TIFF and BigTIFF, either byte order, every compression FreeImage's
// TIFF reader takes.
bool tiff_fits(QIODevice& in);

// Compressed formats, against their coding's best case.
bool png_fits(QIODevice& in);
bool jpeg_fits(QIODevice& in);
bool hdr_fits(QIODevice& in);
bool gif_fits(QIODevice& in);
bool psd_fits(QIODevice& in);
bool bmp_fits(QIODevice& in);
bool exr_fits(QIODevice& in);
// JPEG 2000, as a codestream or in its JP2 boxes: the codestream's size
// against the decode budget.
bool jpeg2000_fits(QIODevice& in);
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
// Macintosh PICT: every PackBits row within what FreeImage's reader
// allocates for it; the JPEG of a QuickTime picture by the JPEG check.
bool pict_fits(QIODevice& in);

} // namespace tl::header_check
