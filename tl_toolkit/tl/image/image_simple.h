#pragma once

#include "tl/core/picture_memory.h"
#include "tl/image/pixel.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace tl {

template <typename Impl>
class image_unified;
class image_crossbreed;

// A plain pixel buffer of N channels per pixel, rows packed top row first.
// The first pixel is 64-byte aligned (a large picture's on a huge page, see
// picture_memory.h) and 16 spare bytes follow the last one, so vector kernels
// may read whole 16-byte blocks.
template <int N, typename T = unsigned char>
class image_simple
{
public:
    using pixel_type = pixel<N, T>;

    image_simple() = default;
    image_simple(int w, int h) { allocate(w, h); }
    image_simple(int w, int h, pixel_type const& value)
    {
        allocate(w, h);
        for (std::int64_t i = 0; i < count_; ++i)
            std::memcpy(data_ + i * N, value.v, sizeof(T) * N);
    }
    // Reads an image file through Qt (see shared_qimage).
    explicit image_simple(QString const& path);
    // The picture's pixels, in this store's channels.
    explicit image_simple(QImage const& picture);

    image_simple(image_simple const& other)
    {
        allocate(other.width_, other.height_);
        if (count_)
            std::memcpy(data_, other.data_, std::size_t(count_) * N * sizeof(T));
    }
    image_simple(image_simple&& other) noexcept { take(other); }
    image_simple& operator=(image_simple const& other)
    {
        if (this != &other) {
            image_simple copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    image_simple& operator=(image_simple&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~image_simple() { release(); }

    int width() const { return width_; }
    int height() const { return height_; }
    std::int64_t count() const { return count_; }
    static constexpr int bytes_per_pixel() { return N * int(sizeof(T)); }
    int bytes_per_line() const { return width_ * bytes_per_pixel(); }
    T* data() const { return data_; }
    T* data_row(int y) const { return data_ + std::int64_t(y) * width_ * N; }
    pixel_type* pixel_ptr(int x, int y) const
    {
        return reinterpret_cast<pixel_type*>(data_ + (std::int64_t(y) * width_ + x) * N);
    }

    // A display image of the same size, opaque white where nothing is copied.
    image_unified<image_crossbreed> to_crossbreed() const;

    // Gives the image a new block of w x h pixels (contents not set).
    void resize(int w, int h)
    {
        image_simple fresh(w, h);
        release();
        take(fresh);
    }

protected:
    void allocate(int w, int h)
    {
        width_ = w < 0 ? 0 : w;
        height_ = h < 0 ? 0 : h;
        count_ = std::int64_t(width_) * height_;
        if (count_ == 0)
            return;
        std::size_t bytes = std::size_t(count_) * N * sizeof(T);
        if (bytes / (N * sizeof(T)) != std::size_t(count_))
            throw std::bad_alloc();
        block_ = allocate_picture_memory(bytes + 16);
        if (!block_) {
            count_ = 0;
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(block_);
    }
    void release()
    {
        std::free(block_);
        block_ = nullptr;
        data_ = nullptr;
        count_ = 0;
        width_ = height_ = 0;
    }
    void take(image_simple& other)
    {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        block_ = std::exchange(other.block_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }

    int width_ = 0;
    int height_ = 0;
    void* block_ = nullptr;
    T* data_ = nullptr;
    std::int64_t count_ = 0;
};

extern template class image_simple<1, unsigned char>;
extern template class image_simple<3, unsigned char>;
extern template class image_simple<4, unsigned char>;

} // namespace tl
