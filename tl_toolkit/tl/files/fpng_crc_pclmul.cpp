// CRC-32 of long runs by carry-less multiplication (folding 64 bytes per step,
// then Barrett reduction), for the IDAT chunk of the encoder. Compiled for
// PCLMUL and SSE4.1 on this function only; called only where the CPU has them.
#include "tl/files/fpng_internal.h"

#include <zlib.h>

#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace fpng {
namespace detail {

namespace {

// n >= 64 and a multiple of 16; crc is the running value before inversion.
__attribute__((target("pclmul,sse4.1"))) uint32_t crc32_folded(const uint8_t* p, size_t n, uint32_t crc)
{
    // Used in this order: k1k2 in the 64-byte loop, k3k4 for 16-byte folds, k5k0 and poly in the
    // final reduction. The aligned loads below need the alignas.
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };

    // The running value enters by XOR into the first four message bytes.
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;
    while (n >= 64)
    {
        // The low-half products are taken first, because the next four lines overwrite x1 to x4.
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00), x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00), x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, x0, 0x11), x5), load(p));
        x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, x0, 0x11), x6), load(p + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, x0, 0x11), x7), load(p + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, x0, 0x11), x8), load(p + 48));
        p += 64;
        n -= 64;
    }
    // Four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    // Each fold carries x1 forward by 16 bytes onto the next lane, so the lanes must come in
    // message order.
    for (__m128i next : {x2, x3, x4})
    {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, x0, 0x11), next), x5);
    }
    // Takes the up to three 16-byte blocks left over. For n = 112, 64 bytes were loaded at the
    // start and this loop runs three times.
    while (n >= 16)
    {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, x0, 0x11), load(p)), x5);
        p += 16;
        n -= 16;
    }
    // 128 bits to 64, then Barrett reduction to 32.
    __m128i x2b = _mm_clmulepi64_si128(x1, x0, 0x10);
    // Keeps the low 32 bits of each 64-bit half.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x00), x2b);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2b = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x10), mask);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    // The reduced remainder ends up in the second 32-bit lane.
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

} // namespace

// Both features are needed, since crc32_folded is compiled for both. The answer is worked out
// once.
bool crc32_pclmul_available()
{
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
}

// Folds the largest multiple of 16 and leaves the tail to zlib: of 100 bytes, 96 are folded and 4
// remain. Runs under 64 bytes go to zlib whole.
uint32_t crc32_pclmul(uint32_t crc, const uint8_t* p, size_t n)
{
    if (n >= 64)
    {
        const size_t folded = n & ~size_t(15);
        // zlib's interface takes and returns the inverted value while the folding works on the
        // plain one, hence an inversion on both sides.
        crc = ~crc32_folded(p, folded, ~crc);
        p += folded;
        n -= folded;
    }
    return static_cast<uint32_t>(crc32_z(crc, p, static_cast<z_size_t>(n)));
}

} // namespace detail
} // namespace fpng

#else

namespace fpng {
namespace detail {
// Sends fpng_crc32 down its zlib path; the kernel below still gives the same checksum if called.
bool crc32_pclmul_available() { return false; }
uint32_t crc32_pclmul(uint32_t crc, const uint8_t* p, size_t n)
{
    return static_cast<uint32_t>(crc32_z(crc, p, static_cast<z_size_t>(n)));
}
} // namespace detail
} // namespace fpng

#endif
