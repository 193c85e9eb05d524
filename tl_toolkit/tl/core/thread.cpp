/*
 * Runs a work function and then the finish callbacks on an OS thread, which the destructor joins
 * after running the stop callbacks and setting the stop flag.
 */
#include "tl/core/thread.h"

#include <mutex>

namespace tl {

namespace {

int next_thread_id()
{
    // Function-local so threads built during static initialisation count too.
    static std::mutex mutex;
    static int counter = 0;
    std::lock_guard<std::mutex> guard(mutex);
    return ++counter;
}

} // namespace

thread::thread() : id_(next_thread_id()) {}

thread::thread(work_function work) : id_(next_thread_id())
{
    // Set before the thread starts, or this could overwrite the true that do_work() stores.
    finished_ = false;
    stop_requested_ = false;
    work_ = std::move(work);
    handle_ = std::make_shared<std::thread>([this] { do_work(); });
}

void thread::do_work()
{
    work_(*this);
    work_ = nullptr;
    finished_ = true;
    stop_requested_ = true;
    for (auto& f : finish_callbacks_)
        f();
    for (auto& f : finish_callbacks_thread_)
        f(*this);
}

void thread::join()
{
    if (handle_ && handle_->joinable())
        handle_->join();
}

thread::~thread()
{
    for (auto& f : stop_callbacks_)
        f();
    for (auto& f : stop_callbacks_thread_)
        f(*this);
    stop_requested_ = true;
    join();
}

// Joins before ~thread() runs, so the stop callbacks and the stop flag come after the work has
// ended.
thread_wait::~thread_wait() { join(); }

} // namespace tl
