#pragma once

#include <cstddef>

namespace tl {

// Blocks from this size on are aligned to 2 MB and asked to be backed by huge
// pages where the system offers them: their first touch then costs one page
// fault per 2 MB instead of one per 4 KB, which is most of the time a fresh
// full-size buffer takes.
constexpr std::size_t picture_memory_huge_from = std::size_t(8) << 20;

// Uncleared memory for the pixels of a picture, aligned to 64 bytes (2 MB for
// large blocks, see above); free it with std::free. Null when out of memory.
void* allocate_picture_memory(std::size_t bytes);

} // namespace tl
