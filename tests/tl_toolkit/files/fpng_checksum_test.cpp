/*
 * Both tests run a vector checksum and zlib's over the same bytes, with each combination of data,
 * length, start offset and running value, and stop at the first difference. They skip themselves
 * where the processor lacks the instructions, as calling the functions there would crash.
 */
#include "tl/core/simd_availability.h"
#include "tl/files/fpng.h"
#include "tl/files/fpng_internal.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

// The vector checksum against zlib's: lengths around the block and chunk
// sizes, odd starts, running values carried over, bytes that maximise sums.
TEST(FpngAdler, VectorChecksumMatchesZlib)
{
    if (!tl::simd_availability::instance().avx2)
        GTEST_SKIP() << "no AVX2 here";
    std::mt19937 gen(9);
    std::vector<uint8_t> noise(70000 + 64), full(70000 + 64, 255);
    for (auto& b : noise)
        b = uint8_t(gen());
    // 5552 is the most bytes zlib sums before it must reduce modulo 65521, and 5536 is the last
    // multiple of 32 below it. The running value 0xfff0fff0 used below has both halves at 65520,
    // the largest remainder, so together with bytes of 255 the sums come closest to overflow.
    size_t const lengths[] = {0, 1, 31, 32, 33, 64, 5535, 5536, 5552, 5553, 11104, 65536, 70000};
    for (auto const* data : {&noise, &full})
        for (size_t n : lengths)
            for (size_t start : {0, 3})
                for (uint32_t running : {1u, 0xfff0fff0u, 0x12345678u})
                {
                    uint8_t const* p = data->data() + start;
                    uint32_t const expected = uint32_t(adler32_z(running, p, n));
                    ASSERT_EQ(fpng::detail::adler32_avx2(running, p, n), expected)
                        << "length " << n << " start " << start << " running " << running;
                }
}

// The same for the carry-less multiplication CRC-32.
TEST(FpngCrc, FoldedChecksumMatchesZlib)
{
    if (!fpng::detail::crc32_pclmul_available())
        GTEST_SKIP() << "no carry-less multiplication here";
    std::mt19937 gen(10);
    std::vector<uint8_t> noise(70000 + 64), full(70000 + 64, 255);
    for (auto& b : noise)
        b = uint8_t(gen());
    // Lengths on and beside multiples of 16 and 64.
    size_t const lengths[] = {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 1000, 65536, 70000};
    for (auto const* data : {&noise, &full})
        for (size_t n : lengths)
            for (size_t start : {0, 5})
                for (uint32_t running : {0u, 0xffffffffu, 0x12345678u})
                {
                    uint8_t const* p = data->data() + start;
                    ASSERT_EQ(fpng::detail::crc32_pclmul(running, p, n), uint32_t(crc32_z(running, p, n)))
                        << "length " << n << " start " << start << " running " << running;
                }
}
