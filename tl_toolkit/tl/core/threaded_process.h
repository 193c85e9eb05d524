#pragma once

#include "tl/core/thread_pool.h"

#include <QRect>

#include <functional>
#include <mutex>

namespace tl {

template <typename Impl>
class image_unified;
template <typename Impl>
class unified_pixel_iterator;
class image_crossbreed;

// The one pool every band runner uses, and the mutex that keeps band runs
// from overlapping (held from before the bands are queued until all are done).
extern thread_pool<void> image_threaded_process_threads;
extern std::mutex image_threaded_process_threads_mutex;

// "custom_core_count" of the int store, else the hardware thread count;
// never below 1.
int threaded_process_band_count();

// Cuts rect into n bands of rows (or columns), runs band for each non-empty
// band and returns when all have run. The calling thread takes bands itself
// beside the pool's workers, so a run with one band stays on it. n below 1: the configured
// count. If a band throws, the run still waits for every band and then
// rethrows the first failure on the calling thread.
void threaded_process(QRect rect, std::function<void(QRect)> band, bool columns, int n);

// The rows of an image of the given height cut into n bands; band gets the
// first row and the row after the last. Empty bands are run too.
void threaded_process_rows(int height, std::function<void(int first, int end)> band, int n);

// N is the band count: 0 the configured count, 1 a single band.
template <int N>
void image_threaded_process(QRect rect, std::function<void(QRect)> band, bool columns)
{
    static_assert(N == 0 || N == 1, "band count 0 (configured) or 1");
    threaded_process(rect, std::move(band), columns, N == 1 ? 1 : 0);
}

template <typename Impl, int N>
void image_threaded_process(image_unified<Impl>& image, QRect rect,
                            std::function<void(image_unified<Impl>&, QRect)> band, bool columns)
{
    static_assert(N == 0 || N == 1, "band count 0 (configured) or 1");
    image_unified<Impl>* target = &image;
    threaded_process(rect, [target, band](QRect r) { band(*target, r); }, columns, N == 1 ? 1 : 0);
}

template <typename Impl, int N>
void image_threaded_process(QRect rect, std::function<void(QRect)> band, bool columns)
{
    static_assert(N == 1, "the image-less form with a type is the single-band one");
    image_unified<Impl> empty;
    image_threaded_process<Impl, 1>(
        empty, rect, std::function<void(image_unified<Impl>&, QRect)>([band](image_unified<Impl>&, QRect r) { band(r); }),
        columns);
}

// Pixel-range form over all rows of the image. The container provides, found
// by argument-dependent lookup:
//   unified_pixel_iterator<Impl> pixel_range_iterator(image_unified<Impl>&, int row)
//   unsigned int pixel_range_offset(image_unified<Impl> const&, int row)
// giving the position of the first pixel of a row (row == height: one past
// the last row) and its byte distance from pixel (0, 0).
template <typename Impl, int N>
void image_threaded_process(
    image_unified<Impl>& image,
    std::function<void(image_unified<Impl>&, unified_pixel_iterator<Impl>, unified_pixel_iterator<Impl>, unsigned int)> band)
{
    static_assert(N == 0, "the pixel-range form uses the configured count");
    image_unified<Impl>* target = &image;
    threaded_process_rows(
        image.height(),
        [target, band](int first, int end) {
            band(*target, pixel_range_iterator(*target, first), pixel_range_iterator(*target, end),
                 pixel_range_offset(*target, first));
        },
        0);
}

} // namespace tl
