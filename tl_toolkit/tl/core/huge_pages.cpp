/*
 * Composes the environment for a child process so that its glibc asks the kernel for huge pages.
 * The kernel setting is read once, then the caller's variables are copied and GLIBC_TUNABLES is
 * added or extended only if the setting is madvise and glibc is recent enough. In the other cases
 * the copy is returned unchanged. The calling process's own environment is not modified.
 */
#include "tl/core/huge_pages.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#if defined(__linux__) && defined(__GLIBC__)
#include <gnu/libc-version.h>
#include <sys/auxv.h>
#define TL_GLIBC_TUNABLES 1
#endif

namespace tl {

namespace {

constexpr char tunables_variable[] = "GLIBC_TUNABLES";
constexpr char huge_pages_tunable[] = "glibc.malloc.hugetlb";

// Whether a helper started from here reads glibc.malloc.hugetlb: it came
// with glibc 2.35. A privileged start hands its helpers no tunables of ours.
bool helpers_read_the_tunable()
{
#if defined(TL_GLIBC_TUNABLES)
    if (getauxval(AT_SECURE))
        return false;
    int major = 0, minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2)
        return false;
    return major > 2 || (major == 2 && minor >= 35);
#else
    return false;
#endif
}

} // namespace

// The kernel lists all the words and brackets the active one: "always [madvise] never" gives
// madvise. Searching with the brackets is what tells them apart. Empty text, as left by a failed
// read, gives unknown.
thp_mode thp_mode_from(std::string const& enabled)
{
    struct named
    {
        char const* word;
        thp_mode mode;
    };
    for (named const n : {named{"[always]", thp_mode::always}, named{"[madvise]", thp_mode::madvise},
                          named{"[never]", thp_mode::never}})
        if (enabled.find(n.word) != std::string::npos)
            return n.mode;
    return thp_mode::unknown;
}

thp_mode transparent_huge_pages_mode()
{
    static thp_mode const mode = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string enabled;
        std::getline(in, enabled);
        return thp_mode_from(enabled);
    }();
    return mode;
}

// Tunables are separated by colons, so "glibc.malloc.check=3" becomes
// "glibc.malloc.check=3:glibc.malloc.hugetlb=1". Null and an empty string both give the new
// setting alone.
std::string tunables_with_huge_pages(char const* current)
{
    std::string const now = current ? current : "";
    if (now.find(huge_pages_tunable) != std::string::npos)
        return {};
    std::string const ours = std::string(huge_pages_tunable) + "=1";
    return now.empty() ? ours : now + ":" + ours;
}

std::vector<std::string> environment_with_huge_pages(char const* const* environ_now)
{
    return environment_with_huge_pages(environ_now, transparent_huge_pages_mode());
}

std::vector<std::string> environment_with_huge_pages(char const* const* environ_now, thp_mode mode)
{
    std::vector<std::string> env;
    for (char const* const* entry = environ_now; entry && *entry; ++entry)
        env.emplace_back(*entry);
    // Where the kernel backs every large map anyway, or none, the tunable
    // changes nothing.
    if (mode != thp_mode::madvise || !helpers_read_the_tunable())
        return env;
    std::string const prefix = std::string(tunables_variable) + "=";
    // The prefix includes the '=', so a variable whose name merely starts with GLIBC_TUNABLES does
    // not match.
    auto const set = std::find_if(env.begin(), env.end(),
                                  [&prefix](std::string const& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    // The pointer reaches into the entry itself, just past the '='; the result is a separate
    // string, so the entry can be overwritten below.
    std::string const tunables =
        tunables_with_huge_pages(set == env.end() ? nullptr : set->c_str() + prefix.size());
    if (tunables.empty())
        return env;
    if (set == env.end())
        env.push_back(prefix + tunables);
    else
        *set = prefix + tunables;
    return env;
}

} // namespace tl
