/*
 * Runs box blur, transparency blur and shrink in place on four image types, by turning the image
 * into a plain plane of pixels for the plane filters. Control goes from a member function, which
 * drops or rejects what it does not handle, to a free template that checks the pixel size, then to
 * a helper that makes the plane and names the timer. That path takes the kernel set in force at
 * the time of the call, while the functions with sse2 or avx2 in their names start at the helpers
 * and ask for their own set.
 */
#include "tl/filters/image_filters.h"

#include "tl/core/exception.h"
#include "tl/filters/filter_planes.h"

namespace tl {

namespace {

// The pixel rows of an image as the kernels see them. A display image is
// detached here, on the calling thread, so the bands write its own pixels.
template <typename Impl>
pixel_plane plane_of(image_unified<Impl>& img)
{
    return {first_byte(img), img.width(), img.height(), std::ptrdiff_t(row_pitch(img))};
}
template <>
pixel_plane plane_of(image_unified<image_crossbreed>& img)
{
    // A null image keeps a null data pointer, which the plane filters turn away before they touch
    // a row.
    std::uint8_t* bits = img.isNull() ? nullptr : img.bits();
    // Qt may pad its scan lines to four bytes: an 8-bit image 5 pixels wide then has a stride of
    // 8, so the stride can't be derived from the width.
    return {bits, img.width(), img.height(), std::ptrdiff_t(img.bytesPerLine())};
}

template <typename Impl>
int pixel_size(image_unified<Impl> const& img)
{
    return img.bytes_per_pixel();
}
// Integer division gives whole bytes: depth 32 gives 4, 24 gives 3, and a depth of 1 gives 0,
// which fails each size check below.
template <>
int pixel_size(image_unified<image_crossbreed> const& img)
{
    return img.depth() / 8;
}

// The function text of the size assertions.
template <typename Impl>
char const* kind_text();
// The primary template has no body, so an image type needs a specialization here before the
// checked templates can be built for it.
template <>
char const* kind_text<image_simple<1, unsigned char>>() { return "tl::image_unified<tl::image_simple<1>> &"; }
template <>
char const* kind_text<image_simple<4, unsigned char>>() { return "tl::image_unified<tl::image_simple<4>> &"; }
template <>
char const* kind_text<image_crossbreed>() { return "tl::image_unified<tl::image_crossbreed> &"; }
template <>
char const* kind_text<image_freeimage>() { return "tl::image_unified<tl::image_freeimage> &"; }

// The line comes in as a parameter because __LINE__ used in here would give the same number for
// each check.
template <typename Impl>
void check_size(image_unified<Impl> const& img, bool ok, char const* function, char const* arguments,
                char const* expression, int line)
{
    // Built on each call, also when ok is true. The arguments text follows the image parameter
    // directly, so it has to begin with a comma. The local string keeps the c_str() pointer valid
    // during the call below.
    std::string const text = std::string("void tl::") + function + "(" + kind_text<Impl>() + arguments + ")";
    check_assertion(ok, "tl_toolkit/tl/image_simple", line, text.c_str(), expression);
}

// Looked up anew for each filter call, so a change of the active instruction set takes effect from
// the next call on.
filter_kernel_set const& chosen() { return filter_kernels(); }
// This is a request, not a guarantee: on a processor without the set, another one is returned, so
// the functions named after a set can still be called there.
filter_kernel_set const& sse2() { return filter_kernels_for(filter_instruction_set::sse2); }
filter_kernel_set const& avx2() { return filter_kernels_for(filter_instruction_set::avx2); }

// bpp has to be the image's real pixel size, since the kernels and the temporary's row length
// (width * bpp) are chosen from it and the plane itself does not carry it. With passes at 0 or
// below the image stays as it is.
template <typename Impl>
void box(image_unified<Impl>& img, int bpp, int r, bool rows, bool columns, int passes, filter_kernel_set const& k)
{
    blur_box_plane(plane_of(img), bpp, r, rows, columns, passes, bpp == 1 ? "blur_box_bpp1 total blur" : "blur_box_bpp4 total blur", k);
}

// shrink_name changes only the label of the timer; the passes and kernels are the same either way.
template <typename Impl>
void transparent(image_unified<Impl>& img, int bpp, int r, filter_kernel_set const& k, bool shrink_name = false)
{
    char const* name = shrink_name ? (bpp == 1 ? "shrink_from_transparent_bpp1 total shrink" : "shrink_from_transparent_bpp4 total shrink")
                                   : (bpp == 1 ? "blur_transparent_adjacent_bpp1 total blur" : "blur_transparent_adjacent_bpp4 total blur");
    blur_transparent_adjacent_plane(plane_of(img), bpp, r, name, k);
}

// For one byte per pixel only. The plane filter works in a single pass up to radius 16 if the set
// has both kernels for it, and otherwise goes through a temporary plane, so time and memory use
// can jump between r = 16 and r = 17.
template <typename Impl>
void shrink(image_unified<Impl>& img, int r, filter_kernel_set const& k)
{
    shrink_from_transparent_plane(plane_of(img), r, "shrink_from_transparent_bpp1 total shrink", k);
}

} // namespace

// --- templates ---------------------------------------------------------------

template <typename Impl>
void blur_box_bpp1(image_unified<Impl>& img, int r, bool rows, bool columns, int passes)
{
    // The measured size is handed on, unlike in the templates below, which pass a constant: a
    // 4-byte image would get the 4-byte kernels and timer name here.
    int const bpp = pixel_size(img);
    check_size(img, bpp == 1 || bpp == 4, "blur_box_bpp1", ", int, bool, bool, int",
               "img.bytes_per_pixel()==1||img.bytes_per_pixel()==4", __LINE__);
    if (r > 0)
        box(img, bpp, r, rows, columns, passes, chosen());
}

template <typename Impl>
void blur_box_bpp4(image_unified<Impl>& img, int r, bool rows, bool columns, int passes)
{
    // The check comes before the radius test, so a wrong pixel size reaches check_assertion even
    // when r is 0 and there is nothing to blur.
    check_size(img, pixel_size(img) == 4, "blur_box_bpp4", ", int, bool, bool, int", "img.bytes_per_pixel()==4", __LINE__);
    if (r > 0)
        box(img, 4, r, rows, columns, passes, chosen());
}

template <typename Impl>
void blur_transparent_adjacent_bpp1(image_unified<Impl>& img, int r)
{
    check_size(img, pixel_size(img) == 1, "blur_transparent_adjacent_bpp1", ", int", "img.bytes_per_pixel()==1", __LINE__);
    if (r > 0)
        transparent(img, 1, r, chosen());
}

template <typename Impl>
void blur_transparent_adjacent_bpp4(image_unified<Impl>& img, int r)
{
    check_size(img, pixel_size(img) == 4, "blur_transparent_adjacent_bpp4", ", int", "img.bytes_per_pixel()==4", __LINE__);
    if (r > 0)
        transparent(img, 4, r, chosen());
}

template <typename Impl>
void shrink_from_transparent_bpp1(image_unified<Impl>& img, int r)
{
    check_size(img, pixel_size(img) == 1, "shrink_from_transparent_bpp1", ", int", "img.bytes_per_pixel()==1", __LINE__);
    if (r > 0)
        shrink(img, r, chosen());
}

template <typename Impl>
void shrink_from_transparent_bpp4(image_unified<Impl>& img, int r)
{
    // Four-byte images take the route of blur_transparent_adjacent_bpp4, under a shrink timer
    // name; the row minima kernels are used for one-byte images only.
    check_size(img, pixel_size(img) == 4, "shrink_from_transparent_bpp4", ", int", "img.bytes_per_pixel()==4", __LINE__);
    if (r > 0)
        transparent(img, 4, r, chosen(), true);
}

// The template bodies are visible only in this source file, so other files can link just the
// combinations instantiated here. A new pairing of filter and image type needs its own line.
template void blur_box_bpp1(image_unified_simple1&, int, bool, bool, int);
template void blur_box_bpp4(image_unified_simple4&, int, bool, bool, int);
template void blur_box_bpp4(image_unified_crossbreed&, int, bool, bool, int);
template void blur_box_bpp4(image_unified_freeimage&, int, bool, bool, int);
template void blur_transparent_adjacent_bpp1(image_unified_simple1&, int);
template void blur_transparent_adjacent_bpp1(image_unified_freeimage&, int);
template void blur_transparent_adjacent_bpp4(image_unified_simple4&, int);
template void blur_transparent_adjacent_bpp4(image_unified_crossbreed&, int);
template void blur_transparent_adjacent_bpp4(image_unified_freeimage&, int);
template void shrink_from_transparent_bpp1(image_unified_simple1&, int);
template void shrink_from_transparent_bpp1(image_unified_freeimage&, int);
template void shrink_from_transparent_bpp4(image_unified_simple4&, int);
template void shrink_from_transparent_bpp4(image_unified_crossbreed&, int);
template void shrink_from_transparent_bpp4(image_unified_freeimage&, int);

// --- kernels by instruction set ------------------------------------------------

#define TL_BOX_KERNEL(name, image_type, bpp, set)                                                                       \
    void name(image_type& img, int r, bool rows, bool columns, int passes) { box(img, bpp, r, rows, columns, passes, set()); }
// These go straight to the helper, without check_size: the caller must pass an image whose pixel
// size is the bpp given in the table. A radius below 1 or an empty image is still turned away by
// the plane filter. The last macro argument is a function name, called once per filter call.
TL_BOX_KERNEL(blur_box_bpp1_sse2, image_unified_simple1, 1, sse2)
TL_BOX_KERNEL(blur_box_bpp1_avx2, image_unified_simple1, 1, avx2)
TL_BOX_KERNEL(blur_box_bpp4_sse2_simple4, image_unified_simple4, 4, sse2)
TL_BOX_KERNEL(blur_box_bpp4_avx2_simple4, image_unified_simple4, 4, avx2)
TL_BOX_KERNEL(blur_box_bpp4_sse2_crossbreed, image_unified_crossbreed, 4, sse2)
TL_BOX_KERNEL(blur_box_bpp4_avx2_crossbreed, image_unified_crossbreed, 4, avx2)
TL_BOX_KERNEL(blur_box_bpp4_sse2_freeimage, image_unified_freeimage, 4, sse2)
TL_BOX_KERNEL(blur_box_bpp4_avx2_freeimage, image_unified_freeimage, 4, avx2)
#undef TL_BOX_KERNEL

#define TL_RAMP_KERNEL(name, image_type, bpp, set, shrink_name)                                                         \
    void name(image_type& img, int r) { transparent(img, bpp, r, set(), shrink_name); }
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp1_sse2_simple1, image_unified_simple1, 1, sse2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp1_avx2_simple1, image_unified_simple1, 1, avx2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp1_sse2_freeimage, image_unified_freeimage, 1, sse2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp1_avx2_freeimage, image_unified_freeimage, 1, avx2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp4_sse2_simple4, image_unified_simple4, 4, sse2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp4_avx2_simple4, image_unified_simple4, 4, avx2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp4_sse2_crossbreed, image_unified_crossbreed, 4, sse2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp4_avx2_crossbreed, image_unified_crossbreed, 4, avx2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp4_sse2_freeimage, image_unified_freeimage, 4, sse2, false)
TL_RAMP_KERNEL(blur_transparent_adjacent_bpp4_avx2_freeimage, image_unified_freeimage, 4, avx2, false)
TL_RAMP_KERNEL(shrink_from_transparent_bpp4_sse2_simple4, image_unified_simple4, 4, sse2, true)
TL_RAMP_KERNEL(shrink_from_transparent_bpp4_avx2_simple4, image_unified_simple4, 4, avx2, true)
TL_RAMP_KERNEL(shrink_from_transparent_bpp4_sse2_crossbreed, image_unified_crossbreed, 4, sse2, true)
TL_RAMP_KERNEL(shrink_from_transparent_bpp4_avx2_crossbreed, image_unified_crossbreed, 4, avx2, true)
TL_RAMP_KERNEL(shrink_from_transparent_bpp4_sse2_freeimage, image_unified_freeimage, 4, sse2, true)
TL_RAMP_KERNEL(shrink_from_transparent_bpp4_avx2_freeimage, image_unified_freeimage, 4, avx2, true)
#undef TL_RAMP_KERNEL

void shrink_from_transparent_bpp1_sse2_simple1(image_unified_simple1& img, int r) { shrink(img, r, sse2()); }
// As with the macro-made functions, there is no size check, so a one-byte image is a precondition.
void shrink_from_transparent_bpp1_avx2_simple1(image_unified_simple1& img, int r) { shrink(img, r, avx2()); }
void shrink_from_transparent_bpp1_sse2_freeimage(image_unified_freeimage& img, int r) { shrink(img, r, sse2()); }
void shrink_from_transparent_bpp1_avx2_freeimage(image_unified_freeimage& img, int r) { shrink(img, r, avx2()); }

// --- entries -------------------------------------------------------------------

namespace {

// 0 no pixels, else bytes per pixel from the bit depth (8..15 -> 1, 32..39 -> 4).
int entry_size(image_unified<image_crossbreed> const& img) { return img.isNull() ? 0 : img.depth() / 8; }
// A result of 0 is handled differently by the callers: blur_box returns quietly, while
// blur_transparent_adjacent and shrink_from_transparent throw.
int entry_size(image_unified<image_freeimage> const& img) { return img.bytes_per_pixel(); }

} // namespace

template <>
void image_unified<image_simple<1, unsigned char>>::blur_box(int r, bool rows, bool columns, int passes)
{
    // Widening height() first makes the product 64-bit: 65536 x 65536 gives 4294967296, which does
    // not fit a 32-bit int. Images without pixels stop here, before the size check.
    if (r >= 1 && width() * std::int64_t(height()) > 0)
        blur_box_bpp1(*this, r, rows, columns, passes);
}

template <>
void image_unified<image_simple<4, unsigned char>>::blur_box(int r, bool rows, bool columns, int passes)
{
    if (r >= 1 && width() * std::int64_t(height()) > 0)
        blur_box_bpp4(*this, r, rows, columns, passes);
}

template <>
void image_unified<image_freeimage>::blur_box(int r, bool rows, bool columns, int passes)
{
    if (r < 1)
        return;
    int const bpp = entry_size(*this);
    // One-byte images and those without pixels come back unchanged; sizes such as 2 or 3 go on to
    // the exception.
    if (bpp == 0 || bpp == 1)
        return;
    if (bpp != 4)
        throw tl::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");
    blur_box_bpp4(*this, r, rows, columns, passes);
}

template <>
void image_unified<image_crossbreed>::blur_box(int r, bool rows, bool columns, int passes)
{
    // The null test has to come before the depth test, as a null image would otherwise not count
    // as nothing to do. A radius below 1 also returns before the depth is looked at, so it never
    // throws.
    if (r < 1 || isNull())
        return;
    int const bpp = depth() / 8;
    if (bpp == 1)
        return;
    if (bpp != 4)
        throw tl::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");
    blur_box_bpp4(*this, r, rows, columns, passes);
}

template <>
void image_unified<image_simple<1, unsigned char>>::blur_transparent_adjacent(int r)
{
    // There is no test for an empty image as in blur_box; the plane filter returns early for a
    // width or height of 0.
    if (r >= 1)
        blur_transparent_adjacent_bpp1(*this, r);
}

template <>
void image_unified<image_simple<4, unsigned char>>::blur_transparent_adjacent(int r)
{
    if (r >= 1)
        blur_transparent_adjacent_bpp4(*this, r);
}

template <>
void image_unified<image_crossbreed>::blur_transparent_adjacent(int r)
{
    if (r < 1)
        return;
    // A null image gives 0 here and so ends in the exception once r is at least 1, whereas
    // blur_box returns quietly for it.
    int const bpp = entry_size(*this);
    if (bpp == 1)
        return;
    if (bpp != 4)
        throw tl::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
    blur_transparent_adjacent_bpp4(*this, r);
}

template <>
void image_unified<image_freeimage>::blur_transparent_adjacent(int r)
{
    if (r < 1)
        return;
    // The pixel size is known only at run time for this type, so the choice between the two
    // templates is made here and their own size checks then hold.
    int const bpp = entry_size(*this);
    if (bpp == 1)
        blur_transparent_adjacent_bpp1(*this, r);
    else if (bpp == 4)
        blur_transparent_adjacent_bpp4(*this, r);
    else
        throw tl::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
}

template <>
void image_unified<image_simple<1, unsigned char>>::shrink_from_transparent(int r)
{
    if (r >= 1)
        shrink_from_transparent_bpp1(*this, r);
}

template <>
void image_unified<image_simple<4, unsigned char>>::shrink_from_transparent(int r)
{
    // Throws whatever the image holds, even if it is empty; only a radius below 1 passes. The
    // four-byte variant is reached through the free function shrink_from_transparent_bpp4.
    if (r >= 1)
        throw tl::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
}

template <>
void image_unified<image_crossbreed>::shrink_from_transparent(int r)
{
    if (r < 1)
        return;
    // One-byte images are left unchanged. Any other size throws, including the 0 of a null image,
    // so no pixels are written on any path.
    if (entry_size(*this) == 1)
        return;
    throw tl::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
}

template <>
void image_unified<image_freeimage>::shrink_from_transparent(int r)
{
    if (r < 1)
        return;
    // Four-byte images throw here, although blur_transparent_adjacent accepts them for this type.
    if (entry_size(*this) != 1)
        throw tl::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
    shrink_from_transparent_bpp1(*this, r);
}

} // namespace tl
