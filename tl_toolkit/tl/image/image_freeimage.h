#pragma once

#include "tl/colour/cms_handles.h"
#include "tl/image/exif_tag_map.h"
#include "tl/image/pixel.h"
#include "tl/image/save_libraries.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <string>

// FreeImage's handles, declared here so that users of the containers do not
// pull FreeImage.h into their translation unit.
struct FIBITMAP;
struct FIICCPROFILE;

namespace tl {

template <typename Impl>
class image_unified;
class image_crossbreed;

// An image held in a FreeImage bitmap, with its colour profile and two Little
// CMS transforms (image profile to target and back). Rows are stored top row
// first: scan line y is image row y counted from the top. Copies are deep;
// nothing is shared between two images.
class image_freeimage
{
public:
    image_freeimage();
    // 32-bit bitmap, pixels as FreeImage allocates them; the bool is unused.
    image_freeimage(int w, int h, bool);
    image_freeimage(int w, int h, pixel_argb value);
    // 8-bit grey bitmaps filled with the value.
    image_freeimage(int w, int h, pixel<1, unsigned char> value);
    image_freeimage(int w, int h, pixel_w value);
    // 32-bit bitmap whose pixels are not cleared: only for results whose
    // every pixel is written next (clearing a large bitmap costs as much as
    // a fast pass over it, on one thread).
    static image_freeimage uncleared(int w, int h);
    // A bitmap like FreeImage_AllocateT(type, w, h, bits, masks) whose pixel
    // rows are not cleared (their padding is); block receives the memory to
    // free with the bitmap (replace_bitmap(fresh, block)). Null on failure.
    static FIBITMAP* allocate_uncleared(int type, int w, int h, int bits, unsigned red_mask, unsigned green_mask,
                                        unsigned blue_mask, void*& block);
    // FreeImage_Clone; large 24- and 32-bit bitmaps are copied on every
    // worker into memory from allocate_uncleared (block, as there).
    static FIBITMAP* clone_bitmap(FIBITMAP* source, void*& block);

    image_freeimage(image_freeimage const& other);
    image_freeimage(image_freeimage&& other) noexcept;
    image_freeimage& operator=(image_freeimage const& src);
    image_freeimage& operator=(image_freeimage&& src) noexcept;
    ~image_freeimage();

    // One-time FreeImage and Little CMS set-up; every constructor runs it.
    static void init();

    // Files and in-memory files (image_freeimage_codec.cpp). The tags are the
    // file's metadata; they choose the profile of files that embed none.
    image_freeimage(QString const& path, bool, exif_tag_map const& tags);
    explicit image_freeimage(std::string const& path);
    explicit image_freeimage(char const* path);
    // preview_size > 0: a preview, pixels only (freeimage_load_options).
    void load(QString path, exif_tag_map const& tags, bool raw_preview, int preview_size = 0);
    void loadFromData(QByteArray const& data, exif_tag_map const& tags);
    // quality -1: each format's preferred setting; format empty: by the
    // path's suffix. Written under a temporary name and renamed.
    bool save(QString const& path, int quality, save_libraries library, QString const& format) const;
    // The same in the argument order of the containers' save; the two ints are unused.
    bool save(QString const& path, QString const& format, int quality, save_libraries library, int, int) const;

    // Loads skip the D50 check when true; the conversion target of non-D50
    // profiles: 0 sRGB, 1 AdobeRGB.
    static bool ignore_non_d50_profile;
    static int non_d50_profile_fallback;

    // A bitmap of at least 8 bits per pixel.
    explicit operator bool() const;

    int width() const;
    int height() const;
    int bytes_per_pixel() const;
    int bytes_per_line() const;
    int number_of_bitplanes() const;
    std::uint8_t* data() const;
    std::uint8_t* data_row(int y) const;
    std::int64_t size() const;
    // The pixel block as 32-bit pixels; no depth check (callers need 4 bytes per pixel).
    pixel_argb* data_ptr() const;

    // Clamped readers: coordinates outside the image read the nearest edge pixel.
    pixel_argb& get(int x, int y) const;
    std::uint8_t* get_8bit(int x, int y) const;

    image_access<pixel_argb> to_image_access_argb32() const;
    image_unified<image_crossbreed> to_crossbreed() const;

    void convert_to_8_bits();
    void convert_to_32_bits();
    void convert_to_64_bits();
    void set_bytes_per_pixel(int n);
    QImage::Format get_qimage_format() const;

    void flip_horizontal();
    void flip_vertical();
    void rotate_90();
    void rotate_270();
    void rotate_180();
    void rotate(double angle);

    // Colour profile (kept in step with the bitmap's ICC block) and transforms.
    FIICCPROFILE* get_icc_profile() const;
    // The profile's bytes; empty without one.
    QByteArray icc_profile_data() const;
    void set_icc_profile(FIICCPROFILE* block);
    void set_icc_profile(void* profile);
    void create_transform(void* from, void* to, unsigned int flags);
    void create_transform(void* to);
    void destroy_transforms();
    void create_dummy_transform();
    bool profile_is_d50() const;
    // Both transforms between the image profile and sRGB.
    void transforms_to_srgb();
    void* get_icc_profile_transform() const
    {
        build_pending_transforms();
        return icc_profile_transform.get();
    }
    void* get_icc_profile_transform_reverse() const
    {
        build_pending_transforms();
        return icc_profile_transform_reverse.get();
    }
    // Takes over the other image's profile, or sRGB when it has none.
    void copy_impl_details(image_freeimage const& other);

    // Replaces the bitmap (the old one is released); the profile stays.
    void replace_bitmap(FIBITMAP* fresh);
    // The same for a bitmap from allocate_uncleared, whose block the image now frees.
    void replace_bitmap(FIBITMAP* fresh, void* block);
    // Releases bitmap, profile and transforms.
    void clear();

    FIBITMAP* bitmap = nullptr;
    // The pixel memory of a bitmap from allocate_uncleared, freed with it.
    void* pixel_block = nullptr;
    // EXIF Orientation numbering of the pixels relative to the file; not carried by copies.
    int orientation = 1;
    // 0 none, 1 file not readable, 2 nothing decoded.
    int load_error = 0;
    mutable cms_transform icc_profile_transform;
    mutable cms_transform icc_profile_transform_reverse;
    cms_profile icc_profile;

private:
    // transforms_to_srgb leaves the two transforms to their first use (most
    // images never convert, and building a pair costs milliseconds): the
    // bits per pixel they are for, 0 when none is waiting.
    mutable std::atomic<unsigned> pending_srgb_bits{0};
    void build_pending_transforms() const;
};

// The region copy's read: the source pixel inside the image, else the fallback.
struct policy_get_safe
{
    static pixel_argb get(image_freeimage const& src, int x, int y, pixel_argb const& fallback);
};

} // namespace tl
