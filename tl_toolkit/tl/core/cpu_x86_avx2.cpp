// Built with AVX enabled so that 256-bit values are passed as AVX code
// passes them. No iostream here: its static initialiser would be AVX code
// run at start-up on every processor.
#include "tl/core/cpu_x86.h"

#include <cstring>
#include <cstdio>

#ifdef TL_CPU_X86
namespace FeatureDetector {

std::string stringify_m256i(__m256i value)
{
    unsigned char bytes[32];
    std::memcpy(bytes, &value, 32);
    return stringify_lanes(bytes, 8);
}

std::string stringify_m256i(char const* label, __m256i value)
{
    return std::string(label) + ": " + stringify_m256i(value) + " ";
}

void print_m256i(__m256i value)
{
    std::printf("%s\n", stringify_m256i(value).c_str());
    std::fflush(stdout);
}

} // namespace FeatureDetector
#endif
