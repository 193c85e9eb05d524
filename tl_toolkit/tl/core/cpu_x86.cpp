/*
 * Detects processor features and prints them, and formats 128-bit vectors as text for debugging.
 * Detection reads CPUID leaves and the XCR0 register through two callables, so the same decoding
 * serves the real processor and simulated ones. The highest supported leaf numbers are read first
 * and decide which groups of flags are filled in. Hardware flags and OS flags are kept apart, and
 * a vector extension is usable when both agree. A shared instance, built on first use, holds the
 * host's result.
 */
#include "tl/core/cpu_x86.h"

#include <cstring>
#include <iostream>

#ifdef TL_CPU_X86
#include <cpuid.h>
#endif

namespace FeatureDetector {

namespace {

// The unsigned cast keeps the shift free of sign extension when bit 31 of the register is set.
bool bit(int reg, int n) { return (static_cast<unsigned>(reg) >> n) & 1u; }

bool os_avx_from(cpu_x86::cpuid_source const& cpuid, cpu_x86::xgetbv_source const& xcr)
{
    int info[4];
    cpuid(info, 1);
    bool const osxsave = bit(info[2], 27);
    bool const avx = bit(info[2], 28);
    // XGETBV faults unless the OS has enabled XSAVE, so test that first.
    return osxsave && avx && (xcr(0) & 0x6) == 0x6;
}

bool os_avx512_from(cpu_x86::cpuid_source const& cpuid, cpu_x86::xgetbv_source const& xcr)
{
    // 0xe6 adds bits 5, 6 and 7 to the two AVX bits: the mask registers, the upper halves of
    // ZMM0-15, and ZMM16-31. The AVX test comes first so that XCR0 is read only when XGETBV is
    // available.
    return os_avx_from(cpuid, xcr) && (xcr(0) & 0xe6) == 0xe6;
}

std::string vendor_from(cpu_x86::cpuid_source const& cpuid)
{
    int info[4];
    cpuid(info, 0);
    char name[13];
    // CPUID spreads the vendor name over EBX, EDX and ECX in that order, hence indices 1, 3, 2:
    // "Genu", "ineI", "ntel".
    std::memcpy(name + 0, &info[1], 4);
    std::memcpy(name + 4, &info[3], 4);
    std::memcpy(name + 8, &info[2], 4);
    name[12] = 0;
    return std::string(name);
}

} // namespace

std::uint64_t xgetbv(unsigned int index)
{
#ifdef TL_CPU_X86
    std::uint32_t eax, edx;
    __asm__ __volatile__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(index));
    // XGETBV returns the register in two halves, the high 32 bits in EDX and the low 32 in EAX.
    return (std::uint64_t(edx) << 32) | eax;
#else
    (void)index;
    return 0;
#endif
}

// Fills out[0..3] with EAX, EBX, ECX and EDX, so out needs room for four ints. The subleaf is
// fixed at 0, which matters for leaves such as 7 that also read ECX.
void cpu_x86::cpuid(int* out, int leaf)
{
#ifdef TL_CPU_X86
    unsigned a, b, c, d;
    __cpuid_count(static_cast<unsigned>(leaf), 0u, a, b, c, d);
    out[0] = static_cast<int>(a);
    out[1] = static_cast<int>(b);
    out[2] = static_cast<int>(c);
    out[3] = static_cast<int>(d);
#else
    (void)leaf;
    out[0] = out[1] = out[2] = out[3] = 0;
#endif
}

cpu_x86::cpu_x86() { detect_host(); }

bool cpu_x86::detect_OS_x64() { return true; }

bool cpu_x86::detect_OS_AVX()
{
#ifdef TL_CPU_X86
    return os_avx_from(&cpu_x86::cpuid, &xgetbv);
#else
    return false;
#endif
}

bool cpu_x86::detect_OS_AVX512()
{
#ifdef TL_CPU_X86
    return os_avx512_from(&cpu_x86::cpuid, &xgetbv);
#else
    return false;
#endif
}

std::string cpu_x86::get_vendor_string() { return vendor_from(&cpu_x86::cpuid); }

void cpu_x86::detect_host()
{
#ifdef TL_CPU_X86
    detect_with(&cpu_x86::cpuid, &xgetbv);
#endif
}

// The reset goes through the tag constructor because the default one calls detect_host, which
// would lead back here without end.
void cpu_x86::detect_with(cpuid_source const& cpuid, xgetbv_source const& xcr)
{
    *this = cpu_x86(no_detection{});
    // This value comes from the function itself and not from the given sources, so it is true for
    // simulated processors too.
    OS_x64 = detect_OS_x64();

    int info[4];
    cpuid(info, 1);
    int const ecx1 = info[2], edx1 = info[3];
    OS_AVX = os_avx_from(cpuid, xcr);
    OS_AVX512 = OS_AVX && os_avx512_from(cpuid, xcr);

    cpuid(info, 0);
    // EAX of leaf 0 is the highest standard leaf. Leaves above it return no meaningful feature
    // bits, so the blocks below test it first.
    int const n_ids = info[0];
    std::string const vendor = vendor_from(cpuid);
    vendor_Intel = vendor == "GenuineIntel";
    vendor_AMD = vendor == "AuthenticAMD";

    cpuid(info, static_cast<int>(0x80000000u));
    // Extended leaf numbers have the top bit set and would be negative as int, so they are
    // compared as unsigned.
    unsigned const n_ex_ids = static_cast<unsigned>(info[0]);

    if (n_ids >= 1) {
        HW_MMX = bit(edx1, 23);
        HW_SSE = bit(edx1, 25);
        HW_SSE2 = bit(edx1, 26);
        HW_SSE3 = bit(ecx1, 0);
        HW_SSSE3 = bit(ecx1, 9);
        HW_SSE41 = bit(ecx1, 19);
        HW_SSE42 = bit(ecx1, 20);
        HW_AES = bit(ecx1, 25);
        HW_AVX = bit(ecx1, 28);
        HW_FMA3 = bit(ecx1, 12);
        HW_RDRAND = bit(ecx1, 30);
    }
    // These flags tell what the chip has, whatever the OS supports. Code that wants AVX2 or
    // AVX-512 must also look at OS_AVX or OS_AVX512.
    if (n_ids >= 7) {
        cpuid(info, 7);
        int const ebx = info[1], ecx = info[2];
        HW_AVX2 = bit(ebx, 5);
        HW_BMI1 = bit(ebx, 3);
        HW_BMI2 = bit(ebx, 8);
        HW_ADX = bit(ebx, 19);
        HW_MPX = bit(ebx, 14);
        HW_SHA = bit(ebx, 29);
        HW_PREFETCHWT1 = bit(ecx, 0);
        HW_AVX512_F = bit(ebx, 16);
        HW_AVX512_CD = bit(ebx, 28);
        HW_AVX512_PF = bit(ebx, 26);
        HW_AVX512_ER = bit(ebx, 27);
        HW_AVX512_VL = bit(ebx, 31);
        HW_AVX512_BW = bit(ebx, 30);
        HW_AVX512_DQ = bit(ebx, 17);
        HW_AVX512_IFMA = bit(ebx, 21);
        HW_AVX512_VBMI = bit(ecx, 1);
    }
    // Leaf 0x80000001 holds the extended feature bits, and is read only if the processor reports a
    // maximum at least that high.
    if (n_ex_ids >= 0x80000001u) {
        cpuid(info, static_cast<int>(0x80000001u));
        int const ecx = info[2], edx = info[3];
        HW_x64 = bit(edx, 29);
        HW_ABM = bit(ecx, 5);
        HW_SSE4a = bit(ecx, 6);
        HW_FMA4 = bit(ecx, 16);
        HW_XOP = bit(ecx, 11);
    }
}

void cpu_x86::print(char const* label, bool value)
{
    std::cout << label << (value ? "Yes" : "No") << '\n';
    std::cout.flush();
}

void cpu_x86::print() const
{
    std::cout << "CPU Vendor:\n";
    print("    AMD         = ", vendor_AMD);
    print("    Intel       = ", vendor_Intel);
    std::cout << "\nOS Features:\n";
    print("    OS AVX      = ", OS_AVX);
    print("    OS AVX512   = ", OS_AVX512);
    std::cout << "\nHardware Features:\n";
    print("    MMX         = ", HW_MMX);
    print("    x64         = ", HW_x64);
    print("    ABM         = ", HW_ABM);
    print("    RDRAND      = ", HW_RDRAND);
    print("    BMI1        = ", HW_BMI1);
    print("    BMI2        = ", HW_BMI2);
    print("    ADX         = ", HW_ADX);
    print("    MPX         = ", HW_MPX);
    print("    PREFETCHWT1 = ", HW_PREFETCHWT1);
    std::cout << "\nSIMD: 128-bit\n";
    print("    SSE         = ", HW_SSE);
    print("    SSE2        = ", HW_SSE2);
    print("    SSE3        = ", HW_SSE3);
    print("    SSSE3       = ", HW_SSSE3);
    print("    SSE4a       = ", HW_SSE4a);
    print("    SSE4.1      = ", HW_SSE41);
    print("    SSE4.2      = ", HW_SSE42);
    print("    AES-NI      = ", HW_AES);
    print("    SHA         = ", HW_SHA);
    std::cout << "\nSIMD: 256-bit\n";
    print("    AVX         = ", HW_AVX);
    print("    XOP         = ", HW_XOP);
    print("    FMA3        = ", HW_FMA3);
    print("    FMA4        = ", HW_FMA4);
    print("    AVX2        = ", HW_AVX2);
    std::cout << "\nSIMD: 512-bit\n";
    print("    AVX512-F    = ", HW_AVX512_F);
    print("    AVX512-CD   = ", HW_AVX512_CD);
    print("    AVX512-PF   = ", HW_AVX512_PF);
    print("    AVX512-ER   = ", HW_AVX512_ER);
    print("    AVX512-VL   = ", HW_AVX512_VL);
    print("    AVX512-BW   = ", HW_AVX512_BW);
    print("    AVX512-DQ   = ", HW_AVX512_DQ);
    print("    AVX512-IFMA = ", HW_AVX512_IFMA);
    print("    AVX512-VBMI = ", HW_AVX512_VBMI);
    std::cout << "\nSummary:\n";
    // Both halves are needed: a chip may have AVX while the OS does not save its registers.
    print("    Safe to use AVX:     ", HW_AVX && OS_AVX);
    print("    Safe to use AVX512:  ", HW_AVX512_F && OS_AVX512);
    std::cout << '\n';
    std::cout.flush();
}

cpu_x86 const& cpu_x86::instance()
{
    // A function-local static is built once, on the first call, even if several threads arrive
    // together. The host is therefore probed a single time for all users of this instance.
    static cpu_x86 const inst;
    return inst;
}

void cpu_x86::print_host() { instance().print(); }

#ifdef TL_CPU_X86
// Bytes 1A 00 00 00 in one lane give "0x1A000000 26" on a little-endian machine: the hexadecimal
// part follows memory order, while the decimal part is the lane's value.
std::string stringify_lanes(unsigned char const* bytes, int lanes)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string text;
    for (int lane = 0; lane < lanes; ++lane) {
        text += lane ? ",0x" : "0x";
        for (int i = 0; i < 4; ++i) {
            unsigned char const b = bytes[lane * 4 + i];
            // The high half of the byte comes first, so 0x1A gives "1" and then "A".
            text += digits[b >> 4];
            text += digits[b & 15];
        }
    }
    text += ' ';
    for (int lane = 0; lane < lanes; ++lane) {
        std::uint32_t v;
        // Copying avoids an unaligned or wrongly typed read, since bytes is a plain byte pointer
        // with no alignment promise.
        std::memcpy(&v, bytes + lane * 4, 4);
        if (lane)
            text += ',';
        text += std::to_string(v);
    }
    return text;
}

std::string stringify_m128i(__m128i value)
{
    unsigned char bytes[16];
    // The vector is copied to plain bytes so that the lane formatter needs no vector type; 16
    // bytes make 4 lanes.
    std::memcpy(bytes, &value, 16);
    return stringify_lanes(bytes, 4);
}

std::string stringify_m128i(char const* label, __m128i value)
{
    return std::string(label) + ": " + stringify_m128i(value) + " ";
}

void print_m128i(__m128i value)
{
    std::cout << stringify_m128i(value) << '\n';
    std::cout.flush();
}

#endif

} // namespace FeatureDetector
