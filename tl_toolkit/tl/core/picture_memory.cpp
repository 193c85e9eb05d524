#include "tl/core/picture_memory.h"

#include "tl/core/huge_pages.h"

#include <cstdlib>

#include <sys/mman.h>

namespace tl {

void* allocate_picture_memory(std::size_t bytes)
{
    constexpr std::size_t huge_page = std::size_t(2) << 20;
    if (bytes >= picture_memory_huge_from) {
        std::size_t const rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
        if (void* memory = std::aligned_alloc(huge_page, rounded)) {
#ifdef MADV_HUGEPAGE
            // Only advice: without huge pages the block works as any other.
            // The kernel gives them to every such map in its always mode and
            // to none in never; where it does not tell, asking costs nothing.
            thp_mode const mode = transparent_huge_pages_mode();
            if (mode == thp_mode::madvise || mode == thp_mode::unknown)
                madvise(memory, rounded, MADV_HUGEPAGE);
#endif
            return memory;
        }
    }
    return std::aligned_alloc(64, (bytes + 63) & ~std::size_t(63));
}

} // namespace tl
