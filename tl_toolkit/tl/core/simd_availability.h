#pragma once

namespace tl {

// The processor's SIMD flags as the image code may use them: AVX only when
// the OS saves the AVX state, AVX-512 only when it saves that state.
class simd_availability
{
public:
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse4_1 = false;
    bool sse4_2 = false;
    bool avx = false;
    bool avx2 = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512cd = false;
    bool avx512dq = false;
    bool avx512er = false;
    bool avx512ifma = false;
    bool avx512pf = false;
    bool avx512vbmi = false;
    bool avx512vl = false;

    simd_availability();

    static simd_availability const& instance();
};

} // namespace tl
