/*
 * Encodes 8-bit RGB or RGBA pixels as a PNG in memory or on disk. Rows are first filtered by
 * subtracting the row above, then walk_symbols turns them into literals and runs that repeat the
 * preceding pixel. These go out as one deflate block, coded either with tables prepared once per
 * channel count or, in the slower mode, with tables counted from the image itself. A writer that
 * runs out of room makes the deflate function return 0, and the encoder then falls back to stored
 * blocks of unfiltered rows.
 */
#include "tl/fpng.h"
#include "tl/fpng_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fpng {

using namespace detail;

// Nothing to prepare: fixed_table_for builds its tables on first use.
void fpng_init() {}

bool fpng_cpu_supports_sse41()
{
    return false;
}

// Passing the result for one piece as previous continues the checksum over the next piece. Null
// data leaves it as it was.
uint32_t fpng_crc32(const void* data, uint64_t length, uint32_t previous)
{
    if (!data)
        return previous;
    return static_cast<uint32_t>(crc32_z(previous, static_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}

// Null data returns 1, the Adler-32 start value, whatever previous holds.
uint32_t fpng_adler32(const void* data, uint64_t length, uint32_t previous)
{
    if (!data)
        return 1;
    return static_cast<uint32_t>(adler32_z(previous, static_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}

namespace detail {

// Computes Huffman code lengths of at most limit bits; symbols with a zero count get length 0. The
// sum of the counts must fit in 32 bits, and no more than 2^limit symbols may be in use, or no
// complete code exists.
void compute_code_lengths(const uint32_t* counts, uint32_t n, uint32_t limit, uint8_t* lengths)
{
    struct sym_freq
    {
        uint32_t key;
        uint16_t sym;
    };
    sym_freq syms[kMaxHuffSymbols];
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        lengths[i] = 0;
        if (counts[i])
            syms[used++] = {counts[i], static_cast<uint16_t>(i)};
    }
    if (used == 0)
        return;
    // A tree with one leaf would give a code of zero bits, so the symbol gets one bit. The steps
    // below also need at least two entries.
    if (used == 1)
    {
        lengths[syms[0].sym] = 1;
        return;
    }
    // Stable by count: equal counts keep symbol order.
    std::stable_sort(syms, syms + used, [](const sym_freq& a, const sym_freq& b) { return a.key < b.key; });

    // In-place minimum-redundancy code lengths (Moffat and Katajainen).
    sym_freq* a = syms;
    const int cnt = static_cast<int>(used);
    // First phase: repeatedly join the two smallest items, taken from the unused leaves (from leaf
    // on) or the unused joined nodes (from root on). A consumed node's key is overwritten with the
    // index of its parent. Sorted counts 1, 1, 2, 4 produce nodes weighing 2, 4 and 8.
    a[0].key += a[1].key;
    int root = 0, leaf = 2;
    for (int next = 1; next < cnt - 1; ++next)
    {
        if (leaf >= cnt || a[root].key < a[leaf].key)
        {
            a[next].key = a[root].key;
            a[root++].key = static_cast<uint32_t>(next);
        }
        else
            a[next].key = a[leaf++].key;
        if (leaf >= cnt || (root < next && a[root].key < a[leaf].key))
        {
            a[next].key += a[root].key;
            a[root++].key = static_cast<uint32_t>(next);
        }
        else
            a[next].key += a[leaf++].key;
    }
    // Second phase: parent indices become depths. Parents sit at higher indices, so going
    // downwards finds each parent's depth already set. In the example the three nodes get depths
    // 2, 1 and 0.
    a[cnt - 2].key = 0;
    for (int next = cnt - 3; next >= 0; --next)
        a[next].key = a[a[next].key].key + 1;
    // Third phase: at each depth, the places not taken by inner nodes are leaves, handed out from
    // the most frequent symbol down. The example ends with lengths 3, 3, 2, 1 for counts 1, 1, 2,
    // 4.
    int avbl = 1, used_nodes = 0, depth = 0;
    root = cnt - 2;
    int next = cnt - 1;
    while (avbl > 0)
    {
        while (root >= 0 && static_cast<int>(a[root].key) == depth)
        {
            ++used_nodes;
            --root;
        }
        while (avbl > used_nodes)
        {
            a[next--].key = static_cast<uint32_t>(depth);
            --avbl;
        }
        avbl = 2 * used_nodes;
        ++depth;
        used_nodes = 0;
    }

    // Limit the lengths and repair the Kraft sum.
    uint32_t num_codes[33] = {};
    // Lengths above the limit are counted as the limit itself, which can make the code claim more
    // space than there is.
    for (uint32_t i = 0; i < used; ++i)
        num_codes[std::min(a[i].key, limit)]++;
    // The Kraft sum in units of 2^-limit; a complete code gives exactly 1 << limit.
    uint32_t total = 0;
    for (uint32_t i = limit; i > 0; --i)
        total += num_codes[i] << (limit - i);
    // Each round removes one code of the longest length and splits a shorter one into two that are
    // a bit longer, one of them for the removed symbol. That lowers the sum by one unit. With
    // limit 3, lengths 1, 2, 3, 3, 3 sum to 9; splitting the 2 gives 1, 3, 3, 3, 3 with the
    // required 8.
    while (total != (1u << limit))
    {
        num_codes[limit]--;
        for (uint32_t i = limit - 1; i > 0; --i)
        {
            if (num_codes[i])
            {
                num_codes[i]--;
                num_codes[i + 1] += 2;
                break;
            }
        }
        --total;
    }
    // Shortest codes to the most frequent symbols (the end of the sorted list).
    uint32_t j = used;
    for (uint32_t len = 1; len <= limit; ++len)
        for (uint32_t k = num_codes[len]; k > 0; --k)
            lengths[syms[--j].sym] = static_cast<uint8_t>(len);
}

// Assigns codes in order of length and then of symbol, as deflate decoders rebuild them from the
// lengths alone. Lengths must not exceed 16, the last index of the two arrays.
void compute_canonical_codes(const uint8_t* lengths, uint32_t n, uint16_t* codes)
{
    uint32_t bl_count[17] = {};
    for (uint32_t i = 0; i < n; ++i)
        bl_count[lengths[i]]++;
    // Unused symbols must not take up code space, so their count is cleared before the first codes
    // are derived.
    bl_count[0] = 0;
    uint32_t next_code[17] = {};
    uint32_t code = 0;
    for (uint32_t bits = 1; bits <= 16; ++bits)
    {
        // Lengths 1, 2, 3, 3 start at 0, 10 and 110 in binary, so the last symbol gets 111.
        code = (code + bl_count[bits - 1]) << 1;
        next_code[bits] = code;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t len = lengths[i];
        codes[i] = 0;
        if (!len)
            continue;
        // Deflate sends Huffman codes from their top bit while the bit writer fills bytes from the
        // low end, so the codes are stored reversed: 110 becomes 011.
        uint32_t c = next_code[len]++, rev = 0;
        for (uint32_t b = 0; b < len; ++b, c >>= 1)
            rev = (rev << 1) | (c & 1);
        codes[i] = static_cast<uint16_t>(rev);
    }
}

namespace {

// The fixed one-pass tables: a complete prefix code of at most 12 bits that
// favours small residuals of the Up filter and the run lengths a channel count
// can produce. A few lengths are pinned; the rest is balanced to a Kraft sum
// of exactly one.
void build_fixed_lengths(uint32_t channels, uint8_t* len)
{
    int priority[kMaxHuffSymbols];
    bool adjustable[kMaxHuffSymbols];
    for (uint32_t v = 0; v < 256; ++v)
    {
        // Distance from zero modulo 256, so that 255, a difference of -1, is as cheap as 1 before
        // the pins below change a few lengths.
        const uint32_t d = std::min(v, 256 - v);
        len[v] = d == 0 ? 2 : d <= 2 ? 5 : d <= 4 ? 6 : d <= 8 ? 7 : d <= 16 ? 8 : d <= 32 ? 9 : d <= 64 ? 10 : 11;
        priority[v] = static_cast<int>(d);
        adjustable[v] = true;
    }
    // Both limits are multiples of the pixel size (85 x 3 and 63 x 4), so a run always ends on a
    // pixel boundary. walk_symbols uses the same values.
    const uint32_t max_run = channels == 3 ? 255 : 252;
    for (uint32_t s = 256; s < kMaxHuffSymbols; ++s)
    {
        adjustable[s] = s >= 257 && s <= 285;
        len[s] = adjustable[s] ? 12 : 0;
        priority[s] = 200;
        if (!adjustable[s])
            continue;
        // A length symbol covers a range of run lengths. It gets a shorter code if that range
        // holds a whole number of pixels that walk_symbols can produce.
        const uint32_t lo = kLenBase[s - 257], hi = lo + (1u << kLenExtra[s - 257]) - 1;
        for (uint32_t l = lo; l <= hi && l <= max_run; ++l)
            if (l % channels == 0)
            {
                len[s] = 10;
                priority[s] = 100;
                break;
            }
    }
    auto pin = [&](uint32_t s, uint8_t l) {
        len[s] = l;
        adjustable[s] = false;
    };
    // End of block occurs once per image, so it can afford the longest code.
    pin(256, 12);
    if (channels == 3)
    {
        // For three channels, 257 and 260 stand for runs of one and two pixels (3 and 6 bytes),
        // and the range of 284 includes the longest run, 255. Symbols 258 and 259 mean 4 and 5
        // bytes, which cannot occur, so they get no code.
        pin(0, 2), pin(1, 4), pin(2, 4), pin(255, 4);
        pin(257, 6), pin(260, 8), pin(284, 6);
        pin(258, 0), pin(259, 0), pin(286, 0), pin(287, 0);
    }
    else
    {
        // For four channels, 258 and 262 stand for 4 and 8 bytes, and 284 includes 252. Lengths 3,
        // 5 and 258 (symbols 257, 259 and 285) cannot occur.
        pin(0, 2), pin(1, 4), pin(2, 5), pin(255, 4);
        pin(258, 6), pin(262, 8), pin(284, 5);
        pin(257, 0), pin(259, 0), pin(285, 0), pin(286, 0), pin(287, 0);
    }
    // Counted in units of 1/4096, the share of a 12-bit code; a 2-bit code takes 1024.
    auto kraft = [&] {
        int32_t sum = 0;
        for (uint32_t s = 0; s < kMaxHuffSymbols; ++s)
            if (len[s])
                sum += 4096 >> len[s];
        return sum;
    };
    // A positive difference means too much code space is claimed, so a code must grow; a negative
    // one means space is left, so a code may shrink. Going from 10 to 11 bits frees 2 units, and
    // from 10 to 9 bits takes 4 more.
    for (int32_t diff = kraft() - 4096; diff != 0; diff = kraft() - 4096)
    {
        // Largest step not beyond the difference; the least useful symbol
        // gets longer, the most useful one shorter.
        int best = -1;
        int32_t best_step = 0;
        for (uint32_t s = 0; s < kMaxHuffSymbols; ++s)
        {
            if (!adjustable[s])
                continue;
            int32_t step;
            if (diff > 0)
            {
                if (len[s] >= 12)
                    continue;
                step = 4096 >> (len[s] + 1);
                if (step > diff)
                    continue;
                // Every step is at least 1 and so beats the initial 0, which means priority[best]
                // is not read while best is still -1.
                if (step > best_step || (step == best_step && priority[s] >= priority[best]))
                    best = static_cast<int>(s), best_step = step;
            }
            else
            {
                if (len[s] <= 3)
                    continue;
                step = 4096 >> len[s];
                if (step > -diff)
                    continue;
                if (step > best_step || (step == best_step && priority[s] < priority[best]))
                    best = static_cast<int>(s), best_step = step;
            }
        }
        // No permitted change fits the remaining difference, so another round would change
        // nothing.
        if (best < 0)
            break;
        len[best] = static_cast<uint8_t>(diff > 0 ? len[best] + 1 : len[best] - 1);
    }
}

} // namespace

// The static local is built once, at the first call, even when several threads arrive together.
// Any count other than 3 selects the four-channel table.
const fixed_table& fixed_table_for(uint32_t channels)
{
    static const fixed_table tables[2] = {fixed_table(3), fixed_table(4)};
    return tables[channels == 3 ? 0 : 1];
}

// Writes everything that precedes the first symbol in advance: zlib header, block start and code
// lengths. That part seldom ends on a byte boundary, so the leftover bits are saved too and each
// image continues from them.
fixed_table::fixed_table(uint32_t channels)
{
    build_fixed_lengths(channels, lengths);
    compute_canonical_codes(lengths, kMaxHuffSymbols, codes);
    uint8_t dist_lengths[32] = {};
    // Only the first of these two distance symbols is used; it means exactly one pixel back. The
    // second completes the code, so each takes one bit and the used one gets code 0.
    dist_lengths[channels - 1] = 1;
    dist_lengths[channels] = 1;
    uint8_t buf[256];
    bit_writer w(buf, sizeof(buf));
    // The two zlib header bytes, read as 0x7801 = 30721 = 31 x 991, form the multiple of 31 that
    // zlib requires. The single bit after them marks the block as the last one.
    w.put(0x78, 8);
    w.put(0x01, 8);
    w.put(1, 1);
    write_dynamic_header(w, lengths, dist_lengths);
    w.flush();
    header_bytes = w.ofs;
    header_bits = w.bits;
    header_bit_buf = w.buf;
    std::memcpy(header, buf, header_bytes);
}

const uint8_t* fixed_code_lengths(uint32_t channels)
{
    return fixed_table_for(channels).lengths;
}

// Writes the start of a dynamic Huffman block: the table sizes, the code for the code lengths, and
// then the run-length packed lengths themselves. Returns false when the writer runs out of room.
bool write_dynamic_header(bit_writer& w, const uint8_t* lit_lengths, const uint8_t* dist_lengths)
{
    // Trailing zero lengths are left out, but deflate requires at least 257 literal and length
    // entries and one distance entry.
    uint32_t num_lit = 286, num_dist = 30;
    while (num_lit > 257 && !lit_lengths[num_lit - 1])
        --num_lit;
    while (num_dist > 1 && !dist_lengths[num_dist - 1])
        --num_dist;

    uint8_t to_pack[kMaxHuffSymbols + 32];
    // Both tables form one sequence, because deflate lets a run cross from the first into the
    // second.
    std::memcpy(to_pack, lit_lengths, num_lit);
    std::memcpy(to_pack + num_lit, dist_lengths, num_dist);
    const uint32_t total = num_lit + num_dist;

    uint8_t packed[kMaxHuffSymbols + 32 + 8];
    uint32_t num_packed = 0;
    uint32_t cl_counts[19] = {};
    // 0xFF is no valid length, so the first entry cannot count as a repeat.
    uint32_t rle_repeat = 0, rle_zero = 0, prev = 0xFF;
    // Emits pending repeats of prev: one or two as plain lengths, three to six as symbol 16
    // followed by the count minus 3. Five entries of length 5 become one plain 5 and then 16 with
    // 4 - 3 = 1.
    auto end_repeat = [&] {
        if (!rle_repeat)
            return;
        if (rle_repeat < 3)
        {
            cl_counts[prev] += rle_repeat;
            while (rle_repeat--)
                packed[num_packed++] = static_cast<uint8_t>(prev);
        }
        else
        {
            cl_counts[16]++;
            packed[num_packed++] = 16;
            packed[num_packed++] = static_cast<uint8_t>(rle_repeat - 3);
        }
        // Needed after the short case as well, since its countdown loop leaves the unsigned
        // counter wrapped around.
        rle_repeat = 0;
    };
    // The same for zeros: symbol 17 covers 3 to 10 and symbol 18 covers 11 to 138. Twenty zeros
    // become 18 with 20 - 11 = 9.
    auto end_zero = [&] {
        if (!rle_zero)
            return;
        if (rle_zero < 3)
        {
            cl_counts[0] += rle_zero;
            while (rle_zero--)
                packed[num_packed++] = 0;
        }
        else if (rle_zero <= 10)
        {
            cl_counts[17]++;
            packed[num_packed++] = 17;
            packed[num_packed++] = static_cast<uint8_t>(rle_zero - 3);
        }
        else
        {
            cl_counts[18]++;
            packed[num_packed++] = 18;
            packed[num_packed++] = static_cast<uint8_t>(rle_zero - 11);
        }
        rle_zero = 0;
    };
    for (uint32_t i = 0; i < total; ++i)
    {
        const uint32_t size = to_pack[i];
        if (!size)
        {
            end_repeat();
            if (++rle_zero == 138)
                end_zero();
        }
        else
        {
            // Zeros come before this length, so they are written first. They also set prev to 0,
            // so a length that returns after a gap is written out again and not taken as a repeat.
            end_zero();
            if (size != prev)
            {
                end_repeat();
                cl_counts[size]++;
                packed[num_packed++] = static_cast<uint8_t>(size);
            }
            else if (++rle_repeat == 6)
                end_repeat();
        }
        prev = size;
    }
    // Zeros and repeats end each other, so at most one kind is pending here.
    if (rle_repeat)
        end_repeat();
    else
        end_zero();

    uint8_t cl_lengths[19];
    uint16_t cl_codes[19];
    // Limited to 7 bits because each of these lengths is sent in a 3-bit field.
    compute_code_lengths(cl_counts, 19, 7, cl_lengths);
    compute_canonical_codes(cl_lengths, 19, cl_codes);

    w.put(2, 2);
    w.put(num_lit - 257, 5);
    w.put(num_dist - 1, 5);
    // The order puts rarely used lengths last so that they can be dropped when zero; at least four
    // are sent.
    int num_cl = 18;
    while (num_cl >= 0 && !cl_lengths[kCodeLengthOrder[num_cl]])
        --num_cl;
    const uint32_t hclen = std::max(4, num_cl + 1);
    w.put(hclen - 4, 4);
    for (uint32_t i = 0; i < hclen; ++i)
    {
        w.put(cl_lengths[kCodeLengthOrder[i]], 3);
        if (!w.flush())
            return false;
    }
    for (uint32_t i = 0; i < num_packed;)
    {
        const uint32_t code = packed[i++];
        w.put(cl_codes[code], cl_lengths[code]);
        // Symbols 16, 17 and 18 are followed in packed by their count, which goes out raw in 2, 3
        // or 7 bits.
        if (code >= 16)
            w.put(packed[i++], code == 16 ? 2 : code == 17 ? 3 : 7);
        if (!w.flush())
            return false;
    }
    return true;
}

} // namespace detail

namespace {

// Reads four bytes even for three channels, so the buffer needs at least one readable byte after
// the last pixel. The mask keeps the first three bytes in little-endian order.
inline uint32_t load_pixel(const uint8_t* p, uint32_t channels)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return channels == 3 ? (v & 0xFFFFFFu) : v;
}

// Walks the symbol sequence of the filtered image: the filter byte, then per
// pixel either its literals or a run of the reference pixel that stops at the
// row end and at the longest run the channel count allows.
template <uint32_t Channels, typename Visitor>
bool walk_symbols(const uint8_t* filtered, uint32_t width, uint32_t height, Visitor& v)
{
    const uint32_t row_len = width * Channels + 1;
    const uint32_t max_run = Channels == 3 ? 255 : 252;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = filtered + static_cast<size_t>(y) * row_len;
        if (!v.filter(row[0]))
            return false;
        const uint8_t* px = row + 1;
        // Each row starts with a literal pixel. A run therefore never reaches back over the filter
        // byte, where one pixel back would no longer be a whole pixel.
        uint32_t ref = load_pixel(px, Channels);
        if (!v.pixel(ref))
            return false;
        uint32_t x = 1;
        while (x < width)
        {
            const uint32_t cur = load_pixel(px + x * Channels, Channels);
            if (cur == ref)
            {
                // With three channels, 100 pixels equal to ref make 300 bytes: one run of 255 and,
                // as ref stays the same, a second of 45.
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
    // Holds only references to the writer and the tables, which must outlive it. The methods
    // return false once the output is full, which stops the walk.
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
        // The lowest byte is the first in memory, so channels go out in image order. At most 4 x
        // 12 = 48 bits collect before the flush.
        for (uint32_t c = 0; c < Channels; ++c, p >>= 8)
            w.put(code[p & 0xFF], len[p & 0xFF]);
        return w.flush();
    }
    bool match(uint32_t length, uint32_t ref)
    {
        if (Channels == 4 && cost_test && length == 4)
        {
            // The run also costs one distance bit, which the strict comparison covers: a 6-bit run
            // symbol against 8 literal bits makes 7 against 8.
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
        // The decoder needs this symbol to leave the block. It must come before append_adler,
        // which writes whole bytes at w.ofs.
        w.put(code[256], len[256]);
        return w.finish();
    }
};

// First pass of the two-pass mode: records the symbol sequence and counts.
template <uint32_t Channels>
struct symbol_recorder
{
    // The low byte of each entry tells its kind: 0 is a pixel, 1 a filter byte, and anything else
    // a run stored as length - 1. The shortest run is 3 bytes and stored as 2, so the kinds cannot
    // collide.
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

// The checksum is stored with its highest byte first, unlike the deflate bits before it. Returns
// false if fewer than four bytes are left.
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

template <uint32_t Channels>
uint32_t pixel_deflate_dyn_rle_one_pass(const uint8_t* filtered, uint32_t width, uint32_t height, uint8_t* dst,
                                        uint32_t dst_size)
{
    const fixed_table& t = fixed_table_for(Channels);
    if (dst_size < t.header_bytes + 8)
        return 0;
    // Takes over the prepared start, including the bits of its unfinished last byte, so the first
    // symbol follows without a gap.
    std::memcpy(dst, t.header, t.header_bytes);
    bit_writer w(dst, dst_size);
    w.ofs = t.header_bytes;
    w.buf = t.header_bit_buf;
    w.bits = t.header_bits;
    symbol_writer<Channels> sw{w, t.lengths, t.codes, true};
    if (!walk_symbols<Channels>(filtered, width, height, sw))
        return 0;
    const uint64_t filtered_size = static_cast<uint64_t>(width * Channels + 1) * height;
    // The checksum covers the data as a decoder unpacks it, filter bytes included.
    if (!append_adler(w, fpng_adler32(filtered, filtered_size, 1)))
        return 0;
    return w.ofs;
}

template <uint32_t Channels>
uint32_t pixel_deflate_dyn_rle(const uint8_t* filtered, uint32_t width, uint32_t height, uint8_t* dst,
                               uint32_t dst_size)
{
    std::vector<uint64_t> list;
    // An upper bound: each row yields one filter entry and at most one entry per pixel.
    list.reserve(static_cast<size_t>(width + 1) * height);
    uint32_t counts[kMaxHuffSymbols] = {};
    symbol_recorder<Channels> rec{list, counts};
    walk_symbols<Channels>(filtered, width, height, rec);
    // The recorder does not count the end of block, yet the symbol is written and so needs a code.
    counts[256] = 1;

    // Scale to 16 bits so the code construction works on bounded sums.
    uint64_t total = 0;
    for (uint32_t c : counts)
        total += c;
    uint32_t scaled_total = 0;
    for (uint32_t& c : counts)
    {
        // A count must not scale down to 0, or a symbol that occurs would have no code. With a
        // total of 1,000,000, a count of 10 gives 0.65 and is raised to 1.
        if (c)
            c = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<uint64_t>(c) * 65535 / total));
        scaled_total += c;
    }
    // Raising small counts to 1 can push the sum over 16 bits again, so all are halved until it
    // fits.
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
    // Equal counts give both symbols one bit, so the lower one gets code 0, the bit that match()
    // writes.
    dist_counts[Channels - 1] = dist_counts[Channels] = 1;
    uint8_t dist_lengths[32];
    compute_code_lengths(dist_counts, 32, 12, dist_lengths);

    bit_writer w(dst, dst_size);
    w.put(0x78, 8);
    w.put(0x01, 8);
    w.put(1, 1);
    if (!write_dynamic_header(w, lit_lengths, dist_lengths))
        return 0;

    // The cost test has to stay off: the tables count only recorded symbols, so a run changed back
    // to literals could need bytes without a code. The replay also passes 0 as the run's pixel.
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
    const uint64_t filtered_size = static_cast<uint64_t>(width * Channels + 1) * height;
    if (!append_adler(w, fpng_adler32(filtered, filtered_size, 1)))
        return 0;
    return w.ofs;
}

void put_be32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x >> 24));
    v.push_back(static_cast<uint8_t>(x >> 16));
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

// The length field counts the data alone, while the CRC covers type and data, so start is taken
// after the length. Exactly four letters of type are read.
void put_chunk(std::vector<uint8_t>& v, const char* type, const uint8_t* data, uint32_t size)
{
    put_be32(v, size);
    const size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data, data + size);
    put_be32(v, fpng_crc32(v.data() + start, size + 4));
}

} // namespace

namespace detail {

// Writes row_length + 1 bytes. Any filter other than 0 subtracts the row above modulo 256, so 3 -
// 5 is stored as 254, and needs a valid previous_row.
void apply_filter(uint32_t filter, uint32_t width, uint32_t channels, uint32_t row_length, const uint8_t* row,
                  const uint8_t* previous_row, uint8_t* dst)
{
    (void)width;
    (void)channels;
    dst[0] = static_cast<uint8_t>(filter);
    if (filter == 0)
        std::memcpy(dst + 1, row, row_length);
    else
        for (uint32_t i = 0; i < row_length; ++i)
            dst[1 + i] = static_cast<uint8_t>(row[i] - previous_row[i]);
}

} // namespace detail

// Returns false for input it cannot encode and then leaves out as it was.
bool fpng_encode_image_to_memory(const void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                 std::vector<uint8_t>& out, uint32_t flags, const std::vector<uint8_t>& icc)
{
    if (!pixels || (channels != 3 && channels != 4) || width < 1 || height < 1 || width > FPNG_MAX_SUPPORTED_DIM ||
        height > FPNG_MAX_SUPPORTED_DIM || static_cast<uint64_t>(width) * height >= (1ull << 32))
        return false;
    const uint64_t row_length = static_cast<uint64_t>(width) * channels;
    // Computed in 64 bits so that the size check below sees the true value before it is narrowed.
    const uint64_t filtered_size64 = (row_length + 1) * height;
    // Sizes stay 32-bit: refuse what cannot be held, stored blocks included.
    if (filtered_size64 + 5 * (filtered_size64 / 65535 + 1) + 1024 + icc.size() > 0xFFFFFFFFull)
        return false;
    const uint32_t filtered_size = static_cast<uint32_t>(filtered_size64);

    std::vector<uint8_t> head;
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    head.insert(head.end(), signature, signature + 8);
    uint8_t ihdr[13] = {};
    for (int i = 0; i < 4; ++i)
    {
        ihdr[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    // Eight bits per channel, then PNG colour type 2 for RGB or 6 for RGBA. The last three bytes
    // stay 0: standard compression and filtering, no interlacing.
    ihdr[8] = 8;
    ihdr[9] = channels == 3 ? 2 : 6;
    put_chunk(head, "IHDR", ihdr, 13);
    // The lower-case first letter marks the chunk as ancillary, so PNG decoders that do not know
    // it may skip it.
    const uint8_t fdec[5] = {82, 36, 147, 227, 0};
    put_chunk(head, "fdEC", fdec, 5);

    if (!icc.empty())
    {
        // The first 18 bytes are the 16-character profile name, its terminating zero and
        // compression method 0. The chunk is written only if the compressed profile fits in the
        // size of the original.
        std::vector<uint8_t> data(18 + icc.size());
        std::memcpy(data.data(), "Embedded Profile", 16);
        data[16] = 0;
        data[17] = 0;
        uLongf dest_len = static_cast<uLongf>(icc.size());
        if (compress2(data.data() + 18, &dest_len, icc.data(), static_cast<uLong>(icc.size()), Z_DEFAULT_COMPRESSION) ==
            Z_OK)
            put_chunk(head, "iCCP", data.data(), static_cast<uint32_t>(18 + dest_len));
    }
    put_be32(head, 0);  // IDAT length, filled in below
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    const uint32_t head_len = static_cast<uint32_t>(head.size());

    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    // The extra bytes are for load_pixel, which reads past the last three-channel pixel.
    std::vector<uint8_t> filtered(static_cast<size_t>(filtered_size) + 7);
    std::vector<uint8_t> file;
    uint32_t zlib_size = 0;
    if (!(flags & FPNG_FORCE_UNCOMPRESSED))
    {
        // The first row has none above it and goes unfiltered; the others use filter 2, the
        // difference from the row above.
        for (uint32_t y = 0; y < height; ++y)
            apply_filter(y ? 2 : 0, width, channels, static_cast<uint32_t>(row_length), src + y * row_length,
                         y ? src + (y - 1) * row_length : nullptr, filtered.data() + y * (row_length + 1));
        // The output gets about as much room as the filtered data takes. Data that does not shrink
        // overruns it, which returns 0 and leads to the stored blocks.
        file.resize((static_cast<size_t>(head_len) + filtered_size + 7) & ~static_cast<size_t>(7));
        uint8_t* dst = file.data() + head_len;
        const uint32_t space = static_cast<uint32_t>(file.size() - head_len);
        if (flags & FPNG_ENCODE_SLOWER)
            zlib_size = channels == 3 ? pixel_deflate_dyn_rle<3>(filtered.data(), width, height, dst, space)
                                      : pixel_deflate_dyn_rle<4>(filtered.data(), width, height, dst, space);
        else
            zlib_size = channels == 3 ? pixel_deflate_dyn_rle_one_pass<3>(filtered.data(), width, height, dst, space)
                                      : pixel_deflate_dyn_rle_one_pass<4>(filtered.data(), width, height, dst, space);
    }
    if (!zlib_size)
    {
        // Stored blocks of raw rows: for forced output and for data that
        // does not shrink.
        for (uint32_t y = 0; y < height; ++y)
            apply_filter(0, width, channels, static_cast<uint32_t>(row_length), src + y * row_length, nullptr,
                         filtered.data() + y * (row_length + 1));
        // A stored block holds at most 65535 bytes, so the division rounds up: 100,000 bytes need
        // 2 blocks. The size check at the top leaves enough headroom for this sum in 32 bits.
        const uint32_t blocks = (filtered_size + 65534) / 65535;
        // Five header bytes per block, plus two for the zlib header and four for the checksum.
        file.assign(static_cast<size_t>(head_len) + filtered_size + 5 * blocks + 6, 0);
        uint8_t* dst = file.data() + head_len;
        uint32_t o = 0;
        dst[o++] = 0x78;
        dst[o++] = 0x01;
        for (uint32_t pos = 0; pos < filtered_size;)
        {
            const uint32_t n = std::min<uint32_t>(65535, filtered_size - pos);
            // The first byte is 1 only for the last block. Then follow the length, low byte first,
            // and its complement, which decoders compare.
            dst[o++] = pos + n == filtered_size ? 1 : 0;
            dst[o++] = static_cast<uint8_t>(n);
            dst[o++] = static_cast<uint8_t>(n >> 8);
            dst[o++] = static_cast<uint8_t>(~n);
            dst[o++] = static_cast<uint8_t>(~n >> 8);
            std::memcpy(dst + o, filtered.data() + pos, n);
            o += n;
            pos += n;
        }
        // Has to be computed here, because filtered now holds different bytes than during
        // compression.
        const uint32_t adler = fpng_adler32(filtered.data(), filtered_size, 1);
        for (int i = 3; i >= 0; --i)
            dst[o++] = static_cast<uint8_t>(adler >> (8 * i));
        zlib_size = o;
    }

    // The header ends with the four length bytes and the four letters IDAT, so the length starts 8
    // bytes before its end.
    for (int i = 0; i < 4; ++i)
        head[head_len - 8 + i] = static_cast<uint8_t>(zlib_size >> (24 - 8 * i));
    file.resize(static_cast<size_t>(head_len) + zlib_size);
    std::memcpy(file.data(), head.data(), head_len);
    // Starts at the letters IDAT, which the chunk's CRC includes but its length does not.
    const uint32_t idat_crc = fpng_crc32(file.data() + head_len - 4, static_cast<uint64_t>(zlib_size) + 4);
    put_be32(file, idat_crc);
    // The closing chunk has no data, so its CRC is constant and can be written out.
    static const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    file.insert(file.end(), iend, iend + 12);
    out.swap(file);
    return true;
}

bool fpng_encode_image_to_file(const char* path, const void* pixels, uint32_t width, uint32_t height,
                               uint32_t channels, uint32_t flags, const std::vector<uint8_t>& icc)
{
    std::vector<uint8_t> data;
    // Encoding comes before opening the file, so a failed encode does not truncate an existing
    // one.
    if (!fpng_encode_image_to_memory(pixels, width, height, channels, data, flags, icc))
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. The file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

} // namespace fpng
