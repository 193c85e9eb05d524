/*
 * Mirrors and turns a FreeImage bitmap by moving whole pixels in parallel bands. The flips swap
 * pixels in place, while the rotations fill a second bitmap from allocate_like and hand it to
 * replace_bitmap once the bands have run. Bands are cut so that no two of them write the same
 * pixel, which is what lets them run without locks. Each operation ends by passing the orientation
 * state through its table, so pixels and state change together; a missing bitmap or a failed
 * allocation leaves both as they were.
 */
#include "tl/image_freeimage.h"

#include "tl/threaded_process.h"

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

// Entry s - 1 holds the state that follows s. A flip undoes itself, so its table does too: 1
// becomes 2, and 2 becomes 1 again.
constexpr int flip_horizontal_table[8] = {2, 1, 4, 3, 8, 7, 6, 5};
constexpr int flip_vertical_table[8] = {4, 3, 2, 1, 6, 5, 8, 7};
// The two quarter turns are inverse: 1 goes to 6 here, and rotate_90_table takes 6 back to 1. Two
// steps through rotate_90_table equal one through rotate_180_table, as in 1 to 8 to 3. A changed
// entry has to keep these relations.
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
        // Rounds up to the next multiple of 64, for example 0x1010 to 0x1040. That moves the start
        // by at most 63 bytes, which the 128 extra bytes cover. The unrounded block is kept
        // because free() needs the pointer malloc() gave.
        data = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(block) + 63) & ~std::uintptr_t(63));
    }
    ~scratch() { std::free(block); }
    // A copy would free the same block twice.
    scratch(scratch const&) = delete;
    scratch& operator=(scratch const&) = delete;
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
    // The smaller of both colour counts bounds the copy, so neither palette is read or written
    // past its end.
    if (FreeImage_GetColorsUsed(src) && FreeImage_GetPalette(src) && FreeImage_GetPalette(dst))
        std::memcpy(FreeImage_GetPalette(dst), FreeImage_GetPalette(src),
                    std::min(FreeImage_GetColorsUsed(src), FreeImage_GetColorsUsed(dst)) * sizeof(RGBQUAD));
    FIICCPROFILE* block = FreeImage_GetICCProfile(src);
    if (block && block->data && block->size)
        FreeImage_CreateICCProfile(dst, block->data, long(block->size));
    return dst;
}

// Quarter turn of the source rows y1..y2 into dst: source pixel (x, y) goes to
// dst(map(x, y)). Walks the band in strips of columns so that writes to the
// destination rows stay in cache.
template <typename Map>
void turn_band(FIBITMAP* src, FIBITMAP* dst, int bpp, QRect band, Map map)
{
    constexpr int strip = 32;
    int const w = int(FreeImage_GetWidth(src));
    for (int x0 = 0; x0 < w; x0 += strip) {
        int const x1 = std::min(w, x0 + strip);
        for (int y = band.top(); y <= band.bottom(); ++y) {
            std::uint8_t const* in = FreeImage_GetScanLine(src, y);
            for (int x = x0; x < x1; ++x) {
                // The row of the target depends on x alone in both quarter turns, so a strip
                // touches at most 32 target rows. Its column depends on y alone, so bands of
                // different source rows write different columns.
                QPoint const to = map(x, y);
                std::uint8_t* out = FreeImage_GetScanLine(dst, to.y()) + std::size_t(to.x()) * bpp;
                if (bpp == 4)
                    std::memcpy(out, in + std::size_t(x) * 4, 4);
                else
                    std::memcpy(out, in + std::size_t(x) * bpp, std::size_t(bpp));
            }
        }
    }
}

} // namespace

void image_freeimage::flip_horizontal()
{
    if (!bitmap)
        return;
    int const bpp = bytes_per_pixel();
    int const w = width(), h = height();
    // Below 8 bits, or at other depths that are not whole bytes, pixels share bytes and cannot be
    // swapped with memcpy, so FreeImage does the work.
    if (FreeImage_GetBPP(bitmap) % 8 != 0) {
        FreeImage_FlipHorizontal(bitmap);
    } else if (w > 1 && h > 0) {
        FIBITMAP* bm = bitmap;
        image_threaded_process<0>(QRect(0, 0, w, h), [bm, bpp, w](QRect band) {
            // Room for one pixel, made inside the band so that threads do not share it.
            scratch tmp{std::size_t(bpp)};
            for (int y = band.top(); y <= band.bottom(); ++y) {
                std::uint8_t* row = FreeImage_GetScanLine(bm, y);
                // Stops at the middle: with w = 5 the pairs are 0-4 and 1-3, and pixel 2 stays.
                // Running over the full width would swap everything back.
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
        FIBITMAP* bm = bitmap;
        // Bands are ranges of columns here, as the final true requests. Rows r and h - 1 - r are
        // swapped by the same band; with bands of rows, two threads could handle the same pair.
        image_threaded_process<0>(QRect(0, 0, w, h), [bm, bpp, h](QRect band) {
            std::size_t const offset = std::size_t(band.left()) * bpp;
            std::size_t const span = std::size_t(band.width()) * bpp;
            scratch tmp(span);
            for (int r = 0; r < h / 2; ++r) {
                std::uint8_t* a = FreeImage_GetScanLine(bm, r) + offset;
                std::uint8_t* b = FreeImage_GetScanLine(bm, h - 1 - r) + offset;
                std::memcpy(tmp.data, a, span);
                std::memcpy(a, b, span);
                std::memcpy(b, tmp.data, span);
            }
        }, true);
    }
    remap(orientation, flip_vertical_table);
}

void image_freeimage::rotate_90()
{
    if (!bitmap)
        return;
    int const w = width(), h = height();
    // Width and height change places. If the allocation fails, the bitmap and its orientation stay
    // untouched.
    FIBITMAP* turned = allocate_like(bitmap, h, w);
    if (!turned)
        return;
    FIBITMAP* src = bitmap;
    int const bpp = bytes_per_pixel();
    image_threaded_process<0>(QRect(0, 0, w, h), [src, turned, bpp, h](QRect band) {
        // With w = 3 and h = 2, pixel (0, 0) goes to (1, 0) and (2, 1) to (0, 2). FreeImage counts
        // scan lines from the bottom, so this is a counterclockwise turn on screen.
        turn_band(src, turned, bpp, band, [h](int x, int y) { return QPoint(h - 1 - y, x); });
    }, false);
    // Has to follow the bands, which still read the old bitmap through src.
    replace_bitmap(turned);
    remap(orientation, rotate_90_table);
}

void image_freeimage::rotate_270()
{
    if (!bitmap)
        return;
    int const w = width(), h = height();
    FIBITMAP* turned = allocate_like(bitmap, h, w);
    if (!turned)
        return;
    FIBITMAP* src = bitmap;
    int const bpp = bytes_per_pixel();
    image_threaded_process<0>(QRect(0, 0, w, h), [src, turned, bpp, w](QRect band) {
        // The opposite turn: with w = 3 and h = 2, pixel (0, 0) goes to (0, 2) and (2, 1) to (1,
        // 0).
        turn_band(src, turned, bpp, band, [w](int x, int y) { return QPoint(y, w - 1 - x); });
    }, false);
    replace_bitmap(turned);
    remap(orientation, rotate_270_table);
}

void image_freeimage::rotate_180()
{
    if (!bitmap)
        return;
    int const w = width(), h = height();
    FIBITMAP* turned = allocate_like(bitmap, w, h);
    if (!turned)
        return;
    FIBITMAP* src = bitmap;
    int const bpp = bytes_per_pixel();
    image_threaded_process<0>(QRect(0, 0, w, h), [src, turned, bpp, w, h](QRect band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            std::uint8_t const* in = FreeImage_GetScanLine(src, y);
            // Each source row has a target row of its own, so bands of rows do not collide. With w
            // = 3 and h = 2, pixel (0, 0) lands on (2, 1).
            std::uint8_t* out = FreeImage_GetScanLine(turned, h - 1 - y);
            for (int x = 0; x < w; ++x)
                std::memcpy(out + std::size_t(w - 1 - x) * bpp, in + std::size_t(x) * bpp, std::size_t(bpp));
        }
    }, false);
    replace_bitmap(turned);
    remap(orientation, rotate_180_table);
}

} // namespace tl
