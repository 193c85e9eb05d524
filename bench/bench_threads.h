#pragma once

#include "tl/core/global_storage.h"

#ifdef VIREO_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

#include <algorithm>
#include <thread>

// The machine's hardware thread count, at least 1.
inline int hardware_threads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Both sides of a comparison run on n threads: our band runner and OpenCV.
inline void use_threads(int n)
{
    tl::global_ints::erase("custom_core_count");
    tl::global_ints::insert("custom_core_count", n);
#ifdef VIREO_HAVE_OPENCV
    cv::setNumThreads(n);
#endif
}
