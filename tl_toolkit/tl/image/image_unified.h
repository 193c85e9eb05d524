#pragma once

#include "tl/image/exif_tag_map.h"
#include "tl/image/image_crossbreed.h"
#include "tl/image/image_drawing.h"
#include "tl/image/image_freeimage.h"
#include "tl/image/image_rotation.h"
#include "tl/image/image_simple.h"
#include "tl/image/memory_plain.h"
#include "tl/image/pixel.h"
#include "tl/image/save_libraries.h"

#include <QImage>
#include <QMetaType>
#include <QRect>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tl {

// How image_unified reads a file.
struct image_load_options
{
    // No ExifTool read: no tags, and the pixels stay as stored.
    bool skip_metadata = false;
    // With the tags read, the pixels are turned upright by their Orientation.
    bool apply_orientation = true;

    // Tags read, pixels turned upright: the picture as it is shown.
    static constexpr image_load_options upright() { return {false, true}; }
    // Tags read, pixels as stored.
    static constexpr image_load_options unturned() { return {false, false}; }
    // Pixels as stored, without tags.
    static constexpr image_load_options without_metadata() { return {true, false}; }
};

// What image_unified::save writes besides the pixels (through ExifTool).
struct image_save_options
{
    // The tags read with the picture go into the file.
    bool copy_exif = true;
    // Its Orientation says upright: the pixels were turned on load.
    bool reset_orientation = true;
    // No ExifTool write at all.
    bool skip_exif = false;

    // The tags of the picture as it was loaded upright.
    static constexpr image_save_options with_tags() { return {true, true, false}; }
    // The pixel size only, none of the picture's tags.
    static constexpr image_save_options size_tags_only() { return {false, false, false}; }
    // Only the pixels.
    static constexpr image_save_options without_metadata() { return {false, false, true}; }
};

// The pixel value of each container kind.
template <typename Impl>
struct unified_pixel
{
    using type = pixel_argb;
};
template <int N>
struct unified_pixel<image_simple<N, unsigned char>>
{
    using type = pixel<N, unsigned char>;
};

// An image container: the pixel store Impl plus what every image carries
// besides pixels (metadata tags and the kind of file it came from). The
// operations run band by band on the worker pool.
template <typename Impl>
class image_unified : public Impl
{
public:
    using pixel_type = typename unified_pixel<Impl>::type;
    using plane = image_unified<image_simple<1, unsigned char>>;

    exif_tag_map tags;
    bool is_jpeg = false;
    bool is_tiff = false;
    bool is_raw = false;

    using Impl::Impl;
    image_unified() = default;
    image_unified(image_unified const&) = default;
    image_unified(image_unified&&) noexcept = default;
    image_unified& operator=(image_unified const&) = default;
    image_unified& operator=(image_unified&&) noexcept = default;

    // w x h; with init the pixels are set (FreeImage and display images opaque
    // black, plain stores 0), otherwise left as allocated.
    image_unified(int w, int h, bool init);
    // Display images only: a deep copy of the QImage.
    explicit image_unified(QImage const& image);
    // Conversions between kinds: FreeImage from a display image, plain stores
    // from a FreeImage image.
    template <typename Other, typename = std::enable_if_t<!std::is_same<Other, Impl>::value>>
    explicit image_unified(image_unified<Other> const& src);

    // Takes the source's profile (sRGB when it has none), flags and tags.
    void copy_attributes_from(image_unified const* src);
    void copy_flags_and_tags_from(image_unified const& src);

    // Region copy: pixel (i, j) is the source's (x + i, y + j), fill outside it.
    template <typename Result = image_unified, typename Policy = policy_get_safe>
    Result copy(int x, int y, int w, int h, pixel_argb fill) const;
    // The same for plain stores, whose fill is their own pixel (a width or
    // height below 1: the source's); image_region_copy.cpp.
    template <typename Result = image_unified, typename Policy = policy_get_safe, typename P = pixel_type,
              typename = std::enable_if_t<!std::is_same<P, pixel_argb>::value>>
    Result copy(int x, int y, int w, int h, P fill) const;

    image_unified scaled_bilinear(int width, int height) const;
    image_unified scaled_fast(int width, int height) const;
    // FreeImage images only: the pixels, flags and tags of scaled_fast on the
    // calling thread, without a colour profile or transforms. For pictures
    // shown as they are (previews), whose profile would only be dropped: its
    // transforms cost far more to build than such a small scaling.
    image_unified scaled_fast_without_profile(int width, int height) const;
    image_unified scaled_and_translated_fast(int x_offset, int y_offset, int width, int height, float scale,
                                             bool centre) const;
    image_unified translated(int dx, int dy, pixel_type fill) const;

    void fill(pixel_type value);
    void pack(plane const& red, plane const& green);
    void pack(plane const& red, plane const& green, plane const& blue);
    void unpack_rg(plane& red, plane& green) const;
    void unpack_rgb(plane& red, plane& green, plane& blue) const;

    void correct_orientation(int code, bool keep_state);

    // Display images only (image_average_color.cpp): the mean red, green and
    // blue of all pixels, alpha 255; opaque black for an empty image.
    pixel_argb average_color() const;

    // Filters (image_filters.cpp): box blur, blur of transparent
    // neighbourhoods, shrink from transparent edges; in place.
    void blur_box(int r, bool rows, bool columns, int passes);
    void blur_transparent_adjacent(int r);
    void shrink_from_transparent(int r);

    // Tone (image_tone.cpp): every colour channel raised to the power g
    // (alpha kept), and a levels stretch that clips percent of the pixels at
    // each end.
    void gamma(float g);
    void adjust_black_white(float percent);

    // Drawing in place, on the caller's thread (image_drawing*.cpp). The plain
    // line sets the pixels of a one-pixel line; the extended one paints a soft
    // stroke of the given radius and hardness and continues the segment that
    // ran from (previous_x, previous_y) to (x0, y0) without a darker joint
    // ((0, 0): no previous segment; a negative previous radius or hardness:
    // this segment's). 4-byte pixels need 32-bit images.
    void draw_line(int x0, int y0, int x1, int y1, pixel_type colour);
    void draw_line(int x0, int y0, int x1, int y1, pixel_type colour, float radius, float hardness, int previous_x,
                   int previous_y, float previous_radius, float previous_hardness, bool linear_blend);
    // Each segment a soft stroke composited over the image; closed adds the
    // segment from the last point to the first.
    void draw_path(std::vector<point_2d> const& points, pixel_type colour, float radius, float hardness, bool closed);
    // Even-odd fill without anti-aliasing; returns the number of pixels written.
    int draw_polygon(std::vector<point_2d> const& points, pixel_type colour, bool alpha_only);
    // FreeImage images only: the rectangle, edges included, cut to the image.
    void draw_rect(QRect const& rect, pixel_argb colour);

    // A copy turned by angle degrees (clockwise on screen) about the centre,
    // on a canvas of the same size (image_rotated.cpp).
    image_unified rotated(float angle, bool interpolate, wrap_mode mode) const;
    // The tilt in degrees of the bright structure inside rect (null: the whole
    // image) away from the vertical (image_rotation_estimate.cpp).
    float correct_rotation(QRect rect) const;
    // Stack blur of 4-byte pixels in place (image_stack_blur.cpp).
    void blur(int radius);
    // A soft shadow under the opaque content of a 32-bit image, in place; mask
    // receives the shadow values (image_shadow.cpp, with the filters it uses).
    void shadow_artificial(float strength, float shadow_blur, float cutout_blur, float cutout_offset,
                           float cutout_spread, plane& mask);

    // The pixels exactly as they lie in memory as a PNG file of the fast
    // encoder, without profile (image_fpng_memory.cpp); an empty block when
    // the pixel size has no PNG form. The load replaces the pixel store and
    // returns whether the block decoded.
    memory_plain<char> save_to_memory_fpng() const;
    bool load_from_memory_fpng(memory_plain<char> const& block);

    // Loads a file: is_jpeg and is_tiff from the suffix, then load().
    image_unified(QString const& path, image_load_options options);
    // Decodes the file with its metadata read through ExifTool (unless
    // skipped or a resource path) and, as asked, its orientation corrected.
    bool load(QString const& path, image_load_options options);
    // Encodes into path, then writes the tags through ExifTool unless skipped.
    // False when nothing was written; true also when ExifTool failed, which
    // metadata_failed (when given) tells.
    bool save(QString const& path, QString const& format, int quality, save_libraries library,
        image_save_options options, bool* metadata_failed = nullptr) const;
    // The pixel store's own load and save stay reachable.
    template <typename... Args, typename I = Impl>
    auto load(Args&&... args) -> decltype(std::declval<I&>().load(std::forward<Args>(args)...))
    {
        return I::load(std::forward<Args>(args)...);
    }
    template <typename... Args, typename I = Impl>
    auto save(Args&&... args) const -> decltype(std::declval<I const&>().save(std::forward<Args>(args)...))
    {
        return I::save(std::forward<Args>(args)...);
    }
};

// The correct_orientation code for ExifTool's text of the Orientation tag
// ("Rotate 90 CW" gives 8); none for the normal orientation or other texts.
std::optional<int> orientation_code_from_text(QString const& value);

// The band position of the pixel-range runner: the pixel it stands on, pixel
// (0, 0) of the image, and the image width in pixels.
template <typename Impl>
class unified_pixel_iterator
{
public:
    unified_pixel_iterator() = default;
    unified_pixel_iterator(std::uint8_t* element, std::uint8_t* origin, int width)
        : element(element), origin(origin), width(width)
    {
    }
    bool operator==(unified_pixel_iterator const& o) const { return element == o.element; }
    bool operator!=(unified_pixel_iterator const& o) const { return element != o.element; }

    std::uint8_t* element = nullptr;
    std::uint8_t* origin = nullptr;
    int width = 0;
};

// Bytes from one row to the next, padding included.
inline std::int64_t row_pitch(image_freeimage const& image) { return image.bytes_per_line(); }
inline std::int64_t row_pitch(image_crossbreed const& image) { return image.bytesPerLine(); }
template <int N>
std::int64_t row_pitch(image_simple<N, unsigned char> const& image)
{
    return image.bytes_per_line();
}
inline std::uint8_t* first_byte(image_freeimage const& image) { return image.data(); }
inline std::uint8_t* first_byte(image_crossbreed const& image)
{
    return const_cast<std::uint8_t*>(image.constBits());
}
template <int N>
std::uint8_t* first_byte(image_simple<N, unsigned char> const& image)
{
    return image.data();
}

// Used by the pixel-range runner: the first pixel of a row (row == height is
// one past the last row) and its byte distance from pixel (0, 0).
template <typename Impl>
unified_pixel_iterator<Impl> pixel_range_iterator(image_unified<Impl>& image, int row)
{
    std::uint8_t* origin = first_byte(image);
    return {origin ? origin + row * row_pitch(image) : nullptr, origin, image.width()};
}
template <typename Impl>
unsigned int pixel_range_offset(image_unified<Impl> const& image, int row)
{
    return static_cast<unsigned int>(row * row_pitch(image));
}

// One save and load per pixel store (image_fpng_memory.cpp).
template <>
memory_plain<char> image_unified<image_freeimage>::save_to_memory_fpng() const;
template <>
bool image_unified<image_freeimage>::load_from_memory_fpng(memory_plain<char> const& block);
template <>
memory_plain<char> image_unified<image_crossbreed>::save_to_memory_fpng() const;
template <>
bool image_unified<image_crossbreed>::load_from_memory_fpng(memory_plain<char> const& block);
template <>
memory_plain<char> image_unified<image_simple<1, unsigned char>>::save_to_memory_fpng() const;
template <>
bool image_unified<image_simple<1, unsigned char>>::load_from_memory_fpng(memory_plain<char> const& block);
template <>
memory_plain<char> image_unified<image_simple<3, unsigned char>>::save_to_memory_fpng() const;
template <>
bool image_unified<image_simple<3, unsigned char>>::load_from_memory_fpng(memory_plain<char> const& block);
template <>
memory_plain<char> image_unified<image_simple<4, unsigned char>>::save_to_memory_fpng() const;
template <>
bool image_unified<image_simple<4, unsigned char>>::load_from_memory_fpng(memory_plain<char> const& block);

template <>
pixel_argb image_unified<image_crossbreed>::average_color() const;

using image_simple_1 = image_unified<image_simple<1, unsigned char>>;
using image_simple_3 = image_unified<image_simple<3, unsigned char>>;
using image_simple_4 = image_unified<image_simple<4, unsigned char>>;

} // namespace tl

Q_DECLARE_METATYPE(tl::image_unified<tl::image_freeimage>)
Q_DECLARE_METATYPE(tl::image_unified<tl::image_crossbreed>)
