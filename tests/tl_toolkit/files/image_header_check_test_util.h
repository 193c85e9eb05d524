#pragma once

// Pictures made in memory for the size check's tests.

#include "tl/files/freeimage_codec.h"
#include "tl/decoder/decoded_bitmap.h"

#include <FreeImage.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <initializer_list>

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

// One directory entry: tag, type, count and the value field's bytes (in the
// file's byte order, or an offset the builder fills in for data it appends).
struct tiff_entry
{
    quint16 tag, type;
    quint32 count;
    QByteArray value;     // held in the entry when it fits, else appended
};

// An uncompressed grey TIFF of the given entries and pixel bytes, classic or
// BigTIFF, in either byte order.
inline QByteArray tiff_file(bool little, bool big, std::initializer_list<tiff_entry> entries, int pixel_bytes)
{
    auto put = [little](QByteArray& out, quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * (little ? i : bytes - 1 - i)));
    };
    const int field = big ? 8 : 4, entry = big ? 20 : 12;
    QByteArray out = little ? "II" : "MM";
    put(out, big ? 43 : 42, 2);
    if (big)
        put(out, 8, 2), put(out, 0, 2);
    const quint64 ifd = big ? 16 : 8;
    put(out, ifd, field);
    const quint64 after = ifd + (big ? 8 : 2) + entries.size() * entry + field;
    QByteArray extra;
    put(out, entries.size(), big ? 8 : 2);
    for (const tiff_entry& e : entries) {
        put(out, e.tag, 2), put(out, e.type, 2), put(out, e.count, big ? 8 : 4);
        if (e.value.size() <= field) {
            out += e.value + QByteArray(field - e.value.size(), '\0');
        } else {
            put(out, after + extra.size(), field);
            extra += e.value;
        }
    }
    put(out, 0, field);
    return out + extra + QByteArray(pixel_bytes, char(0x80));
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
