// Deflate coders for Up-filtered rows: the one-pass coder with the fixed
// tables and the two-pass coder with codes computed from the image.

#include "tl/files/fpng.h"
#include "tl/files/fpng_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fpng {

using namespace detail;

namespace {

inline uint32_t load_pixel(const uint8_t* p, uint32_t channels)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return channels == 3 ? (v & 0xFFFFFFu) : v;
}

// Walks the symbol sequence of the Up-filtered image: the filter byte, then
// per pixel either its literals or a run of the reference pixel that stops at
// the row end and at the longest run the channel count allows. Each row is
// filtered into a small buffer just before it is walked, so no filtered copy
// of the image is made; adler gets the zlib checksum of the filtered rows.
template <uint32_t Channels, typename Visitor>
bool walk_symbols(const uint8_t* pixels, uint32_t width, uint32_t height, Visitor& v, uint32_t& adler)
{
    const uint32_t row_len = width * Channels + 1;
    const uint32_t max_run = Channels == 3 ? 255 : 252;
    std::vector<uint8_t> filtered(row_len + 8);  // room for 4-byte loads at the row end
    adler = 1;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* source = pixels + static_cast<size_t>(y) * (row_len - 1);
        apply_filter(y ? 2 : 0, width, Channels, row_len - 1, source, y ? source - (row_len - 1) : nullptr,
                     filtered.data());
        adler = fpng_adler32(filtered.data(), row_len, adler);
        const uint8_t* row = filtered.data();
        if (!v.filter(row[0]))
            return false;
        const uint8_t* px = row + 1;
        uint32_t ref = load_pixel(px, Channels);
        if (!v.pixel(ref))
            return false;
        uint32_t x = 1;
        while (x < width)
        {
            const uint32_t cur = load_pixel(px + x * Channels, Channels);
            if (cur == ref)
            {
                const uint32_t limit = std::min((width - x) * Channels, max_run);
                uint32_t len = Channels;
                ++x;
                while (len + Channels <= limit && x < width && load_pixel(px + x * Channels, Channels) == ref)
                {
                    len += Channels;
                    ++x;
                }
                if (!v.match(len, ref))
                    return false;
            }
            else
            {
                if (!v.pixel(cur))
                    return false;
                ref = cur;
                ++x;
            }
        }
    }
    return v.end();
}

// Writes symbols with given codes.
template <uint32_t Channels>
struct symbol_writer
{
    bit_writer& w;
    const uint8_t* len;
    const uint16_t* code;
    bool cost_test;  // one-pass, 4 channels: single-pixel runs only when cheaper

    bool filter(uint8_t b)
    {
        w.put(code[b], len[b]);
        return w.flush();
    }
    bool pixel(uint32_t p)
    {
        // The pixel's codes joined first, apart from the writer's state, so
        // that only one addition per pixel waits on the previous pixel.
        uint64_t bits = code[p & 0xFF];
        uint32_t n = len[p & 0xFF];
        for (uint32_t c = 1; c < Channels; ++c)
        {
            p >>= 8;
            bits |= static_cast<uint64_t>(code[p & 0xFF]) << n;
            n += len[p & 0xFF];
        }
        w.put(bits, n);
        return w.flush();
    }
    bool match(uint32_t length, uint32_t ref)
    {
        if (Channels == 4 && cost_test && length == 4)
        {
            const uint32_t lit_bits = len[ref & 0xFF] + len[(ref >> 8) & 0xFF] + len[(ref >> 16) & 0xFF] + len[ref >> 24];
            if (!(len[258] < lit_bits))
                return pixel(ref);
        }
        const length_code& lc = kLengthCodes[length];
        w.put(code[lc.sym], len[lc.sym]);
        w.put(lc.extra_value, lc.extra_bits);
        w.put(0, 1);  // distance code 0: one pixel back
        return w.flush();
    }
    bool end()
    {
        w.put(code[256], len[256]);
        return w.finish();
    }
};

// First pass of the two-pass mode: records the symbol sequence and counts.
template <uint32_t Channels>
struct symbol_recorder
{
    std::vector<uint64_t>& list;
    uint32_t* counts;

    bool filter(uint8_t b)
    {
        list.push_back((static_cast<uint64_t>(b) << 8) | 1);
        counts[b]++;
        return true;
    }
    bool pixel(uint32_t p)
    {
        list.push_back(static_cast<uint64_t>(p) << 8);
        for (uint32_t c = 0; c < Channels; ++c, p >>= 8)
            counts[p & 0xFF]++;
        return true;
    }
    bool match(uint32_t length, uint32_t)
    {
        list.push_back(length - 1);
        counts[kLengthCodes[length].sym]++;
        return true;
    }
    bool end() { return true; }
};

bool append_adler(bit_writer& w, uint32_t adler)
{
    if (w.ofs + 4 > w.size)
        return false;
    w.dst[w.ofs++] = static_cast<uint8_t>(adler >> 24);
    w.dst[w.ofs++] = static_cast<uint8_t>(adler >> 16);
    w.dst[w.ofs++] = static_cast<uint8_t>(adler >> 8);
    w.dst[w.ofs++] = static_cast<uint8_t>(adler);
    return true;
}

} // namespace

namespace detail {

template <uint32_t Channels>
uint32_t pixel_deflate_dyn_rle_one_pass(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* dst,
                                        uint32_t dst_size)
{
    const fixed_table& t = fixed_table_for(Channels);
    if (dst_size < t.header_bytes + 8)
        return 0;
    std::memcpy(dst, t.header, t.header_bytes);
    bit_writer w(dst, dst_size);
    w.ofs = t.header_bytes;
    w.buf = t.header_bit_buf;
    w.bits = t.header_bits;
    symbol_writer<Channels> sw{w, t.lengths, t.codes, true};
    uint32_t adler = 1;
    if (!walk_symbols<Channels>(pixels, width, height, sw, adler))
        return 0;
    if (!append_adler(w, adler))
        return 0;
    return w.ofs;
}

template <uint32_t Channels>
uint32_t pixel_deflate_dyn_rle(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* dst,
                               uint32_t dst_size)
{
    std::vector<uint64_t> list;
    list.reserve(static_cast<size_t>(width + 1) * height);
    uint32_t counts[kMaxHuffSymbols] = {};
    symbol_recorder<Channels> rec{list, counts};
    uint32_t adler = 1;
    walk_symbols<Channels>(pixels, width, height, rec, adler);
    counts[256] = 1;

    // Scale to 16 bits so the code construction works on bounded sums.
    uint64_t total = 0;
    for (uint32_t c : counts)
        total += c;
    uint32_t scaled_total = 0;
    for (uint32_t& c : counts)
    {
        if (c)
            c = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<uint64_t>(c) * 65535 / total));
        scaled_total += c;
    }
    while (scaled_total > 65535)
    {
        scaled_total = 0;
        for (uint32_t& c : counts)
        {
            if (c)
                c = std::max<uint32_t>(1, c >> 1);
            scaled_total += c;
        }
    }
    uint8_t lit_lengths[kMaxHuffSymbols];
    uint16_t lit_codes[kMaxHuffSymbols];
    compute_code_lengths(counts, kMaxHuffSymbols, 12, lit_lengths);
    compute_canonical_codes(lit_lengths, kMaxHuffSymbols, lit_codes);
    uint32_t dist_counts[32] = {};
    dist_counts[Channels - 1] = dist_counts[Channels] = 1;
    uint8_t dist_lengths[32];
    compute_code_lengths(dist_counts, 32, 12, dist_lengths);

    bit_writer w(dst, dst_size);
    w.put(0x78, 8);
    w.put(0x01, 8);
    w.put(1, 1);
    if (!write_dynamic_header(w, lit_lengths, dist_lengths))
        return 0;

    symbol_writer<Channels> sw{w, lit_lengths, lit_codes, false};
    for (uint64_t e : list)
    {
        const uint32_t kind = e & 0xFF;
        bool ok;
        if (kind == 0)
            ok = sw.pixel(static_cast<uint32_t>(e >> 8));
        else if (kind == 1)
            ok = sw.filter(static_cast<uint8_t>(e >> 8));
        else
            ok = sw.match(kind + 1, 0);
        if (!ok)
            return 0;
    }
    if (!sw.end())
        return 0;
    if (!append_adler(w, adler))
        return 0;
    return w.ofs;
}

template uint32_t pixel_deflate_dyn_rle_one_pass<3>(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
template uint32_t pixel_deflate_dyn_rle_one_pass<4>(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
template uint32_t pixel_deflate_dyn_rle<3>(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
template uint32_t pixel_deflate_dyn_rle<4>(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);

} // namespace detail
} // namespace fpng
