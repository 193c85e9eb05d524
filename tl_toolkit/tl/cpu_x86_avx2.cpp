// Built with AVX enabled so that 256-bit values are passed as AVX code
// passes them.
#include "tl/cpu_x86.h"

#include <cstring>
#include <iostream>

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
    std::cout << stringify_m256i(value) << '\n';
    std::cout.flush();
}

} // namespace FeatureDetector
#endif
