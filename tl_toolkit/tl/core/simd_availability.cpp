/*
 * Fills one process-wide record of SIMD flags from the CPU detector on the first call of
 * instance(), which hands the same record to every caller.
 */
#include "tl/core/simd_availability.h"

#include "tl/core/cpu_x86.h"

namespace tl {

simd_availability::simd_availability()
{
    auto const& cpu = FeatureDetector::cpu_x86::instance();
    sse = cpu.HW_SSE;
    sse2 = cpu.HW_SSE2;
    sse3 = cpu.HW_SSE3;
    ssse3 = cpu.HW_SSSE3;
    sse4_1 = cpu.HW_SSE41;
    sse4_2 = cpu.HW_SSE42;
    // Skipped flags keep the false of their member initialisers, so avx2 stays false without
    // OS_AVX even if HW_AVX2 is set.
    if (cpu.OS_AVX) {
        avx = cpu.HW_AVX;
        avx2 = cpu.HW_AVX2;
    }
    if (cpu.OS_AVX512) {
        avx512f = cpu.HW_AVX512_F;
        avx512bw = cpu.HW_AVX512_BW;
        avx512cd = cpu.HW_AVX512_CD;
        avx512dq = cpu.HW_AVX512_DQ;
        avx512er = cpu.HW_AVX512_ER;
        avx512ifma = cpu.HW_AVX512_IFMA;
        avx512pf = cpu.HW_AVX512_PF;
        avx512vbmi = cpu.HW_AVX512_VBMI;
        avx512vl = cpu.HW_AVX512_VL;
    }
}

simd_availability const& simd_availability::instance()
{
    static simd_availability const record;
    return record;
}

} // namespace tl
