// Huffman code construction for the encoder: length-limited code lengths,
// canonical codes, the fixed one-pass tables and the dynamic block header.

#include "tl/files/fpng.h"
#include "tl/files/fpng_internal.h"

#include <algorithm>
#include <cstring>

namespace fpng {
namespace detail {

// Turns symbol counts into the code lengths, bit patterns and block header of a deflate stream.
// Lengths come first, by counting or, for the one-pass tables, from a hand-shaped model; canonical
// codes then follow from the lengths alone, so the header needs to carry nothing else. The table
// for a channel count is built once, together with its finished header, and shared by later calls.
// Writing a header runs the same length and code construction again on the small alphabet that
// describes the lengths.
void compute_code_lengths(const uint32_t* counts, uint32_t n, uint32_t limit, uint8_t* lengths)
{
    struct sym_freq
    {
        // Holds the count at first, then is overwritten with merged weights, parent indices and
        // finally the depth, while sym keeps naming the symbol.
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
    // The merge below needs two symbols. A lone one still gets 1 bit, because length 0 means the
    // symbol is absent.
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
    a[0].key += a[1].key;
    int root = 0, leaf = 2;
    // Each round merges the two lightest items, taken from unread leaves or from earlier merged
    // nodes, and a consumed node's key becomes its parent's index. Counts 1, 1, 2, 4 leave the
    // merged weights 2, 4, 8 in turn.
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
    // The root sits at cnt - 2. Parents have higher indices than their children, so walking down
    // finds each parent's depth already in place.
    a[cnt - 2].key = 0;
    for (int next = cnt - 3; next >= 0; --next)
        a[next].key = a[a[next].key].key + 1;
    int avbl = 1, used_nodes = 0, depth = 0;
    root = cnt - 2;
    int next = cnt - 1;
    // Turns node depths into leaf depths, level by level: slots not taken by inner nodes are
    // leaves, filled from the most frequent symbol down. Counts 1, 1, 2, 4 end as lengths 3, 3, 2,
    // 1.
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
    for (uint32_t i = 0; i < used; ++i)
        num_codes[std::min(a[i].key, limit)]++;
    uint32_t total = 0;
    for (uint32_t i = limit; i > 0; --i)
        total += num_codes[i] << (limit - i);
    // Clamping can only raise the sum above 1 << limit. Each round drops one longest code and
    // splits a shorter one in two, which keeps the number of codes and lowers the sum by one. With
    // limit 3, lengths 1, 2, 3, 4, 4 clamp to a sum of 9 and become 1, 3, 3, 3, 3 with sum 8. This
    // needs used to be at most 1 << limit.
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

// Gives codes of equal length consecutive values in symbol order, as a deflate decoder does when
// it rebuilds them. Lengths may be at most 16, and symbols of length 0 get code 0.
void compute_canonical_codes(const uint8_t* lengths, uint32_t n, uint16_t* codes)
{
    uint32_t bl_count[17] = {};
    for (uint32_t i = 0; i < n; ++i)
        bl_count[lengths[i]]++;
    // Absent symbols must not take up code space.
    bl_count[0] = 0;
    uint32_t next_code[17] = {};
    uint32_t code = 0;
    for (uint32_t bits = 1; bits <= 16; ++bits)
    {
        code = (code + bl_count[bits - 1]) << 1;
        next_code[bits] = code;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t len = lengths[i];
        codes[i] = 0;
        if (!len)
            continue;
        // Deflate sends Huffman codes from their top bit, but the stream fills from the low bit,
        // so the code is stored reversed: 110 becomes 011.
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
        // Distance from zero modulo 256, so 255 counts as a residual of -1 and ranks with 1.
        const uint32_t d = std::min(v, 256 - v);
        len[v] = d == 0 ? 2 : d <= 2 ? 5 : d <= 4 ? 6 : d <= 8 ? 7 : d <= 16 ? 8 : d <= 32 ? 9 : d <= 64 ? 10 : 11;
        priority[v] = static_cast<int>(d);
        adjustable[v] = true;
    }
    const uint32_t max_run = channels == 3 ? 255 : 252;
    for (uint32_t s = 256; s < kMaxHuffSymbols; ++s)
    {
        adjustable[s] = s >= 257 && s <= 285;
        len[s] = adjustable[s] ? 12 : 0;
        priority[s] = 200;
        if (!adjustable[s])
            continue;
        const uint32_t lo = kLenBase[s - 257], hi = lo + (1u << kLenExtra[s - 257]) - 1;
        // A length symbol is useful only if its range contains a whole number of pixels within the
        // run limit; the others stay at 12 bits with the weaker priority.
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
    pin(256, 12);
    if (channels == 3)
    {
        pin(0, 2), pin(1, 4), pin(2, 4), pin(255, 4);
        pin(257, 6), pin(260, 8), pin(284, 6);
        // These lengths cannot occur as runs of 3-byte pixels, so they get no code and leave the
        // space to others.
        pin(258, 0), pin(259, 0), pin(286, 0), pin(287, 0);
    }
    else
    {
        pin(0, 2), pin(1, 4), pin(2, 5), pin(255, 4);
        pin(258, 6), pin(262, 8), pin(284, 5);
        pin(257, 0), pin(259, 0), pin(285, 0), pin(286, 0), pin(287, 0);
    }
    // Counts in units of 1/4096, so a 12-bit code weighs 1 and a complete code sums to 4096.
    auto kraft = [&] {
        int32_t sum = 0;
        for (uint32_t s = 0; s < kMaxHuffSymbols; ++s)
            if (len[s])
                sum += 4096 >> len[s];
        return sum;
    };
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
                // Lengthening by one bit frees half the symbol's share: 8 to 9 bits takes it from
                // 16 to 8.
                step = 4096 >> (len[s] + 1);
                if (step > diff)
                    continue;
                if (step > best_step || (step == best_step && priority[s] >= priority[best]))
                    best = static_cast<int>(s), best_step = step;
            }
            else
            {
                if (len[s] <= 3)
                    continue;
                // Shortening doubles the share, so it adds as much as the symbol holds now. With
                // 10 units missing, an 8-bit symbol would add 16 and is passed over, while a 9-bit
                // one adds 8.
                step = 4096 >> len[s];
                if (step > -diff)
                    continue;
                if (step > best_step || (step == best_step && priority[s] < priority[best]))
                    best = static_cast<int>(s), best_step = step;
            }
        }
        if (best < 0)
            break;
        len[best] = static_cast<uint8_t>(diff > 0 ? len[best] + 1 : len[best] - 1);
    }
}

} // namespace

const fixed_table& fixed_table_for(uint32_t channels)
{
    // Built on the first call and kept until the program ends, so returned references stay valid.
    // Channel counts other than 3 select the 4-channel table.
    static const fixed_table tables[2] = {fixed_table(3), fixed_table(4)};
    return tables[channels == 3 ? 0 : 1];
}

fixed_table::fixed_table(uint32_t channels)
{
    build_fixed_lengths(channels, lengths);
    compute_canonical_codes(lengths, kMaxHuffSymbols, codes);
    uint8_t dist_lengths[32] = {};
    // Distance symbol channels - 1 means one pixel back and, as the lower of the two, gets code 0,
    // the single bit written after a run. The second symbol only completes the code.
    dist_lengths[channels - 1] = 1;
    dist_lengths[channels] = 1;
    uint8_t buf[256];
    bit_writer w(buf, sizeof(buf));
    w.put(0x78, 8);
    w.put(0x01, 8);
    w.put(1, 1);
    write_dynamic_header(w, lengths, dist_lengths);
    w.flush();
    // The header need not end on a byte boundary. The pending bits are kept beside the whole
    // bytes, and the one-pass coder loads both into its writer so that the first symbol follows
    // directly.
    header_bytes = w.ofs;
    header_bits = w.bits;
    header_bit_buf = w.buf;
    std::memcpy(header, buf, header_bytes);
}

const uint8_t* fixed_code_lengths(uint32_t channels)
{
    return fixed_table_for(channels).lengths;
}

// Expects the caller to have put the final-block bit already, and returns false as soon as a flush
// fails.
bool write_dynamic_header(bit_writer& w, const uint8_t* lit_lengths, const uint8_t* dist_lengths)
{
    uint32_t num_lit = 286, num_dist = 30;
    while (num_lit > 257 && !lit_lengths[num_lit - 1])
        --num_lit;
    while (num_dist > 1 && !dist_lengths[num_dist - 1])
        --num_dist;

    uint8_t to_pack[kMaxHuffSymbols + 32];
    std::memcpy(to_pack, lit_lengths, num_lit);
    // Both tables are packed as one sequence, since deflate lets a run cross from literal to
    // distance lengths.
    std::memcpy(to_pack + num_lit, dist_lengths, num_dist);
    const uint32_t total = num_lit + num_dist;

    uint8_t packed[kMaxHuffSymbols + 32 + 8];
    uint32_t num_packed = 0;
    uint32_t cl_counts[19] = {};
    // No length equals 0xFF, so a leading nonzero length is written out and never taken for a
    // repeat.
    uint32_t rle_repeat = 0, rle_zero = 0, prev = 0xFF;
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
        // Needed after the short branch too, where the countdown leaves the counter wrapped below
        // zero.
        rle_repeat = 0;
    };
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
    // At most one kind of run is open at a time. Eight lengths of 5 pack as 5, then 16 with
    // operand 3 for six repeats, then 5; 150 zeros pack as 18 with 127, then 18 with 1.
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
        // Must come last, because end_repeat writes the value still held in prev.
        prev = size;
    }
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
    int num_cl = 18;
    while (num_cl >= 0 && !cl_lengths[kCodeLengthOrder[num_cl]])
        --num_cl;
    const uint32_t hclen = std::max(4, num_cl + 1);
    w.put(hclen - 4, 4);
    for (uint32_t i = 0; i < hclen; ++i)
    {
        w.put(cl_lengths[kCodeLengthOrder[i]], 3);
        // With the 17 bits both callers put beforehand, 36 bits are pending at the first flush.
        if (!w.flush())
            return false;
    }
    for (uint32_t i = 0; i < num_packed;)
    {
        const uint32_t code = packed[i++];
        w.put(cl_codes[code], cl_lengths[code]);
        // Codes from 16 up are followed in packed by their operand, which goes out as raw extra
        // bits and was not counted as a symbol.
        if (code >= 16)
            w.put(packed[i++], code == 16 ? 2 : code == 17 ? 3 : 7);
        if (!w.flush())
            return false;
    }
    return true;
}

} // namespace detail
} // namespace fpng
