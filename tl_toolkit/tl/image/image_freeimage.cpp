/*
 * Keeps a picture in a FreeImage bitmap, with its ICC profile as bytes inside the bitmap and as an
 * open lcms handle beside it. Large copies place the pixels in a separately allocated block that
 * the bitmap merely points into, so bitmap and block are replaced, moved and released as a pair,
 * the bitmap first. Conversions build a new bitmap and hand it to replace_bitmap, which frees the
 * old pair. Setting a profile does not build its sRGB transforms: it records the bit depth in
 * pending_srgb_bits, and build_pending_transforms creates them later under a lock.
 */
#include "tl/image/image_freeimage.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/core/exception.h"
#include "tl/core/picture_memory.h"
#include "tl/core/threaded_process.h"
#include "tl/colour/image_icc.h"
#include "tl/image/image_unified.h"
#include "tl/core/timer.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

namespace tl {

namespace {

// From this size on a copy into fresh memory runs in bands on the workers.
constexpr std::int64_t parallel_copy_pixels = 1 << 20;

FIBITMAP* allocate_32(int w, int h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    return FreeImage_Allocate(w, h, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
}

// Gives null for an empty size or a failed allocation, so the constructors that use it can end up
// without a bitmap.
FIBITMAP* allocate_8_filled(int w, int h, std::uint8_t value)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    FIBITMAP* bitmap = FreeImage_Allocate(w, h, 8);
    if (bitmap) {
        // Rows are padded to a multiple of 4 bytes: fill row by row.
        for (int y = 0; y < h; ++y)
            std::memset(FreeImage_GetScanLine(bitmap, y), value, std::size_t(w));
    }
    return bitmap;
}

// FreeImage returns a profile struct even for a bitmap without a profile, so the pointer alone
// proves nothing; data and size must both be set.
bool has_icc_data(FIICCPROFILE const* block) { return block && block->data && block->size; }

void copy_icc_block(FIBITMAP* from, FIBITMAP* to)
{
    // Copying onto itself has to be skipped because FreeImage_CreateICCProfile frees the target's
    // old data before it reads the new.
    if (!from || !to || from == to)
        return;
    FIICCPROFILE* block = FreeImage_GetICCProfile(from);
    if (has_icc_data(block))
        FreeImage_CreateICCProfile(to, block->data, long(block->size));
}

// Replaces the image's bitmap by a converted one that keeps the ICC block.
bool take_converted(image_freeimage& image, FIBITMAP* converted)
{
    if (!converted)
        return false;
    // Must run before replace_bitmap, which unloads the old bitmap and the ICC block inside it.
    copy_icc_block(image.bitmap, converted);
    image.replace_bitmap(converted);
    return true;
}

// Takes the pointer by reference so that the owner's copy becomes null and a second call does
// nothing.
void free_block(void*& block)
{
    std::free(block);
    block = nullptr;
}

// Copies height rows of line bytes, on every worker for a large picture
// (whose fresh pages are then first touched there too); small ones (previews,
// on the loader's threads) stay on the caller.
template <typename To, typename From>
void copy_rows(int width, int height, std::size_t line, To to, From from)
{
    auto rows = [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::memcpy(to(y), from(y), line);
    };
    // The product is widened to 64 bits before the comparison. 1024 x 1024 is exactly 1048576
    // pixels and goes to the workers; 1023 x 1025 is one pixel less and stays on the caller.
    if (std::int64_t(width) * height >= parallel_copy_pixels)
        threaded_process_rows(height, rows, 0);
    else
        rows(0, height);
}

// Both bitmaps must have the same size and depth, since the row count and line length come from
// the source alone. FreeImage_GetLine leaves out the row padding, which is therefore not copied.
void copy_rows(FIBITMAP* to, FIBITMAP* from)
{
    copy_rows(int(FreeImage_GetWidth(from)), int(FreeImage_GetHeight(from)), FreeImage_GetLine(from),
              [to](int y) { return FreeImage_GetScanLine(to, y); },
              [from](int y) { return FreeImage_GetScanLine(from, y); });
}

} // namespace

// Returns a copy the caller owns. When block comes back non-null it holds the copy's pixels, and
// has to be freed after the copy is unloaded; when it is null the bitmap owns its pixels itself.
FIBITMAP* image_freeimage::clone_bitmap(FIBITMAP* source, void*& block)
{
    block = nullptr;
    if (!source)
        return nullptr;
    unsigned const bpp = FreeImage_GetBPP(source);
    int const w = int(FreeImage_GetWidth(source)), h = int(FreeImage_GetHeight(source));
    // The banded copy handles just large 24- and 32-bit standard bitmaps. Palettes, 16-bit and
    // float types and small pictures go through FreeImage_Clone, with block left null.
    if (FreeImage_GetImageType(source) != FIT_BITMAP || (bpp != 24 && bpp != 32) ||
        std::int64_t(w) * h < parallel_copy_pixels)
        return FreeImage_Clone(source);
    FIBITMAP* copy = allocate_uncleared(FIT_BITMAP, w, h, int(bpp), FreeImage_GetRedMask(source),
                                        FreeImage_GetGreenMask(source), FreeImage_GetBlueMask(source), block);
    // Without the separate block the plain clone still gets a chance, so a failure here is not yet
    // a failed copy.
    if (!copy)
        return FreeImage_Clone(source);
    copy_rows(copy, source);
    // What FreeImage_Clone carries besides the pixels of such a bitmap.
    FreeImage_SetDotsPerMeterX(copy, FreeImage_GetDotsPerMeterX(source));
    FreeImage_SetDotsPerMeterY(copy, FreeImage_GetDotsPerMeterY(source));
    FreeImage_SetTransparencyTable(copy, FreeImage_GetTransparencyTable(source),
                                   int(FreeImage_GetTransparencyCount(source)));
    FreeImage_SetTransparent(copy, FreeImage_IsTransparent(source));
    RGBQUAD background{};
    if (FreeImage_GetBackgroundColor(source, &background))
        FreeImage_SetBackgroundColor(copy, &background);
    FIICCPROFILE const* icc = FreeImage_GetICCProfile(source);
    // FreeImage_CreateICCProfile takes no flags, so they are carried over on the struct it
    // returns.
    if (has_icc_data(icc))
        FreeImage_CreateICCProfile(copy, icc->data, long(icc->size))->flags = icc->flags;
    FreeImage_CloneMetadata(copy, source);
    // FreeImage_SetThumbnail stores its own clone, so the source keeps its thumbnail.
    if (FIBITMAP* thumbnail = FreeImage_GetThumbnail(source))
        FreeImage_SetThumbnail(copy, thumbnail);
    return copy;
}

// Allocates pixel memory without clearing it and wraps a bitmap around it. The caller must write
// every pixel before reading any, and must keep block alive as long as the bitmap. On failure the
// result and block are both null.
FIBITMAP* image_freeimage::allocate_uncleared(int type, int w, int h, int bits, unsigned red_mask, unsigned green_mask,
                                              unsigned blue_mask, void*& block)
{
    block = nullptr;
    if (w <= 0 || h <= 0 || bits <= 0)
        return nullptr;
    // FreeImage's pitch: the line rounded up to 4 bytes.
    std::size_t const line = (std::size_t(w) * std::size_t(bits) + 7) / 8;
    // For 5 pixels of 24 bits the line is (120 + 7) / 8 = 15 bytes and the pitch (15 + 3) & ~3 =
    // 16.
    std::size_t const pitch = (line + 3) & ~std::size_t(3);
    // FreeImage takes the pitch as an int, so a larger value would not survive the cast below.
    if (pitch > 0x7FFFFFFFu)
        return nullptr;
    void* memory = allocate_picture_memory(pitch * std::size_t(h));
    if (!memory)
        return nullptr;
    // Wraps the memory without copying it: the bitmap does not own it.
    FIBITMAP* fresh = FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(memory), FREE_IMAGE_TYPE(type), w, h,
                                                     int(pitch), unsigned(bits), red_mask, green_mask, blue_mask, FALSE);
    // A bitmap whose bits are elsewhere has not adopted the memory, and writing through it would
    // miss the block. Both are released and the caller falls back to an ordinary allocation.
    if (!fresh || FreeImage_GetBits(fresh) != memory) {
        if (fresh)
            tl::freeimage_unload(fresh);
        std::free(memory);
        return nullptr;
    }
    // The pixel copies skip the padding, so it is zeroed here to keep undefined bytes out of the
    // rows. In the 5-pixel, 24-bit case that is byte 15 of each row.
    if (pitch > line)
        for (int y = 0; y < h; ++y)
            std::memset(static_cast<std::uint8_t*>(memory) + std::size_t(y) * pitch + line, 0, pitch - line);
    // Set at the very end, so the early returns above leave the caller nothing to free.
    block = memory;
    return fresh;
}

// A 32-bit image for callers that overwrite every pixel. If the separate block cannot be had it
// uses allocate_32, and for an empty size the image stays without a bitmap.
image_freeimage image_freeimage::uncleared(int w, int h)
{
    image_freeimage image;
    void* block = nullptr;
    FIBITMAP* fresh = allocate_uncleared(FIT_BITMAP, w, h, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, block);
    if (fresh)
        image.replace_bitmap(fresh, block);
    else
        image.replace_bitmap(allocate_32(w, h));
    return image;
}

image_freeimage::image_freeimage() { init(); }

// The unnamed bool is ignored; the same 32-bit bitmap results for true and false.
image_freeimage::image_freeimage(int w, int h, bool)
{
    init();
    bitmap = allocate_32(w, h);
}

image_freeimage::image_freeimage(int w, int h, pixel_argb value)
{
    init();
    bitmap = allocate_32(w, h);
    if (!bitmap)
        return;
    for (int y = 0; y < h; ++y)
        std::fill_n(reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap, y)), w, value);
}

image_freeimage::image_freeimage(int w, int h, pixel<1, unsigned char> value)
{
    init();
    bitmap = allocate_8_filled(w, h, value[0]);
}

image_freeimage::image_freeimage(int w, int h, pixel_w value)
{
    init();
    bitmap = allocate_8_filled(w, h, value.first_byte());
}

// The lcms handle is not shared with the other image: a new one is opened from the ICC bytes that
// came along with the cloned bitmap. The transforms are not copied either, but marked for building
// on demand.
image_freeimage::image_freeimage(image_freeimage const& other) : load_error(other.load_error)
{
    if (!other.bitmap)
        return;
    bitmap = clone_bitmap(other.bitmap, pixel_block);
    FIICCPROFILE* block = bitmap ? FreeImage_GetICCProfile(bitmap) : nullptr;
    if (has_icc_data(block)) {
        icc_profile.reset(cmsOpenProfileFromMem(block->data, block->size));
        transforms_to_srgb();
    }
}

// The bitmap and its block must leave the source together, or one image would free pixels the
// other still shows. The pending depth is taken with exchange(0), so the source, now without its
// profile, has no build outstanding.
image_freeimage::image_freeimage(image_freeimage&& other) noexcept
    : bitmap(std::exchange(other.bitmap, nullptr)), pixel_block(std::exchange(other.pixel_block, nullptr)),
      load_error(other.load_error),
      icc_profile_transform(std::move(other.icc_profile_transform)),
      icc_profile_transform_reverse(std::move(other.icc_profile_transform_reverse)),
      icc_profile(std::move(other.icc_profile)), pending_srgb_bits(other.pending_srgb_bits.exchange(0))
{
}

image_freeimage& image_freeimage::operator=(image_freeimage const& src)
{
    if (this == &src)
        return *this;
    bool const same_shape = bitmap && src.bitmap && width() == src.width() && height() == src.height() &&
                            FreeImage_GetBPP(bitmap) == FreeImage_GetBPP(src.bitmap) &&
                            FreeImage_GetImageType(bitmap) == FreeImage_GetImageType(src.bitmap);
    // With equal size, depth and type the existing memory is reused and just the pixels are
    // overwritten, which spares an allocation and keeps pointers into the bitmap valid.
    if (same_shape) {
        copy_rows(bitmap, src.bitmap);
    } else {
        if (bitmap)
            tl::freeimage_unload(bitmap);
        // Has to come before clone_bitmap, which sets pixel_block to null at its start and would
        // otherwise lose the old block.
        free_block(pixel_block);
        timer t("FreeImage_Clone", timer_options::quiet(std::uint64_t(src.size())));
        bitmap = clone_bitmap(src.bitmap, pixel_block);
        load_error = src.load_error;
    }
    copy_impl_details(src);
    return *this;
}

image_freeimage& image_freeimage::operator=(image_freeimage&& src) noexcept
{
    // Without this test clear() would destroy the very bitmap about to be taken over.
    if (this == &src)
        return *this;
    clear();
    bitmap = std::exchange(src.bitmap, nullptr);
    pixel_block = std::exchange(src.pixel_block, nullptr);
    load_error = src.load_error;
    icc_profile = std::move(src.icc_profile);
    icc_profile_transform = std::move(src.icc_profile_transform);
    icc_profile_transform_reverse = std::move(src.icc_profile_transform_reverse);
    pending_srgb_bits = src.pending_srgb_bits.exchange(0);
    return *this;
}

image_freeimage::~image_freeimage() { clear(); }

// Releases the bitmap before the block its pixels may lie in. load_error is left as it is.
void image_freeimage::clear()
{
    if (bitmap)
        tl::freeimage_unload(bitmap);
    bitmap = nullptr;
    free_block(pixel_block);
    icc_profile.reset();
    destroy_transforms();
}

// Takes ownership of fresh, which may be null to leave the image empty. The open profile and the
// transforms are untouched, so a caller that changes the depth has to renew them itself, as
// convert_to_32_bits does.
void image_freeimage::replace_bitmap(FIBITMAP* fresh)
{
    if (fresh == bitmap)
        return;
    if (bitmap)
        tl::freeimage_unload(bitmap);
    free_block(pixel_block);
    bitmap = fresh;
}

// For a bitmap from allocate_uncleared. The block is stored after the inner call, which frees the
// previous one. The same-bitmap test is repeated because otherwise the inner call would return
// early and the old block would be overwritten unfreed.
void image_freeimage::replace_bitmap(FIBITMAP* fresh, void* block)
{
    if (fresh == bitmap)
        return;
    replace_bitmap(fresh);
    pixel_block = block;
}

// Bitmaps of 1 or 4 bits per pixel count as false, like a missing one.
image_freeimage::operator bool() const { return bitmap && FreeImage_GetBPP(bitmap) >= 8; }

int image_freeimage::width() const { return bitmap ? int(FreeImage_GetWidth(bitmap)) : 0; }
int image_freeimage::height() const { return bitmap ? int(FreeImage_GetHeight(bitmap)) : 0; }
// Whole bytes, so a 1- or 4-bit bitmap gives 0, and size() then gives 0 as well.
int image_freeimage::bytes_per_pixel() const { return bitmap ? int(FreeImage_GetBPP(bitmap) / 8) : 0; }
// Includes the padding, unlike size(): 5 pixels of 24 bits take 16 bytes per line here but count
// as 15 there.
int image_freeimage::bytes_per_line() const { return bitmap ? int(FreeImage_GetPitch(bitmap)) : 0; }
int image_freeimage::number_of_bitplanes() const
{
    return bitmap ? int(FreeImage_GetInfoHeader(bitmap)->biPlanes) : 0;
}
std::uint8_t* image_freeimage::data() const { return bitmap ? FreeImage_GetBits(bitmap) : nullptr; }
std::uint8_t* image_freeimage::data_row(int y) const { return bitmap ? FreeImage_GetScanLine(bitmap, y) : nullptr; }
std::int64_t image_freeimage::size() const { return std::int64_t(width()) * height() * bytes_per_pixel(); }
pixel_argb* image_freeimage::data_ptr() const { return reinterpret_cast<pixel_argb*>(data()); }

// Coordinates outside the picture are pulled to the nearest edge pixel, so x = -3 reads column 0.
// The image needs at least one pixel, since std::clamp requires a lower bound no greater than the
// upper.
pixel_argb& image_freeimage::get(int x, int y) const
{
    int const bpp_ = bytes_per_pixel();
    // The function text callers match on, whatever the compiler spells.
    check_assertion(bpp_ == 4, __FILE__, __LINE__, "pixel_argb &tl::image_freeimage::get(int, int) const", "bpp_==4");
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    return reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap, y))[x];
}

// x counts bytes and the depth is not checked, so it matches a pixel column just for 1-byte
// bitmaps. Coordinates are clamped as in get(), and the image must not be empty.
std::uint8_t* image_freeimage::get_8bit(int x, int y) const
{
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    return FreeImage_GetScanLine(bitmap, y) + x;
}

image_access<pixel_argb> image_freeimage::to_image_access_argb32() const
{
    if (width() == 0 || height() == 0)
        return {};
    TL_ASSERT(bytes_per_pixel()==4);
    // The second value reduces to width(), as the pixel size is 4. Rows of 4-byte pixels carry no
    // padding, so they follow one another without gaps. The result points into this bitmap and is
    // valid as long as it lives.
    return {reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap, 0)), width() * bytes_per_pixel() / 4,
            height(), 0};
}

image_unified<image_crossbreed> image_freeimage::to_crossbreed() const
{
    image_unified<image_crossbreed> result(width(), height(), false);
    if (result.isNull() || width() == 0 || height() == 0)
        return result;
    image_freeimage converted;
    image_freeimage const* src = this;
    // Other depths are converted in a temporary copy, because this method is const and must leave
    // the image's own bitmap alone. The copy has to outlive copy_rows, which reads from it through
    // src.
    if (bytes_per_pixel() != 4) {
        converted = image_freeimage(*this);
        converted.convert_to_32_bits();
        src = &converted;
    }
    std::uint8_t* const dst = result.bits();
    std::int64_t const stride = result.bytesPerLine();
    copy_rows(width(), height(), std::size_t(width()) * 4, [dst, stride](int y) { return dst + y * stride; },
              [src](int y) { return src->data_row(y); });
    return result;
}

// Each grey value is the plain mean of the three colour channels; alpha is ignored. Blue 10, green
// 20 and red 60 give 90 / 3 = 30. Bitmaps below 16 bits are left unchanged, and so is the image if
// the new bitmap cannot be allocated.
void image_freeimage::convert_to_8_bits()
{
    if (!bitmap || FreeImage_GetBPP(bitmap) < 16)
        return;
    int const bpp = bytes_per_pixel();
    TL_ASSERT(bpp==4||bpp==8);
    int const w = width(), h = height();
    FIBITMAP* grey = FreeImage_Allocate(w, h, 8);
    if (!grey)
        return;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = FreeImage_GetScanLine(grey, y);
        if (bpp == 4) {
            std::uint8_t const* in = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < w; ++x, in += 4)
                out[x] = std::uint8_t((in[0] + in[1] + in[2]) / 3);
        } else {
            // 768 is 3 x 256: the mean of three 16-bit channels reduced to its high byte. Full
            // white gives 196605 / 768 = 255, so the result fits a byte.
            auto const* in = reinterpret_cast<std::uint16_t const*>(FreeImage_GetScanLine(bitmap, y));
            for (int x = 0; x < w; ++x, in += 4)
                out[x] = std::uint8_t((unsigned(in[0]) + in[1] + in[2]) / 768);
        }
    }
    replace_bitmap(grey);
}

// A failed conversion leaves the image and its transforms as they were. After a successful one the
// transforms must be renewed, because they are made for a particular bit depth.
void image_freeimage::convert_to_32_bits()
{
    if (!bitmap || bytes_per_pixel() == 4 || !take_converted(*this, FreeImage_ConvertTo32Bits(bitmap)))
        return;
    // Without a profile there is nothing to build the transforms from.
    if (icc_profile)
        transforms_to_srgb();
    else
        destroy_transforms();
}

void image_freeimage::convert_to_64_bits()
{
    if (bitmap && bytes_per_pixel() != 8)
        take_converted(*this, FreeImage_ConvertToRGBA16(bitmap));
}

// n is in bytes. An unlisted count such as 5, or a conversion FreeImage cannot do, leaves the
// current bitmap in place.
void image_freeimage::set_bytes_per_pixel(int n)
{
    if (!bitmap || n == bytes_per_pixel())
        return;
    FIBITMAP* converted = nullptr;
    switch (n) {
    case 1: converted = FreeImage_ConvertTo8Bits(bitmap); break;
    case 2: converted = FreeImage_ConvertToUINT16(bitmap); break;
    case 3: converted = FreeImage_ConvertTo24Bits(bitmap); break;
    case 4: converted = FreeImage_ConvertTo32Bits(bitmap); break;
    case 6: converted = FreeImage_ConvertToRGB16(bitmap); break;
    case 8: converted = FreeImage_ConvertToRGBA16(bitmap); break;
    default: return;
    }
    if (converted)
        replace_bitmap(converted);
}

QImage::Format image_freeimage::get_qimage_format() const
{
    // The byte count alone would not do: a single-channel float bitmap also has 4 bytes per pixel
    // and would pass for ARGB32.
    if (!bitmap || FreeImage_GetImageType(bitmap) != FIT_BITMAP)
        return QImage::Format_Invalid;
    switch (bytes_per_pixel()) {
    case 1: return QImage::Format_Grayscale8;
    // 24-bit bitmaps hold B, G, R in memory.
    case 3: return QImage::Format_BGR888;
    case 4: return QImage::Format_ARGB32;
    default: return QImage::Format_Invalid;
    }
}

void image_freeimage::rotate(double angle)
{
    if (!bitmap)
        return;
    // If FreeImage returns null the unrotated bitmap stays.
    if (FIBITMAP* rotated = FreeImage_Rotate(bitmap, angle, nullptr))
        replace_bitmap(rotated);
}

// The struct belongs to the bitmap and must not be used after that bitmap is replaced or unloaded.
FIICCPROFILE* image_freeimage::get_icc_profile() const { return bitmap ? FreeImage_GetICCProfile(bitmap) : nullptr; }

// Returns a deep copy, which stays valid when the bitmap goes away.
QByteArray image_freeimage::icc_profile_data() const
{
    FIICCPROFILE const* const block = get_icc_profile();
    return has_icc_data(block) ? QByteArray(static_cast<char const*>(block->data), int(block->size)) : QByteArray();
}

// Stores the profile twice, as bytes in the bitmap and as an open lcms handle. A null or empty
// block removes both. Without a bitmap just the handle is set.
void image_freeimage::set_icc_profile(FIICCPROFILE* block)
{
    if (!has_icc_data(block)) {
        if (bitmap)
            FreeImage_DestroyICCProfile(bitmap);
        icc_profile.reset();
        return;
    }
    // The block may be this bitmap's own, which CreateICCProfile frees first.
    QByteArray const bytes(static_cast<char const*>(block->data), int(block->size));
    if (bitmap)
        FreeImage_CreateICCProfile(bitmap, const_cast<char*>(bytes.constData()), long(bytes.size()));
    // lcms returns null for bytes it cannot parse; transforms_to_srgb then takes its branch for an
    // image without a profile.
    icc_profile.reset(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
    transforms_to_srgb();
}

// Takes an lcms profile handle, whereas the overload above takes a FreeImage block. The parameter
// is void*, so the static type of the argument decides which one runs. A null handle, or one that
// yields no bytes, removes the profile.
void image_freeimage::set_icc_profile(void* profile)
{
    // Serialise first: the caller may pass the image's own handle.
    QByteArray const bytes = icc_profile_bytes(profile);
    icc_profile.reset();
    if (!profile || bytes.isEmpty()) {
        if (bitmap)
            FreeImage_DestroyICCProfile(bitmap);
        return;
    }
    icc_profile.reset(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
    if (bitmap)
        FreeImage_CreateICCProfile(bitmap, const_cast<char*>(bytes.constData()), long(bytes.size()));
    transforms_to_srgb();
}

void image_freeimage::create_transform(void* from, void* to, unsigned int flags)
{
    // Cancels a waiting sRGB build, which would otherwise replace the transforms made here at the
    // next build_pending_transforms.
    pending_srgb_bits = 0;
    create_transforms(from, to, bitmap ? FreeImage_GetBPP(bitmap) : 32, flags, icc_profile_transform,
                      icc_profile_transform_reverse);
}

void image_freeimage::create_transform(void* to) { create_transform(icc_profile.get(), to, 0); }

// With a profile this is cheap: old transforms are dropped and the depth is noted, for example 24
// for a 24-bit bitmap or 32 without one. The noted value doubles as the flag that a build is due.
void image_freeimage::transforms_to_srgb()
{
    if (!icc_profile) {
        // Says at once that there is nothing to build them from.
        cms_profile const srgb(cmsCreate_sRGBProfile());
        create_transform(nullptr, srgb.get(), 0);
        return;
    }
    // Must precede the assignment below, since it resets pending_srgb_bits to 0.
    destroy_transforms();
    pending_srgb_bits = bitmap ? FreeImage_GetBPP(bitmap) : 32;
}

// Const because it completes state that was put off. The first test, without the lock, keeps the
// usual case of nothing pending cheap. The mutex is static, so builds of different images also
// wait for one another.
void image_freeimage::build_pending_transforms() const
{
    if (!pending_srgb_bits.load())
        return;
    // Images read on several threads at once build them once.
    static std::mutex building;
    std::lock_guard<std::mutex> lock(building);
    // Read again under the lock: another thread may have finished the build while this one waited.
    unsigned const bits = pending_srgb_bits.load();
    if (!bits)
        return;
    cms_profile const srgb(cmsCreate_sRGBProfile());
    create_transforms(icc_profile.get(), srgb.get(), bits, 0, icc_profile_transform, icc_profile_transform_reverse);
    // Cleared last, so a thread that sees 0 in the unlocked test finds the transforms complete.
    pending_srgb_bits = 0;
}

// Also drops a pending build, or the transforms would reappear at the next request.
void image_freeimage::destroy_transforms()
{
    pending_srgb_bits = 0;
    icc_profile_transform.reset();
    icc_profile_transform_reverse.reset();
}

// Brings over the profile, not the pixels. A source without one gives this image an sRGB profile,
// whereas the copy constructor leaves such a copy without any.
void image_freeimage::copy_impl_details(image_freeimage const& other)
{
    FIICCPROFILE* block = other.get_icc_profile();
    if (has_icc_data(block)) {
        set_icc_profile(block);
    } else {
        cms_profile const srgb(cmsCreate_sRGBProfile());
        set_icc_profile(srgb.get());
    }
}

// Outside the picture it returns the fallback, where get() would clamp to the edge. An empty image
// has width 0, so it yields the fallback before the depth is checked.
pixel_argb policy_get_safe::get(image_freeimage const& src, int x, int y, pixel_argb const& fallback)
{
    if (x < 0 || y < 0 || x >= src.width() || y >= src.height())
        return fallback;
    int const bpp_ = src.bytes_per_pixel();
    TL_ASSERT(bpp_==4);
    return reinterpret_cast<pixel_argb const*>(src.data_row(y))[x];
}

} // namespace tl
