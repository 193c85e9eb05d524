#include "tl/core/thread_pool.h"

#include <iostream>
#include <exception>
#include <string>

namespace tl {

thread_pool<void>::thread_pool(int count)
{
    if (count <= 0)
        return;
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        add_worker();
}

thread_pool<void>::~thread_pool()
{
    {
        // Set under the mutex: a worker between its test and its wait cannot miss it.
        std::lock_guard<std::mutex> guard(tasks_mutex_);
        stopping_ = true;
    }
    tasks_condition_.notify_all();
    while (!workers_.empty())
        workers_.pop_back();
}

void thread_pool<void>::add_worker()
{
    workers_.push_back(std::make_unique<tl::thread_wait>([this](tl::thread& self) { worker_loop(self); }));
}

void thread_pool<void>::enqueue(task t)
{
    {
        std::lock_guard<std::mutex> guard(tasks_mutex_);
        tasks_.push_back(std::move(t));
    }
    // Woken after the unlock, the worker does not run into the held mutex.
    tasks_condition_.notify_one();
}

bool thread_pool<void>::idle()
{
    {
        std::lock_guard<std::mutex> guard(tasks_mutex_);
        if (!tasks_.empty())
            return false;
    }
    // A task raises busy before it leaves the queue, so none is missed here.
    return busy_.load() == 0;
}

void thread_pool<void>::worker_loop(tl::thread& self)
{
    while (!self.stop_requested()) {
        std::unique_lock<std::mutex> lock(tasks_mutex_);
        if (!tasks_.empty()) {
            ++busy_;
            task t = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            // A task that throws must not end the process; band tasks catch
            // their own failures and hand them to the caller, this is the
            // last line for anything else queued here.
            try {
                t(self);
            } catch (std::exception const& e) {
                std::cerr << "thread_pool: task failed: " << e.what() << std::endl;
            } catch (std::string const& text) {
                std::cerr << "thread_pool: task failed: " << text << std::flush;
            } catch (...) {
                std::cerr << "thread_pool: task failed" << std::endl;
            }
            t = nullptr;
            --busy_;
            continue;
        }
        if (stopping_)
            return;
        // No time-out: an idle worker sleeps until there is work or the pool stops.
        tasks_condition_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
    }
}

} // namespace tl
