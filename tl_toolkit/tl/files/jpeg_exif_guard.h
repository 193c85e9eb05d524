#pragma once

#include <QByteArray>

#include <vector>

class QIODevice;

namespace tl {

// FreeImage's JPEG reader trusts an Exif block's TIFF header and the sizes of
// its first two directories: a block cut short makes it read past the
// segment, and crash. These find such APP1 blocks before the first scan (the
// offsets of their "Exif\0\0" signatures; none for sound blocks and for
// bytes that are not JPEG); reads the device from its start.
std::vector<qint64> jpeg_unsound_exif_blocks(QIODevice& in);
std::vector<qint64> jpeg_unsound_exif_blocks(QByteArray const& data);

// Whether every read FreeImage's Exif reader makes before its own bounds
// checks stays inside tiff: the TIFF-structured part of an Exif block (an
// APP1 payload after its "Exif\0\0", a Photoshop Exif resource).
bool exif_tiff_sound(QByteArray const& tiff);

// The bytes with the signatures at those offsets changed, so that FreeImage
// leaves the blocks alone and decodes the pixels (ExifTool, which reads the
// tags the program uses, reads the file itself).
QByteArray jpeg_with_exif_blocks_hidden(QByteArray bytes, std::vector<qint64> const& signatures);

} // namespace tl
