#pragma once

namespace tl {

// The vector code paths the filters and the scalers choose between.
enum class filter_instruction_set
{
    automatic, // AVX2 when the processor and the OS allow it, else SSE2
    scalar,
    sse2,
    avx2,
};

// Forces the vector code onto one set (tests run every path this way); a set
// the processor lacks falls back to the best one it has.
void force_filter_instruction_set(filter_instruction_set set);

// The set a request for the given one runs: that set where the processor has
// it, else the best one it has; never automatic. The best choice is made once.
filter_instruction_set available_instruction_set(filter_instruction_set set);

// The set the vector code runs now: the forced one, resolved as above.
filter_instruction_set active_instruction_set();

} // namespace tl
