/*
 * Flips and turns the pixels of an image in bands handed to image_threaded_process, and updates
 * the orientation state to match. The two flips swap pixels inside the existing bitmap. The
 * rotations fill a second bitmap from allocate_result_like and pass it, with its pixel block, to
 * replace_bitmap, which releases the source; the bands must therefore be finished by then.
 * Orientation is remapped last, so a rotation that gets no memory leaves both pixels and state as
 * they were.
 */
#include "tl/image/image_freeimage.h"

#include "tl/core/threaded_process.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace tl {

namespace {

// New orientation state for s = 1..8; other states stay.
void remap(int& state, int const (&table)[8])
{
    if (state >= 1 && state <= 8)
        state = table[state - 1];
}

// Each table is indexed by the old state minus 1. The flips and the half turn undo themselves (1
// to 2, 2 to 1), while the two quarter turns undo each other: rotate_90 takes 1 to 8 and
// rotate_270 takes 8 back to 1. Two rotate_90 steps must equal one rotate_180: 1 to 8 to 3. Keep
// these relations when editing an entry.
constexpr int flip_horizontal_table[8] = {2, 1, 4, 3, 8, 7, 6, 5};
constexpr int flip_vertical_table[8] = {4, 3, 2, 1, 6, 5, 8, 7};
constexpr int rotate_270_table[8] = {6, 5, 8, 7, 4, 3, 2, 1};
constexpr int rotate_90_table[8] = {8, 7, 6, 5, 2, 1, 4, 3};
constexpr int rotate_180_table[8] = {3, 4, 1, 2, 7, 8, 5, 6};

// Scratch memory of a band, 64-byte aligned; throws when out of memory.
struct scratch
{
    explicit scratch(std::size_t bytes) : block(std::malloc(bytes + 128))
    {
        if (!block)
            throw std::bad_alloc();
        // Rounds up to the next multiple of 64: 0x1010 becomes 0x1040. The shift is at most 63
        // bytes, which the 128 extra bytes cover.
        data = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(block) + 63) & ~std::uintptr_t(63));
    }
    ~scratch() { std::free(block); }
    // A copy would free the same block twice.
    scratch(scratch const&) = delete;
    scratch& operator=(scratch const&) = delete;
    // The address malloc returned; free needs this one, not the aligned data.
    void* block;
    std::uint8_t* data;
};

// A bitmap of the source's type, depth, masks and palette, of w x h, carrying
// the source's ICC block so the profile handle and the block stay in step.
FIBITMAP* allocate_like(FIBITMAP* src, int w, int h)
{
    FIBITMAP* dst = FreeImage_AllocateT(FreeImage_GetImageType(src), w, h, int(FreeImage_GetBPP(src) / 8 * 8),
                                        FreeImage_GetRedMask(src), FreeImage_GetGreenMask(src),
                                        FreeImage_GetBlueMask(src));
    if (!dst)
        return nullptr;
    // The smaller of the two colour counts bounds the copy, so neither palette is overrun.
    if (FreeImage_GetColorsUsed(src) && FreeImage_GetPalette(src) && FreeImage_GetPalette(dst))
        std::memcpy(FreeImage_GetPalette(dst), FreeImage_GetPalette(src),
                    std::min(FreeImage_GetColorsUsed(src), FreeImage_GetColorsUsed(dst)) * sizeof(RGBQUAD));
    FIICCPROFILE* block = FreeImage_GetICCProfile(src);
    // FreeImage copies the profile bytes into dst, so they outlive the source bitmap.
    if (block && block->data && block->size)
        FreeImage_CreateICCProfile(dst, block->data, long(block->size));
    return dst;
}

// Quarter turn of the source rows of a band: source pixel (x, y) goes to
// destination (h - 1 - y, x) when clockwise, else to (y, w - 1 - x). Works in
// square tiles so that reads and writes both stay in cache.
template <int BPP>
void turn_band(std::uint8_t* src, std::int64_t src_pitch, std::uint8_t* dst, std::int64_t dst_pitch, int w, int h,
               int bpp, QRect band, bool clockwise)
{
    constexpr int tile = 16;
    // A nonzero BPP makes the pixel size a compile-time constant, so the memcpy below can become a
    // single load and store; 0 falls back to the run-time bpp.
    int const size = BPP ? BPP : bpp;
    for (int y0 = band.top(); y0 <= band.bottom(); y0 += tile) {
        // QRect's bottom() is the last row inside the band, hence the + 1 for an exclusive end.
        int const y1 = std::min(y0 + tile, band.bottom() + 1);
        for (int x0 = 0; x0 < w; x0 += tile) {
            int const x1 = std::min(x0 + tile, w);
            for (int x = x0; x < x1; ++x) {
                // A source column becomes one destination row, so the row is fixed here and the
                // inner loop moves along it. With w = 3 and h = 2, clockwise sends (0, 0) to (1,
                // 0) and (2, 1) to (0, 2); the other way sends (0, 0) to (0, 2).
                std::uint8_t* out = clockwise ? dst + x * dst_pitch : dst + (w - 1 - x) * dst_pitch;
                std::uint8_t const* in = src + std::int64_t(x) * size;
                for (int y = y0; y < y1; ++y) {
                    int const column = clockwise ? h - 1 - y : y;
                    std::memcpy(out + std::int64_t(column) * size, in + y * src_pitch, std::size_t(size));
                }
            }
        }
    }
}

// The destination must already have the swapped size. Bands split the source rows, and each source
// row fills its own destination column, so bands write into the same rows but never the same
// pixel. Both pitches are read because the row lengths differ once width and height are swapped.
void turn(FIBITMAP* src, FIBITMAP* dst, bool clockwise)
{
    int const w = int(FreeImage_GetWidth(src)), h = int(FreeImage_GetHeight(src));
    int const bpp = int(FreeImage_GetBPP(src) / 8);
    std::uint8_t* const in = FreeImage_GetBits(src);
    std::uint8_t* const out = FreeImage_GetBits(dst);
    std::int64_t const in_pitch = FreeImage_GetPitch(src), out_pitch = FreeImage_GetPitch(dst);
    image_threaded_process<0>(QRect(0, 0, w, h), [=](QRect band) {
        if (bpp == 4)
            turn_band<4>(in, in_pitch, out, out_pitch, w, h, bpp, band, clockwise);
        else if (bpp == 8)
            turn_band<8>(in, in_pitch, out, out_pitch, w, h, bpp, band, clockwise);
        else
            turn_band<0>(in, in_pitch, out, out_pitch, w, h, bpp, band, clockwise);
    }, false);
}

} // namespace

void image_freeimage::flip_horizontal()
{
    if (!bitmap)
        return;
    int const bpp = bytes_per_pixel();
    int const w = width(), h = height();
    // Pixels smaller than a byte can't be moved with memcpy, so FreeImage flips those bitmaps.
    if (FreeImage_GetBPP(bitmap) % 8 != 0) {
        FreeImage_FlipHorizontal(bitmap);
    } else if (w > 1 && h > 0) {
        std::uint8_t* const bits = FreeImage_GetBits(bitmap);
        std::int64_t const pitch = FreeImage_GetPitch(bitmap);
        image_threaded_process<0>(QRect(0, 0, w, h), [bits, pitch, bpp, w](QRect band) {
            scratch tmp{std::size_t(bpp)};
            for (int y = band.top(); y <= band.bottom(); ++y) {
                std::uint8_t* row = bits + y * pitch;
                if (bpp == 4) {
                    auto* px = reinterpret_cast<std::uint32_t*>(row);
                    std::reverse(px, px + w);
                    continue;
                }
                // Stops at the middle: with w = 5, columns 0 and 4 then 1 and 3 are swapped, and
                // column 2 stays.
                for (int k = 0; k < w / 2; ++k) {
                    std::uint8_t* a = row + std::size_t(k) * bpp;
                    std::uint8_t* b = row + std::size_t(w - 1 - k) * bpp;
                    std::memcpy(tmp.data, a, std::size_t(bpp));
                    std::memcpy(a, b, std::size_t(bpp));
                    std::memcpy(b, tmp.data, std::size_t(bpp));
                }
            }
        }, false);
    }
    // Runs even when the width is 1 and no pixel moved, since the state still changes.
    remap(orientation, flip_horizontal_table);
}

void image_freeimage::flip_vertical()
{
    if (!bitmap)
        return;
    int const bpp = bytes_per_pixel();
    int const w = width(), h = height();
    if (FreeImage_GetBPP(bitmap) % 8 != 0) {
        FreeImage_FlipVertical(bitmap);
    } else if (w > 0 && h > 1) {
        std::uint8_t* const bits = FreeImage_GetBits(bitmap);
        std::int64_t const pitch = FreeImage_GetPitch(bitmap);
        // Bands are used as column ranges here: each one walks all the row pairs itself and reads
        // only left() and width(). Bands split by rows would cover the same columns and swap a
        // pair twice, restoring it.
        image_threaded_process<0>(QRect(0, 0, w, h), [bits, pitch, bpp, h](QRect band) {
            std::size_t const offset = std::size_t(band.left()) * bpp;
            std::size_t const span = std::size_t(band.width()) * bpp;
            scratch tmp(span);
            // Row r trades places with row h - 1 - r; an odd height leaves the middle row alone.
            for (int r = 0; r < h / 2; ++r) {
                std::uint8_t* a = bits + r * pitch + offset;
                std::uint8_t* b = bits + (h - 1 - r) * pitch + offset;
                std::memcpy(tmp.data, a, span);
                std::memcpy(a, b, span);
                std::memcpy(b, tmp.data, span);
            }
        }, true);
    }
    remap(orientation, flip_vertical_table);
}

namespace {

// A bitmap like allocate_like's for a result whose every pixel is written:
// 32-bit ones are not cleared first; block receives their pixel memory.
FIBITMAP* allocate_result_like(FIBITMAP* src, int w, int h, void*& block)
{
    // Stays null when allocate_like supplies the bitmap, telling replace_bitmap that there is no
    // separate pixel memory to free.
    block = nullptr;
    if (FreeImage_GetImageType(src) != FIT_BITMAP || FreeImage_GetBPP(src) != 32)
        return allocate_like(src, w, h);
    FIBITMAP* dst = image_freeimage::allocate_uncleared(FIT_BITMAP, w, h, 32, FreeImage_GetRedMask(src),
                                                        FreeImage_GetGreenMask(src), FreeImage_GetBlueMask(src), block);
    if (!dst)
        return allocate_like(src, w, h);
    // The uncleared bitmap starts without a profile block, so it is copied here as in
    // allocate_like. No palette step is needed at 32 bits.
    FIICCPROFILE* icc = FreeImage_GetICCProfile(src);
    if (icc && icc->data && icc->size)
        FreeImage_CreateICCProfile(dst, icc->data, long(icc->size));
    return dst;
}

// The bitmap turned a quarter, or null when it cannot be allocated.
FIBITMAP* turned_quarter(FIBITMAP* bitmap, bool clockwise, void*& block)
{
    // Height and width are swapped: a 300 x 200 source gives a 200 x 300 result.
    FIBITMAP* turned = allocate_result_like(bitmap, int(FreeImage_GetHeight(bitmap)), int(FreeImage_GetWidth(bitmap)), block);
    if (turned)
        turn(bitmap, turned, clockwise);
    return turned;
}

} // namespace

void image_freeimage::rotate_90()
{
    void* block = nullptr;
    // A missing bitmap and a failed allocation both give null and skip the whole body.
    if (FIBITMAP* turned = bitmap ? turned_quarter(bitmap, true, block) : nullptr) {
        replace_bitmap(turned, block);
        remap(orientation, rotate_90_table);
    }
}

void image_freeimage::rotate_270()
{
    void* block = nullptr;
    if (FIBITMAP* turned = bitmap ? turned_quarter(bitmap, false, block) : nullptr) {
        replace_bitmap(turned, block);
        remap(orientation, rotate_270_table);
    }
}

void image_freeimage::rotate_180()
{
    if (!bitmap)
        return;
    int const w = width(), h = height();
    void* block = nullptr;
    FIBITMAP* turned = allocate_result_like(bitmap, w, h, block);
    if (!turned)
        return;
    std::uint8_t* const in_bits = FreeImage_GetBits(bitmap);
    std::uint8_t* const out_bits = FreeImage_GetBits(turned);
    // One pitch serves both bitmaps, which relies on the result having the source's width and
    // depth.
    std::int64_t const pitch = FreeImage_GetPitch(bitmap);
    int const bpp = bytes_per_pixel();
    image_threaded_process<0>(QRect(0, 0, w, h), [in_bits, out_bits, pitch, bpp, w, h](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            std::uint8_t const* in = in_bits + y * pitch;
            // Source row y is written only to row h - 1 - y, so bands never share a destination
            // row. With w = 4 and h = 3, pixel (0, 0) lands on (3, 2) and (1, 1) on (2, 1).
            std::uint8_t* out = out_bits + (h - 1 - y) * pitch;
            for (int x = 0; x < w; ++x)
                std::memcpy(out + std::size_t(w - 1 - x) * bpp, in + std::size_t(x) * bpp, std::size_t(bpp));
        }
    }, false);
    replace_bitmap(turned, block);
    remap(orientation, rotate_180_table);
}

} // namespace tl
