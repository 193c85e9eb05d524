#pragma once

// The FreeImage codec at bitmap level: one-time set-up with the error
// handlers, format choice, load and save flags, decoding to the program's
// normalised pixel layouts (rows top first), saving with the program's
// conversions, and FreeImage I/O over a QByteArray.

#include <FreeImage.h>
#include <lcms2.h>

#include <QByteArray>
#include <QString>

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message);
void LCMS2ErrorHandler(cmsContext context, cmsUInt32Number code, const char* text);

namespace tl {

// FreeImage and Little CMS set-up, run once (thread-safe).
void freeimage_init();

// The program's file-extension table; -1 for anything unknown.
FREE_IMAGE_FORMAT FreeImage_get_file_type(QString const& path);

// The name FreeImage opens: the file name's own bytes, so that it names the
// same file that QFile opened (no Unicode normalisation on Linux).
QByteArray freeimage_file_name(QString const& path);

// FreeImage's format for a file name by its extension. FreeImage's own
// lookup splits its extension lists with strtok, whose state all threads
// share; every lookup goes through here, one at a time.
FREE_IMAGE_FORMAT freeimage_format_of_name(QByteArray const& name);
FREE_IMAGE_FORMAT freeimage_format_of_name(QString const& path);

int freeimage_load_flags(FREE_IMAGE_FORMAT fif, bool raw_preview);
int freeimage_save_flags(FREE_IMAGE_FORMAT fif, int quality);

// Save format: the format name ("JPG" taken as JPEG), else by the path.
FREE_IMAGE_FORMAT freeimage_save_format(QString const& path, QString const& format);

// The decodes below run in a decoder process (tl/decoder): the bitmap they
// return wraps pixels shared with it and is released with
// tl::freeimage_unload. The _in_process forms are what a decoder runs.

// How a decoded bitmap should arrive: as decoded, or with the pixel layout
// a load makes of it (freeimage_prepare_pixels), which the decoder then does.
struct freeimage_decode_options
{
    bool prepare = false;
    int preview_size = 0;
};

// Decodes a file; the bitmap is flipped to top-row-first. load_error becomes
// 1 (cannot be opened) or 2 (nothing decoded) on failure.
// A JPEG with a size hint is decoded at the smallest of 1/8, 1/4, 1/2 and full
// size whose larger side still reaches the hint (libjpeg's scaled decode).
FIBITMAP* freeimage_decode_file(QString const& path, bool raw_preview, int& load_error, int jpeg_size_hint = 0,
                                freeimage_decode_options const& how = {});
FIBITMAP* freeimage_decode_file_in_process(QString const& path, bool raw_preview, int& load_error,
                                           int jpeg_size_hint = 0);
// Decodes an image file held in memory, detected by content.
FIBITMAP* freeimage_decode_memory(QByteArray const& data, freeimage_decode_options const& how = {});
FIBITMAP* freeimage_decode_memory_in_process(QByteArray const& data);

// FreeImage_LoadFromMemory of the bytes as fif with flags; a JPEG whose Exif
// block the reader would read past is read with that block hidden from it.
FIBITMAP* freeimage_load_bytes(FREE_IMAGE_FORMAT fif, QByteArray const& data, int flags);
FIBITMAP* freeimage_load_bytes_in_process(FREE_IMAGE_FORMAT fif, QByteArray const& data, int flags);

// Whole bytes per pixel of a decoded bitmap when the program handles that
// depth (1, 2, 3, 4, 6, 8, 12 or 16), else 0.
int freeimage_supported_bytes_per_pixel(FIBITMAP* dib);

// Normalises a decoded bitmap: standard bitmaps to 32-bit BGRA, single
// channels through the standard type to 32 bits, RGB16 and float colour to
// RGBA16. Returns the bitmap to keep; a replaced one has been released.
FIBITMAP* freeimage_normalise(FIBITMAP* dib);
FIBITMAP* freeimage_float_to_rgba16(FIBITMAP* dib);

// Saves a top-row-first bitmap through FreeImage (converted to 24 bits where
// the format needs it); the bitmap is turned back afterwards.
bool freeimage_save_bitmap(FIBITMAP* dib, QString const& path, int quality, QString const& format);
// Saves a 32-bit BGRA bitmap through the fast PNG encoder with its ICC block.
bool freeimage_save_bitmap_fpng(FIBITMAP* dib, QString const& path, int quality);

} // namespace tl

// FreeImage I/O over a byte array: pass a QByteArrayIOHandle (position 0 at
// the start) as the fi_handle.
struct QByteArrayIOHandle
{
    QByteArray* data;
    qint64 pos;
};
void setQByteArrayIO(FreeImageIO* io, bool writable);
