/*
 * Checks four independent pieces of the toolkit: the component version table, property numbering
 * and lists, the verdicts of the filename validator, and the alignment of picture memory. The
 * tests share no objects. Property numbers come from a running count, so those checks compare
 * neighbours instead of fixed values, while the validator and memory tests walk a list of inputs
 * with a fresh validator or block for each.
 */
#include "tl/core/filename_validator.h"
#include "tl/core/picture_memory.h"
#include "tl/app/git_version.h"
#include "tl/core/property.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

TEST(GitVersion, TableAndText)
{
    EXPECT_EQ(git_version::version(), "012da85");
    auto const table = git_version::versions();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("application"), git_version::version());
    EXPECT_EQ(git_version::versions_formatted(), "Component: application\tVersion: 012da85\n"
                                                 "Component: tl_infrastructure\tVersion: d43d096\n"
                                                 "Component: tl_toolkit\tVersion: 01ab95a\n");
}

TEST(Property, NumbersListsAndComparison)
{
    tl::property a, b, c;
    EXPECT_EQ(b.number(), a.number() + 1);
    EXPECT_EQ(c.number(), b.number() + 1);
    EXPECT_TRUE(&a == a);
    EXPECT_FALSE(&a == b);

    // The inner call runs first, so a is appended before b and the list keeps that order.
    auto list = b.operator,(a.operator,(tl::make_property_vector()));
    EXPECT_EQ(list, (std::vector<tl::property*>{&a, &b}));
    EXPECT_EQ(tl::_convert_to_property_vector(list), list);

    tl::property_type<void, 1> hide;
    // A lone property is wrapped into a one-element list, whereas a list passed to the same
    // function comes back equal.
    EXPECT_EQ(tl::_convert_to_property_vector(hide), (std::vector<tl::property*>{&hide}));

    tl::property_type<int, 4> margin({1, 2, 3, 4});
    EXPECT_EQ(margin.default_value(2), 3);
    // Holds only while no other property is constructed between hide and margin, as each
    // construction takes the next number.
    EXPECT_EQ(margin.number(), hide.number() + 1);
}

TEST(FilenameValidator, Table)
{
    struct Case
    {
        QString placeholders;
        // -1 sets no limit. With 1, "a/b" passes and the second slash of "a/b/c" makes the text
        // invalid.
        int max_slash;
        bool no_dot_dot;
        QString text;
        QValidator::State state;
    };
    using S = QValidator::State;
    Case const cases[] = {
        {"dnt", -1, false, "%d_%n", S::Acceptable},
        {"dnt", -1, false, "%d_%", S::Intermediate},
        {"dnt", -1, false, "%x", S::Invalid},
        {"dnt", -1, false, "%%", S::Intermediate},
        {"dnt", -1, false, "%%d", S::Acceptable},
        {"", 1, false, "a/b", S::Acceptable},
        {"", 1, false, "a/b/c", S::Invalid},
        {"", -1, false, "a/b/c/d/e", S::Acceptable},
        {"dnt", -1, false, "a:b", S::Invalid},
        {"dnt", -1, false, "a*b", S::Acceptable},
        {"", -1, false, "name%", S::Invalid},
        {"", -1, false, "", S::Acceptable},
        {"", -1, true, "../x", S::Invalid},
        {"", -1, false, "../x", S::Acceptable},
        {"", -1, false, QString("a") + QChar(0x07), S::Invalid},
        {"", -1, false, "a|b", S::Invalid},
    };
    for (auto const& c : cases) {
        tl::filename_validator v;
        v.setValidPlaceholders(c.placeholders);
        v.setMaxSlashCount(c.max_slash);
        v.setForbidDotDot(c.no_dot_dot);
        QString text = c.text;
        // Deliberately not 0 and, for the empty text, past its end: validate must leave both text
        // and cursor as they were.
        int pos = 1;
        EXPECT_EQ(v.validate(text, pos), c.state) << c.text.toStdString();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pos, 1);
    }
}

// Small blocks are aligned for vector loads, large ones to the huge page.
TEST(PictureMemory, BlocksAreAlignedAndWholeUsable)
{
    // The sizes sit on both sides of the threshold, because the required alignment changes exactly
    // at picture_memory_huge_from.
    for (std::size_t const bytes : {std::size_t(1), std::size_t(4000), tl::picture_memory_huge_from - 1,
                                    tl::picture_memory_huge_from, tl::picture_memory_huge_from + 12345}) {
        auto* block = static_cast<unsigned char*>(tl::allocate_picture_memory(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        // 2 << 20 is 2097152 bytes, the 2 MiB huge page; smaller blocks need 64.
        std::size_t const alignment = bytes >= tl::picture_memory_huge_from ? std::size_t(2) << 20 : 64;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << bytes;
        std::memset(block, 0x5a, bytes);
        EXPECT_EQ(block[bytes - 1], 0x5a);
        // Blocks are released with plain free, so the allocator has to obtain them in a way that
        // free accepts.
        std::free(block);
    }
}
