/*
 * Pins down how the plain, FreeImage and display containers store, copy and convert pixels, and
 * which extras such as tags, profile, orientation and format flags go along. Most tests build a
 * small picture with known or seeded pixels, pass it through a constructor, assignment or
 * conversion and compare single words or whole pixel blocks. Larger pictures reach the paths that
 * copy on the workers or use separate memory, with FreeImage_Clone as the reference for a full
 * copy. The out-of-memory tests share a global handler, so each of them puts back or clears what
 * it installed before its captured locals go away.
 */
#include "tl_toolkit/image_test_support.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/core/exception.h"
#include "tl/app/message_box.h"

#include <FreeImage.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>

using fi_image = tl::image_unified<tl::image_freeimage>;
using display = tl::image_unified<tl::image_crossbreed>;

namespace image_containers_test {
using namespace image_test;

// FreeImage can return a profile structure that holds no data, so the pointer alone does not prove
// that a profile is there.
bool has_icc_block(tl::image_freeimage const& image)
{
    FIICCPROFILE* block = image.get_icc_profile();
    return block && block->data && block->size;
}

TEST(PlainStore, EmptySizesHaveNoBlockAndCopyTheSame)
{
    // An image without area keeps the width and height it was given, for example 7 by 0, but has
    // no memory. A copy has to reproduce that state without reading from the null block.
    for (auto [w, h] : {std::pair{0, 5}, {7, 0}, {0, 0}}) {
        tl::image_simple_4 image(w, h, true);
        EXPECT_EQ(image.data(), nullptr);
        EXPECT_EQ(image.count(), 0);
        EXPECT_EQ(image.width(), w);
        EXPECT_EQ(image.height(), h);
        tl::image_simple_4 copy(image);
        EXPECT_EQ(copy.data(), nullptr);
        EXPECT_EQ(copy.width(), w);
    }
}

TEST(PlainStore, AlignedBlockAndDeepCopies)
{
    for (int w : {1, 3, 17, 33}) {
        tl::image_simple_3 image(w, 2, true);
        ASSERT_NE(image.data(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.data()) % 16, 0u);
        // Plain rows follow each other without padding, so one run of w * 2 * 3 bytes covers both
        // rows, 102 bytes at a width of 17.
        for (int i = 0; i < w * 2 * 3; ++i)
            EXPECT_EQ(image.data()[i], 0);
        image.tags["Make"] = "x";
        image.is_jpeg = true;
        tl::image_simple_3 copy(image);
        EXPECT_NE(copy.data(), image.data());
        EXPECT_EQ(copy.tags, image.tags);
        EXPECT_TRUE(copy.is_jpeg);
    }
    tl::image_simple<3> value(2, 3, tl::pixel<3, unsigned char>(1, 2, 3));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(value.data()[i * 3 + 0], 1);
        EXPECT_EQ(value.data()[i * 3 + 2], 3);
    }
}

TEST(FreeImageStore, EightBitFillRespectsRowPadding)
{
    tl::image_freeimage image(5, 3, tl::pixel<1, unsigned char>(7));
    ASSERT_EQ(image.bytes_per_pixel(), 1);
    // Rows are rounded up to a multiple of four bytes, so 5 pixels take 8. The fill is therefore
    // checked through data_row, as a single run over 15 bytes would land in the padding.
    EXPECT_EQ(image.bytes_per_line(), 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.data_row(y)[x], 7);
    tl::image_freeimage argb(2, 2, tl::pixel_argb(0x11223344));
    EXPECT_EQ(word_at(argb, 1, 1), 0x11223344u);
}

TEST(FreeImageStore, ProfilesOfCopiesAndAssignments)
{
    tl::image_freeimage plain(4, 4, tl::pixel_argb(0xff000000));
    tl::image_freeimage copy(plain);
    // Copy construction and assignment differ: a copy made from plain has no profile, whereas
    // assigning plain leaves the target with a profile, its block in the bitmap and a transform.
    EXPECT_EQ(copy.icc_profile, nullptr);
    EXPECT_EQ(copy.get_icc_profile_transform(), nullptr);

    tl::image_freeimage assigned(4, 4, tl::pixel_argb(0));
    assigned = plain; // same shape: rows copied in place
    EXPECT_NE(assigned.icc_profile, nullptr);
    EXPECT_TRUE(has_icc_block(assigned));
    EXPECT_NE(assigned.get_icc_profile_transform(), nullptr);
    EXPECT_EQ(word_at(assigned, 3, 3), 0xff000000u);

    tl::image_freeimage other(2, 9, false);
    other = assigned; // different shape: cloned
    EXPECT_EQ(other.width(), 4);
    EXPECT_TRUE(has_icc_block(other));

    // Once the source has a profile, copy construction does carry it over, and the reverse
    // transform can be obtained as well.
    tl::image_freeimage with_profile(assigned);
    EXPECT_NE(with_profile.icc_profile, nullptr);
    EXPECT_NE(with_profile.get_icc_profile_transform_reverse(), nullptr);
}

TEST(FreeImageStore, CopiesAndMovesStartAtOrientationOne)
{
    tl::image_freeimage source(3, 3, false);
    source.orientation = 6;
    tl::image_freeimage copy(source);
    EXPECT_EQ(copy.orientation, 1);
    tl::image_freeimage moved(std::move(copy));
    EXPECT_EQ(moved.orientation, 1);
    tl::image_freeimage target(1, 1, false);
    target.orientation = 4;
    // Assignment leaves the target's orientation alone: it stays 4 and takes neither the source's
    // 6 nor the 1 of a new copy.
    target = source;
    EXPECT_EQ(target.orientation, 4);
}

TEST(FreeImageStore, ConvertToEightBits)
{
    tl::image_freeimage image(1, 1, tl::pixel_argb::from_rgba(31, 20, 10, 0));
    image.convert_to_8_bits();
    ASSERT_EQ(image.bytes_per_pixel(), 1);
    // The grey value is the mean of the three colours in whole numbers, (31 + 20 + 10) / 3 = 20.
    // The alpha of 0 plays no part.
    EXPECT_EQ(image.data_row(0)[0], 20);

    tl::image_freeimage wide(1, 1, false);
    wide.set_bytes_per_pixel(8);
    ASSERT_EQ(wide.bytes_per_pixel(), 8);
    auto* words = reinterpret_cast<std::uint16_t*>(wide.data_row(0));
    // Eight bytes a pixel are four 16-bit words. The three colour words are set to full scale,
    // which must come out as 255.
    words[0] = words[1] = words[2] = 65535;
    wide.convert_to_8_bits();
    EXPECT_EQ(wide.data_row(0)[0], 255);

    tl::image_freeimage rgb(2, 2, false);
    rgb.set_bytes_per_pixel(3);
    std::string const text = assertion_of([&] { rgb.convert_to_8_bits(); });
    EXPECT_NE(text.find("assert \"bpp==4||bpp==8\" failed at "), std::string::npos) << text;
    EXPECT_NE(text.find("convert_to_8_bits()"), std::string::npos);

    tl::image_freeimage grey(3, 1, tl::pixel<1, unsigned char>(9));
    // An image that already has 8 bits passes through unchanged. The asserted condition names just
    // 4 and 8 bytes, so this case has to be settled before it is tested.
    grey.convert_to_8_bits();
    EXPECT_EQ(grey.data_row(0)[2], 9);
}

TEST(FreeImageStore, ClampedReadersAndAccessView)
{
    fi_image image = freeimage_32(6, 4, 3);
    // Coordinates are clamped to the image one axis at a time: in 6 by 4 pixels, (-5, 3) reads (0,
    // 3) and (8, 4) reads (5, 3). Comparing addresses shows that it is the same pixel and not just
    // an equal one.
    EXPECT_EQ(&image.get(-5, 3), &image.get(0, 3));
    EXPECT_EQ(&image.get(8, 4), &image.get(5, 3));
    EXPECT_EQ(*image.get_8bit(-1, -1), image.data_row(0)[0]);

    tl::image_freeimage empty;
    // A missing bitmap gives an empty view instead of the assertion that a one-byte image raises
    // below.
    tl::image_access<tl::pixel_argb> none = empty.to_image_access_argb32();
    EXPECT_EQ(none.pixels, nullptr);
    EXPECT_EQ(none.width, 0);
    tl::image_access<tl::pixel_argb> view = image.to_image_access_argb32();
    EXPECT_EQ(view.width, 6);
    EXPECT_EQ(view.at(2, 1).value(), word_at(image, 2, 1));

    tl::image_freeimage grey(3, 3, tl::pixel<1, unsigned char>(0));
    EXPECT_NE(assertion_of([&] { grey.to_image_access_argb32(); }).find("\"bytes_per_pixel()==4\""),
              std::string::npos);
    EXPECT_NE(assertion_of([&] { grey.get(0, 0); }).find("assert \"bpp_==4\" failed"), std::string::npos);
    std::string const text = assertion_of([&] { grey.get(0, 0); });
    std::string const function = " in pixel_argb &tl::image_freeimage::get(int, int) const\n";
    // Guards the subtraction below, which is unsigned and would wrap around if the text were
    // shorter than the signature.
    ASSERT_GE(text.size(), function.size());
    EXPECT_EQ(text.substr(text.size() - function.size()), function);
}

TEST(FreeImageStore, QImageFormats)
{
    EXPECT_EQ(tl::image_freeimage(2, 2, false).get_qimage_format(), QImage::Format_ARGB32);
    EXPECT_EQ(tl::image_freeimage(2, 2, tl::pixel<1, unsigned char>(0)).get_qimage_format(), QImage::Format_Grayscale8);
    tl::image_freeimage wide(2, 2, false);
    wide.convert_to_64_bits();
    EXPECT_EQ(wide.bytes_per_pixel(), 8);
    EXPECT_EQ(wide.get_qimage_format(), QImage::Format_Invalid);
}

TEST_P(Workers, RotateHalfTurnKeepsProfileAndMapsState)
{
    fi_image image = freeimage_32(5, 3, 7);
    // Taking the details from an image without a bitmap gives this one the sRGB profile, so there
    // is a profile block that the rotation could lose.
    image.copy_impl_details(tl::image_freeimage()); // sRGB
    fi_image const original = image;
    image.orientation = 5;
    image.rotate_180();
    // A half turn maps orientation 5 to 7, and the second one maps it back.
    EXPECT_EQ(image.orientation, 7);
    EXPECT_TRUE(has_icc_block(image));
    // Pixel (x, y) comes from (4 - x, 2 - y) in this 5 by 3 image, so (0, 0) takes (4, 2).
    EXPECT_EQ(word_at(image, 0, 0), word_at(original, 4, 2));
    EXPECT_EQ(word_at(image, 4, 0), word_at(original, 0, 2));
    image.rotate_180();
    EXPECT_EQ(image.orientation, 5);
    EXPECT_EQ(pixels_of(image), pixels_of(original));
}

TEST_P(Workers, RegionCopy)
{
    fi_image source = freeimage_32(6, 5, 11);
    source.tags["Model"] = "m";
    source.is_tiff = true;

    // A width and height of 0 ask for the whole image, and tags, format flag and profile come
    // along.
    fi_image whole = source.copy(0, 0, 0, 0, tl::pixel_argb(0));
    EXPECT_EQ(whole.width(), 6);
    EXPECT_EQ(pixels_of(whole), pixels_of(source));
    EXPECT_EQ(whole.tags, source.tags);
    EXPECT_TRUE(whole.is_tiff);
    EXPECT_TRUE(has_icc_block(whole));

    tl::pixel_argb const fill(0x80112233);
    // The region starts 2 columns left of the source and 1 row above it, so target (i, j) takes
    // source (i - 2, j - 1). The first two columns and the first row have no source pixel and get
    // the fill colour.
    fi_image corner = source.copy(-2, -1, 4, 3, fill);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            bool const inside = i >= 2 && j >= 1;
            std::uint32_t const expected = inside ? word_at(source, i - 2, j - 1) : fill.value();
            EXPECT_EQ(word_at(corner, i, j), expected) << i << "," << j;
        }

    // Touching the right and bottom edge: the per-pixel path, same pixels.
    fi_image edge = source.copy(2, 1, 4, 4, fill);
    fi_image inner = source.copy(1, 0, 4, 4, fill);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(word_at(edge, i, j), word_at(source, 2 + i, 1 + j));
            EXPECT_EQ(word_at(inner, i, j), word_at(source, 1 + i, j));
        }
}

TEST(FreeImageStore, RegionCopyOfOtherDepthsFailsCleanly)
{
    fi_image grey = freeimage_8(5, 5, 1);
    std::string const text = assertion_of([&] { grey.copy(1, 1, 2, 2, tl::pixel_argb(0)); });
    EXPECT_NE(text.find("assert \"bpp_==4\" failed at "), std::string::npos) << text;
    fi_image rgb(4, 4, false);
    rgb.set_bytes_per_pixel(3);
    EXPECT_FALSE(assertion_of([&] { rgb.copy(0, 0, 2, 2, tl::pixel_argb(0)); }).empty());
    // A region wholly outside reads nothing.
    fi_image outside = grey.copy(10, 10, 2, 2, tl::pixel_argb(0x01020304));
    EXPECT_EQ(word_at(outside, 1, 1), 0x01020304u);
}

// A copy of a large 24- or 32-bit picture is made on the workers; it carries
// everything FreeImage_Clone carries: pixels, resolution, transparency,
// background, profile, metadata and thumbnail.
TEST(FreeImageStore, LargeCopyCarriesWhatACloneCarries)
{
    for (unsigned const bpp : {24u, 32u}) {
        // 1100 by 1000 is 1.1 million pixels, enough for the copy on the workers, which starts at
        // a million.
        FIBITMAP* dib = FreeImage_Allocate(1100, 1000, int(bpp));
        for (unsigned y = 0; y < 1000; ++y) {
            BYTE* row = FreeImage_GetScanLine(dib, int(y));
            for (unsigned x = 0; x < FreeImage_GetLine(dib); ++x)
                row[x] = BYTE(x * 7 + y * 13);
        }
        FreeImage_SetDotsPerMeterX(dib, 11811);
        FreeImage_SetDotsPerMeterY(dib, 5906);
        FreeImage_SetTransparent(dib, TRUE);
        RGBQUAD background{10, 20, 30, 0};
        FreeImage_SetBackgroundColor(dib, &background);
        char profile[] = "not a real profile, bytes only";
        // The flags are set on the structure that FreeImage returns, to check that they are copied
        // along with the profile bytes.
        FreeImage_CreateICCProfile(dib, profile, long(sizeof profile))->flags = FIICC_COLOR_IS_CMYK;
        FITAG* tag = FreeImage_CreateTag();
        FreeImage_SetTagKey(tag, "Comment");
        FreeImage_SetTagType(tag, FIDT_ASCII);
        // The length of 6 counts the closing zero of the text. Type, count and length have to be
        // set before the value, because FreeImage uses them when it copies the value into the tag.
        FreeImage_SetTagCount(tag, 6);
        FreeImage_SetTagLength(tag, 6);
        FreeImage_SetTagValue(tag, "hello");
        FreeImage_SetMetadata(FIMD_COMMENTS, dib, "Comment", tag);
        // FreeImage stores its own copy of the tag in the bitmap, so this one must still be
        // deleted. The thumbnail below is copied and released in the same way.
        FreeImage_DeleteTag(tag);
        FIBITMAP* thumbnail = FreeImage_Allocate(16, 9, 24);
        FreeImage_SetThumbnail(dib, thumbnail);
        tl::freeimage_unload(thumbnail);

        tl::image_freeimage source;
        // Hands dib over to source, so the test unloads only the clone. As dib is still used
        // below, source has to stay alive and keep this bitmap until the comparisons are done.
        source.replace_bitmap(dib);
        tl::image_freeimage const copy(source);
        // The 3 by 3 target has another shape, so the assignment cannot copy rows in place and
        // must make a new bitmap.
        tl::image_freeimage assigned(3, 3, false);
        assigned = source;
        FIBITMAP* const clone = FreeImage_Clone(dib);
        for (FIBITMAP* made : {copy.bitmap, assigned.bitmap}) {
            ASSERT_NE(made, nullptr);
            ASSERT_NE(made, dib);
            EXPECT_EQ(FreeImage_GetBPP(made), bpp);
            EXPECT_EQ(FreeImage_GetRedMask(made), FreeImage_GetRedMask(clone));
            EXPECT_EQ(FreeImage_GetDotsPerMeterX(made), FreeImage_GetDotsPerMeterX(clone));
            EXPECT_EQ(FreeImage_GetDotsPerMeterY(made), FreeImage_GetDotsPerMeterY(clone));
            EXPECT_EQ(FreeImage_IsTransparent(made), FreeImage_IsTransparent(clone)) << bpp;
            EXPECT_EQ(FreeImage_GetTransparencyCount(made), FreeImage_GetTransparencyCount(clone));
            // Both start zeroed, so the byte comparison stays meaningful even if no background
            // colour is returned.
            RGBQUAD a{}, b{};
            EXPECT_EQ(FreeImage_GetBackgroundColor(made, &a), FreeImage_GetBackgroundColor(clone, &b));
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
            FIICCPROFILE const* icc = FreeImage_GetICCProfile(made);
            // The sizes must match before the bytes are compared, or memcmp could read past the
            // shorter profile.
            ASSERT_EQ(icc->size, FreeImage_GetICCProfile(clone)->size);
            EXPECT_EQ(std::memcmp(icc->data, FreeImage_GetICCProfile(clone)->data, icc->size), 0);
            EXPECT_EQ(icc->flags, FreeImage_GetICCProfile(clone)->flags);
            FITAG* comment = nullptr;
            ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, made, "Comment", &comment));
            EXPECT_STREQ(static_cast<char const*>(FreeImage_GetTagValue(comment)), "hello");
            ASSERT_NE(FreeImage_GetThumbnail(made), nullptr);
            EXPECT_EQ(FreeImage_GetWidth(FreeImage_GetThumbnail(made)), 16u);
            // Samples the first two rows, one from the middle and the last. The compared length
            // excludes the padding, whose bytes need not agree.
            for (int y : {0, 1, 517, 999})
                EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(made, y), FreeImage_GetScanLine(clone, y),
                                      FreeImage_GetLine(clone)),
                          0)
                    << bpp << " row " << y;
        }
        tl::freeimage_unload(clone);
    }
}

// From a million pixels on the rows are copied on the workers.
TEST(Conversions, LargePictureShownAsItIs)
{
    // 1031 * 1017 = 1,048,527 pixels, just above the million at which the workers take over.
    fi_image const image = freeimage_32(1031, 1017, 9);
    display const shown = image.to_crossbreed();
    ASSERT_EQ(shown.format(), QImage::Format_ARGB32);
    EXPECT_EQ(pixels_of(shown), pixels_of(image));
}

TEST(Conversions, BetweenKinds)
{
    fi_image image = freeimage_32(3, 2, 5);
    image.is_raw = true;
    display shown = image.to_crossbreed();
    ASSERT_EQ(shown.format(), QImage::Format_ARGB32);
    EXPECT_EQ(pixels_of(shown), pixels_of(image));
    // to_crossbreed does not carry the raw flag, whereas the constructor used for the way back
    // takes both flag and tags from the display image.
    EXPECT_FALSE(shown.is_raw);

    shown.tags["a"] = "b";
    shown.is_jpeg = true;
    fi_image back(shown);
    EXPECT_EQ(pixels_of(back), pixels_of(image));
    EXPECT_TRUE(back.is_jpeg);
    EXPECT_EQ(back.tags, shown.tags);

    tl::image_simple_4 plain4(image);
    EXPECT_EQ(pixels_of(plain4), pixels_of(image));
    tl::image_simple_1 plain1(image);
    EXPECT_EQ(plain1.width(), 3);
    auto const* p = image.data_row(0);
    // Four bytes become one by taking the mean of the three colour bytes, again in whole numbers.
    EXPECT_EQ(plain1.data()[0], (p[0] + p[1] + p[2]) / 3);

    try {
        // Four bytes do not convert to three directly, so the pixel size has to be reduced in a
        // FreeImage copy first, as done below.
        tl::image_simple_3 rgb(image);
        FAIL();
    } catch (tl::exception const& e) {
        EXPECT_STREQ(e.what(), "ERROR: unsupported image conversion.");
    }
    fi_image bgr = image;
    bgr.set_bytes_per_pixel(3);
    tl::image_simple_3 rgb(bgr);
    // The order of the colours is reversed on the way: the plain three-byte store starts with red,
    // the FreeImage row with blue.
    EXPECT_EQ(rgb.data()[0], p[2]);
    EXPECT_EQ(rgb.data()[2], p[0]);

    tl::image_simple_4 tall(0, 5, false);
    display none = tall.to_crossbreed();
    EXPECT_EQ(none.width(), 0);
    EXPECT_TRUE(none.isNull()); // QImage holds no image without pixels
    display white = tl::image_simple_4(1, 1, true).to_crossbreed();
    // The zeroed plain pixel keeps its alpha of 0. A display image constructed with true starts at
    // opaque black, 0xff000000, instead.
    EXPECT_EQ(white.pixel(0, 0), 0u);
}

// Display images of other depths become opaque 32-bit FreeImage pixels; the
// rows used to be copied as 4 bytes per pixel whatever the depth.
TEST(Conversions, NarrowDisplayImageToFreeImage)
{
    struct Case {
        char const* name;
        int width;
    } const cases[] = {{"small", 3}, {"one long row", 4194304}};
    // The long row takes 4194304 * 4 = 16,777,216 bytes once it is widened to four bytes a pixel,
    // four times what the grey source row holds.
    for (Case const& c : cases) {
        QImage grey(c.width, 2, QImage::Format_Grayscale8);
        ASSERT_FALSE(grey.isNull()) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.width; ++x)
                grey.scanLine(y)[x] = std::uint8_t((x + 7 * y) % 251);
        display shown(grey);
        shown.is_jpeg = true;
        ASSERT_EQ(shown.depth(), 8);
        fi_image const image(shown);
        ASSERT_EQ(image.width(), c.width) << c.name;
        ASSERT_EQ(image.height(), 2) << c.name;
        ASSERT_EQ(image.bytes_per_pixel(), 4) << c.name;
        EXPECT_TRUE(image.is_jpeg);
        for (int y = 0; y < 2; ++y)
            for (int x : {0, 1, c.width / 2, c.width - 1}) {
                std::uint32_t const v = std::uint32_t((x + 7 * y) % 251);
                // The grey value goes into all three colours under full alpha: at x = 1, y = 1 it
                // is 8, giving 0xff080808.
                EXPECT_EQ(word_at(image, x, y), 0xff000000u | v << 16 | v << 8 | v) << c.name << " " << x << "," << y;
            }
    }
}

// Large display pictures live in memory of their own (huge pages where the
// system has them) and behave as any other: copies detach, conversions work.
TEST(DisplayImage, LargePictureBehavesAsAnyOther)
{
    display big(2100, 1100, false);
    ASSERT_FALSE(big.isNull());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.constBits()) % 64, 0u);
    big.fill(0xff102030u);
    display copy(big);
    // Filling the copy must give it pixels of its own, and so must writing through the plain
    // QImage below.
    copy.fill(0u);
    EXPECT_EQ(big.pixel(2099, 1099), 0xff102030u);
    QImage shared = big;
    shared.setPixel(0, 0, 0xffffffffu);
    EXPECT_EQ(big.pixel(0, 0), 0xff102030u);
    QImage const rgb = big.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(rgb.pixel(1000, 500), 0xff102030u);
    // Replaces the large picture by a small one while copies made from it are still alive.
    // Constructing with true gives opaque black.
    big = display(3, 3, true);
    EXPECT_EQ(big.pixel(2, 2), 0xff000000u);
}

TEST(DisplayImage, OutOfMemoryReport)
{
    std::vector<std::pair<int, int>> reports;
    // The handler writes to a local vector by reference, so it must be taken out again before the
    // test returns.
    tl::set_image_out_of_memory_handler([&](int w, int h) { reports.emplace_back(w, h); });
    display empty(0, 0, false);
    // An image of 0 by 0 has no pixels either, but it does not count as a failed allocation.
    EXPECT_TRUE(reports.empty());
    // 64 TB: more than any allocator gives, a sanitizer's included (which
    // the test programs let return null instead of aborting).
    display huge(4000000, 4000000, false);
    EXPECT_TRUE(huge.isNull());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(4000000, 4000000));
    // The constructor with a fill colour reports as well, once, and must not try to fill the
    // missing pixels.
    tl::image_crossbreed filled(4000000, 4000000, tl::pixel_argb(0));
    EXPECT_EQ(reports.size(), 2u);
    tl::set_image_out_of_memory_handler(nullptr);

    display black(2, 2, true);
    EXPECT_EQ(black.pixel(1, 1), 0xff000000u);
    display copy(black);
    copy.fill(0u);
    EXPECT_EQ(black.pixel(1, 1), 0xff000000u);
}

// Without a handler the report reaches the GUI thread as a queued call, from
// the GUI thread and from a worker alike; nothing is shown where it is made.
TEST(DisplayImage, OutOfMemoryBoxIsPostedToTheGuiThread)
{
    struct Shown {
        QThread* thread;
        QString title;
    };
    std::vector<Shown> shown;
    tl::scoped_message_box_answerer answerer([&](QMessageBox& box) {
        shown.push_back({QThread::currentThread(), box.windowTitle() + "|" + box.text()});
        return QMessageBox::Ok;
    });
    // Removing the handler selects the message box path. The previous one is kept to be put back
    // at the end.
    auto const previous = tl::set_image_out_of_memory_handler(nullptr);
    // Delivers calls that are already queued, so that they are not counted in the first case.
    QCoreApplication::sendPostedEvents();

    struct Case {
        char const* name;
        bool from_worker;
    } const cases[] = {{"gui thread", false}, {"worker thread", true}};
    for (Case const& c : cases) {
        shown.clear();
        if (c.from_worker) {
            std::thread worker([] { tl::report_image_out_of_memory(123, 456); });
            // Joining first makes sure the worker's report has been posted before the queue is
            // delivered.
            worker.join();
        } else {
            tl::report_image_out_of_memory(123, 456);
        }
        // The box must still be pending at this point, even when the report was made on the GUI
        // thread itself. It appears when the posted events are sent.
        EXPECT_TRUE(shown.empty()) << c.name;
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].thread, qApp->thread()) << c.name;
        EXPECT_TRUE(shown[0].title.contains("123 x 456")) << c.name << " " << shown[0].title.toStdString();
    }
    tl::set_image_out_of_memory_handler(previous);
}

// The handler may be swapped while other threads report.
TEST(DisplayImage, OutOfMemoryHandlerSwapsWhileReporting)
{
    std::atomic<int> reports{0};
    // The same counting function is installed again and again, so a report counts whichever copy
    // it meets. A report lost during a swap would leave the total below 4 * 1000.
    auto const count = [&](int, int) { ++reports; };
    auto const previous = tl::set_image_out_of_memory_handler(count);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
                tl::report_image_out_of_memory(1, 1);
        });
    for (int i = 0; i < 1000; ++i)
        tl::set_image_out_of_memory_handler(count);
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(reports.load(), 4000);
    // Setting a handler returns the one it replaces, which must be the counting one here. This
    // happens after the joins, so no worker can still call into the local counter.
    EXPECT_TRUE(tl::set_image_out_of_memory_handler(previous));
}

// Runs the TEST_P cases of this suite with the parameters 1 and 8, so the serial and the parallel
// way must give the same pixels.
INSTANTIATE_TEST_SUITE_P(Images, Workers, ::testing::Values(1, 8), worker_name);

TEST(Conversions, ImagesAreMetaTypes)
{
    // QMetaType returns 0 for a name that is not registered. The lookup goes by text, so the names
    // must be spelled as they were registered.
    EXPECT_NE(QMetaType::type("tl::image_unified<tl::image_freeimage>"), 0);
    EXPECT_NE(QMetaType::type("tl::image_unified<tl::image_crossbreed>"), 0);
    QVariant v = QVariant::fromValue(freeimage_32(2, 2, 1));
    EXPECT_EQ(v.value<fi_image>().width(), 2);
}

TEST(PlainStore, FileConstructorsReadThroughQt)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("p.png");
    QImage argb(2, 1, QImage::Format_ARGB32);
    // PNG keeps colours and alpha without loss, so the values read back can be compared exactly.
    argb.setPixel(0, 0, qRgba(30, 20, 10, 200));
    argb.setPixel(1, 0, qRgba(255, 255, 254, 255));
    ASSERT_TRUE(argb.save(path));
    // The spaces around the path must be ignored, or the file would not be found.
    tl::image_simple<1> grey("  " + path + " ");
    ASSERT_EQ(grey.width(), 2);
    // Gives 60 / 3 = 20, and the next pixel 764 / 3 = 254 after cutting the fraction. The alpha of
    // 200 has no influence.
    EXPECT_EQ(grey.data()[0], (30 + 20 + 10) / 3);
    EXPECT_EQ(grey.data()[1], (255 + 255 + 254) / 3);
    tl::image_simple<3> rgb(path);
    // The bytes are 30, 20, 10 in red, green, blue order. The four-byte image below stores blue
    // first and ends with the alpha, 0xc8 = 200.
    EXPECT_EQ(std::memcmp(rgb.data(), "\x1e\x14\x0a", 3), 0);
    tl::image_simple<4> bgra(path);
    EXPECT_EQ(std::memcmp(bgra.data(), "\x0a\x14\x1e\xc8", 4), 0);
    // A file that does not exist leaves an image without memory and raises no exception, so
    // callers have to check data().
    tl::image_simple<4> missing(dir.filePath("none.png"));
    EXPECT_EQ(missing.data(), nullptr);
}

} // namespace image_containers_test
