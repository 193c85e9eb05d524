/*
 * Builds a complete little-endian DNG in memory and returns its bytes. Each tag is held as an
 * entry whose value is already encoded, and serialise lays a list of entries out as one directory.
 * File offsets depend on directory sizes, so make serialises once with zero offsets to measure,
 * patches the real offsets in with set, and serialises again. Without a preview the file is
 * header, directory, pixels; with one it is header, main directory, raw directory, JPEG, pixels.
 */
#pragma once

// A tiny DNG written by the tests: 16-bit RGGB Bayer data, uncompressed, with
// the few DNG tags LibRaw needs to identify and develop it.

#include <QByteArray>

#include <algorithm>

#include <cstdint>
#include <vector>

namespace test_dng {

struct entry
{
    // count is the number of values, not of bytes: the entry with nine signed rationals has count
    // 9 and 72 bytes of data.
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> data;
};

// Replaces only the value bytes. Type and count stay, so the new data must have the old length, or
// the sizes measured before the patch no longer hold. A tag that is not in the list is ignored.
inline void set(std::vector<entry>& entries, uint16_t tag, std::vector<uint8_t> data)
{
    for (entry& e : entries)
        if (e.tag == tag)
            e.data = std::move(data);
}

// One IFD at `offset`: entries, the next-IFD link 0, then the values that do
// not fit into an entry.
inline std::vector<uint8_t> serialise(const std::vector<entry>& entries, uint32_t offset)
{
    auto put32 = [](std::vector<uint8_t>& d, uint32_t x) {
        d.insert(d.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
    };
    std::vector<uint8_t> out = {uint8_t(entries.size()), uint8_t(entries.size() >> 8)}, values;
    // Two bytes of entry count, 12 per entry and 4 for the link come before the values. With 22
    // entries at offset 8 the first value lands at 8 + 2 + 264 + 4 = 278.
    const uint32_t values_at = offset + 2 + 12 * uint32_t(entries.size()) + 4;
    for (const entry& e : entries)
    {
        out.insert(out.end(), {uint8_t(e.tag), uint8_t(e.tag >> 8), uint8_t(e.type), uint8_t(e.type >> 8)});
        put32(out, e.count);
        // Values of up to four bytes sit in the entry itself, filled up with zeros at the end; for
        // longer ones the entry holds their file offset instead.
        if (e.data.size() <= 4)
        {
            std::vector<uint8_t> v = e.data;
            v.resize(4, 0);
            out.insert(out.end(), v.begin(), v.end());
        }
        else
        {
            put32(out, values_at + uint32_t(values.size()));
            values.insert(values.end(), e.data.begin(), e.data.end());
            // TIFF wants values at even offsets, so an odd one is followed by a zero byte. This
            // also keeps the directory length even.
            if (values.size() & 1)
                values.push_back(0);
        }
    }
    put32(out, 0);
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// preview_jpeg: an embedded preview (baseline JPEG) to store in IFD 0.
inline QByteArray make(int width = 64, int height = 48, const std::vector<uint8_t>& preview_jpeg = {})
{
    auto u16 = [](std::vector<uint16_t> v) {
        std::vector<uint8_t> d;
        for (uint16_t x : v)
            d.insert(d.end(), {uint8_t(x), uint8_t(x >> 8)});
        return d;
    };
    auto u32 = [](std::vector<uint32_t> v) {
        std::vector<uint8_t> d;
        for (uint32_t x : v)
            d.insert(d.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
        return d;
    };
    auto ascii = [](const char* s) {
        std::vector<uint8_t> d(s, s + std::char_traits<char>::length(s));
        d.push_back(0);
        return d;
    };
    // Each number becomes the numerator of a fraction over 10000, so 10000 stands for 1.0 and the
    // matrix below is the identity.
    auto srational = [&](std::vector<int32_t> v) {
        std::vector<uint32_t> w;
        for (int32_t x : v)
            w.insert(w.end(), {uint32_t(x), 10000u});
        return u32(w);
    };

    // Pixel data: a colour gradient seen through an RGGB filter.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int colour = (y & 1) * 2 + (x & 1);  // 0 R, 1 G, 2 G, 3 B
            // At the default 64 x 48 the peaks are 29200, 17100 and 20000. Only 16 bits are
            // stored, so red fits up to x = 153 and green up to y = 208.
            const int r = 4000 + x * 400, g = 3000 + y * 300, b = 20000 - x * 100;
            const int v = colour == 0 ? r : colour == 3 ? b : g;
            pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v >> 8)});
        }

    std::vector<entry> entries = {
        {254, 4, 1, u32({0})},
        {256, 4, 1, u32({uint32_t(width)})},
        {257, 4, 1, u32({uint32_t(height)})},
        {258, 3, 1, u16({16})},
        {259, 3, 1, u16({1})},
        {262, 3, 1, u16({32803})},
        {271, 2, 0, ascii("Vireo")},
        {272, 2, 0, ascii("Synthetic")},
        {273, 4, 1, u32({0})},  // strip offset, patched below
        {274, 3, 1, u16({1})},
        {277, 3, 1, u16({1})},
        {278, 4, 1, u32({uint32_t(height)})},
        {279, 4, 1, u32({uint32_t(pixels.size())})},
        {284, 3, 1, u16({1})},
        {33421, 3, 2, u16({2, 2})},
        {33422, 1, 4, {0, 1, 1, 2}},
        {50706, 1, 4, {1, 4, 0, 0}},
        {50708, 2, 0, ascii("Vireo Synthetic")},
        {50717, 4, 1, u32({65535})},
        {50721, 10, 9, srational({10000, 0, 0, 0, 10000, 0, 0, 0, 10000})},
        {50728, 5, 3, u32({10000, 10000, 10000, 10000, 10000, 10000})},
        {50778, 3, 1, u16({21})},
    };
    // The text entries are listed with count 0; their count is the byte length including the
    // terminating zero.
    for (entry& e : entries)
        if (e.type == 2)
            e.count = uint32_t(e.data.size());

    if (preview_jpeg.empty())
    {
        std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
        // The strip offset is still 0 here, but it takes four bytes either way, so the size is
        // final: 270 + 128 = 398, which puts the pixels at 406.
        const uint32_t ifd_size = uint32_t(serialise(entries, 8).size());
        set(entries, 273, u32({8 + ifd_size}));
        const std::vector<uint8_t> ifd = serialise(entries, 8);
        out.insert(out.end(), ifd.begin(), ifd.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
    }

    // With a preview: IFD 0 holds the JPEG preview and the DNG tags, its
    // SubIFD the raw data.
    std::vector<entry> raw_ifd, main_ifd;
    // Entries keep their ascending order in both lists, and neither the size nor the strip tags of
    // the raw image reach the main directory.
    for (const entry& e : entries)
        (e.tag >= 50706 || e.tag == 271 || e.tag == 272 ? main_ifd : raw_ifd).push_back(e);
    const uint16_t pw = 16, ph = 8;  // the preview JPEG is 16 x 8
    std::vector<entry> preview = {
        {254, 4, 1, u32({1})},
        {256, 4, 1, u32({pw})},
        {257, 4, 1, u32({ph})},
        {258, 3, 3, u16({8, 8, 8})},
        {259, 3, 1, u16({7})},
        {262, 3, 1, u16({6})},
        {273, 4, 1, u32({0})},
        {277, 3, 1, u16({3})},
        {278, 4, 1, u32({ph})},
        {279, 4, 1, u32({uint32_t(preview_jpeg.size())})},
        {330, 4, 1, u32({0})},
    };
    main_ifd.insert(main_ifd.begin(), preview.begin(), preview.end());
    // TIFF requires ascending tags, and the two text tags 271 and 272 belong between the preview's
    // 262 and 273. No tag occurs twice, so the unstable sort is enough.
    std::sort(main_ifd.begin(), main_ifd.end(), [](const entry& a, const entry& b) { return a.tag < b.tag; });
    const uint32_t main_size = uint32_t(serialise(main_ifd, 8).size());
    const uint32_t raw_offset = 8 + main_size;
    const uint32_t raw_size = uint32_t(serialise(raw_ifd, raw_offset).size());
    // Main directory 368 bytes, raw directory 174: the raw one starts at 376 and the JPEG at 550.
    const uint32_t jpeg_offset = raw_offset + raw_size;
    const uint32_t pixel_offset = jpeg_offset + uint32_t(preview_jpeg.size());
    set(main_ifd, 273, u32({jpeg_offset}));
    set(main_ifd, 330, u32({raw_offset}));
    set(raw_ifd, 273, u32({pixel_offset}));
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    for (const std::vector<uint8_t>& part : {serialise(main_ifd, 8), serialise(raw_ifd, raw_offset)})
        out.insert(out.end(), part.begin(), part.end());
    out.insert(out.end(), preview_jpeg.begin(), preview_jpeg.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

} // namespace test_dng
