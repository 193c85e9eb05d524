#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tl {

// What a timer reports and how it nests.
struct timer_options
{
    // Reports when it ends.
    bool print = false;
    // The bytes worked on, for a rate in the report; 0: none.
    std::uint64_t bytes = 0;
    // Its report goes inside its parent's; unset: timer::hierarchy_mode_default().
    std::optional<bool> hierarchy;
    // Becomes the thread's current timer, the parent of the next ones.
    bool make_current = true;

    static timer_options quiet(std::uint64_t bytes) { return {false, bytes, std::nullopt, true}; }
    static timer_options printed(std::uint64_t bytes = 0) { return {true, bytes, std::nullopt, true}; }
};

// Scoped stopwatch. Timers nest per thread; in hierarchy mode an inner
// timer's report is placed inside its parent's, so one outer timer prints
// one tree to standard output.
class timer
{
public:
    using clock = std::chrono::steady_clock;

    explicit timer(std::string name, timer_options const& options = {});
    explicit timer(char const* name, timer_options const& options = {});
    ~timer();

    timer(timer const&) = delete;
    timer& operator=(timer const&) = delete;

    void step(std::string name, int bytes = 0);

    static timer*& instance();
    static double& minimum_time();
    static bool& hierarchy_mode_default();

    // Where every timer reads the time: the steady clock, unless a test
    // puts a scripted clock here to get exact reports.
    using now_function = clock::time_point (*)();
    static now_function& now_source();

private:
    struct step_record
    {
        std::string text;
        clock::time_point time;
        int bytes;
        bool raw;
    };

    std::string report(clock::time_point now) const;

    std::string name_;
    std::vector<step_record> steps_;
    bool print_;
    std::uint64_t bytes_;
    clock::time_point start_;
    bool hierarchy_;
    timer* parent_ = nullptr;
    std::set<timer*> children_;
    int depth_ = 0;
};

} // namespace tl
