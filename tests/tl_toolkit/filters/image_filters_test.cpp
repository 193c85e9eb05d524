/*
 * Runs the image filters on plain, FreeImage and display containers and compares pixel bytes, so
 * that a result depending on the container or the instruction set shows up as a difference.
 * Refusals are compared as text: the member functions throw an exception for an unsuitable pixel
 * size, while the templates called directly raise an assertion. The comparisons begin with equal
 * pixels, let the filters work in place on separate copies and read the pixels back as packed
 * rows. The instruction set is global state, so tests that force one do it through a scope object
 * that undoes it.
 */
#include "tl_toolkit/image_test_support.h"

#include "tl/core/exception.h"
#include "tl/filters/filter_planes.h"
#include "tl/filters/image_filters.h"
#include "tl/core/threaded_process.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>

// Named, not anonymous: test sources are compiled together in batches.
namespace image_filters_test {
using namespace image_test;

// Leaving the scope goes back to automatic, not to the set in force before, so a nested object
// would end the effect of the outer one.
struct ForcedSet
{
    explicit ForcedSet(tl::filter_instruction_set s) { tl::force_filter_instruction_set(s); }
    ~ForcedSet() { tl::force_filter_instruction_set(tl::filter_instruction_set::automatic); }
};

// Returns an empty string when f finishes normally. Other exception types pass through and are
// reported by GoogleTest.
template <typename F>
std::string exception_of(F f)
{
    try {
        f();
    } catch (tl::exception const& e) {
        return e.what();
    }
    return {};
}

tl::image_unified<tl::image_crossbreed> display(QImage::Format format, int w = 6, int h = 5)
{
    QImage image(w, h, format);
    // QImage leaves new pixels uninitialised, so they are cleared to have the same content on
    // every run.
    image.fill(0);
    return tl::image_unified<tl::image_crossbreed>(image);
}

tl::image_unified<tl::image_freeimage> freeimage_of_bytes(int bytes_per_pixel)
{
    auto image = freeimage_32(6, 5, 3);
    image.set_bytes_per_pixel(bytes_per_pixel);
    return image;
}


TEST(ImageFilters, EntriesRefuseUnsupportedSizes)
{
    std::string const box = "ERROR: box blur currently only available for a bpp of 1 or 4.";
    std::string const ramp = "ERROR: blur_transparent_adjacent currently only available for a bpp of 4.";
    std::string const shrink = "ERROR: shrink_from_transparent currently only available for a bpp of 1.";

    // Mono has one bit, RGB16 two bytes and the third image eight bytes a pixel, so none has a
    // size of 1 or 4. The radius must be at least 1 here, as a smaller one returns before the size
    // is checked.
    auto mono = display(QImage::Format_Mono);
    EXPECT_EQ(exception_of([&] { mono.blur_box(2, true, true, 1); }), box);
    auto rgb16 = display(QImage::Format_RGB16);
    EXPECT_EQ(exception_of([&] { rgb16.blur_box(2, true, true, 1); }), box);
    auto rgba16 = freeimage_of_bytes(8);
    EXPECT_EQ(exception_of([&] { rgba16.blur_box(2, true, true, 1); }), box);

    auto rgb24 = freeimage_of_bytes(3);
    EXPECT_EQ(exception_of([&] { rgb24.blur_transparent_adjacent(1); }), ramp);
    // An image without pixels gets the same text as a wrong depth, both here and from the shrink
    // below.
    tl::image_unified<tl::image_crossbreed> null_display;
    EXPECT_EQ(exception_of([&] { null_display.blur_transparent_adjacent(1); }), ramp);
    tl::image_unified<tl::image_freeimage> no_bitmap;
    EXPECT_EQ(exception_of([&] { no_bitmap.blur_transparent_adjacent(1); }), ramp);

    tl::image_unified<tl::image_simple<4, unsigned char>> plain4(4, 4, true);
    EXPECT_EQ(exception_of([&] { plain4.shrink_from_transparent(1); }), shrink);
    auto bitmap32 = freeimage_32(4, 4, 1);
    EXPECT_EQ(exception_of([&] { bitmap32.shrink_from_transparent(1); }), shrink);
    EXPECT_EQ(exception_of([&] { null_display.shrink_from_transparent(1); }), shrink);
    EXPECT_EQ(exception_of([&] { no_bitmap.shrink_from_transparent(1); }), shrink);

    // Radius below 1: nothing is checked, nothing happens.
    EXPECT_EQ(exception_of([&] { mono.blur_box(0, true, true, 1); }), "");
    EXPECT_EQ(exception_of([&] { plain4.shrink_from_transparent(0); }), "");
    // The radius is 3, so this is not the early return: the box blur accepts an image without a
    // bitmap, which the other two entries refuse above.
    EXPECT_EQ(exception_of([&] { no_bitmap.blur_box(3, true, true, 1); }), "");
}

TEST(ImageFilters, OneByteImagesLeftAloneWhereTheEntrySaysSo)
{
    auto grey = display(QImage::Format_Grayscale8, 7, 5);
    noise(grey, 4, 1);
    auto const before = pixels_of(grey);
    grey.blur_box(2, true, true, 1);
    grey.blur_transparent_adjacent(2);
    grey.shrink_from_transparent(2);
    EXPECT_EQ(pixels_of(grey), before);

    // Just the box blur is checked on this bitmap; the other two filters are compared with a plain
    // mask in PaddedEightBitBitmapMatchesThePlainMask.
    auto bitmap8 = freeimage_8(7, 5, 4);
    auto const before8 = pixels_of(bitmap8);
    bitmap8.blur_box(2, true, true, 1);
    EXPECT_EQ(pixels_of(bitmap8), before8);

    // Nothing is compared here: the test passes if a radius of 3 on an image of no pixels comes
    // back without an exception.
    tl::image_unified<tl::image_simple<1, unsigned char>> empty(0, 0, false);
    empty.blur_box(3, true, true, 1);
    empty.blur_transparent_adjacent(3);
    empty.shrink_from_transparent(3);
}

TEST(ImageFilters, TemplatesAssertThePixelSize)
{
    auto bitmap8 = freeimage_8(4, 4, 1);
    std::string const text = assertion_of([&] { tl::blur_box_bpp4(bitmap8, 1, true, true, 1); });
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(text.rfind("assert \"img.bytes_per_pixel()==4\" failed at tl_toolkit/tl/image_simple:", 0), 0u) << text;
    // The full signature is compared, so a changed parameter type or namespace needs a changed
    // string here.
    EXPECT_NE(text.find(" in void tl::blur_box_bpp4(tl::image_unified<tl::image_freeimage> &, int, bool, bool, int)\n"),
              std::string::npos)
        << text;
    auto bitmap32 = freeimage_32(4, 4, 1);
    EXPECT_NE(assertion_of([&] { tl::shrink_from_transparent_bpp1(bitmap32, 1); })
                  .find("void tl::shrink_from_transparent_bpp1(tl::image_unified<tl::image_freeimage> &, int)"),
              std::string::npos);
}

TEST(ImageFilters, KindsAgreeWithEachOtherAndWithPlanes)
{
    int const w = 45, h = 21;
    auto bitmap = freeimage_32(w, h, 9);
    tl::image_unified<tl::image_crossbreed> shown(w, h, false);
    tl::image_unified<tl::image_simple<4, unsigned char>> plain(w, h, false);
    auto const bytes = pixels_of(bitmap);
    for (int y = 0; y < h; ++y) {
        // The saved bytes have no row padding, so row y starts at y * w * 4, for example row 2 at
        // 2 * 45 * 4 = 360. The target goes through row_of because a container may pad its rows.
        std::memcpy(row_of(shown, y), bytes.data() + y * w * 4, size_t(w) * 4);
        std::memcpy(row_of(plain, y), bytes.data() + y * w * 4, size_t(w) * 4);
    }
    // A second display image sharing the pixels must not see the blur.
    QImage const shared = shown;
    bitmap.blur_box(3, true, true, 2);
    shown.blur_box(3, true, true, 2);
    plain.blur_box(3, true, true, 2);
    EXPECT_EQ(pixels_of(shown), pixels_of(bitmap));
    EXPECT_EQ(pixels_of(plain), pixels_of(bitmap));
    // Without this the comparisons above would also pass if none of the blurs did anything.
    EXPECT_NE(pixels_of(bitmap), bytes);
    EXPECT_EQ(std::memcmp(shared.constBits(), bytes.data(), bytes.size()), 0);

    // Works on the blurred images, which the checks above have found equal, so a difference below
    // comes from this filter.
    bitmap.blur_transparent_adjacent(2);
    shown.blur_transparent_adjacent(2);
    plain.blur_transparent_adjacent(2);
    EXPECT_EQ(pixels_of(shown), pixels_of(bitmap));
    EXPECT_EQ(pixels_of(plain), pixels_of(bitmap));
}

TEST(ImageFilters, PaddedEightBitBitmapMatchesThePlainMask)
{
    for (auto set : {tl::filter_instruction_set::scalar, tl::filter_instruction_set::sse2, tl::filter_instruction_set::avx2})
        for (int w : {13, 37, 70}) {
            ForcedSet forced(set);
            auto bitmap = freeimage_8(w, 19, unsigned(w));
            for (int y = 0; y < 19; ++y)
                for (int x = 0; x < w; ++x)
                    row_of(bitmap, y)[x] = row_of(bitmap, y)[x] < 20 ? 0 : row_of(bitmap, y)[x];
            tl::image_unified<tl::image_simple<1, unsigned char>> mask(w, 19, false);
            auto const bytes = pixels_of(bitmap);
            // One copy fills all 19 rows, since neither side has gaps. The bitmap's own rows are
            // padded to a multiple of four bytes: 13 pixels take 16 bytes, 37 take 40 and 70 take
            // 72.
            std::memcpy(mask.data_row(0), bytes.data(), bytes.size());
            // Copied before the shrink changes the originals, so both filters start from the same
            // noise.
            auto blurred = bitmap;
            auto blurred_mask = mask;

            bitmap.shrink_from_transparent(1);
            mask.shrink_from_transparent(1);
            EXPECT_EQ(pixels_of(bitmap), pixels_of(mask)) << w;

            blurred.blur_transparent_adjacent(2);
            blurred_mask.blur_transparent_adjacent(2);
            EXPECT_EQ(pixels_of(blurred), pixels_of(blurred_mask)) << w;
        }
}

TEST(ImageFilters, NamedKernelsGiveTheSameResult)
{
    auto base = freeimage_32(70, 33, 5);
    auto a = base, b = base, c = base;
    tl::blur_box_bpp4_sse2_freeimage(a, 4, true, true, 1);
    tl::blur_box_bpp4_avx2_freeimage(b, 4, true, true, 1);
    {
        ForcedSet forced(tl::filter_instruction_set::scalar);
        tl::blur_box_bpp4(c, 4, true, true, 1);
    }
    EXPECT_EQ(pixels_of(a), pixels_of(c));
    EXPECT_EQ(pixels_of(b), pixels_of(c));

    auto d = base, e = base;
    // No scalar reference is used here: at four bytes a pixel these two differently named kernels
    // must give equal pixels for the same radius.
    tl::shrink_from_transparent_bpp4_avx2_freeimage(d, 3);
    tl::blur_transparent_adjacent_bpp4_sse2_freeimage(e, 3);
    EXPECT_EQ(pixels_of(d), pixels_of(e));
}

TEST(ImageFilters, BandRunnerFormsOnRealContainers)
{
    // The single-band display form and the pixel-range form over a plain mask.
    std::atomic<int> bands{0};
    // A band counts only if it has the full 20 rows. Two bands of 10 would leave the sum at 0 and
    // two full ones would make it 2, so 1 means a single call over the whole rectangle.
    tl::image_threaded_process<tl::image_crossbreed, 1>(QRect(0, 0, 30, 20), [&](QRect r) { bands += r.height() == 20; }, false);
    EXPECT_EQ(bands, 1);

    worker_count four(4);
    tl::image_unified<tl::image_simple<1, unsigned char>> m(5, 10, true);
    tl::image_threaded_process<tl::image_simple<1, unsigned char>, 0>(
        m, [](tl::image_unified<tl::image_simple<1, unsigned char>>&, tl::unified_pixel_iterator<tl::image_simple<1, unsigned char>> b,
              tl::unified_pixel_iterator<tl::image_simple<1, unsigned char>> e, unsigned offset) {
            // Each pixel records the offset of its band. The range runs straight across row ends,
            // as plain rows have no padding, and offsets in this image of 50 pixels fit a byte.
            for (std::uint8_t* p = b.element; p != e.element; ++p)
                *p = std::uint8_t(offset);
        });
    EXPECT_EQ(m.data_row(0)[0], 0);
    // The offset is the index of the band's first pixel. At 5 pixels a row, 10 means a band from
    // row 2 and 30 one from row 6, which fits 10 / 4 = 2 rows for a band and the remaining 4 rows
    // for the last.
    EXPECT_EQ(m.data_row(3)[4], 10);
    EXPECT_EQ(m.data_row(9)[4], 30);
}

} // namespace image_filters_test
