/*
 * Checks how huge pages are asked for on Linux, through the glibc.malloc.hugetlb tunable in an
 * environment and for the pixel memory of a large image. Tables cover the text functions that
 * merge the tunable and parse the kernel's mode line. The later tests depend on the machine and
 * skip where the C library, a sanitizer or the kernel's mode would make the result meaningless.
 * map_flags tells the last one how the kernel has marked a mapping.
 */
#include "tl/core/huge_pages.h"
#include "tl/core/sanitizers.h"
#include "tl/image/image_simple.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace huge_pages_test {

constexpr bool under_sanitizer = tl::built_with_address_sanitizer;

TEST(HugePages, the_tunable_is_added_to_what_is_set_and_a_users_choice_stands)
{
    struct row
    {
        char const* now;
        std::string wanted;
    };
    // Settings are joined with a colon; a text that already names hugetlb, whether as 0 or 2, gets
    // no addition.
    row const rows[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", ""},
    };
    for (row const& r : rows)
        EXPECT_EQ(tl::tunables_with_huge_pages(r.now), r.wanted) << (r.now ? r.now : "(unset)");
}

TEST(HugePages, the_kernels_mode_is_the_bracketed_word)
{
    struct row
    {
        char const* enabled;
        tl::thp_mode mode;
    };
    // Without brackets no word is selected, so the mode is unknown.
    row const rows[] = {
        {"[always] madvise never", tl::thp_mode::always},
        {"always [madvise] never", tl::thp_mode::madvise},
        {"always madvise [never]", tl::thp_mode::never},
        {"", tl::thp_mode::unknown},
        {"always madvise never", tl::thp_mode::unknown},
    };
    for (row const& r : rows)
        EXPECT_EQ(tl::thp_mode_from(r.enabled), r.mode) << r.enabled;

    QFile enabled(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    tl::thp_mode const here =
        enabled.open(QIODevice::ReadOnly) ? tl::thp_mode_from(enabled.readLine().toStdString()) : tl::thp_mode::unknown;
    EXPECT_EQ(tl::transparent_huge_pages_mode(), here);
}

// glibc.malloc.hugetlb is read from glibc 2.35 on.
bool glibc_reads_the_tunable()
{
#if defined(__GLIBC__)
    int major = 0, minor = 0;
    return std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) == 2 &&
           (major > 2 || (major == 2 && minor >= 35));
#else
    return false;
#endif
}

TEST(HugePages, a_helpers_environment_asks_for_them_only_where_the_kernel_gives_them_to_maps_that_ask)
{
    if (!glibc_reads_the_tunable())
        GTEST_SKIP() << "not glibc 2.35 or later";
    struct row
    {
        std::vector<char const*> now;
        std::vector<std::string> in_madvise_mode;
    };
    // An existing GLIBC_TUNABLES entry is changed in place. MY_GLIBC_TUNABLES only ends in that
    // name, so it stays as it is and a new entry is appended.
    row const rows[] = {
        {{"HOME=/home/u", "PATH=/bin"}, {"HOME=/home/u", "PATH=/bin", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
        {{"GLIBC_TUNABLES=glibc.malloc.check=3", "HOME=/home/u"},
         {"GLIBC_TUNABLES=glibc.malloc.check=3:glibc.malloc.hugetlb=1", "HOME=/home/u"}},
        {{"HOME=/home/u", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0"},
         {"HOME=/home/u", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}},
        {{"MY_GLIBC_TUNABLES=x"}, {"MY_GLIBC_TUNABLES=x", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
        {{}, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
    };
    for (row const& r : rows) {
        std::vector<char const*> environ_now = r.now;
        environ_now.push_back(nullptr);
        // Built from r.now and not from environ_now, since a std::string must not be made from the
        // closing null pointer.
        std::vector<std::string> const unchanged(r.now.begin(), r.now.end());
        EXPECT_EQ(tl::environment_with_huge_pages(environ_now.data(), tl::thp_mode::madvise), r.in_madvise_mode);
        for (tl::thp_mode const other : {tl::thp_mode::always, tl::thp_mode::never, tl::thp_mode::unknown})
            EXPECT_EQ(tl::environment_with_huge_pages(environ_now.data(), other), unchanged) << int(other);
    }
}

// The VmFlags of the map holding p, as /proc/self/smaps tells them.
QByteArray map_flags(void const* p)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    auto const at = std::uintptr_t(p);
    bool inside = false;
    for (QByteArray const& line : smaps.readAll().split('\n')) {
        unsigned long long start = 0, end = 0;
        // A map's header line has a blank before its first colon, as in "start-end rw-p offset
        // 08:01"; a field line such as "VmFlags:" does not. The end address is exclusive. The
        // blank added to the returned line lets its last flag match " hg " too.
        if (std::sscanf(line.constData(), "%llx-%llx ", &start, &end) == 2 && line.indexOf(':') > line.indexOf(' '))
            inside = at >= start && at < end;
        else if (inside && line.startsWith("VmFlags:"))
            return line + ' ';
    }
    return {};
}

TEST(HugePages, a_large_pictures_pixels_start_a_huge_page_that_is_asked_for)
{
    tl::image_simple<3> const picture(4000, 3000);
    auto const at = reinterpret_cast<std::uintptr_t>(picture.data());
    // 2 << 20 is 2097152 bytes, one 2 MiB page; the picture's 36,000,000 bytes span more than 17
    // of them. This check comes before the skips, so it runs in sanitizer builds too.
    EXPECT_EQ(at % (std::uintptr_t(2) << 20), 0u);
    if (under_sanitizer)
        GTEST_SKIP() << "the sanitizer's allocator maps memory its own way";
    if (tl::transparent_huge_pages_mode() != tl::thp_mode::madvise)
        GTEST_SKIP() << "the kernel gives huge pages to every map or to none";
    std::memset(picture.data(), 1, std::size_t(picture.count()) * 3);
    QByteArray const flags = map_flags(picture.data());
    // The kernel sets hg on a map for which huge pages were advised.
    EXPECT_TRUE(flags.contains(" hg ")) << flags.toStdString();
}

} // namespace huge_pages_test
