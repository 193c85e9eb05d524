#pragma once

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <climits>
#include <string>

// A benchmark's names ending in this run a second time with outputs that are
// already allocated and touched: OpenCV writes into a kept result, and ours,
// whose operations return a new image, gets back the memory its last result
// freed (see run_with_reused_heap).
inline char const* const touched_suffix = "_touched";

// Runs everything but the "_touched" benchmarks as they are (a fresh output
// each time, as the program makes them), then those with freed memory kept in
// the process heap: large blocks are not handed back to the system, so the
// next result of the same size gets pages that are already touched. Both
// figures are printed, so the arithmetic is compared apart from the first
// touch of fresh pages, whose cost depends on the allocator and page size.
inline void run_fresh_then_touched(ratio_reporter& reporter)
{
    benchmark::RunSpecifiedBenchmarks(&reporter, std::string("-") + touched_suffix);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    benchmark::RunSpecifiedBenchmarks(&reporter, touched_suffix);
}
