/*
 * Decodes PNG data of the one restricted form the encoder writes and answers anything else with a
 * status code. check_header walks the chunks and notes where the IDAT lies; decode_memory then
 * sizes the output and picks the stored or the dynamic Huffman path from the first deflate block's
 * header bits. On the dynamic path one bit_reader is handed from prepare_dynamic_block, which
 * fills the literal table, to pixel_stream_decoder, which goes on at the very next bit. Rows are
 * rebuilt from the output row above, so they must be decoded top to bottom. The Huffman tables are
 * thread-local and refilled by each call that reaches them.
 */
#include "tl/files/fpng.h"
#include "tl/files/fpng_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace fpng {

using namespace detail;

namespace {

// 4096 entries, one for each value of the next 12 bits, so a single lookup resolves any code the
// decoder accepts.
constexpr uint32_t kTableSize = 1u << FPNG_DECODER_TABLE_BITS;
constexpr uint32_t kTableMask = kTableSize - 1;

inline uint32_t read_be32(const uint8_t* p)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would
    // overflow when shifted by 24.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline bool is_letter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Filled by check_header. idat_ofs points at the IDAT data, past its length and type, and counts
// from the start of the file.
struct header_info
{
    uint32_t width = 0, height = 0, channels = 0;
    uint32_t idat_ofs = 0, idat_len = 0;
};

// Checks IHDR, then walks the chunks up to IEND. width and height are set before they are judged,
// so a caller sees them even with a dimension error; channels_in_file is set only once the pixel
// format is accepted.
unsigned check_header(const uint8_t* d, uint32_t size, header_info& info, uint32_t& width, uint32_t& height,
                      uint32_t& channels_in_file)
{
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test comes first, so the reads at fixed offsets up to d + 32 stay inside the data.
    if (size < 58 || std::memcmp(d, signature, 8) != 0 || read_be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return FPNG_DECODE_FAILED_NOT_PNG;
    // 17 bytes are the type and the 13 data bytes; the stored CRC follows at 12 + 17 = 29.
    if (fpng_crc32(d + 12, 17, 0) != read_be32(d + 29))
        return FPNG_DECODE_FAILED_HEADER_CRC32;
    const uint32_t w = read_be32(d + 16), h = read_be32(d + 20);
    width = w;
    height = h;
    if (!w || !h || w > FPNG_MAX_SUPPORTED_DIM || h > FPNG_MAX_SUPPORTED_DIM ||
        static_cast<uint64_t>(w) * h > (1ull << 30))
        return FPNG_DECODE_FAILED_INVALID_DIMENSIONS;
    // Needs 8 bits per channel, RGB or RGBA, and zero compression, filter and interlace bytes.
    // Other valid PNG formats get NOT_FPNG, which sends the caller to a general reader.
    if (d[24] != 8 || d[26] != 0 || d[27] != 0 || d[28] != 0 || (d[25] != 2 && d[25] != 6))
        return FPNG_DECODE_NOT_FPNG;
    info.width = w;
    info.height = h;
    info.channels = d[25] == 2 ? 3 : 4;
    channels_in_file = info.channels;

    bool found_fdec = false, found_idat = false;
    // 8 signature bytes plus 25 for the IHDR chunk.
    uint64_t ofs = 33;
    // An empty chunk takes 12 bytes. The subtraction cannot wrap, because ofs grows only by chunk
    // sizes already found to fit.
    while (size - ofs > 11)
    {
        const uint32_t len = read_be32(d + ofs);
        const uint8_t* type = d + ofs + 4;
        // Added in 64 bits: a length of 0xFFFFFFFF plus 12 would wrap to 11 in 32 bits and pass.
        if (static_cast<uint64_t>(len) + 12 > size - ofs || !is_letter(type[0]) || !is_letter(type[1]) ||
            !is_letter(type[2]) || !is_letter(type[3]))
            return FPNG_DECODE_FAILED_CHUNK_PARSING;
        const uint8_t* data = type + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
        {
            // The form has exactly one IDAT, and the fdEC marker must come before it.
            if (found_idat || !found_fdec)
                return FPNG_DECODE_NOT_FPNG;
            // Seven bytes also cover the three that decode_memory reads before any bit_reader
            // exists.
            if (len < 7)
                return FPNG_DECODE_FAILED_INVALID_IDAT;
            found_idat = true;
            info.idat_ofs = static_cast<uint32_t>(data - d);
            info.idat_len = len;
        }
        else
        {
            if (fpng_crc32(type, static_cast<uint64_t>(len) + 4, 0) != read_be32(data + len))
                return FPNG_DECODE_FAILED_HEADER_CRC32;
            if (std::memcmp(type, "IEND", 4) == 0)
                return found_fdec && found_idat ? FPNG_DECODE_SUCCESS : FPNG_DECODE_NOT_FPNG;
            // Of the remaining chunks, one whose type starts with a capital is critical in PNG and
            // cannot be skipped, so PLTE ends the walk. One with a small first letter, such as
            // iCCP, is passed over.
            if (std::memcmp(type, "fdEC", 4) == 0)
            {
                if (found_fdec || len != 5 || data[0] != 82 || data[1] != 36 || data[2] != 147 || data[3] != 227 ||
                    data[4] != 0)
                    return FPNG_DECODE_NOT_FPNG;
                found_fdec = true;
            }
            else if (type[0] >= 'A' && type[0] <= 'Z')
                return FPNG_DECODE_NOT_FPNG;
        }
        ofs += static_cast<uint64_t>(len) + 12;
    }
    // The data ran out before an IEND.
    return FPNG_DECODE_FAILED_CHUNK_PARSING;
}

// Least-significant-bit-first reader that never reads beyond its data.
struct bit_reader
{
    const uint8_t* start;
    const uint8_t* p;
    const uint8_t* end;
    // The next unread bit is bit 0 and bits counts the valid ones. After a fast refill buf may
    // hold data above that count; the next refill ORs the same values into the same places.
    uint64_t buf = 0;
    uint32_t bits = 0;

    bit_reader(const uint8_t* s, const uint8_t* e) : start(s), p(s), end(e) {}

    inline void refill()
    {
        // 32 bits are plenty: a table lookup uses 12, packed second symbol included.
        if (bits >= 32)
            return;
        if (end - p >= 8)
        {
            uint64_t v;
            std::memcpy(&v, p, 8);
            buf |= v << bits;
            // Only whole bytes that fit are counted. With 5 bits left, (63 - 5) >> 3 = 7 bytes are
            // taken and bits becomes 61.
            const uint32_t n = (63 - bits) >> 3;
            p += n;
            bits += n * 8;
        }
        else
            while (bits <= 56 && p < end)
            {
                buf |= static_cast<uint64_t>(*p++) << bits;
                bits += 8;
            }
    }
    // Fails only when the data has run out, and then consumes no bits and leaves v alone.
    inline bool get(uint32_t n, uint32_t& v)
    {
        refill();
        if (n > bits)
            return false;
        v = static_cast<uint32_t>(buf & ((1ull << n) - 1));
        buf >>= n;
        bits -= n;
        return true;
    }
    // Gives back loaded but unread bits and rounds a partly used byte up. With 10 bytes loaded and
    // 21 bits unread, 59 bits were used, which makes 8 bytes.
    uint64_t bytes_consumed() const { return (static_cast<uint64_t>(p - start) * 8 - bits + 7) / 8; }
};

// Entry: symbol in bits 0..8, length in bits 9..12; a second symbol of the
// same form may sit in bits 16..28.
bool build_table(const uint8_t* lengths, uint32_t n, uint32_t* table, bool pack_second, bool allow_single)
{
    uint32_t count[16] = {};
    uint32_t used = 0, min_len = 16;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Deflate allows lengths up to 15, but a longer code would not fit the table index.
        if (lengths[i] > FPNG_DECODER_TABLE_BITS)
            return false;
        if (lengths[i])
        {
            count[lengths[i]]++;
            ++used;
            min_len = std::min<uint32_t>(min_len, lengths[i]);
        }
    }
    // Adds up the table entries the codes cover; a complete set covers all 4096. Lengths 1, 2, 2
    // give 2048 + 1024 + 1024.
    uint32_t kraft = 0;
    for (uint32_t l = 1; l <= FPNG_DECODER_TABLE_BITS; ++l)
        kraft += count[l] << (FPNG_DECODER_TABLE_BITS - l);
    // zlib takes an incomplete set only as one code of one bit, and never
    // for the code length alphabet.
    if (kraft != kTableSize && !(allow_single && used == 1 && min_len == 1))
        return false;
    uint16_t codes[kMaxHuffSymbols];
    compute_canonical_codes(lengths, n, codes);
    // An entry left at 0 has length 0, which the decoding functions take as "no such code".
    std::memset(table, 0, kTableSize * sizeof(uint32_t));
    for (uint32_t s = 0; s < n; ++s)
    {
        const uint32_t l = lengths[s];
        if (!l)
            continue;
        const uint32_t entry = s | (l << 9);
        // The code sits in the low l bits, where the reader delivers it, and the bits above may be
        // anything. A 3-bit code therefore fills 4096 / 8 = 512 entries.
        for (uint32_t i = codes[s]; i < kTableSize; i += 1u << l)
            table[i] = entry;
    }
    // Skipped when even two of the shortest codes need more than 12 bits, as with a shortest
    // length of 7.
    if (pack_second && FPNG_DECODER_TABLE_BITS - min_len >= min_len)
    {
        for (uint32_t i = 0; i < kTableSize; ++i)
        {
            const uint32_t e = table[i];
            const uint32_t sym = e & 511, t = (e >> 9) & 15;
            // Only a literal can be the first of a pair, since runs and the end of block need
            // handling of their own.
            if (!t || sym >= 256 || FPNG_DECODER_TABLE_BITS - t < min_len)
                continue;
            // The mask drops a pair already packed into that lower entry, leaving its first
            // symbol.
            const uint32_t e2 = table[i >> t] & 0xFFFF;
            const uint32_t t2 = (e2 >> 9) & 15;
            // Only 12 - t real bits remain after the first code, so a longer second match would
            // rest on zeros shifted in. The second symbol may be 256 or more; filtered_row tests
            // for that.
            if (t2 >= 1 && t2 <= FPNG_DECODER_TABLE_BITS - t)
                table[i] = e | (e2 << 16);
        }
    }
    return true;
}

// Used for the code length alphabet, whose table is built without pairs. Past the end of the data
// the buffer reads as zeros, so a match longer than the valid bits is refused.
inline bool decode_symbol(bit_reader& r, const uint32_t* table, uint32_t& sym)
{
    r.refill();
    const uint32_t e = table[r.buf & kTableMask];
    const uint32_t l = (e >> 9) & 15;
    if (!l || l > r.bits)
        return false;
    sym = e & 511;
    r.buf >>= l;
    r.bits -= l;
    return true;
}

// Expects r just after the three block header bits and leaves it at the first coded pixel symbol.
// lit_table is fit for use only when this returns true.
bool prepare_dynamic_block(bit_reader& r, uint32_t* lit_table, uint32_t file_channels)
{
    uint32_t hlit, hdist, hclen;
    if (!r.get(5, hlit) || !r.get(5, hdist) || !r.get(4, hclen))
        return false;
    // Deflate stores these counts less their minimum.
    hlit += 257;
    hdist += 1;
    hclen += 4;
    if (hlit > 286 || hdist > 30)
        return false;
    uint8_t cl_lengths[19] = {};
    for (uint32_t i = 0; i < hclen; ++i)
    {
        uint32_t v;
        if (!r.get(3, v))
            return false;
        // The lengths arrive in deflate's own order; those not sent stay 0, meaning unused.
        cl_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(v);
    }
    static thread_local uint32_t cl_table[kTableSize];
    if (!build_table(cl_lengths, 19, cl_table, false, false))
        return false;

    // Literal and distance lengths form one sequence, so a repeat may run across the border
    // between them; they are split only afterwards.
    uint8_t lengths[286 + 32] = {};
    const uint32_t total = hlit + hdist;
    for (uint32_t i = 0; i < total;)
    {
        uint32_t sym;
        if (!decode_symbol(r, cl_table, sym))
            return false;
        if (sym < 16)
        {
            // 13 to 15 are valid in deflate but too long for the table.
            if (sym > FPNG_DECODER_TABLE_BITS)
                return false;
            lengths[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint32_t rep, extra;
        uint8_t value = 0;
        if (sym == 16)
        {
            // Symbol 16 repeats the previous length 3 to 6 times, so it cannot come first. 17
            // gives 3 to 10 zeros and 18 gives 11 to 138.
            if (!i || !r.get(2, extra))
                return false;
            rep = 3 + extra;
            value = lengths[i - 1];
        }
        else if (sym == 17)
        {
            if (!r.get(3, extra))
                return false;
            rep = 3 + extra;
        }
        else
        {
            if (!r.get(7, extra))
                return false;
            rep = 11 + extra;
        }
        // Keeps the writes below inside lengths.
        if (i + rep > total)
            return false;
        while (rep--)
            lengths[i++] = value;
    }
    // Zero padding up to the full alphabet marks the symbols that were not sent as unused.
    uint8_t lit_lengths[kMaxHuffSymbols] = {};
    std::memcpy(lit_lengths, lengths, hlit);
    const uint8_t* dist = lengths + hlit;
    // Every match must be one pixel back: distance code file_channels - 1 is
    // the only one-bit code below any other, so its code is a single 0 bit
    // and the pixel loop refuses a 1. The set must still be one zlib takes.
    const uint32_t one_pixel = file_channels - 1;
    // For RGB this is distance code 2, a distance of 3 bytes; for RGBA code 3, a distance of 4.
    if (one_pixel >= hdist || dist[one_pixel] != 1)
        return false;
    uint64_t dist_kraft = 0;
    uint32_t dist_used = 0;
    for (uint32_t i = 0; i < hdist; ++i)
    {
        if (dist[i] == 1 && i != one_pixel && i != one_pixel + 1)
            return false;
        if (dist[i])
        {
            // In units where a complete set adds up to 32768. A lone one-bit code gives 16384 and
            // passes only because dist_used is 1.
            dist_kraft += 1ull << (15 - dist[i]);
            ++dist_used;
        }
    }
    if (dist_kraft > (1ull << 15) || (dist_kraft < (1ull << 15) && dist_used != 1))
        return false;
    return build_table(lit_lengths, kMaxHuffSymbols, lit_table, true, true);
}

// The Huffman-coded pixel stream of one file channel count. Each row's
// filtered bytes are decoded into a small buffer first, so the inner loop
// only stores literals (two per table entry where the table packed them);
// a second pass undoes the Up filter and converts to the desired channel
// count, a plain loop the compiler vectorises.
template <uint32_t FileChannels, uint32_t DesiredChannels>
class pixel_stream_decoder
{
public:
    // Keeps a reference to r and the bare table pointer, so both must outlive the decoder.
    // filtered_ is sized once and reused for each row.
    pixel_stream_decoder(bit_reader& r, const uint32_t* table, uint32_t width)
        : r_(r), table_(table), width_(width), filtered_(static_cast<size_t>(width) * FileChannels)
    {
    }

    // The filter byte (0 on the first row, 2 after it) and the row.
    bool row(uint8_t* out, const uint8_t* above)
    {
        uint32_t sym;
        // A run or the end of the block in place of the filter byte also fails here, since those
        // symbols are 256 or more.
        if (!symbol(sym) || sym != (above ? 2u : 0u) || !filtered_row())
            return false;
        const uint8_t* f = filtered_.data();
        if (FileChannels == DesiredChannels)
        {
            const size_t n = filtered_.size();
            if (above)
                for (size_t i = 0; i < n; ++i)
                    out[i] = static_cast<uint8_t>(f[i] + above[i]);
            else
                std::memcpy(out, f, n);
            return true;
        }
        // Up works on each channel separately, so the converted row above serves as the reference
        // although its pixel size may differ from the file's. Alpha is dropped going to RGB and
        // set to 255 going to RGBA.
        for (uint32_t x = 0; x < width_; ++x)
        {
            const uint8_t* s = f + x * FileChannels;
            uint8_t* d = out + x * DesiredChannels;
            const uint8_t* a = above ? above + x * DesiredChannels : nullptr;
            for (uint32_t c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(s[c] + (a ? a[c] : 0));
            if (DesiredChannels == 4)
                d[3] = 255;
        }
        return true;
    }

    // To be called after the last row: the end-of-block symbol must come directly next, so surplus
    // pixel data is refused.
    bool finished()
    {
        uint32_t sym;
        return symbol(sym) && sym == 256;
    }

private:
    inline bool symbol(uint32_t& sym)
    {
        r_.refill();
        const uint32_t e = table_[r_.buf & kTableMask];
        const uint32_t l = (e >> 9) & 15;
        if (!l || l > r_.bits)
            return false;
        // Takes just the first symbol of a packed entry; the second is looked up again next time.
        sym = e & 511;
        r_.buf >>= l;
        r_.bits -= l;
        return true;
    }

    // One row's filtered pixel bytes: literals, and runs of the row's
    // previous pixel that start and end on pixel boundaries.
    bool filtered_row()
    {
        uint8_t* f = filtered_.data();
        const uint32_t n = static_cast<uint32_t>(filtered_.size());
        uint32_t i = 0;
        while (i < n)
        {
            r_.refill();
            const uint32_t e = table_[r_.buf & kTableMask];
            const uint32_t l = (e >> 9) & 15;
            if (!l || l > r_.bits)
                return false;
            const uint32_t sym = e & 511;
            if (sym < 256)
            {
                f[i++] = static_cast<uint8_t>(sym);
                const uint32_t e2 = e >> 16;
                const uint32_t used = l + ((e2 >> 9) & 15);
                // At the end of a row the packed second literal is the next row's filter byte, so
                // it stays in the buffer. A packed literal 0 still makes e2 nonzero through its
                // length bits.
                if (e2 && (e2 & 511) < 256 && i < n && used <= r_.bits)
                {
                    f[i++] = static_cast<uint8_t>(e2);
                    r_.buf >>= used;
                    r_.bits -= used;
                }
                else
                {
                    r_.buf >>= l;
                    r_.bits -= l;
                }
                continue;
            }
            r_.buf >>= l;
            r_.bits -= l;
            // A run copies the pixel before it, so it cannot open a row or begin inside a pixel.
            if (sym < 257 || sym > 285 || i == 0 || i % FileChannels)
                return false;
            const uint32_t k = sym - 257;
            uint32_t extra = 0, dist_bit;
            // The extra length bits come before the distance bit.
            if ((kLenExtra[k] && !r_.get(kLenExtra[k], extra)) || !r_.get(1, dist_bit) || dist_bit != 0)
                return false;
            const uint32_t len = kLenBase[k] + extra;
            if (len % FileChannels || len > n - i)
                return false;
            // Goes forward byte by byte because source and target overlap: a run of 9 in RGB reads
            // bytes this same loop has just written.
            for (const uint32_t stop = i + len; i < stop; ++i)
                f[i] = f[i - FileChannels];
        }
        return true;
    }

    bit_reader& r_;
    const uint32_t* table_;
    uint32_t width_;
    std::vector<uint8_t> filtered_;
};

// Hands each row the finished output row above it; the first gets null, which also makes the
// decoder expect filter 0.
template <uint32_t FileChannels, uint32_t DesiredChannels>
bool fpng_pixel_zlib_decompress(bit_reader& r, const uint32_t* table, uint32_t width, uint32_t height,
                                uint8_t* out)
{
    const size_t out_row = static_cast<size_t>(width) * DesiredChannels;
    pixel_stream_decoder<FileChannels, DesiredChannels> d(r, table, width);
    if (!d.row(out, nullptr))
        return false;
    for (uint32_t y = 1; y < height; ++y)
        if (!d.row(out + y * out_row, out + (y - 1) * out_row))
            return false;
    return d.finished();
}

bool fpng_pixel_zlib_raw_decompress(const uint8_t* src, uint32_t src_len, uint32_t zlib_len, uint8_t* dst,
                                    uint32_t width, uint32_t height, uint32_t src_chans, uint32_t dst_chans)
{
    (void)src_len;
    // Row and pixel positions are kept across blocks, because a stored block may end in the middle
    // of a row or even of a pixel.
    const uint32_t row_len = 1 + width * src_chans;
    const uint64_t total_pixels = static_cast<uint64_t>(width) * height;
    uint64_t pixels = 0;
    uint32_t col = 0, in_pixel = 0;
    uint8_t px[4];
    // Past the zlib header. Stored blocks begin and end on whole bytes, so no bit reader is
    // needed.
    uint32_t pos = 2;
    for (;;)
    {
        if (pos + 5 > zlib_len)
            return false;
        const uint8_t hdr = src[pos];
        if ((hdr >> 1) & 3)
            return false;
        // Low byte first; the second value must be the exact complement of the first.
        const uint32_t len = src[pos + 1] | (src[pos + 2] << 8);
        const uint32_t nlen = src[pos + 3] | (src[pos + 4] << 8);
        pos += 5;
        if ((len ^ 0xFFFF) != nlen || len > zlib_len - pos)
            return false;
        for (uint32_t k = 0; k < len; ++k)
        {
            const uint8_t b = src[pos + k];
            if (col == 0)
            {
                // Stored rows are accepted with filter 0 only, so no row above is consulted.
                if (b != 0)
                    return false;
            }
            else
            {
                px[in_pixel++] = b;
                if (in_pixel == src_chans)
                {
                    // Tested before the write, so surplus data cannot run past dst.
                    if (pixels >= total_pixels)
                        return false;
                    uint8_t* o = dst + pixels * dst_chans;
                    o[0] = px[0], o[1] = px[1], o[2] = px[2];
                    if (dst_chans == 4)
                        o[3] = src_chans == 4 ? px[3] : 255;
                    ++pixels;
                    in_pixel = 0;
                }
            }
            if (++col == row_len)
                col = 0;
        }
        pos += len;
        if (hdr & 1)
            break;
    }
    // Exactly the four Adler-32 bytes must remain, with no half-read pixel and the full pixel
    // count.
    return in_pixel == 0 && pos + 4 == zlib_len && pixels == total_pixels;
}

} // namespace

// Runs the same header and chunk checks as a decode but does not look into the pixel data.
unsigned fpng_get_info(const void* data, uint32_t size, uint32_t& width, uint32_t& height, uint32_t& channels_in_file)
{
    width = height = channels_in_file = 0;
    if (!data || !size)
        return FPNG_DECODE_INVALID_ARG;
    header_info info;
    return check_header(static_cast<const uint8_t*>(data), size, info, width, height, channels_in_file);
}

namespace {

// Can return an error with pixels partly written to out; fpng_decode_memory clears them.
unsigned decode_memory(const void* data, uint32_t size, std::vector<uint8_t>& out, uint32_t& width, uint32_t& height,
                       uint32_t& channels_in_file, uint32_t desired_channels)
{
    width = height = channels_in_file = 0;
    if (!data || !size || (desired_channels != 3 && desired_channels != 4))
        return FPNG_DECODE_INVALID_ARG;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    header_info info;
    const unsigned status = check_header(d, size, info, width, height, channels_in_file);
    if (status != FPNG_DECODE_SUCCESS)
        return status;
    // The largest image check_header lets through, 2^30 pixels, needs 2^32 bytes as RGBA, one more
    // than the limit.
    const uint64_t out_size = static_cast<uint64_t>(info.width) * info.height * desired_channels;
    if (out_size > 0xFFFFFFFFull)
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;

    const uint8_t* z = d + info.idat_ofs;
    if (z[0] != 0x78 || z[1] != 0x01)
        return FPNG_DECODE_NOT_FPNG;
    // Bit 0 is the last-block flag and bits 1 and 2 the type. Masking with 6 finds stored blocks
    // whether last or not; 5 means last and dynamic.
    const uint32_t block = z[2] & 7;
    // A header claiming more pixels than the IDAT can hold must not size the
    // output: stored blocks carry every filtered byte, and a dynamic block
    // gives at most 258 bytes per 2 bits.
    const uint64_t filtered = static_cast<uint64_t>(info.height) * (1 + static_cast<uint64_t>(info.width) * info.channels);
    const uint64_t most = (block & 6) == 0 ? info.idat_len : static_cast<uint64_t>(info.idat_len) * 8 * 129;
    if (filtered > most)
        return FPNG_DECODE_NOT_FPNG;
    try
    {
        // Every byte gets written: a container of the right size from an
        // earlier call is not zero-filled again.
        if (out.size() != out_size)
        {
            out.clear();
            out.resize(static_cast<size_t>(out_size));
        }
    }
    catch (std::bad_alloc const&)
    {
        out.clear();
        return FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE;
    }
    if ((block & 6) == 0)
        return fpng_pixel_zlib_raw_decompress(z, info.idat_len, info.idat_len, out.data(), info.width, info.height,
                                              info.channels, desired_channels)
                   ? FPNG_DECODE_SUCCESS
                   : FPNG_DECODE_NOT_FPNG;
    if (block != 5)
        return FPNG_DECODE_NOT_FPNG;

    bit_reader r(z, z + info.idat_len);
    uint32_t skipped;
    // Steps over the zlib header and the block bits already examined. Neither call can fail, since
    // the IDAT has at least 7 bytes.
    r.get(16, skipped);
    r.get(3, skipped);
    static thread_local uint32_t lit_table[kTableSize];
    if (!prepare_dynamic_block(r, lit_table, info.channels))
        return FPNG_DECODE_NOT_FPNG;
    bool ok;
    // Turns the channel counts into template arguments, so the pixel loops run with constants.
    if (info.channels == 3)
        ok = desired_channels == 3
                 ? fpng_pixel_zlib_decompress<3, 3>(r, lit_table, info.width, info.height, out.data())
                 : fpng_pixel_zlib_decompress<3, 4>(r, lit_table, info.width, info.height, out.data());
    else
        ok = desired_channels == 3
                 ? fpng_pixel_zlib_decompress<4, 3>(r, lit_table, info.width, info.height, out.data())
                 : fpng_pixel_zlib_decompress<4, 4>(r, lit_table, info.width, info.height, out.data());
    // The stream has to end exactly four bytes, the Adler-32, before the IDAT does.
    if (!ok || r.bytes_consumed() + 4 != info.idat_len)
        return FPNG_DECODE_NOT_FPNG;
    return FPNG_DECODE_SUCCESS;
}

} // namespace

// On any failure out comes back empty, while width and height may still hold what the header said.
unsigned fpng_decode_memory(const void* data, uint32_t size, std::vector<uint8_t>& out, uint32_t& width,
                            uint32_t& height, uint32_t& channels_in_file, uint32_t desired_channels)
{
    const unsigned status = decode_memory(data, size, out, width, height, channels_in_file, desired_channels);
    if (status != FPNG_DECODE_SUCCESS)
        out.clear();
    return status;
}

unsigned fpng_decode_file(const char* path, std::vector<uint8_t>& out, uint32_t& width, uint32_t& height,
                          uint32_t& channels_in_file, uint32_t desired_channels)
{
    // Cleared up front, so the early returns below also leave empty results.
    out.clear();
    width = height = channels_in_file = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return FPNG_DECODE_FILE_OPEN_FAILED;
    if (std::fseek(f, 0, SEEK_END) != 0)
    {
        std::fclose(f);
        return FPNG_DECODE_FILE_SEEK_FAILED;
    }
    const long long size = ftello(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0)
    {
        std::fclose(f);
        return FPNG_DECODE_FILE_SEEK_FAILED;
    }
    // fpng_decode_memory takes a 32-bit size, and a larger value would be cut by the cast.
    if (static_cast<unsigned long long>(size) > 0xFFFFFFFFull)
    {
        std::fclose(f);
        return FPNG_DECODE_FILE_TOO_LARGE;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // An empty file counts as read, 0 bytes of 0, and is then turned down as
    // FPNG_DECODE_INVALID_ARG.
    const bool read_all = std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    if (!read_all)
        return FPNG_DECODE_FILE_READ_FAILED;
    return fpng_decode_memory(data.data(), static_cast<uint32_t>(data.size()), out, width, height, channels_in_file,
                              desired_channels);
}

} // namespace fpng
