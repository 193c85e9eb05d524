/*
 * Checks the text a timer prints when it ends, the rule for which timer is current, and one
 * measurement on the real clock. The fixture replaces the timer's time source with a counter that
 * the cases move by hand, so the expected reports are exact strings. Printing goes through
 * std::cout, which is redirected into a string for the length of a test. Time source, minimum time
 * and logging rules are global, so the fixture puts them back after each test, and the last test
 * depends on that.
 */
#include "tl/core/timer.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <thread>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

// Named, not anonymous: test sources are compiled together in batches.
namespace timer_test {

// A clock that only moves when the test says so, so reports have exact numbers.
std::int64_t fake_ns = 0;

tl::timer::clock::time_point fake_now()
{
    // Compiles only while the timer's clock counts at least as finely as nanoseconds, since a
    // lossy conversion would not be implicit.
    return tl::timer::clock::time_point(std::chrono::nanoseconds(fake_ns));
}

void advance(std::int64_t ns)
{
    fake_ns += ns;
}

// Redirects std::cout into text while it lives. The timers have to end before text is read,
// because their reports are written on destruction.
struct CoutCapture
{
    std::ostringstream text;
    // Must stay declared after text, whose buffer it uses in its initialiser. The destructor body
    // runs before text is destroyed, so std::cout is never left with a dead buffer.
    std::streambuf* old = std::cout.rdbuf(text.rdbuf());
    ~CoutCapture() { std::cout.rdbuf(old); }
};

class TimerReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reports are debug output of this category, so without the rule the expected texts would
        // all be empty.
        QLoggingCategory::setFilterRules(QStringLiteral("tl.timer.debug=true"));
        saved_source = tl::timer::now_source();
        tl::timer::now_source() = &fake_now;
        // The start value has no influence on the reports, which hold only differences; the cases
        // of one test continue from wherever the previous one left the counter.
        fake_ns = 1'000'000'000;
    }
    void TearDown() override
    {
        tl::timer::now_source() = saved_source;
        tl::timer::minimum_time() = 0.0;
        QLoggingCategory::setFilterRules(QString());
    }

    tl::timer::now_function saved_source = nullptr;
};

// One scripted run and its report. run creates the timers and advances the clock, and the report
// is complete once it returns, since its timers are destroyed by then.
struct report_case
{
    const char* what;
    double minimum_time;
    std::function<void()> run;
    const char* expected;
};

TEST_F(TimerReport, exact_report_texts)
{
    std::vector<report_case> const cases = {
        {"empty name: timer time, no GB/s even with bytes", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.bytes = std::uint64_t(1) << 30;
             t_options.hierarchy = false;
             tl::timer t("", t_options);
             // 1,500,000 ns is 0.0015 s. An unnamed timer uses its own wording and leaves out the
             // rate although bytes is set.
             advance(1'500'000);
         },
         "timer time: 0.0015\n"},
        {"durations are cut to whole microseconds", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("load", t_options);
             // 2,999,999 ns is cut to 2999 microseconds and not rounded up to 3000, which gives
             // 0.002999.
             advance(2'999'999);
         },
         "0.002999 \t<- load\n"},
        {"six significant digits", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("load", t_options);
             // Cut to 1.234567 s first, then printed with six significant digits as 1.23457.
             advance(1'234'567'891);
         },
         "1.23457 \t<- load\n"},
        {"exponent form for tiny durations", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("load", t_options);
             advance(12'000);
         },
         "1.2e-05 \t<- load\n"},
        {"GB/s of the whole timer", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.bytes = std::uint64_t(3) << 30;
             t_options.hierarchy = false;
             tl::timer t("copy", t_options);
             // A GB is 2^30 bytes here: 3 GB in 1.5 s gives 2 GB/s.
             advance(1'500'000'000);
         },
         "1.5 \t<- copy \t2 GB/s\n"},
        {"under one microsecond is zero: no GB/s", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.bytes = std::uint64_t(1) << 30;
             t_options.hierarchy = false;
             tl::timer t("copy", t_options);
             // 999 ns is cut to 0 microseconds, and leaving out the rate avoids a division by
             // zero.
             advance(999);
         },
         "0 \t<- copy\n"},
        {"marks numbered, zero-length mark printed without GB/s", 0.0,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("copy", t_options);
             advance(250'000'000);
             // A step names the time that has passed since the previous mark, not the time that
             // follows. 2^28 bytes are a quarter GB, read in 0.25 s, hence 1 GB/s.
             t.step("read", 1 << 28);
             t.step("check", 1 << 28);
             advance(500);
             // An unnamed mark shows only its number. The 500 ns before it are cut to 0, and the
             // rest up to the timer's end becomes the "to end" line.
             t.step("");
             advance(100'000'000);
         },
         "0.35 \t<- copy\n"
         "| 0.25 \t<- 0 read \t1 GB/s\n"
         "| 0 \t<- 1 check\n"
         "| 0 \t<- 2\n"
         "| 0.1 \t<- to end\n"},
        {"inner report inside the outer one; embedded report takes an index", 0.0,
         [] {
             tl::timer_options outer_options;
             outer_options.print = true;
             outer_options.hierarchy = true;
             tl::timer outer("update_image", outer_options);
             advance(1'000'000);
             outer.step("a");
             {
                 tl::timer_options inner_options;
                 inner_options.print = true;
                 inner_options.hierarchy = true;
                 tl::timer inner("refit", inner_options);
                 advance(2'000'000);
                 inner.step("x");
                 advance(3'000'000);
             }
             advance(4'000'000);
             // Mark b covers everything since mark a, the inner timer included: 2 + 3 + 4 = 9 ms.
             // It is number 2 because the embedded refit report took number 1.
             outer.step("b");
             advance(5'000'000);
         },
         "0.015 \t<- update_image\n"
         "| 0.001 \t<- 0 a\n"
         "|> 0.005 \t<- refit\n"
         "|-| 0.002 \t<- 0 x\n"
         "|-| 0.003 \t<- to end\n"
         "| 0.009 \t<- 2 b\n"
         "| 0.005 \t<- to end\n"},
        {"depth two prefix", 0.0,
         [] {
             tl::timer_options a_options;
             a_options.print = true;
             a_options.hierarchy = true;
             tl::timer a("a", a_options);
             advance(1'000'000);
             tl::timer_options b_options;
             b_options.print = true;
             b_options.hierarchy = true;
             tl::timer b("b", b_options);
             advance(2'000'000);
             tl::timer_options c_options;
             c_options.print = true;
             c_options.hierarchy = true;
             tl::timer c("c", c_options);
             // The timers end in reverse order, c first, and each hands its report to the one
             // around it. The times are 4, 2 + 4 = 6 and 1 + 2 + 4 = 7 ms. With no marks set, "to
             // end" repeats the full time for a and b; c has neither marks nor inner reports and
             // gets no such line.
             advance(4'000'000);
         },
         "0.007 \t<- a\n"
         "|> 0.006 \t<- b\n"
         "|-|> 0.004 \t<- c\n"
         "|-| 0.006 \t<- to end\n"
         "| 0.007 \t<- to end\n"},
        {"hierarchy off: each timer prints at depth 0 when it ends", 0.0,
         [] {
             tl::timer_options a_options;
             a_options.print = true;
             a_options.hierarchy = false;
             tl::timer a("a", a_options);
             advance(1'000'000);
             {
                 tl::timer_options b_options;
                 b_options.print = true;
                 b_options.hierarchy = false;
                 tl::timer b("b", b_options);
                 advance(2'000'000);
                 // Set right before b ends, so x takes the full 2 ms and "to end" is 0. As b is
                 // not embedded, it prints before a and adds no line to a's report.
                 b.step("x");
             }
             advance(3'000'000);
         },
         "0.002 \t<- b\n"
         "| 0.002 \t<- 0 x\n"
         "| 0 \t<- to end\n"
         "0.006 \t<- a\n"},
        {"silent outer timer drops the inner report", 0.0,
         [] {
             tl::timer_options outer_options;
             outer_options.hierarchy = true;
             tl::timer outer("outer", outer_options);
             tl::timer_options middle_options;
             middle_options.hierarchy = true;
             tl::timer middle("middle", middle_options);
             // Only the innermost timer asks to print. Its report goes to a parent that prints
             // nothing, so it is lost and the output is empty.
             tl::timer_options inner_options;
             inner_options.print = true;
             inner_options.hierarchy = true;
             tl::timer inner("inner", inner_options);
             advance(1'000'000);
         },
         ""},
        {"inner timer outliving its parent prints on its own", 0.0,
         [] {
             tl::timer_options nested;
             nested.hierarchy = true;
             auto outer = std::make_unique<tl::timer>("outer", nested);
             nested.print = true;
             auto inner = std::make_unique<tl::timer>("inner", nested);
             advance(3'000'000);
             // The parent ends first, so the inner timer has nothing left to embed its report in
             // and prints it itself, still with the prefix of its old depth.
             outer.reset();
             inner.reset();
         },
         "|> 0.003 \t<- inner\n"},
        {"minimum time: short marks skipped and measured on, end at the minimum kept", 0.001,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("t", t_options);
             advance(500'000);
             // 0.5 ms is under the minimum of 1 ms, so this mark gets no line, yet it uses up
             // number 0. Its time moves to the next mark: "long" is number 1 with 0.5 + 1 = 1.5
             // ms. The last 1 ms equals the minimum and is kept.
             t.step("short");
             advance(1'000'000);
             t.step("long");
             advance(1'000'000);
         },
         "0.0025 \t<- t\n"
         "| 0.0015 \t<- 1 long\n"
         "| 0.001 \t<- to end\n"},
        {"minimum time: short end line left out", 0.001,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("t", t_options);
             advance(2'000'000);
             t.step("long");
             // One nanosecond short of the minimum: the end line is dropped, but the total still
             // contains that time, 2,999,999 ns cut to 0.002999 s.
             advance(999'999);
         },
         "0.002999 \t<- t\n"
         "| 0.002 \t<- 0 long\n"},
        {"minimum time: a short timer gives no report", 0.001,
         [] {
             tl::timer_options t_options;
             t_options.print = true;
             t_options.hierarchy = false;
             tl::timer t("t", t_options);
             t.step("a");
             // The whole timer stays under the minimum, so nothing is printed, not even its mark.
             advance(999'999);
         },
         ""},
    };
    for (auto const& c : cases) {
        tl::timer::minimum_time() = c.minimum_time;
        CoutCapture cap;
        c.run();
        EXPECT_EQ(cap.text.str(), c.expected) << c.what;
        // A timer left current would become the parent of the next case's timers and change their
        // reports.
        EXPECT_EQ(tl::timer::instance(), nullptr) << c.what;
    }
}

// A printing timer stays quiet in an ordinary run: reports are debug output.
TEST_F(TimerReport, reports_only_with_the_timer_category_at_debug_level)
{
    // Takes back the rule made in SetUp, so the category has its default level during this run.
    QLoggingCategory::setFilterRules(QString());
    CoutCapture cap;
    {
        tl::timer_options t_options;
        t_options.print = true;
        t_options.bytes = 1 << 30;
        t_options.hierarchy = false;
        tl::timer t("quiet", t_options);
        advance(1'000'000);
    }
    EXPECT_EQ(cap.text.str(), "");
}

TEST_F(TimerReport, current_timer_chain)
{
    CoutCapture cap;
    {
        tl::timer_options outer_options;
        outer_options.hierarchy = true;
        tl::timer outer("outer", outer_options);
        EXPECT_EQ(tl::timer::instance(), &outer);
        {
            tl::timer_options inner_options;
            inner_options.hierarchy = true;
            tl::timer inner("inner", inner_options);
            EXPECT_EQ(tl::timer::instance(), &inner);
        }
        EXPECT_EQ(tl::timer::instance(), &outer);
        tl::timer_options not_current_options;
        not_current_options.hierarchy = true;
        // Such a timer runs without becoming current. It lives to the end of the outer block, so
        // the checks below also show that it is passed over when later timers end.
        not_current_options.make_current = false;
        tl::timer not_current("quiet", not_current_options);
        EXPECT_EQ(tl::timer::instance(), &outer);
        // A timer on the heap may end before one started after it: the
        // current timer is always the latest that still runs.
        tl::timer_options nested;
        nested.hierarchy = true;
        auto off_stack = std::make_unique<tl::timer>("heap", nested);
        EXPECT_EQ(tl::timer::instance(), off_stack.get());
        {
            tl::timer_options later_options;
            later_options.hierarchy = true;
            tl::timer later("later", later_options);
            // Ends a timer from the middle of the chain. The later one stays current, and when it
            // ends in turn, the current timer must be outer and not the one destroyed here.
            off_stack.reset();
            EXPECT_EQ(tl::timer::instance(), &later);
        }
        EXPECT_EQ(tl::timer::instance(), &outer);
        auto left_running = std::make_unique<tl::timer>("heap", nested);
        {
            tl::timer_options inside_options;
            inside_options.hierarchy = true;
            tl::timer inside("inside", inside_options);
        }
        EXPECT_EQ(tl::timer::instance(), left_running.get());
        left_running.reset();
        EXPECT_EQ(tl::timer::instance(), &outer);
        // Every thread nests its own timers.
        std::thread other([] {
            // outer is still running on the main thread, yet a new thread starts with no current
            // timer, and its own timer does not disturb the main thread's.
            EXPECT_EQ(tl::timer::instance(), nullptr);
            tl::timer_options there_options;
            there_options.hierarchy = true;
            tl::timer there("there", there_options);
            EXPECT_EQ(tl::timer::instance(), &there);
        });
        other.join();
        EXPECT_EQ(tl::timer::instance(), &outer);
    }
    EXPECT_EQ(tl::timer::instance(), nullptr);
}

// Without a scripted clock a timer reports the time that really passed
// while it ran: more than nothing, and no more than the test itself saw
// pass around it on the steady clock.
TEST(Timer, program_reports_the_time_that_passed)
{
    // This test does not use the fixture, so it has to set the logging rule itself and clear it
    // again after the timer has ended.
    QLoggingCategory::setFilterRules(QStringLiteral("tl.timer.debug=true"));
    EXPECT_EQ(tl::timer::minimum_time(), 0.0) << "every timer is reported";
    CoutCapture out;
    // Taken before the timer starts, and the matching time after it has ended, so the span between
    // them is an upper bound for the reported value.
    auto const before = std::chrono::steady_clock::now();
    {
        tl::timer t("work", tl::timer_options{true, 0, false, true});
        // Runs until the clock has moved on by 50 microseconds: never a wait
        // that could be too short on a busy machine.
        auto const from = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - from < std::chrono::microseconds(50)) {
        }
    }
    double const outside = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    QLoggingCategory::setFilterRules(QString());
    std::istringstream report(out.text.str());
    // If the report is empty, extraction leaves this value as it is, and -1 fails the lower bound.
    double reported = -1;
    std::string arrow, name;
    report >> reported >> arrow >> name;
    EXPECT_EQ(arrow, "<-") << out.text.str();
    EXPECT_EQ(name, "work");
    // Cutting to whole microseconds cannot bring the value below 50, since the loop inside the
    // timer runs for at least 50 full microseconds.
    EXPECT_GE(reported, 50e-6) << out.text.str();
    EXPECT_LE(reported, outside) << out.text.str();
}

} // namespace
