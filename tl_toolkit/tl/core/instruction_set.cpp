/*
 * Resolves a requested vector instruction set to one the processor can run. The forced choice is a
 * process-wide atomic that is stored as given and resolved on each query, so a change applies from
 * the next call of active_instruction_set. The detected best set is cached on first use.
 */
#include "tl/core/instruction_set.h"

#include "tl/core/simd_availability.h"

#include <atomic>

namespace tl {

namespace {

std::atomic<int> forced{int(filter_instruction_set::automatic)};

filter_instruction_set best_available()
{
    static filter_instruction_set const best = [] {
        auto const& simd = simd_availability::instance();
        if (simd.avx2)
            return filter_instruction_set::avx2;
        if (simd.sse2)
            return filter_instruction_set::sse2;
        return filter_instruction_set::scalar;
    }();
    return best;
}

} // namespace

void force_filter_instruction_set(filter_instruction_set set) { forced = int(set); }

filter_instruction_set available_instruction_set(filter_instruction_set set)
{
    switch (set) {
    case filter_instruction_set::scalar:
        return filter_instruction_set::scalar;
    case filter_instruction_set::sse2:
        return simd_availability::instance().sse2 ? filter_instruction_set::sse2 : filter_instruction_set::scalar;
    case filter_instruction_set::avx2:
    case filter_instruction_set::automatic:
        // An avx2 request can share the automatic path, because best_available returns avx2
        // whenever it is there and otherwise sse2 or scalar.
        break;
    }
    return best_available();
}

filter_instruction_set active_instruction_set()
{
    return available_instruction_set(filter_instruction_set(forced.load()));
}

} // namespace tl
