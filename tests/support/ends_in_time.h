#pragma once

// For tests of loops that once never ended: such a loop fails the test
// instead of hanging the test program. The limits are far beyond what the
// work needs (a fail-safe, not a measure of speed).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

// Runs work in a child process that SIGALRM ends after seconds; true when
// work returned true there. What work writes to the disk stays for the test.
inline bool ends_in_child(std::function<bool()> const& work, unsigned seconds = 60)
{
    pid_t const child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For work that must stay in the test's process (a window's): ends the test
// program with a failure when it is still alive after seconds.
class hang_guard
{
public:
    explicit hang_guard(char const* what, int seconds = 60)
        : thread_([this, what, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
                std::fprintf(stderr, "%s did not end\n", what);
                std::_Exit(EXIT_FAILURE);
            }
        })
    {
    }
    ~hang_guard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    hang_guard(hang_guard const&) = delete;
    hang_guard& operator=(hang_guard const&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};
