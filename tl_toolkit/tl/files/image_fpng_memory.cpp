// In-memory PNG save and load of the containers through the fast PNG codec:
// a lossless serialisation of the pixels as they lie in memory.

#include "tl/files/fpng.h"
#include "tl/image/image_unified.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace tl {

namespace {

// Returns a malloc'd block holding the PNG file, or an empty block when the image has no pixels or
// the encoder refuses it. Running out of memory for the block throws std::bad_alloc instead.
memory_plain<char> encode(const void* pixels, int width, int height, int channels)
{
    memory_plain<char> block;
    // The product is taken in 64 bits: 30000 x 30000 x 4 is 3.6 billion, more than an int holds.
    if (static_cast<std::int64_t>(width) * height * channels < 1)
        return block;
    std::vector<std::uint8_t> file;
    if (!fpng::fpng_encode_image_to_memory(pixels, static_cast<std::uint32_t>(width),
                                           static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(channels),
                                           file, 0, {}))
        return block;
    block.data = static_cast<char*>(std::malloc(file.size()));
    if (!block.data)
        throw std::bad_alloc();
    std::memcpy(block.data, file.data(), file.size());
    block.size = static_cast<std::int64_t>(file.size());
    return block;
}

// The defaults describe a refused file: not ok, 0 x 0, no pixels. The loaders rely on those zero
// sizes.
struct decoded
{
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// A refused file leaves no size behind: the header of a file the decoder
// rejected may claim any size at all.
decoded decode(memory_plain<char> const& block, std::uint32_t channels)
{
    decoded d;
    // The codec takes a 32-bit size. Without this test the cast would cut a block of 4 GiB plus 10
    // bytes down to 10.
    if (block.size > 0xFFFFFFFFll)
        return d;
    std::uint32_t file_channels = 0;
    d.ok = fpng::fpng_decode_memory(block.data, static_cast<std::uint32_t>(block.size), d.pixels, d.width, d.height,
                                    file_channels, channels) == fpng::FPNG_DECODE_SUCCESS;
    if (!d.ok)
        d = decoded();
    return d;
}

bool empty_block(memory_plain<char> const& block)
{
    return !block.data || block.size <= 0;
}

// FreeImage rows of 32-bit pixels have no padding: one block from scan line 0.
const void* pixels_of(image_freeimage const& image)
{
    return image.data();
}

} // namespace

template <>
memory_plain<char> image_unified<image_freeimage>::save_to_memory_fpng() const
{
    if (!bitmap)
        return {};
    return encode(pixels_of(*this), width(), height(), bytes_per_pixel());
}

// Failure has two outcomes: an empty block leaves the current image untouched, while a file that
// the decoder refuses replaces it with an empty one.
template <>
bool image_unified<image_freeimage>::load_from_memory_fpng(memory_plain<char> const& block)
{
    if (empty_block(block))
        return false;
    const decoded d = decode(block, 4);
    if (!d.ok)
    {
        static_cast<image_freeimage&>(*this) = image_freeimage();
        return false;
    }
    static_cast<image_freeimage&>(*this) = image_freeimage(int(d.width), int(d.height), false);
    // The new bitmap may have failed to allocate, and the copy below needs its memory.
    if (!bitmap)
        return false;
    // The decode asked for 4 channels, so the vector holds width x height x 4 bytes. One copy is
    // enough because 32-bit rows have no padding.
    std::memcpy(data(), d.pixels.data(), d.pixels.size());
    return true;
}

template <>
memory_plain<char> image_unified<image_crossbreed>::save_to_memory_fpng() const
{
    // No null test is needed: a null QImage has zero width and height, for which encode returns an
    // empty block.
    return encode(constBits(), QImage::width(), QImage::height(), depth() / 8);
}

// Same contract as the FreeImage version: an empty block changes nothing, a refused file clears
// the image.
template <>
bool image_unified<image_crossbreed>::load_from_memory_fpng(memory_plain<char> const& block)
{
    if (empty_block(block))
        return false;
    const decoded d = decode(block, 4);
    if (!d.ok)
    {
        assign_checked(image_crossbreed());
        return false;
    }
    // The fill colour does not last, since the copy below overwrites the pixels. A failed
    // allocation shows up as a null image.
    assign_checked(image_crossbreed(int(d.width), int(d.height), pixel_argb(0xFFFFFFFFu)));
    if (isNull())
        return false;
    std::memcpy(bits(), d.pixels.data(), d.pixels.size());
    return true;
}

template <int N>
memory_plain<char> save_simple(image_simple<N, unsigned char> const& image)
{
    if (N == 1)
        return {};  // the encoder takes no one-channel images
    return encode(image.data(), image.width(), image.height(), N);
}

// Shared by the three plain layouts. Four-channel images ask the decoder for 4 channels; the one-
// and three-channel ones ask for 3, which the averaging below counts on.
template <int N>
bool load_simple(image_simple<N, unsigned char>& image, memory_plain<char> const& block)
{
    if (empty_block(block))
        return false;
    const decoded d = decode(block, N == 4 ? 4 : 3);
    try
    {
        // This comes before the test of d.ok on purpose: a refused file has size 0 x 0, so the
        // resize empties the image. If memory runs out, the image is emptied too and the load
        // returns false.
        image.resize(int(d.width), int(d.height));
    }
    catch (std::bad_alloc const&)
    {
        image.resize(0, 0);
        return false;
    }
    if (!d.ok)
        return false;
    if (N == 1)
    {
        // One byte per pixel: the mean of the three colours.
        const std::uint8_t* src = d.pixels.data();
        // The source moves 3 bytes for each pixel written. The mean is unweighted and rounds down:
        // 10, 20 and 40 give 70 / 3 = 23. The largest sum, 765, gives 255, so the result fits a
        // byte.
        for (std::int64_t i = 0; i < image.count(); ++i, src += 3)
            image.data()[i] = static_cast<unsigned char>((src[0] + src[1] + src[2]) / 3);
    }
    else
        std::memcpy(image.data(), d.pixels.data(), d.pixels.size());
    return true;
}

// For one channel the two directions differ: saving gives an empty block, whereas loading takes a
// colour file and averages it.
template <>
memory_plain<char> image_unified<image_simple<1, unsigned char>>::save_to_memory_fpng() const
{
    return save_simple(*this);
}
template <>
memory_plain<char> image_unified<image_simple<3, unsigned char>>::save_to_memory_fpng() const
{
    return save_simple(*this);
}
template <>
memory_plain<char> image_unified<image_simple<4, unsigned char>>::save_to_memory_fpng() const
{
    return save_simple(*this);
}
template <>
bool image_unified<image_simple<1, unsigned char>>::load_from_memory_fpng(memory_plain<char> const& block)
{
    return load_simple<1>(*this, block);
}
template <>
bool image_unified<image_simple<3, unsigned char>>::load_from_memory_fpng(memory_plain<char> const& block)
{
    return load_simple<3>(*this, block);
}
// Four bytes a pixel are requested and copied as they are, so the fourth channel is kept.
template <>
bool image_unified<image_simple<4, unsigned char>>::load_from_memory_fpng(memory_plain<char> const& block)
{
    return load_simple<4>(*this, block);
}

} // namespace tl
