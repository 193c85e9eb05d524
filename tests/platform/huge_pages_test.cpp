/*
 * Tests that the program asks glibc's malloc for transparent huge pages through GLIBC_TUNABLES.
 * The first test checks the text of the variable. The last one starts this same test program as a
 * child, which restarts itself, allocates a large block and prints how it is mapped; the parent
 * reads that line. An environment variable marks the child, so its test is skipped in a normal
 * run.
 */
#include "huge_pages.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace huge_pages_test {

TEST(HugePages, the_tunable_is_added_to_what_is_set_and_a_users_choice_stands)
{
    struct row
    {
        char const* now;
        // Empty means there is nothing to change, because the user has already set hugetlb, to
        // whatever value.
        std::string wanted;
    };
    row const rows[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", ""},
    };
    for (row const& r : rows)
        EXPECT_EQ(platform::tunables_with_huge_pages(r.now), r.wanted) << (r.now ? r.now : "(unset)");
}

// Whether the map holding p was advised to take huge pages (VmFlags "hg").
bool advised_huge(void const* p)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    auto const at = std::uintptr_t(p);
    bool inside = false;
    for (QByteArray const& line : smaps.readAll().split('\n')) {
        unsigned long long start = 0, end = 0;
        // Attribute lines such as "Rss:" have their colon before the first space, while the header
        // of a map has it later, in the device field. The comparison keeps attribute lines from
        // being read as address ranges. The end address is exclusive.
        if (std::sscanf(line.constData(), "%llx-%llx ", &start, &end) == 2 && line.indexOf(':') > line.indexOf(' '))
            inside = at >= start && at < end;
        else if (inside && line.startsWith("VmFlags:"))
            return line.contains(" hg");
    }
    return false;
}

constexpr char child_variable[] = "VIREO_HUGE_PAGES_CHILD";
constexpr char child_test[] = "HugePagesChild.run";

// The child half of the test below: restarts as the program does, then
// reports how a picture-sized allocation is mapped.
TEST(HugePagesChild, run)
{
    if (!qEnvironmentVariableIsSet(child_variable))
        GTEST_SKIP() << "runs in a child process";
    static char exe[] = "/proc/self/exe";
    // Passed on so that the restarted process runs this one test again.
    static std::string filter = std::string("--gtest_filter=") + child_test;
    char* args[] = {exe, filter.data(), nullptr};
    // The process this starts reaches the same call, which has to return there for the allocation
    // below to happen.
    platform::restart_with_huge_pages(args);
    // 48 MiB, large enough for glibc to give the block a mapping of its own, whose flags then
    // describe this allocation.
    std::size_t const bytes = std::size_t(48) << 20;
    auto* p = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, bytes);
    std::printf("huge pages advised: %s\n", advised_huge(p) ? "yes" : "no");
    std::fflush(stdout);
    std::free(p);
}

TEST(HugePages, a_restarted_program_maps_pictures_on_huge_pages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not read glibc's tunables";
#endif
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    // The kernel puts the active mode in brackets, so "[never]" means switched off, not merely
    // offered.
    if (!modes.open(QIODevice::ReadOnly) || modes.readAll().contains("[never]"))
        GTEST_SKIP() << "this kernel gives no transparent huge pages";
    struct row
    {
        char const* tunables;
        char const* reported;
    };
    // Unset and unrelated tunables both lead to huge pages; a user's hugetlb=0 must survive the
    // restart.
    row const rows[] = {
        {nullptr, "huge pages advised: yes"},
        {"glibc.malloc.check=0", "huge pages advised: yes"},
        {"glibc.malloc.hugetlb=0", "huge pages advised: no"},
    };
    for (row const& r : rows) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(child_variable), QStringLiteral("1"));
        // An inherited value is removed, so the row without tunables really starts with the
        // variable unset.
        if (r.tunables)
            env.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(r.tunables));
        else
            env.remove(QStringLiteral("GLIBC_TUNABLES"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QString::fromLatin1(child_test)});
        ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
        QByteArray const out = child.readAllStandardOutput();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // Looks for the line anywhere, since the test framework prints to the same stream.
        EXPECT_TRUE(out.contains(r.reported)) << (r.tunables ? r.tunables : "(unset)") << ": " << out.toStdString();
    }
}

} // namespace huge_pages_test
