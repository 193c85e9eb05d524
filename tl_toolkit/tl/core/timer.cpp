/*
 * Measures the time from a timer's construction to its destruction, with optional steps between,
 * and formats it as text. A new timer takes the thread's current one as parent and, by default,
 * becomes current itself; its destructor restores the latest one still running. A finished report
 * goes to standard output or, in hierarchy mode, into the parent's steps, so an inner timer must
 * end before the outer one to appear inside it.
 */
#include "tl/core/timer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <iterator>
#include <iostream>
#include <sstream>

// Timing reports are for whoever measures: off unless this category's debug
// level is switched on (QT_LOGGING_RULES="tl.timer.debug=true").
Q_LOGGING_CATEGORY(log_timer, "tl.timer", QtInfoMsg)

namespace tl {

namespace {

double seconds_between(timer::clock::time_point from, timer::clock::time_point to)
{
    auto const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    // The integer division drops what is below a microsecond: 1234567 ns gives 1234 and so
    // 0.001234 s.
    return double(ns / 1000) / 1000000.0;
}

std::string repeat(char const* piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The timers made current on this thread, oldest first.
std::vector<timer*>& running()
{
    thread_local std::vector<timer*> stack;
    return stack;
}

double gb_per_second(double bytes, double seconds) { return bytes / seconds / 1024 / 1024 / 1024; }

} // namespace

timer*& timer::instance()
{
    thread_local timer* ptr = nullptr;
    return ptr;
}

double& timer::minimum_time()
{
    static double minimum_time_ = 0.0;
    return minimum_time_;
}

bool& timer::hierarchy_mode_default()
{
    static bool hierarchy_mode = false;
    return hierarchy_mode;
}

timer::now_function& timer::now_source()
{
    static now_function source = &clock::now;
    return source;
}

// A null name counts as empty, and report() then opens with "timer time:".
timer::timer(char const* name, timer_options const& options)
    : timer(std::string(name ? name : ""), options)
{
}

timer::timer(std::string name, timer_options const& options)
    : name_(std::move(name)), print_(options.print), bytes_(options.bytes),
      hierarchy_(options.hierarchy.value_or(hierarchy_mode_default()))
{
    parent_ = instance();
    if (parent_) {
        parent_->children_.insert(this);
        if (hierarchy_)
            depth_ = parent_->depth_ + 1;
    }
    if (options.make_current) {
        running().push_back(this);
        instance() = this;
    }
    // Read last, so the set-up above is not timed.
    start_ = now_source()();
}

void timer::step(std::string name, int bytes)
{
    // Nested reports sit in steps_ too and use up numbers: after step 0 and one inner report, the
    // next step is 2.
    std::string text = std::to_string(steps_.size());
    if (!name.empty())
        text += " " + name;
    steps_.push_back({std::move(text), now_source()(), bytes, false});
}

std::string timer::report(clock::time_point now) const
{
    double const min = minimum_time();
    double const total = seconds_between(start_, now);
    if (total < min)
        return {};
    std::ostringstream out;
    // Depth 1 starts with "|> ", depth 3 with "|-|-|> ".
    if (depth_ >= 2)
        out << repeat("|-", depth_ - 1);
    if (depth_ >= 1)
        out << "|> ";
    if (!name_.empty()) {
        out << total << " \t<- " << name_;
        if (total > 0 && bytes_ != 0)
            out << " \t" << gb_per_second(double(bytes_), total) << " GB/s";
        out << '\n';
    } else {
        out << "timer time: " << total << '\n';
    }
    std::string const prefix = repeat("|-", depth_) + "| ";
    clock::time_point previous = start_;
    for (auto const& s : steps_) {
        if (s.raw) {
            out << s.text;
            continue;
        }
        double const d = seconds_between(previous, s.time);
        // A skipped step leaves previous alone, so its time counts towards the next one: with min
        // 0.01, steps at 0.004 and 0.012 print one line of 0.012.
        if (d < min)
            continue;
        out << prefix << d << " \t<- " << s.text;
        if (d > 0 && s.bytes != 0)
            out << " \t" << gb_per_second(double(s.bytes), d) << " GB/s";
        out << '\n';
        previous = s.time;
    }
    if (!steps_.empty()) {
        double const d = seconds_between(previous, now);
        if (d >= min)
            out << prefix << d << " \t<- to end\n";
    }
    return out.str();
}

timer::~timer()
{
    if (parent_)
        parent_->children_.erase(this);
    // Children that outlive this timer then report to standard output instead of reaching into a
    // destroyed parent.
    for (timer* child : children_)
        child->parent_ = nullptr;
    // Timers may end in any order (one may live on the heap): the current
    // one is the latest started that still runs.
    auto& stack = running();
    auto const mine = std::find(stack.rbegin(), stack.rend(), this);
    // next(mine).base() is the forward iterator to the element mine refers to; mine.base() would
    // be the one after it.
    if (mine != stack.rend())
        stack.erase(std::next(mine).base());
    if (instance() == this)
        instance() = stack.empty() ? nullptr : stack.back();
    if (print_ && log_timer().isDebugEnabled()) {
        auto const now = now_source()();
        std::string text = report(now);
        if (!text.empty()) {
            if (hierarchy_ && parent_) {
                // Stored raw: report() copies the text unchanged and leaves previous alone, so the
                // inner time still counts in the surrounding step.
                parent_->steps_.push_back({std::move(text), now, 0, true});
            } else {
                std::cout << text;
                std::cout.flush();
            }
        }
    }
}

} // namespace tl
