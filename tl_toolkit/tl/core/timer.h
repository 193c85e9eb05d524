#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tl {

// Scoped stopwatch. Timers nest per thread; in hierarchy mode an inner
// timer's report is placed inside its parent's, so one outer timer prints
// one tree to standard output.
class timer
{
public:
    using clock = std::chrono::steady_clock;

    timer(std::string name, bool print, std::uint64_t bytes, bool hierarchy, bool make_current);
    timer(char const* name, bool print, std::uint64_t bytes, bool hierarchy, bool make_current);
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
