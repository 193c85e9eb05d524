#pragma once

#include <string>

namespace platform {

// GLIBC_TUNABLES as it should be for huge pages, given its value now (null
// when unset); empty when it already says how to use them.
std::string tunables_with_huge_pages(char const* current);

// Starts the program again, once, with glibc asked to back its large
// allocations (pictures) with transparent huge pages. A picture is tens of
// megabytes, each in its own map, and the kernel faults a map in 4 KB at a
// time: on a virtual machine that cost more than the decode itself. Call it
// first in main, before any thread starts; it returns where there is nothing
// to do (not glibc, huge pages off, a privileged start) or the start fails.
void restart_with_huge_pages(char** argv);

} // namespace platform
