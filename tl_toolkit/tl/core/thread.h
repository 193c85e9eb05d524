#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace tl {

// One OS thread running one work function. The work function polls
// stop_requested() to learn when to end.
class thread
{
public:
    using work_function = std::function<void(tl::thread&)>;

    thread();
    explicit thread(work_function work);
    ~thread();

    thread(thread const&) = delete;
    thread& operator=(thread const&) = delete;

    int id() const { return id_; }
    bool finished() const { return finished_.load(); }
    bool stop_requested() const { return stop_requested_.load(); }

    // Callbacks are run by the destructor (stop) and after the work function
    // has returned (finish). Add them before the thread could reach them.
    void add_stop_callback(std::function<void()> f) { stop_callbacks_.push_back(std::move(f)); }
    void add_stop_callback(std::function<void(tl::thread&)> f) { stop_callbacks_thread_.push_back(std::move(f)); }
    void add_finish_callback(std::function<void()> f) { finish_callbacks_.push_back(std::move(f)); }
    void add_finish_callback(std::function<void(tl::thread&)> f) { finish_callbacks_thread_.push_back(std::move(f)); }

    void do_work();

protected:
    void join();

private:
    std::shared_ptr<std::thread> handle_;
    int id_;
    std::atomic<bool> finished_{true};
    std::atomic<bool> stop_requested_{false};
    std::list<std::function<void()>> stop_callbacks_;
    std::list<std::function<void(tl::thread&)>> stop_callbacks_thread_;
    std::list<std::function<void()>> finish_callbacks_;
    std::list<std::function<void(tl::thread&)>> finish_callbacks_thread_;
    work_function work_;
};

// A thread whose destruction waits for the work function to end by itself
// instead of asking it to stop first.
class thread_wait : public thread
{
public:
    thread_wait() = default;
    explicit thread_wait(work_function work) : thread(std::move(work)) {}
    virtual ~thread_wait();
};

} // namespace tl
