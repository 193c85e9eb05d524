#include "tl/decoder/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tl::decoder {

shared_block::shared_block(shared_block&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0))
{
}

shared_block& shared_block::operator=(shared_block&& other) noexcept
{
    if (this != &other) {
        this->~shared_block();
        fd_ = std::exchange(other.fd_, -1);
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

shared_block::~shared_block()
{
    if (base_)
        unmap(base_, size_);
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// Maps the whole file and faults every page in at once, where touching
// them one by one costs a fault each 4 KB. MAP_POPULATE alone maps a shared
// file's pages for reading: the first write to each would fault again, so a
// block about to be written is faulted in for writing.
void* map_file(int fd, std::size_t bytes, bool for_writing)
{
    int flags = MAP_SHARED;
#ifdef MADV_POPULATE_WRITE
    if (!for_writing)
        flags |= MAP_POPULATE;
#else
    flags |= MAP_POPULATE;
#endif
    void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, fd, 0);
    if (base == MAP_FAILED)
        return nullptr;
#ifdef MADV_POPULATE_WRITE
    // Kernels before 5.14 do not know it: the pages then fault on first use.
    if (for_writing)
        ::madvise(base, bytes, MADV_POPULATE_WRITE);
#endif
    return base;
}

} // namespace

shared_block shared_block::create(std::size_t bytes)
{
    shared_block block;
    if (bytes == 0)
        return block;
    block.fd_ = ::memfd_create("vireo-picture", MFD_CLOEXEC);
    if (block.fd_ < 0 || ::ftruncate(block.fd_, off_t(bytes)) != 0)
        return shared_block();
    block.base_ = map_file(block.fd_, bytes, true);
    if (!block.base_)
        return shared_block();
    block.size_ = bytes;
    return block;
}

shared_block shared_block::map(int fd, std::size_t bytes)
{
    shared_block block;
    struct stat st{};
    if (fd < 0 || bytes == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) < bytes)
        return block;
    block.base_ = map_file(fd, bytes, false);
    if (block.base_)
        block.size_ = bytes;
    return block;
}

void* shared_block::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
    return std::exchange(base_, nullptr);
}

void shared_block::unmap(void* base, std::size_t bytes)
{
    if (base)
        ::munmap(base, bytes);
}

} // namespace tl::decoder
