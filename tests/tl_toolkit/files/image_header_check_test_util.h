#pragma once

// Pictures made in memory for the size check's tests.

#include "tl/files/freeimage_codec.h"
#include "tl/decoder/decoded_bitmap.h"

#include <FreeImage.h>

#include <QByteArray>

#include <gtest/gtest.h>

namespace image_header_check_test {

// v in the given number of bytes, most significant first.
inline QByteArray big_endian(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b += char(v >> (8 * i));
    return b;
}

// v in the given number of bytes, least significant first.
inline QByteArray little_endian(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char(v >> (8 * i));
    return b;
}

// A bitmap as FreeImage writes it in format fif.
inline QByteArray saved(FREE_IMAGE_FORMAT fif, FIBITMAP* dib, int flags = 0)
{
    FIMEMORY* mem = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(fif, dib, mem, flags);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(mem, &data, &size);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(mem);
    return bytes;
}

// An image as FreeImage writes it in format fif.
inline QByteArray encoded(FREE_IMAGE_FORMAT fif, int w, int h, int bpp, int flags = 0)
{
    tl::freeimage_init();
    FIBITMAP* dib = FreeImage_Allocate(w, h, bpp);
    QByteArray const bytes = saved(fif, dib, flags);
    tl::freeimage_unload(dib);
    return bytes;
}

// Decodes from memory at its width.
inline void expect_decodes(const QByteArray& bytes, unsigned width)
{
    FIBITMAP* dib = tl::freeimage_decode_memory(bytes);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), width);
    tl::freeimage_unload(dib);
}

} // namespace image_header_check_test
