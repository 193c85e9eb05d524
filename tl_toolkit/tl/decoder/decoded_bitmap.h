#pragma once

// A decoded picture on its way from a decoder process: FreeImage bitmaps and
// Qt images written into a shared block with all that callers read of them
// (type, depth, pitch, masks, palette, transparency, background, resolution,
// ICC profile, comments; a Qt image's format, colour table, resolution,
// offset, texts and colour space), and taken back without copying the pixels.

#include "tl/decoder/shared_block.h"

#include <FreeImage.h>

#include <QImage>

namespace tl {

// Releases a bitmap. One made from a decoder's block wraps that block's
// pixels; they are unmapped with it. Every bitmap a decode returns is
// released here, never with FreeImage_Unload alone.
void freeimage_unload(FIBITMAP* dib);

} // namespace tl

namespace tl::decoder {

// The block for the bitmap, with its pixels or only what describes them;
// invalid when it cannot be had.
shared_block write_bitmap(FIBITMAP* dib, bool with_pixels = true);
// The bitmap in a block written by write_bitmap, wrapping its pixels: the
// block's map goes with the bitmap (freeimage_unload). Null when the block
// does not hold a sound bitmap.
FIBITMAP* take_bitmap(shared_block block);
// The same for a block without pixels, wrapping pixels read separately into
// memory from allocate_picture_memory, which goes with the bitmap (or is
// freed here when the block is not sound).
FIBITMAP* take_bitmap(shared_block const& description, void* pixels, std::size_t pixel_bytes);

shared_block write_image(QImage const& image);
QImage take_image(shared_block block);

} // namespace tl::decoder
