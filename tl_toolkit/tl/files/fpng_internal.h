#pragma once

// Pieces shared by the fast PNG encoder and decoder.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fpng {
namespace detail {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit coders assume a little-endian host");

constexpr uint32_t kMaxHuffSymbols = 288;

// RFC 1951 length symbols 257..285.
constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct length_code
{
    uint16_t sym = 0;
    uint8_t extra_bits = 0;
    uint16_t extra_value = 0;
};

struct length_code_table
{
    length_code codes[259];
    length_code_table()
    {
        for (uint32_t len = 3; len <= 258; ++len)
        {
            uint32_t i = 28;
            while (kLenBase[i] > len)
                --i;
            if (len < 258 && i == 28)
                i = 27;
            codes[len] = {static_cast<uint16_t>(257 + i), kLenExtra[i], static_cast<uint16_t>(len - kLenBase[i])};
        }
    }
    const length_code& operator[](uint32_t len) const { return codes[len]; }
};
inline const length_code_table kLengthCodes;

// Least-significant-bit-first writer that stores 8 bytes at a time.
struct bit_writer
{
    uint8_t* dst;
    uint32_t size;
    uint32_t ofs = 0;
    uint64_t buf = 0;
    uint32_t bits = 0;

    bit_writer(uint8_t* d, uint32_t s) : dst(d), size(s) {}

    void put(uint64_t value, uint32_t n)
    {
        buf |= value << bits;
        bits += n;
    }
    bool flush()
    {
        if (ofs + 8 > size)
            return false;
        std::memcpy(dst + ofs, &buf, 8);
        const uint32_t n = bits >> 3;
        ofs += n;
        buf = n >= 8 ? 0 : buf >> (n * 8);
        bits -= n * 8;
        return true;
    }
    bool finish()
    {
        if (!flush())
            return false;
        if (bits)
        {
            ++ofs;
            bits = 0;
            buf = 0;
        }
        return true;
    }
};

// A fixed one-pass code table with its zlib and block header.
struct fixed_table
{
    explicit fixed_table(uint32_t channels);
    uint8_t lengths[kMaxHuffSymbols];
    uint16_t codes[kMaxHuffSymbols];
    uint8_t header[128];
    uint32_t header_bytes;
    uint32_t header_bits;
    uint64_t header_bit_buf;
};
const fixed_table& fixed_table_for(uint32_t channels);

void compute_code_lengths(const uint32_t* counts, uint32_t n, uint32_t limit, uint8_t* lengths);
void compute_canonical_codes(const uint8_t* lengths, uint32_t n, uint16_t* codes);
bool write_dynamic_header(bit_writer& w, const uint8_t* lit_lengths, const uint8_t* dist_lengths);
void apply_filter(uint32_t filter, uint32_t width, uint32_t channels, uint32_t row_length, const uint8_t* row,
                  const uint8_t* previous_row, uint8_t* dst);

// zlib's adler32 32 bytes at a time; call only where the CPU has AVX2.
uint32_t adler32_avx2(uint32_t adler, const uint8_t* p, size_t n);

// zlib's crc32 by carry-less multiplication; call only where available says so.
bool crc32_pclmul_available();
uint32_t crc32_pclmul(uint32_t crc, const uint8_t* p, size_t n);

// zlib streams of the Up-filtered rows of tightly packed pixels, instantiated
// for 3 and 4 channels. Return the stream size, or 0 when it does not fit in
// dst_size.
template <uint32_t Channels>
uint32_t pixel_deflate_dyn_rle_one_pass(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* dst,
                                        uint32_t dst_size);
template <uint32_t Channels>
uint32_t pixel_deflate_dyn_rle(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* dst,
                               uint32_t dst_size);

} // namespace detail
} // namespace fpng
