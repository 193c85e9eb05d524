#pragma once

#include "tl/core/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tl {

template <typename Result>
class thread_pool;

// Workers taking tasks from one shared first-in-first-out queue.
template <>
class thread_pool<void>
{
public:
    using task = std::function<void(tl::thread&)>;

    explicit thread_pool(int count);
    ~thread_pool();

    thread_pool(thread_pool const&) = delete;
    thread_pool& operator=(thread_pool const&) = delete;

    void enqueue(task t);

    // Adds one worker; the pool never shrinks.
    void add_worker();
    int size() const { return static_cast<int>(workers_.size()); }

    // True when no task is queued and none is running.
    bool idle();

private:
    void worker_loop(tl::thread& self);

    std::vector<std::unique_ptr<tl::thread_wait>> workers_;
    std::deque<task> tasks_;
    std::mutex tasks_mutex_;
    std::atomic<bool> stopping_{false};
    std::condition_variable tasks_condition_;
    std::atomic<std::uint64_t> busy_{0};
};

} // namespace tl
