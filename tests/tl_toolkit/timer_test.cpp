/*
 * Checks the text that tl::timer writes to std::cout and which timer counts as the current one.
 * Each test redirects std::cout first and then lets timers end in inner scopes, because a report
 * appears only when its timer is destroyed. Durations are masked by shape, so whole reports can be
 * compared literally.
 */
#include "tl/timer.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

namespace {

struct CoutCapture
{
    // Must be declared before old, whose initialiser already uses this buffer. The destructor body
    // puts the old buffer back before text is destroyed.
    std::ostringstream text;
    std::streambuf* old = std::cout.rdbuf(text.rdbuf());
    ~CoutCapture() { std::cout.rdbuf(old); }
};

// Durations vary from run to run: replace each by D.
std::string shape(std::string const& report)
{
    // Only the number after the leading tree marks is masked: "|> 1.2e-05 \t<- refit" becomes "|>
    // D \t<- refit". Step numbers behind the arrow survive and are compared.
    static std::regex const number(R"(^([|>\- ]*)[0-9][0-9.e+\-]* )");
    std::istringstream lines(report);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        out += std::regex_replace(line, number, "$1D ") + "\n";
    return out;
}

} // namespace

TEST(Timer, NestedReportText)
{
    CoutCapture cap;
    {
        tl::timer outer("update_image", true, 0, true, true);
        outer.step("a");
        {
            tl::timer inner("refit", true, 0, true, true);
            inner.step("x");
        }
        outer.step("b");
    }
    // The nested report takes step number 1, which is why b is numbered 2.
    EXPECT_EQ(shape(cap.text.str()), "D \t<- update_image\n"
                                     "| D \t<- 0 a\n"
                                     "|> D \t<- refit\n"
                                     "|-| D \t<- 0 x\n"
                                     "|-| D \t<- to end\n"
                                     "| D \t<- 2 b\n"
                                     "| D \t<- to end\n");
    EXPECT_EQ(tl::timer::instance(), nullptr);
}

TEST(Timer, DepthTwoPrefixAndFlatMode)
{
    CoutCapture cap;
    {
        tl::timer a("a", false, 0, true, true);
        tl::timer b("b", false, 0, true, true);
        tl::timer c("c", true, 0, true, true);
    }
    EXPECT_EQ(cap.text.str(), "") << "reports under silent timers are dropped";
    {
        tl::timer a("a", true, 0, true, true);
        tl::timer b("b", true, 0, true, true);
        tl::timer c("c", true, 0, true, true);
    }
    // An embedded report counts as a step, so each parent closes with "to end".
    EXPECT_EQ(shape(cap.text.str()), "D \t<- a\n|> D \t<- b\n|-|> D \t<- c\n|-| D \t<- to end\n| D \t<- to end\n");
    cap.text.str("");
    {
        // In flat mode nothing is embedded: b is destroyed first and prints first, without tree
        // marks.
        tl::timer a("a", true, 0, false, true);
        tl::timer b("b", true, 0, false, true);
    }
    EXPECT_EQ(shape(cap.text.str()), "D \t<- b\nD \t<- a\n");
}

TEST(Timer, EmptyNameNoMarksAndBytes)
{
    CoutCapture cap;
    {
        tl::timer t("", true, 1 << 30, false, true);
    }
    // rfind with position 0 tests for a prefix. The timer was given a byte count but had no steps,
    // so neither a rate nor a closing line is expected.
    EXPECT_EQ(cap.text.str().rfind("timer time: ", 0), 0u);
    EXPECT_EQ(cap.text.str().find("GB/s"), std::string::npos);
    EXPECT_EQ(cap.text.str().find("to end"), std::string::npos);

    cap.text.str("");
    {
        tl::timer t("copy", true, 0, false, true);
        t.step("one", 1000);
        t.step("two", 1000);
    }
    // A zero-length step has no GB/s figure; a measurable one has.
    std::smatch m;
    std::string const text = cap.text.str();
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\| ([0-9.e+-]+) \t<- 1 two( \t[0-9.e+-]+ GB/s)?\n)"))) << text;
    // Either both sides are true or both are false: the rate must appear exactly when the printed
    // duration is above zero.
    EXPECT_EQ(std::stod(m[1]) > 0, m[2].matched) << text;
}

TEST(Timer, InnerOutlivingParentPrintsOnItsOwn)
{
    CoutCapture cap;
    auto outer = std::make_unique<tl::timer>("outer", false, 0, true, true);
    auto inner = std::make_unique<tl::timer>("inner", true, 0, true, true);
    EXPECT_EQ(tl::timer::instance(), outer.get()) << "a timer off the stack is not made current under a parent";
    // The parent goes first, against the usual scope order. The silent parent would have dropped
    // the inner report; once it is gone, inner prints by itself but keeps its depth-one mark.
    outer.reset();
    EXPECT_EQ(tl::timer::instance(), nullptr);
    inner.reset();
    EXPECT_EQ(shape(cap.text.str()), "|> D \t<- inner\n");
}
