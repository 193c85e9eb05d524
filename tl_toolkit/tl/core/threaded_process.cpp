#include "tl/core/threaded_process.h"

#include "tl/core/global_storage.h"

#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace tl {

thread_pool<void> image_threaded_process_threads(4);
std::mutex image_threaded_process_threads_mutex;

int threaded_process_band_count()
{
    int n = global_ints::value("custom_core_count", static_cast<int>(std::thread::hardware_concurrency()));
    return n < 1 ? 1 : n;
}

namespace {

// The first failure of a run's bands, handed back to the caller.
struct run_failure
{
    std::mutex mutex;
    std::exception_ptr error;

    void record(std::exception_ptr e)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!error)
            error = std::move(e);
    }
};

// Takes the run mutex, grows the pool to n workers, lets queue_bands queue
// the run's tasks, waits for all of them and rethrows the first failure.
template <typename QueueBands>
void run_bands(int n, QueueBands queue_bands)
{
    auto failure = std::make_shared<run_failure>();
    {
        std::lock_guard<std::mutex> run_guard(image_threaded_process_threads_mutex);
        auto& pool = image_threaded_process_threads;
        while (pool.size() < n)
            pool.add_worker();
        queue_bands(pool, failure);
        while (!pool.idle())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (failure->error)
        std::rethrow_exception(failure->error);
}

template <typename F>
void guarded_call(run_failure& failure, F const& f)
{
    try {
        f();
    } catch (...) {
        failure.record(std::current_exception());
    }
}

} // namespace

void threaded_process(QRect rect, std::function<void(QRect)> band, bool columns, int n)
{
    if (n < 1)
        n = threaded_process_band_count();
    run_bands(n, [&](thread_pool<void>& pool, std::shared_ptr<run_failure> const& failure) {
        int const left = rect.left(), top = rect.top();
        int const width = rect.right() - left + 1;
        int const height = rect.bottom() - top + 1;
        int const extent = columns ? width : height;
        int const size = extent / n;
        int const start = columns ? left : top;

        auto queue = [&](int s, int e) { // inclusive start and end of the band
            QRect r = columns ? QRect(QPoint(s, top), QPoint(e, rect.bottom()))
                              : QRect(QPoint(left, s), QPoint(rect.right(), e));
            pool.enqueue([band, r, failure](tl::thread&) {
                if (r.right() < r.left() || r.bottom() < r.top())
                    return;
                guarded_call(*failure, [&] { band(r); });
            });
        };
        for (int k = 0; k < n - 1; ++k)
            queue(start + k * size, start + k * size + size - 1);
        int const last = start + (n - 1) * size;
        queue(last, columns ? left + width - 1 : top + height - 1);
    });
}

void threaded_process_rows(int height, std::function<void(int, int)> band, int n)
{
    if (n < 1)
        n = threaded_process_band_count();
    if (height < 0)
        height = 0;
    run_bands(n, [&](thread_pool<void>& pool, std::shared_ptr<run_failure> const& failure) {
        int const size = height / n;
        for (int k = 0; k < n; ++k) {
            int const first = k * size;
            int const end = k == n - 1 ? height : first + size;
            pool.enqueue([band, first, end, failure](tl::thread&) { guarded_call(*failure, [&] { band(first, end); }); });
        }
    });
}

} // namespace tl
