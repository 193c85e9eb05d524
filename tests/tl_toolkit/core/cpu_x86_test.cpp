/*
 * Checks CPU feature detection against described processors and then against the machine the test
 * runs on. A FakeCpu hands its register values to detect_with through two lambdas, so the vendor,
 * hardware and OS flags don't depend on the host. The host test compares the shared instance with
 * what Linux lists in /proc/cpuinfo. The last test reads printed reports through CoutCapture,
 * which redirects std::cout for as long as it lives.
 */
#include "tl/core/cpu_x86.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

using FeatureDetector::cpu_x86;

namespace cpu_x86_test {

// The destructor body puts the old buffer back before text is destroyed, so std::cout is not left
// pointing at a dead buffer. text must stay declared above old, whose initializer already uses it.
struct CoutCapture
{
    std::ostringstream text;
    std::streambuf* old = std::cout.rdbuf(text.rdbuf());
    ~CoutCapture() { std::cout.rdbuf(old); }
};

// A described processor: register values per leaf and the XCR0 value.
struct FakeCpu
{
    // Each value holds EAX, EBX, ECX, EDX in that order.
    std::map<unsigned, std::array<int, 4>> leaves;
    std::uint64_t xcr0 = 0;
    int xgetbv_calls = 0;

    cpu_x86 detect()
    {
        cpu_x86 c;
        c.detect_with(
            [this](int* out, int leaf) {
                // The leaf arrives as int, so 0x80000000 comes in negative; the cast turns it back
                // into the map's key. A leaf that is not described answers with four zeros, that
                // is, no features.
                auto it = leaves.find(static_cast<unsigned>(leaf));
                std::array<int, 4> r{};
                if (it != leaves.end())
                    r = it->second;
                std::memcpy(out, r.data(), sizeof r);
            },
            [this](unsigned) {
                ++xgetbv_calls;
                return xcr0;
            });
        return c;
    }
};

// Packs four characters into a register in memory order; at least four bytes must be readable.
int vendor_reg(char const* four)
{
    int v;
    std::memcpy(&v, four, 4);
    return v;
}

FakeCpu avx2_cpu(int max_leaf, char const* vendor)
{
    FakeCpu cpu;
    // Vendor string order is EBX, EDX, ECX.
    cpu.leaves[0] = {max_leaf, vendor_reg(vendor), vendor_reg(vendor + 8), vendor_reg(vendor + 4)};
    // ECX bits 27, 28 and 0 are OSXSAVE, AVX and SSE3; EDX bits 26 and 25 are SSE2 and SSE. Leaf 7
    // adds AVX2 (EBX bit 5) and AVX-512F (bit 16), leaf 0x80000001 adds ABM and long mode.
    cpu.leaves[1] = {0, 0, (1 << 27) | (1 << 28) | (1 << 0), (1 << 26) | (1 << 25)};
    cpu.leaves[7] = {0, (1 << 5) | (1 << 16), 0, 0};
    cpu.leaves[0x80000000u] = {int(0x80000001u), 0, 0, 0};
    cpu.leaves[0x80000001u] = {0, 0, 1 << 5, 1 << 29};
    return cpu;
}

TEST(CpuX86, DescribedProcessors)
{
    FakeCpu full = avx2_cpu(7, "GenuineIntel");
    // 0xe7 sets bits 0-2 and 5-7: the SSE and AVX state plus the three AVX-512 parts, so both OS
    // flags come out true. The 0x3 used further down lacks bit 2, the AVX state.
    full.xcr0 = 0xe7;
    cpu_x86 c = full.detect();
    EXPECT_TRUE(c.vendor_Intel);
    EXPECT_FALSE(c.vendor_AMD);
    EXPECT_TRUE(c.OS_x64 && c.OS_AVX && c.OS_AVX512);
    EXPECT_TRUE(c.HW_SSE && c.HW_SSE2 && c.HW_SSE3 && c.HW_AVX && c.HW_AVX2 && c.HW_AVX512_F && c.HW_x64 && c.HW_ABM);
    EXPECT_FALSE(c.HW_SSSE3 || c.HW_FMA3 || c.HW_BMI1);

    // AVX2 in hardware but the OS does not save the AVX state.
    FakeCpu no_os = avx2_cpu(7, "AuthenticAMD");
    no_os.xcr0 = 0x3;
    c = no_os.detect();
    EXPECT_TRUE(c.vendor_AMD);
    EXPECT_TRUE(c.HW_AVX2);
    EXPECT_FALSE(c.OS_AVX);
    EXPECT_FALSE(c.OS_AVX512);
    {
        CoutCapture cap;
        c.print();
        EXPECT_NE(cap.text.str().find("Summary:\n    Safe to use AVX:     No\n    Safe to use AVX512:  No\n\n"),
                  std::string::npos)
            << cap.text.str();
    }

    // No OSXSAVE: XGETBV must not be executed at all.
    FakeCpu no_xsave = avx2_cpu(7, "GenuineIntel");
    no_xsave.leaves[1][2] &= ~(1 << 27);
    c = no_xsave.detect();
    // xcr0 is zero here, so OS_AVX would be false even if it were read; the call count is what
    // shows that XGETBV was skipped.
    EXPECT_EQ(no_xsave.xgetbv_calls, 0);
    EXPECT_FALSE(c.OS_AVX);

    // Highest standard leaf below 7, unknown vendor.
    FakeCpu old = avx2_cpu(6, "CyrixInstead");
    old.xcr0 = 0xe7;
    c = old.detect();
    // Leaf 7 is still described with both bits set, so false here shows that the maximum of 6 in
    // leaf 0 is obeyed.
    EXPECT_FALSE(c.HW_AVX2 || c.HW_AVX512_F);
    EXPECT_TRUE(c.HW_SSE2);
    EXPECT_FALSE(c.vendor_AMD || c.vendor_Intel);
}

TEST(CpuX86, HostMatchesProcCpuinfo)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line, vendor;
    std::set<std::string> flags;
    while (std::getline(in, line)) {
        // The lines repeat for each processor and the first one is kept. The + 2 skips the colon
        // and the blank after it.
        if (line.rfind("vendor_id", 0) == 0 && vendor.empty())
            vendor = line.substr(line.find(':') + 2);
        if (line.rfind("flags", 0) == 0 && flags.empty()) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string w; words >> w;)
                flags.insert(w);
        }
    }
    cpu_x86 const& c = cpu_x86::instance();
#ifdef TL_CPU_X86
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    EXPECT_EQ(cpu_x86::get_vendor_string(), vendor);
    EXPECT_EQ(c.vendor_Intel, vendor == "GenuineIntel");
    EXPECT_EQ(c.vendor_AMD, vendor == "AuthenticAMD");
    // The features the program chooses code paths by must match exactly.
    std::pair<char const*, bool> const used[] = {
        {"sse", c.HW_SSE},       {"sse2", c.HW_SSE2},     {"pni", c.HW_SSE3},   {"ssse3", c.HW_SSSE3},
        {"sse4_1", c.HW_SSE41},  {"sse4_2", c.HW_SSE42},  {"fma", c.HW_FMA3},   {"bmi1", c.HW_BMI1},
        {"bmi2", c.HW_BMI2},     {"lm", c.HW_x64},
    };
    // The kernel lists SSE3 as pni and long mode as lm.
    for (auto const& f : used)
        EXPECT_EQ(f.second, flags.count(f.first) == 1) << f.first;
    // The kernel lists avx/avx2 only when it saves the AVX state.
    EXPECT_EQ(c.HW_AVX && c.OS_AVX, flags.count("avx") == 1);
    EXPECT_EQ(c.HW_AVX2 && c.OS_AVX, flags.count("avx2") == 1);
    // Other flags some kernels leave out although the processor reports them
    // (AMD's "abm" and "sse4a", for one): a listed flag must be detected, an
    // unlisted one is unknown.
    std::pair<char const*, bool> const listed_only[] = {
        {"mmx", c.HW_MMX},       {"sse4a", c.HW_SSE4a},     {"aes", c.HW_AES},         {"sha_ni", c.HW_SHA},
        {"fma4", c.HW_FMA4},     {"xop", c.HW_XOP},         {"abm", c.HW_ABM},         {"rdrand", c.HW_RDRAND},
        {"adx", c.HW_ADX},       {"avx512f", c.HW_AVX512_F}, {"avx512cd", c.HW_AVX512_CD},
        {"avx512bw", c.HW_AVX512_BW}, {"avx512dq", c.HW_AVX512_DQ}, {"avx512vl", c.HW_AVX512_VL},
        {"avx512ifma", c.HW_AVX512_IFMA}, {"avx512vbmi", c.HW_AVX512_VBMI},
    };
    for (auto const& f : listed_only)
        if (flags.count(f.first)) {
            EXPECT_TRUE(f.second) << f.first;
        }
#else
    EXPECT_FALSE(c.HW_SSE2 || c.HW_AVX2 || c.OS_AVX || c.vendor_Intel);
#endif
}

TEST(CpuX86, ReportAndVectorText)
{
    CoutCapture cap;
    cpu_x86::print("    SSE2        = ", true);
    EXPECT_EQ(cap.text.str(), "    SSE2        = Yes\n");
    // Emptied so that the report starts at position 0, which the prefix check needs.
    cap.text.str("");
    cpu_x86::print_host();
    std::string const report = cap.text.str();
    EXPECT_EQ(report.rfind("CPU Vendor:\n    AMD         = ", 0), 0u);
    EXPECT_NE(report.find("\n\nOS Features:\n    OS AVX      = "), std::string::npos);
    EXPECT_NE(report.find("\n\nSIMD: 128-bit\n    SSE         = "), std::string::npos);
    EXPECT_NE(report.find("    PREFETCHWT1 = "), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
#ifdef TL_CPU_X86
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    __m128i v;
    std::memcpy(&v, bytes, 16);
    // The hex words follow memory order, while the decimals read four bytes as a little-endian
    // int: bytes 00 01 02 03 give 0x03020100 = 50462976.
    EXPECT_EQ(FeatureDetector::stringify_m128i(v),
              "0x00010203,0x04050607,0x08090A0B,0x0C0D0E0F 50462976,117835012,185207048,252579084");
    EXPECT_EQ(FeatureDetector::stringify_m128i("v", v).rfind("v: 0x00010203,", 0), 0u);
#endif
}

} // namespace cpu_x86_test
