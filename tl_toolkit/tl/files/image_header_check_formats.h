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

} // namespace tl::header_check
