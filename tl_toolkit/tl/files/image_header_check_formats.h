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

} // namespace tl::header_check
