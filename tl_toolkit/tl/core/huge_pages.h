#pragma once

#include <string>
#include <vector>

namespace tl {

// The kernel's transparent huge pages setting
// (/sys/kernel/mm/transparent_hugepage/enabled): every large map gets them,
// only maps that ask, or none. unknown where the kernel does not tell.
enum class thp_mode { always, madvise, never, unknown };

// The setting, read once.
thp_mode transparent_huge_pages_mode();

// The setting named by the bracketed word of that file's text.
thp_mode thp_mode_from(std::string const& enabled);

// GLIBC_TUNABLES as it should be for glibc to back its large maps with huge
// pages, given its value now (null when unset): the tunables set are kept.
// Empty when the value already says how to use them: the user's choice stands.
std::string tunables_with_huge_pages(char const* current);

// The environment for a helper process that decodes pictures: environ_now
// (NAME=value entries, null-terminated) with GLIBC_TUNABLES composed as
// above where glibc in the child would ask for huge pages and the kernel
// gives them only to maps that ask (madvise): glibc 2.35 or later, a start
// that is not privileged. Else environ_now as it is. A picture is tens of
// megabytes in a map of its own, and faulting it in 4 KB at a time cost more
// than its decode.
std::vector<std::string> environment_with_huge_pages(char const* const* environ_now);
// The same for a given kernel setting.
std::vector<std::string> environment_with_huge_pages(char const* const* environ_now, thp_mode mode);

} // namespace tl
