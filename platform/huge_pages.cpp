#include "huge_pages.h"

#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 35)
#define VIREO_GLIBC_HUGE_PAGES 1
#include <sys/auxv.h>
#include <unistd.h>
#endif
#endif

namespace platform {

namespace {

constexpr char huge_pages[] = "glibc.malloc.hugetlb";

#if defined(VIREO_GLIBC_HUGE_PAGES)
// Whether the kernel gives transparent huge pages to a map that asks.
bool kernel_offers_huge_pages()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return in && modes.find("[never]") == std::string::npos;
}
#endif

} // namespace

std::string tunables_with_huge_pages(char const* current)
{
    std::string const now = current ? current : "";
    // The user's own choice stands, whatever it is.
    if (now.find(huge_pages) != std::string::npos)
        return {};
    std::string const ours = std::string(huge_pages) + "=1";
    return now.empty() ? ours : now + ":" + ours;
}

void restart_with_huge_pages(char** argv)
{
#if defined(VIREO_GLIBC_HUGE_PAGES)
    // The tunable is read once, when the program is loaded. The restarted
    // program finds it set and goes on: it restarts at most once.
    if (getauxval(AT_SECURE) || !kernel_offers_huge_pages())
        return;
    char const* const variable = "GLIBC_TUNABLES";
    char const* const before = std::getenv(variable);
    std::string const kept = before ? before : "";
    std::string const tunables = tunables_with_huge_pages(before);
    if (tunables.empty() || setenv(variable, tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not restarted: on as before, the environment as it was.
    if (before)
        setenv(variable, kept.c_str(), 1);
    else
        unsetenv(variable);
#else
    (void)argv;
#endif
}

} // namespace platform
