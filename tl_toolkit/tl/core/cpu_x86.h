#pragma once

#include <cstdint>
#include <functional>
#include <string>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#define TL_CPU_X86 1
#endif

namespace FeatureDetector {

// The XCR register value (XGETBV); 0 on processors other than x86.
std::uint64_t xgetbv(unsigned int index);

// What the processor offers (CPUID) and what the OS lets us use (XGETBV).
// On processors other than x86 every flag stays false.
class cpu_x86
{
public:
    bool vendor_AMD = false;
    bool vendor_Intel = false;

    bool OS_x64 = false;
    bool OS_AVX = false;
    bool OS_AVX512 = false;

    bool HW_MMX = false;
    bool HW_x64 = false;
    bool HW_ABM = false;
    bool HW_RDRAND = false;
    bool HW_BMI1 = false;
    bool HW_BMI2 = false;
    bool HW_ADX = false;
    bool HW_PREFETCHWT1 = false;
    bool HW_MPX = false;

    bool HW_SSE = false;
    bool HW_SSE2 = false;
    bool HW_SSE3 = false;
    bool HW_SSSE3 = false;
    bool HW_SSE41 = false;
    bool HW_SSE42 = false;
    bool HW_SSE4a = false;
    bool HW_AES = false;
    bool HW_SHA = false;

    bool HW_AVX = false;
    bool HW_XOP = false;
    bool HW_FMA3 = false;
    bool HW_FMA4 = false;
    bool HW_AVX2 = false;

    bool HW_AVX512_F = false;
    bool HW_AVX512_PF = false;
    bool HW_AVX512_ER = false;
    bool HW_AVX512_CD = false;
    bool HW_AVX512_VL = false;
    bool HW_AVX512_BW = false;
    bool HW_AVX512_DQ = false;
    bool HW_AVX512_IFMA = false;
    bool HW_AVX512_VBMI = false;

    cpu_x86();

    void detect_host();

    // Clears every flag, then detects from the given register sources, so
    // other processors can be described in tests.
    using cpuid_source = std::function<void(int* out, int leaf)>;
    using xgetbv_source = std::function<std::uint64_t(unsigned int index)>;
    void detect_with(cpuid_source const& cpuid, xgetbv_source const& xcr);

    void print() const;

    static void cpuid(int* out, int leaf);
    static bool detect_OS_x64();
    static bool detect_OS_AVX();
    static bool detect_OS_AVX512();
    static std::string get_vendor_string();

    static cpu_x86 const& instance();
    static void print_host();
    static void print(char const* label, bool value);

private:
    struct no_detection
    {
    };
    explicit cpu_x86(no_detection) {}
};

#ifdef TL_CPU_X86
// Lanes of 32 bits as hexadecimal bytes in memory order, then as numbers.
std::string stringify_lanes(unsigned char const* bytes, int lanes);

std::string stringify_m128i(__m128i value);
std::string stringify_m128i(char const* label, __m128i value);
void print_m128i(__m128i value);
// Compiled with AVX enabled: call these from AVX code only.
std::string stringify_m256i(__m256i value);
std::string stringify_m256i(char const* label, __m256i value);
void print_m256i(__m256i value);
#endif

} // namespace FeatureDetector
