#pragma once

#include "tl/core/global_storage.h"
#include "tl/image/image_unified.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace image_test {

// Runs the band work of a scope with a fixed number of workers.
struct worker_count
{
    explicit worker_count(int n)
    {
        tl::global_ints::erase("custom_core_count");
        tl::global_ints::insert("custom_core_count", n);
    }
    ~worker_count() { tl::global_ints::erase("custom_core_count"); }
};

// Every table runs once with one worker and once with eight.
class Workers : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { count_ = std::make_unique<worker_count>(GetParam()); }
    void TearDown() override { count_.reset(); }

private:
    std::unique_ptr<worker_count> count_;
};

inline std::string worker_name(::testing::TestParamInfo<int> const& info)
{
    return std::to_string(info.param) + "_workers";
}

// The bytes of every row of an image (padding left out).
template <typename Impl>
std::vector<std::uint8_t> pixels_of(tl::image_unified<Impl> const& image)
{
    std::vector<std::uint8_t> out;
    int bpp = 0;
    if constexpr (std::is_same<Impl, tl::image_crossbreed>::value)
        bpp = image.depth() / 8;
    else
        bpp = image.bytes_per_pixel();
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t const* row = nullptr;
        if constexpr (std::is_same<Impl, tl::image_crossbreed>::value)
            row = image.constScanLine(y);
        else
            row = image.data_row(y);
        out.insert(out.end(), row, row + std::size_t(image.width()) * bpp);
    }
    return out;
}

template <typename Impl>
std::uint8_t* row_of(tl::image_unified<Impl>& image, int y)
{
    if constexpr (std::is_same<Impl, tl::image_crossbreed>::value)
        return image.scanLine(y);
    else
        return image.data_row(y);
}

// Fills every byte of every row with noise.
template <typename Impl>
void noise(tl::image_unified<Impl>& image, unsigned seed, int bpp)
{
    std::mt19937 gen(seed);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = row_of(image, y);
        for (int i = 0; i < image.width() * bpp; ++i)
            row[i] = std::uint8_t(gen());
    }
}

inline tl::image_unified<tl::image_freeimage> freeimage_32(int w, int h, unsigned seed)
{
    tl::image_unified<tl::image_freeimage> image(w, h, false);
    noise(image, seed, 4);
    return image;
}

inline tl::image_unified<tl::image_freeimage> freeimage_8(int w, int h, unsigned seed)
{
    tl::image_unified<tl::image_freeimage> image;
    static_cast<tl::image_freeimage&>(image) = tl::image_freeimage(w, h, tl::pixel<1, unsigned char>(0));
    noise(image, seed, 1);
    return image;
}

inline std::uint32_t word_at(tl::image_freeimage const& image, int x, int y)
{
    return reinterpret_cast<std::uint32_t const*>(image.data_row(y))[x];
}

// Builds a 32-bit FreeImage image from rows of words (0xAARRGGBB).
inline tl::image_unified<tl::image_freeimage> freeimage_from(std::vector<std::vector<std::uint32_t>> const& rows)
{
    int const h = int(rows.size()), w = h ? int(rows[0].size()) : 0;
    tl::image_unified<tl::image_freeimage> image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<std::uint32_t*>(image.data_row(y))[x] = rows[std::size_t(y)][std::size_t(x)];
    return image;
}

// The text of a failed toolkit assertion, or "" when f did not throw one.
template <typename F>
std::string assertion_of(F f)
{
    try {
        f();
    } catch (std::string const& text) {
        return text;
    }
    return {};
}

} // namespace image_test
