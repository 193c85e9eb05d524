/*
 * Checks that tl::exception prints its message when built, that a failed TL_ASSERT throws a plain
 * std::string without printing, and that the global stores keep the first value per key.
 * CerrCapture redirects std::cerr so that the printed text can be compared.
 */
#include "tl/core/exception.h"
#include "tl/core/global_storage.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace exception_test {

struct CerrCapture
{
    // Must stay above old, whose initializer needs it.
    std::ostringstream text;
    std::streambuf* old = std::cerr.rdbuf(text.rdbuf());
    ~CerrCapture() { std::cerr.rdbuf(old); }
};

// The assertion text quotes this condition and signature, so changing either breaks the matches
// below.
void guarded(int bpp) { TL_ASSERT(bpp == 4); }

TEST(Exception, PrintsOnConstructionAndKeepsMessage)
{
    CerrCapture cap;
    tl::exception e("ERROR: only 1 and 4 BPP supported");
    EXPECT_EQ(cap.text.str(), "ERROR: only 1 and 4 BPP supported\n");
    EXPECT_STREQ(e.what(), "ERROR: only 1 and 4 BPP supported");
}

TEST(Exception, AssertionThrowsPlainStringAndPrintsNothing)
{
    CerrCapture cap;
    EXPECT_NO_THROW(guarded(4));
    try {
        guarded(3);
        FAIL() << "no throw";
    } catch (std::string const& text) {
        EXPECT_EQ(text.rfind("assert \"bpp == 4\" failed at ", 0), 0u) << text;
        EXPECT_NE(text.find("exception_test.cpp:"), std::string::npos);
        EXPECT_NE(text.find(" in void exception_test::guarded(int)\n"), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\n');
    }
    EXPECT_TRUE(cap.text.str().empty());
}

TEST(GlobalStorage, InsertKeepsFirstValueEraseAndDefault)
{
    tl::global_strings::insert("image_logo_test", ":/images/Logo.png");
    tl::global_strings::insert("image_logo_test", ":/other.png");
    EXPECT_EQ(tl::global_strings::value("image_logo_test", ""), ":/images/Logo.png");

    // Nothing else in the process may store this key, or the default -7 is not returned.
    EXPECT_EQ(tl::global_ints::value("custom_core_count", -7), -7);

    // Erasing an absent key must be harmless.
    tl::global_bools::erase("absent");
    tl::global_bools::insert("lc_dont_save_settings", true);
    EXPECT_TRUE(tl::global_bools::value("lc_dont_save_settings", false));
    tl::global_bools::erase("lc_dont_save_settings");
    EXPECT_FALSE(tl::global_bools::value("lc_dont_save_settings", false));
}

} // namespace exception_test
