#include "tl/core/threaded_process.h"

#include "tl/core/global_storage.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace tl {

thread_pool<void> image_threaded_process_threads(4);
std::mutex image_threaded_process_threads_mutex;

int threaded_process_band_count()
{
    int n = global_ints::value("custom_core_count", static_cast<int>(std::thread::hardware_concurrency()));
    return n < 1 ? 1 : n;
}

namespace {

// Set while a thread runs a band: a run started from inside a band (a copy of
// a large picture, say) runs its bands on that thread, instead of waiting for
// the run mutex its own run holds.
thread_local bool running_a_band = false;

struct band_scope
{
    bool const was = std::exchange(running_a_band, true);
    ~band_scope() { running_a_band = was; }
};

// One run's bands, taken one at a time by the calling thread and by pool
// workers, so the caller never sleeps while work is left and a run of one
// band costs no hand-over at all. The caller wakes one worker when it takes
// its first band and others are left, each worker two more: the wake-ups fan
// out over the workers instead of costing the caller one call per band.
struct band_run : std::enable_shared_from_this<band_run>
{
    std::function<void(int)> body; // runs band k
    int count = 0;
    thread_pool<void>* pool = nullptr;
    std::atomic<int> helpers{0}; // workers still to be woken
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr error; // the first failure, under mutex

    void wake_helpers(int n)
    {
        for (; n > 0 && helpers.fetch_sub(1) > 0; --n)
            pool->enqueue([run = shared_from_this()](tl::thread&) { run->take_bands(2); });
    }

    // wake: how many workers this thread wakes when it takes its first band
    // and bands are left.
    void take_bands(int wake)
    {
        for (int k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            if (wake > 0 && k + 1 < count)
                wake_helpers(wake);
            wake = 0;
            try {
                band_scope const scope;
                body(k);
            } catch (...) {
                std::lock_guard<std::mutex> guard(mutex);
                if (!error)
                    error = std::current_exception();
            }
            if (done.fetch_add(1) + 1 == count) {
                std::lock_guard<std::mutex> guard(mutex);
                finished.notify_all();
            }
        }
    }
};

// Takes the run mutex, grows the pool to n workers, runs count bands with
// up to helpers workers beside the calling thread, waits for all of them and
// rethrows the first failure. Workers that come too late find no band left;
// the shared run outlives them, the caller's band function does not need to.
template <typename Body>
void run_bands(int n, int count, int helpers, Body const& body)
{
    if (running_a_band) {
        std::exception_ptr error;
        for (int k = 0; k < count; ++k) {
            try {
                body(k);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        if (error)
            std::rethrow_exception(error);
        return;
    }
    if (count <= 1) { // nothing to share: the caller runs it at once
        std::lock_guard<std::mutex> run_guard(image_threaded_process_threads_mutex);
        auto& pool = image_threaded_process_threads;
        while (pool.size() < n)
            pool.add_worker();
        if (count == 1) {
            band_scope const scope;
            body(0);
        }
        return;
    }
    auto run = std::make_shared<band_run>();
    run->body = std::move(body);
    run->count = count;
    {
        std::lock_guard<std::mutex> run_guard(image_threaded_process_threads_mutex);
        auto& pool = image_threaded_process_threads;
        while (pool.size() < n)
            pool.add_worker();
        run->pool = &pool;
        run->helpers = std::min(helpers, pool.size());
        run->take_bands(1);
        std::unique_lock<std::mutex> lock(run->mutex);
        run->finished.wait(lock, [&] { return run->done.load() == run->count; });
    }
    if (run->error)
        std::rethrow_exception(run->error);
}

} // namespace

void threaded_process(QRect rect, std::function<void(QRect)> band, bool columns, int n)
{
    if (n < 1)
        n = threaded_process_band_count();
    int const left = rect.left(), top = rect.top();
    int const width = rect.right() - left + 1;
    int const height = rect.bottom() - top + 1;
    int const extent = columns ? width : height;
    int const size = extent / n;
    int const start = columns ? left : top;

    int const across = columns ? height : width;
    int const end = columns ? left + width - 1 : top + height - 1; // inclusive
    // Only bands with pixels are run: when the band size is 0 that is the
    // last band alone, which takes the remainder.
    int const first = size > 0 ? 0 : n - 1;
    int const count = extent > 0 && across > 0 ? n - first : 0;
    run_bands(n, count, count - 1, [&](int i) {
        int const k = first + i;
        int const s = start + k * size, e = k == n - 1 ? end : s + size - 1;
        band(columns ? QRect(QPoint(s, top), QPoint(e, rect.bottom())) : QRect(QPoint(left, s), QPoint(rect.right(), e)));
    });
}

void threaded_process_rows(int height, std::function<void(int, int)> band, int n)
{
    if (n < 1)
        n = threaded_process_band_count();
    if (height < 0)
        height = 0;
    int const size = height / n;
    // Empty bands are called too, but need no worker of their own.
    int const busy = size > 0 ? n : 1;
    run_bands(n, n, busy - 1, [&band, size, height, n](int k) {
        int const first = k * size;
        band(first, k == n - 1 ? height : first + size);
    });
}

} // namespace tl
