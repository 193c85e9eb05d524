#pragma once

// A tiny DNG written by the tests: 16-bit RGGB Bayer data, uncompressed, with
// the few DNG tags LibRaw needs to identify and develop it.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace test_dng {

inline QByteArray make(int width = 64, int height = 48)
{
    struct entry
    {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> data;
    };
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
    for (entry& e : entries)
        if (e.type == 2)
            e.count = uint32_t(e.data.size());

    // Layout: header, IFD, out-of-line values, pixels.
    const uint32_t ifd_offset = 8;
    const uint32_t ifd_size = 2 + 12 * uint32_t(entries.size()) + 4;
    uint32_t extra = ifd_offset + ifd_size;
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    auto put32 = [](std::vector<uint8_t>& d, uint32_t x) {
        d.insert(d.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
    };
    put32(out, ifd_offset);
    std::vector<uint8_t> values;
    uint32_t values_size = 0;
    for (const entry& e : entries)
        if (e.data.size() > 4)
            values_size += uint32_t((e.data.size() + 1) & ~size_t(1));
    const uint32_t pixel_offset = extra + values_size;
    out.insert(out.end(), {uint8_t(entries.size()), uint8_t(entries.size() >> 8)});
    for (entry& e : entries)
    {
        if (e.tag == 273)
            e.data = u32({pixel_offset});
        out.insert(out.end(), {uint8_t(e.tag), uint8_t(e.tag >> 8), uint8_t(e.type), uint8_t(e.type >> 8)});
        put32(out, e.count);
        if (e.data.size() <= 4)
        {
            std::vector<uint8_t> inline_value = e.data;
            inline_value.resize(4, 0);
            out.insert(out.end(), inline_value.begin(), inline_value.end());
        }
        else
        {
            put32(out, extra + uint32_t(values.size()));
            values.insert(values.end(), e.data.begin(), e.data.end());
            if (values.size() & 1)
                values.push_back(0);
        }
    }
    put32(out, 0);
    out.insert(out.end(), values.begin(), values.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

} // namespace test_dng
