#pragma once

// Memory shared with a decoder process: an anonymous memory file (memfd)
// mapped into this process. The decoder writes a picture into it and passes
// the file over its socket; the program maps the same pages, so the pixels
// are never copied on their way.

#include <cstddef>

namespace tl::decoder {

class shared_block
{
public:
    shared_block() = default;
    shared_block(shared_block&& other) noexcept;
    shared_block& operator=(shared_block&& other) noexcept;
    shared_block(shared_block const&) = delete;
    shared_block& operator=(shared_block const&) = delete;
    ~shared_block();

    // A new block of the given size, mapped for writing; invalid when the
    // memory cannot be had.
    static shared_block create(std::size_t bytes);
    // Maps a block received from the other side (the descriptor is the
    // caller's still); invalid when it is shorter than bytes.
    static shared_block map(int fd, std::size_t bytes);

    bool valid() const { return base_ != nullptr; }
    char* data() const { return static_cast<char*>(base_); }
    std::size_t size() const { return size_; }
    int fd() const { return fd_; }

    // Gives up the map without unmapping it: its new owner unmaps it with
    // unmap(data(), size()). Closes the descriptor.
    void* release();
    static void unmap(void* base, std::size_t bytes);

private:
    int fd_ = -1;
    void* base_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace tl::decoder
