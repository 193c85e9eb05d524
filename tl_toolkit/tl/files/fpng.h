#pragma once

// Fast PNG codec for 8-bit RGB and RGBA images. The encoder writes one
// restricted form of PNG (Up filter, runs of the previous pixel only, one
// dynamic Huffman block) very quickly and marks its files with a private
// "fdEC" chunk; the decoder reads only files of that form and tells callers
// to use a general reader for anything else.

#include <cstdint>
#include <vector>

namespace fpng {

enum
{
    FPNG_ENCODE_SLOWER = 1,         // two passes: codes computed from the image
    FPNG_FORCE_UNCOMPRESSED = 2,    // stored deflate blocks; wins over FPNG_ENCODE_SLOWER
};

enum
{
    FPNG_DECODER_TABLE_BITS = 12,
    FPNG_MAX_SUPPORTED_DIM = 1 << 24,
};

enum fpng_decode_result : unsigned
{
    FPNG_DECODE_SUCCESS = 0,
    FPNG_DECODE_NOT_FPNG = 1,
    FPNG_DECODE_INVALID_ARG = 2,
    FPNG_DECODE_FAILED_NOT_PNG = 3,
    FPNG_DECODE_FAILED_HEADER_CRC32 = 4,
    FPNG_DECODE_FAILED_INVALID_DIMENSIONS = 5,
    FPNG_DECODE_FAILED_DIMENSIONS_TOO_LARGE = 6,
    FPNG_DECODE_FAILED_CHUNK_PARSING = 7,
    FPNG_DECODE_FAILED_INVALID_IDAT = 8,
    FPNG_DECODE_FILE_OPEN_FAILED = 9,
    FPNG_DECODE_FILE_TOO_LARGE = 10,
    FPNG_DECODE_FILE_READ_FAILED = 11,
    FPNG_DECODE_FILE_SEEK_FAILED = 12,
};

void fpng_init();
bool fpng_cpu_supports_sse41();

uint32_t fpng_crc32(const void* data, uint64_t length, uint32_t previous = 0);
uint32_t fpng_adler32(const void* data, uint64_t length, uint32_t previous = 1);

// pixels: rows top first, tightly packed, R, G, B(, A). Returns false and
// leaves out alone when width, height or channels are out of range.
bool fpng_encode_image_to_memory(const void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                 std::vector<uint8_t>& out, uint32_t flags = 0,
                                 const std::vector<uint8_t>& icc = {});
bool fpng_encode_image_to_file(const char* path, const void* pixels, uint32_t width, uint32_t height,
                               uint32_t channels, uint32_t flags = 0, const std::vector<uint8_t>& icc = {});

unsigned fpng_get_info(const void* data, uint32_t size, uint32_t& width, uint32_t& height,
                       uint32_t& channels_in_file);
unsigned fpng_decode_memory(const void* data, uint32_t size, std::vector<uint8_t>& out, uint32_t& width,
                            uint32_t& height, uint32_t& channels_in_file, uint32_t desired_channels);
unsigned fpng_decode_file(const char* path, std::vector<uint8_t>& out, uint32_t& width, uint32_t& height,
                          uint32_t& channels_in_file, uint32_t desired_channels);

namespace detail {
// Code lengths of the fixed one-pass tables (288 literal/length symbols),
// exposed for tests.
const uint8_t* fixed_code_lengths(uint32_t channels);
} // namespace detail

} // namespace fpng
