/*
 * Checks resizing, shifting and cutting windows out of images. Shrinking averages the covered
 * area, growing either side mixes neighbours bilinearly, and the fast forms pick single pixels.
 * Short lines from line_1 and line_4 are compared with numbers worked out by hand, and noise
 * images with slow loops such as area_line_reference that spell out the rounding. Other tests make
 * sure that worker count and instruction set do not change a byte, and that profiles, flags and
 * tags reach the result. Exact equality is the rule, so a changed rounding step in the scaling
 * fails here.
 */
#include "tl_toolkit/image_test_support.h"

#include "tl/core/exception.h"
#include "tl/core/instruction_set.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <functional>

using fi_image = tl::image_unified<tl::image_freeimage>;
using display = tl::image_unified<tl::image_crossbreed>;

namespace image_scaling_test {
using namespace image_test;

// Builds a one-byte image one pixel high, or one pixel wide if vertical is set, so the same
// numbers can test the row pass and the column pass.
tl::image_simple_1 line_1(std::vector<int> const& v, bool vertical = false)
{
    int const n = int(v.size());
    tl::image_simple_1 image(vertical ? 1 : n, vertical ? n : 1, false);
    for (int i = 0; i < n; ++i)
        image.data()[i] = std::uint8_t(v[std::size_t(i)]);
    return image;
}

// Gives the pixels row after row; for an image of several rows the expected list is simply the
// rows joined together.
std::vector<int> values_1(tl::image_simple_1 const& image)
{
    return std::vector<int>(image.data(), image.data() + image.count());
}

// A 4-byte line whose channels are v, v + 1, v + 2 and 255 - v.
tl::image_simple_4 line_4(std::vector<int> const& v)
{
    tl::image_simple_4 image(int(v.size()), 1, false);
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::uint8_t* p = image.data() + i * 4;
        p[0] = std::uint8_t(v[i]);
        // The limit keeps 255 from wrapping to 0 in the channels that add to v.
        p[1] = std::uint8_t(std::min(v[i] + 1, 255));
        p[2] = std::uint8_t(std::min(v[i] + 2, 255));
        p[3] = std::uint8_t(255 - v[i]);
    }
    return image;
}

// Each target pixel averages S / D source pixels, with parts counted by their share. Going from 6
// to 4, a target covers 1.5 pixels: the first is (100 + 50 / 2) / 1.5 = 83.3, giving 83, and the
// second is (50 / 2 + 0) / 1.5 = 16.7, giving 17. Halves go up: 10 and 11 give 11.
TEST_P(Workers, AreaAveragingExamples)
{
    struct area_case
    {
        std::vector<int> source;
        int target;
        std::vector<int> expected;
    };
    std::vector<area_case> const cases = {
        {{10, 20, 30, 40}, 2, {15, 35}},
        {{10, 11}, 1, {11}},
        {{1, 2}, 1, {2}},
        {{0, 0, 255}, 2, {0, 170}},
        {{9, 8, 7}, 3, {9, 8, 7}},
        {{100, 50, 0, 255, 255, 3}, 4, {83, 17, 255, 87}},
    };
    for (auto const& c : cases) {
        int const n = int(c.source.size());
        EXPECT_EQ(values_1(line_1(c.source).scaled_bilinear(c.target, 1)), c.expected);
        EXPECT_EQ(values_1(line_1(c.source, true).scaled_bilinear(1, c.target)), c.expected) << "columns";
        tl::image_simple_4 const wide = line_4(c.source).scaled_bilinear(c.target, 1);
        // Channel 0 of line_4 holds the plain values, so it must agree with the one-byte result.
        for (int j = 0; j < c.target; ++j)
            EXPECT_EQ(wide.data()[j * 4], c.expected[std::size_t(j)]) << n << "->" << c.target;
    }
}

// With equal sizes a target pixel covers exactly one source pixel with full weight, so nothing is
// left to round.
TEST_P(Workers, AreaToOwnSizeIsExact)
{
    fi_image image = freeimage_32(37, 23, 4);
    EXPECT_EQ(pixels_of(image.scaled_bilinear(37, 23)), pixels_of(image));
    fi_image grey = freeimage_8(13, 9, 5);
    EXPECT_EQ(pixels_of(grey.scaled_bilinear(13, 9)), pixels_of(grey));
}

// The one-byte line below goes from 4 to 8, so positions in 1/1024 pixel are x * 512 + 2 - 480.
// Column 1 lies at 34 and gives 100 * 34 / 1024 = 3; column 2 lies at 546 and gives 53. Column 0
// would lie at -478 and is held at the first pixel.
TEST_P(Workers, BilinearExamples)
{
    // Doubling 2 x 1: positions 0, 0.5, 1, 1.5; the last column repeats.
    tl::image_simple_4 const two = line_4({10, 200});
    tl::image_simple_4 const four = two.scaled_bilinear(4, 1);
    std::vector<int> firsts;
    for (int x = 0; x < 4; ++x)
        firsts.push_back(four.data()[x * 4]);
    // The second value is 105, the even mix of 10 and 200. The last position, 1.5, has no right
    // neighbour, so the last pixel is mixed with itself.
    EXPECT_EQ(firsts, (std::vector<int>{10, (10 * 128 + 200 * 128) >> 8, 200, 200}));

    fi_image square = freeimage_from({{0xff102030, 0x80405060}, {0x70a0b0c0, 0x01020304}});
    fi_image const doubled = square.scaled_bilinear(4, 4);
    EXPECT_EQ(word_at(doubled, 0, 0), word_at(square, 0, 0));
    // Result pixel (3, 3) lies at (1.5, 1.5), past the last row and column, and so repeats the
    // corner pixel.
    EXPECT_EQ(word_at(doubled, 3, 3), word_at(square, 1, 1));

    // One byte: offsets of 1/1024 pixel with (D div S) - 480.
    EXPECT_EQ(values_1(line_1({0, 100, 200, 250}).scaled_bilinear(8, 1)),
              (std::vector<int>{0, 3, 53, 103, 153, 201, 226, 250}));

    // With a single source pixel the right and lower neighbours are always missing, so a value
    // other than the pixel itself would come from outside the image.
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {40, 2}}) {
        fi_image dot = freeimage_from({{0x80402010}});
        fi_image const big = dot.scaled_bilinear(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(word_at(big, x, y), 0x80402010u);
        tl::image_simple_1 grey = line_1({77});
        for (int v : values_1(grey.scaled_bilinear(w, h)))
            ASSERT_EQ(v, 77);
    }
}

// Covers the choice between averaging and mixing, and odd target sizes. A side of zero or less
// becomes 10 for this image kind, each side by itself.
TEST_P(Workers, ModeAndSizeRules)
{
    // Growing one side while shrinking the other interpolates both.
    tl::image_simple_1 const row = line_1({0, 100, 200, 250});
    tl::image_simple_1 const tall = line_1({0, 100, 200, 250}, true);
    // Width grows from 1 to 2 while height shrinks from 4 to 2. Position 1568 is row 1 plus 544 /
    // 1024, so the value is 100 + 100 * 544 / 1024 = 153.
    tl::image_simple_1 const mixed = tall.scaled_bilinear(2, 2);
    // Rows from the 1/1024 positions 0 and 1568 (offset 0 - 480); columns repeat.
    EXPECT_EQ(values_1(mixed), (std::vector<int>{0, 0, 153, 153}));
    fi_image const zero = freeimage_32(20, 30, 1).scaled_bilinear(0, 0);
    EXPECT_EQ(zero.width(), 10);
    EXPECT_EQ(zero.height(), 10);
    fi_image const small = freeimage_32(5, 5, 1).scaled_bilinear(-3, 0);
    EXPECT_EQ(small.width(), 10);
    EXPECT_EQ(row.scaled_bilinear(3, 1).width(), 3);

    // Bilinear scaling accepts one or four bytes per pixel only. The test compares the text of the
    // assertion, so changing that condition means changing this line.
    fi_image rgb = freeimage_32(3, 3, 1);
    rgb.set_bytes_per_pixel(3);
    std::string const text = assertion_of([&] { rgb.scaled_bilinear(2, 2); });
    EXPECT_NE(text.find("assert \"bpp==1||bpp==4\" failed"), std::string::npos) << text;
}

TEST_P(Workers, ResultAttributes)
{
    fi_image plain = freeimage_32(8, 8, 2);
    plain.tags["Make"] = "cam";
    // Two flags are set and is_tiff is left off, so a result that simply switched on all flags
    // would fail too.
    plain.is_jpeg = plain.is_raw = true;
    fi_image const scaled = plain.scaled_bilinear(4, 4);
    FIICCPROFILE* block = scaled.get_icc_profile();
    ASSERT_TRUE(block && block->size);
    EXPECT_EQ(scaled.tags, plain.tags);
    EXPECT_TRUE(scaled.is_jpeg && scaled.is_raw && !scaled.is_tiff);

    // A profile that is not sRGB (gamma 1.8, other primaries) comes through
    // byte for byte: attaching sRGB to every result would fail here.
    fi_image profiled = plain;
    cmsCIExyY const white{0.3457, 0.3585, 1.0};
    cmsCIExyYTRIPLE const primaries{{0.70, 0.29, 1.0}, {0.17, 0.79, 1.0}, {0.13, 0.05, 1.0}};
    tl::cms_tone_curve const gamma(cmsBuildGamma(nullptr, 1.8));
    // The three entries borrow the same curve; gamma owns it and releases it once.
    cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
    tl::cms_profile const wide(cmsCreateRGBProfile(&white, &primaries, curves));
    ASSERT_NE(wide, nullptr);
    profiled.set_icc_profile(wide.get());
    FIICCPROFILE* b = profiled.get_icc_profile();
    ASSERT_TRUE(b && b->size);
    // Makes sure the new profile really differs from the default block; otherwise the comparison
    // at the end would prove nothing.
    ASSERT_FALSE(b->size == block->size && std::memcmp(b->data, block->data, b->size) == 0);
    // This scaling enlarges, while the one above shrinks, so both ways of scaling have to carry
    // the profile over.
    fi_image const again = profiled.scaled_bilinear(16, 16);
    FIICCPROFILE* a = again.get_icc_profile();
    ASSERT_TRUE(a && a->size);
    ASSERT_EQ(a->size, b->size);
    EXPECT_EQ(std::memcmp(a->data, b->data, a->size), 0);

    display shown(3, 3, true);
    shown.tags["x"] = "y";
    EXPECT_EQ(shown.scaled_bilinear(2, 2).tags, shown.tags);
}

// The profile and transforms are made while the bands run; both are in
// place when the result is returned, for 4-byte and 1-byte images.
TEST_P(Workers, ResultTransformsAreReadyOnReturn)
{
    fi_image plain = freeimage_32(40, 30, 3);
    // 10 x 7 takes the averaging path and 90 x 61 the mixing path; both must have finished their
    // transforms before returning.
    for (auto const& size : {std::pair<int, int>{10, 7}, std::pair<int, int>{90, 61}}) {
        fi_image const scaled = plain.scaled_bilinear(size.first, size.second);
        EXPECT_NE(scaled.icc_profile, nullptr);
        EXPECT_NE(scaled.get_icc_profile_transform(), nullptr);
        EXPECT_NE(scaled.get_icc_profile_transform_reverse(), nullptr);
        FIICCPROFILE* block = scaled.get_icc_profile();
        EXPECT_TRUE(block && block->size);
    }
    fi_image grey = plain;
    grey.convert_to_8_bits();
    fi_image const small = grey.scaled_bilinear(9, 9);
    EXPECT_NE(small.get_icc_profile_transform(), nullptr);
}

// An empty source has no pixels to read, so the result is the freshly made image in the requested
// size: four bytes per pixel for FreeImage, white for the crossbreed kind.
TEST_P(Workers, EmptySourcesKeepTheCreatedResult)
{
    fi_image none_fi;
    fi_image const created = none_fi.scaled_bilinear(2, 3);
    EXPECT_EQ(created.width(), 2);
    EXPECT_EQ(created.bytes_per_pixel(), 4);
    display none;
    display const white = none.scaled_bilinear(3, 2);
    ASSERT_EQ(white.width(), 3);
    EXPECT_EQ(white.pixel(2, 1), 0xffffffffu);
    tl::image_simple_4 nothing;
    EXPECT_EQ(nothing.scaled_bilinear(4, 4).width(), 4);
}

// Lines of 4-byte pixels 32768 or more wide used to wrap the lower-row step.
TEST_P(Workers, BilinearStaysInsideWideImages)
{
    // A row is 160000 bytes long, and the pixel count alone exceeds the 16-bit signed limit of
    // 32767. The height doubles, so result row 1 lies halfway between the two source rows: 0x10
    // and 0x30 give 0x20. Rows 2 and 3 both show the last source row.
    int const w = 40000;
    fi_image source(w, 2, false);
    for (int x = 0; x < w; ++x) {
        reinterpret_cast<std::uint32_t*>(source.data_row(0))[x] = 0x10101010;
        reinterpret_cast<std::uint32_t*>(source.data_row(1))[x] = 0x30303030;
    }
    fi_image const tall = source.scaled_bilinear(w, 4);
    for (int x = 0; x < w; x += 997) {
        EXPECT_EQ(word_at(tall, x, 0), 0x10101010u);
        EXPECT_EQ(word_at(tall, x, 1), 0x20202020u);
        EXPECT_EQ(word_at(tall, x, 2), 0x30303030u);
        EXPECT_EQ(word_at(tall, x, 3), 0x30303030u);
    }
    // Steps of 997 end at column 39880, so the last column needs its own check.
    EXPECT_EQ(word_at(tall, w - 1, 3), 0x30303030u);
}

// Enlarging one byte per pixel by more than about 480 used to read one
// column past the last.
TEST_P(Workers, ExtremeOneByteEnlargementStaysInside)
{
    fi_image grey;
    static_cast<tl::image_freeimage&>(grey) = tl::image_freeimage(4, 2, tl::pixel<1, unsigned char>(0));
    std::uint8_t const rows[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(grey.data_row(y), rows[y], 4);
    // By the (D div S) - 480 rule the shift here is 700 - 480 = 220 to the right. The last result
    // column, 2799, then lies at about 4094 + 220 = 4314, which is column 4, while the source ends
    // at column 3; it must be held there.
    fi_image const wide = grey.scaled_bilinear(4 * 700, 2);
    for (int y = 0; y < 2; ++y) {
        std::uint8_t const* row = wide.data_row(y);
        // Mixing cannot leave the range of its inputs, 10 to 80, so a byte outside that range was
        // not read from the source.
        for (int x = 0; x < wide.width(); ++x)
            ASSERT_TRUE(row[x] >= 10 && row[x] <= 80) << x;
    }
    // The last column of row 0 and, for result row 1 (source row 0.53), the
    // mix of both rows' last pixels.
    EXPECT_EQ(wide.data_row(0)[wide.width() - 1], 40);
    // The row position is 1024 + 1 - 480 = 545 of 1024, or 136 of 256 after cutting off the
    // fraction. That leaves 120 for the upper row and gives 61.
    EXPECT_EQ(wide.data_row(1)[wide.width() - 1], (40 * 120 + 80 * 136) >> 8);
    tl::image_simple_1 const dot = line_1({9});
    for (int v : values_1(dot.scaled_bilinear(1, 1500)))
        ASSERT_EQ(v, 9);
}

TEST_P(Workers, NearestNeighbourTables)
{
    fi_image const thin = freeimage_32(2, 500, 3);
    // A picture this thin is returned in its own size and not squeezed into the box.
    fi_image const same = thin.scaled_fast(100, 100);
    EXPECT_EQ(same.width(), 2);
    EXPECT_EQ(pixels_of(same), pixels_of(thin));
    EXPECT_EQ(freeimage_32(3, 3, 3).scaled_fast(0, 0).width(), 10);

    display shown(4, 4, true);
    shown.setPixel(0, 0, 0x12345678);
    // For the crossbreed kind a size of zero gives one pixel, whereas the FreeImage kind above
    // gives 10 x 10.
    display const dot = shown.scaled_fast(0, 0);
    ASSERT_EQ(dot.width(), 1);
    EXPECT_EQ(dot.pixel(0, 0), 0x12345678u);

    // 4 x 4 to 2 x 2 takes (0, 0), (2, 0), (0, 2) and (2, 2) in every kind.
    fi_image source = freeimage_32(4, 4, 8);
    tl::image_simple_4 plain(source);
    fi_image const fi_half = source.scaled_fast(2, 2);
    tl::image_simple_4 const plain_half = plain.scaled_fast(2, 2);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        // Reducing by two takes the upper left pixel of each 2 x 2 block, without averaging.
        EXPECT_EQ(word_at(fi_half, x, y), word_at(source, 2 * x, 2 * y));
        EXPECT_EQ(std::memcmp(plain_half.pixel_ptr(x, y), plain.pixel_ptr(2 * x, 2 * y), 4), 0);
    }
    fi_image const grey = freeimage_8(4, 4, 9);
    fi_image const grey_half = grey.scaled_fast(2, 2);
    EXPECT_EQ(grey_half.data_row(1)[1], grey.data_row(2)[2]);

    // Same size copies every pixel to its own place.
    fi_image const odd = freeimage_32(7, 5, 1);
    EXPECT_EQ(pixels_of(odd.scaled_fast(7, 5)), pixels_of(odd));
    fi_image const odd_grey = freeimage_8(7, 5, 1);
    EXPECT_EQ(pixels_of(odd_grey.scaled_fast(7, 5)), pixels_of(odd_grey));
    display const odd_shown = odd.to_crossbreed();
    EXPECT_EQ(pixels_of(odd_shown.scaled_fast(7, 5)), pixels_of(odd_shown));

    // Doubling a 2 x 2 plain image repeats columns and rows.
    tl::image_simple_1 two(2, 2, false);
    std::uint8_t const v[4] = {1, 2, 3, 4};
    std::memcpy(two.data(), v, 4);
    EXPECT_EQ(values_1(two.scaled_fast(4, 4)), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
}

// The form for previews gives the profiled form's pixels, size, flags and
// tags, with no profile, ICC block or transforms, whatever the source had.
TEST_P(Workers, NearestNeighbourWithoutProfileKeepsThePixels)
{
    struct fit_case
    {
        fi_image source;
        int width, height;
    };
    fi_image with_profile = freeimage_32(401, 300, 4);
    with_profile.set_icc_profile(tl::cms_profile(cmsCreate_sRGBProfile()).get());
    // The source must really have a transform; only then does its absence in the preview show that
    // it was left out.
    ASSERT_NE(with_profile.get_icc_profile_transform(), nullptr);
    with_profile.is_jpeg = true;
    with_profile.tags["Orientation"] = "Rotate 90 CW";
    // The sizes differ in shape on purpose: where scaled_fast changes or ignores the requested
    // size, the preview form has to make the same decision.
    std::vector<fit_case> const cases = {
        {with_profile, 133, 100},        // a camera picture into the tile box
        {freeimage_32(500, 375, 5), 133, 100},
        {freeimage_32(48, 32, 6), 150, 100}, // small pictures grow
        {freeimage_32(1000, 3, 7), 150, 1},  // long and thin
        {freeimage_32(7, 5, 8), 0, 0},       // no size: 10 x 10
        {freeimage_32(2, 500, 9), 1, 100},   // too thin to scale: kept
        {freeimage_32(1, 1, 10), 150, 100},
        {freeimage_8(9, 7, 11), 4, 3},
    };
    for (fit_case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.source.width()) + "x" + std::to_string(c.source.height()) + " to " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        // The profiled form is the reference, so the test compares the two forms and does not
        // repeat the size rules.
        fi_image const reference = c.source.scaled_fast(c.width, c.height);
        fi_image const preview = c.source.scaled_fast_without_profile(c.width, c.height);
        EXPECT_EQ(preview.width(), reference.width());
        EXPECT_EQ(preview.height(), reference.height());
        EXPECT_EQ(preview.bytes_per_pixel(), reference.bytes_per_pixel());
        EXPECT_EQ(pixels_of(preview), pixels_of(reference));
        EXPECT_EQ(preview.tags, c.source.tags);
        EXPECT_EQ(preview.is_jpeg, c.source.is_jpeg);
        EXPECT_EQ(preview.icc_profile, nullptr);
        FIICCPROFILE const* block = preview.get_icc_profile();
        // Either no block at all or one of size zero counts as having no profile.
        EXPECT_TRUE(!block || !block->size);
        EXPECT_EQ(preview.get_icc_profile_transform(), nullptr);
        EXPECT_EQ(preview.get_icc_profile_transform_reverse(), nullptr);
    }
}

// The signs differ between the axes: a positive first argument moves the picture left, a positive
// second one moves it down. Result (x, y) is source (x + dx, y - dy), so a shift by 2 turns
// "abcde" into "cdeFF".
TEST_P(Workers, TranslationTables)
{
    tl::pixel_argb const F(0xffeeeeee);
    // Writes the fill colour as 'F' and a source pixel as a lower-case letter from its low byte,
    // so 0 to 9 become a to j and cannot be mistaken for fill.
    auto row_of_letters = [](fi_image const& image, int y) {
        std::string s;
        for (int x = 0; x < image.width(); ++x) {
            std::uint32_t const w = word_at(image, x, y);
            s += w == 0xffeeeeee ? 'F' : char('a' + (w & 0xff));
        }
        return s;
    };
    fi_image const source = freeimage_from({{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}});
    EXPECT_EQ(row_of_letters(source.translated(2, 0, F), 0), "cdeFF");
    EXPECT_EQ(row_of_letters(source.translated(-2, 0, F), 0), "FFabc");
    fi_image const down = source.translated(0, 1, F);
    EXPECT_EQ(row_of_letters(down, 0), "FFFFF");
    EXPECT_EQ(row_of_letters(down, 1), "abcde");
    // A shift by the full width of 5 or more leaves no source pixel in view.
    EXPECT_EQ(row_of_letters(source.translated(5, 0, F), 1), "FFFFF");
    EXPECT_EQ(row_of_letters(source.translated(-9, 1, F), 1), "FFFFF");
    EXPECT_EQ(pixels_of(source.translated(0, 0, F)), pixels_of(source));
}

// Each band used to copy only rows whose source lay in the same band.
TEST_P(Workers, TranslationDoesNotDependOnBands)
{
    tl::image_simple_3 source(61, 53, false);
    noise(source, 12, 3);
    // The vertical shifts reach 20 of 53 rows, more than an eighth of the height, so with eight
    // workers source and result rows lie far apart.
    for (auto [dx, dy] : {std::pair{3, 7}, {-4, -11}, {0, 20}, {13, -1}}) {
        tl::pixel<3, unsigned char> const fill(1, 2, 3);
        tl::image_simple_3 const moved = source.translated(dx, dy, fill);
        for (int y = 0; y < 53; ++y)
            for (int x = 0; x < 61; ++x) {
                int const sx = x + dx, sy = y - dy;
                bool const inside = sx >= 0 && sy >= 0 && sx < 61 && sy < 53;
                std::uint8_t const* expected = inside ? &source.pixel_ptr(sx, sy)->v[0] : fill.v;
                ASSERT_EQ(std::memcmp(moved.pixel_ptr(x, y), expected, 3), 0) << dx << "," << dy << " at " << x << "," << y;
            }
    }
}

// The first two arguments are the window's start in the source, the next two its size, and the
// fifth is the step in source pixels per result pixel.
TEST_P(Workers, ScaledAndTranslatedWindow)
{
    tl::image_simple_1 source(4, 3, false);
    for (int i = 0; i < 12; ++i)
        source.data()[i] = std::uint8_t(i + 1);
    tl::image_simple_1 const shifted = source.scaled_and_translated_fast(1, 1, 4, 3, 1.f, false);
    EXPECT_EQ(values_1(shifted), (std::vector<int>{6, 7, 8, 0, 10, 11, 12, 0, 0, 0, 0, 0}));
    // The positions are -1, -0.5, 0, 0.5 and 1. Only -1 counts as outside and gives 0; -0.5 still
    // lands on column 0, hence three ones before the 2.
    tl::image_simple_1 const left = source.scaled_and_translated_fast(-1, 0, 5, 1, 0.5f, false);
    EXPECT_EQ(values_1(left), (std::vector<int>{0, 1, 1, 1, 2}));

    fi_image const image = freeimage_32(8, 4, 6);
    // Starting five columns left of the source leaves five empty columns, which are 0 in this
    // image kind, before the picture begins.
    fi_image const moved = image.scaled_and_translated_fast(-5, 0, 8, 4, 1.f, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(word_at(moved, x, y), 0u);
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(word_at(moved, x, y), word_at(image, x - 5, y));
    }
    // A source only two pixels wide gives opaque black here, unlike the 0 found outside the larger
    // source above.
    fi_image const tiny = freeimage_32(2, 9, 1).scaled_and_translated_fast(0, 0, 3, 3, 1.f, false);
    EXPECT_EQ(word_at(tiny, 2, 2), 0xff000000u);
    fi_image rgb = freeimage_32(4, 4, 1);
    rgb.set_bytes_per_pixel(3);
    // A pixel size that is not supported is an exception here, while scaled_bilinear answers it
    // with an assertion.
    EXPECT_THROW(rgb.scaled_and_translated_fast(0, 0, 3, 3, 1.f, false), tl::exception);
}

// Every operation gives the same bytes with one worker and with eight.
TEST(ImageBands, SameResultWithOneAndEightWorkers)
{
    fi_image const rgba = freeimage_32(203, 131, 21);
    fi_image const grey = freeimage_8(203, 131, 22);
    display const shown = rgba.to_crossbreed();
    // Each entry runs twice, so it must not change the shared sources; operations that work in
    // place are applied to a copy made inside the entry.
    std::vector<std::pair<char const*, std::function<std::vector<std::uint8_t>()>>> const ops = {
        {"area", [&] { return pixels_of(rgba.scaled_bilinear(61, 37)); }},
        {"area grey", [&] { return pixels_of(grey.scaled_bilinear(61, 37)); }},
        {"bilinear", [&] { return pixels_of(rgba.scaled_bilinear(411, 129)); }},
        {"bilinear grey", [&] { return pixels_of(grey.scaled_bilinear(411, 129)); }},
        {"bilinear display", [&] { return pixels_of(shown.scaled_bilinear(300, 300)); }},
        {"fast", [&] { return pixels_of(rgba.scaled_fast(97, 301)); }},
        {"fast grey", [&] { return pixels_of(grey.scaled_fast(97, 301)); }},
        {"fast display", [&] { return pixels_of(shown.scaled_fast(97, 301)); }},
        {"window", [&] { return pixels_of(rgba.scaled_and_translated_fast(-7, 9, 150, 150, 0.7f, false)); }},
        {"translated", [&] { return pixels_of(rgba.translated(17, -23, tl::pixel_argb(0x01020304))); }},
        {"translated display", [&] { return pixels_of(shown.translated(-5, 40, tl::pixel_argb(0))); }},
        {"copy", [&] { return pixels_of(rgba.copy(-3, 5, 150, 140, tl::pixel_argb(9))); }},
        {"rotate_90", [&] { fi_image i = rgba; i.rotate_90(); return pixels_of(i); }},
        {"rotate_270", [&] { fi_image i = rgba; i.rotate_270(); return pixels_of(i); }},
        {"rotate_180", [&] { fi_image i = rgba; i.rotate_180(); return pixels_of(i); }},
        {"flips", [&] { fi_image i = rgba; i.flip_horizontal(); i.flip_vertical(); return pixels_of(i); }},
        {"orientation display", [&] { display d = shown; d.correct_orientation(7, true); return pixels_of(d); }},
        {"fill grey", [&] { fi_image i = grey; i.fill(tl::pixel_argb(0x33)); return pixels_of(i); }},
    };
    for (auto const& [name, op] : ops) {
        std::vector<std::uint8_t> one, eight;
        {
            // The scopes keep the two settings apart: the first count is gone before the second is
            // set.
            worker_count n(1);
            one = op();
        }
        {
            worker_count n(8);
            eight = op();
        }
        EXPECT_EQ(one, eight) << name;
        // Two empty results would also be equal, so an operation that produced nothing has to be
        // caught separately.
        EXPECT_FALSE(one.empty()) << name;
    }
}

// The steps of the area averaging of one line, as written, one channel.
std::vector<std::uint8_t> area_line_reference(std::vector<std::uint8_t> const& line, int D)
{
    int const S = int(line.size());
    auto sample = [&](int k) { return float(line[std::size_t(std::min(k, S - 1))]); };
    std::vector<std::uint8_t> out;
    long g = S;
    int k = 0;
    float a = 0.f;
    for (int j = 0; j < D; ++j) {
        // Takes the source pixels that lie wholly inside the current target.
        while (g >= D) {
            a += sample(k) * 1.f;
            g -= D;
            ++k;
        }
        // The target ends inside pixel k, so only g / D of it counts. g turns negative and
        // remembers the part left over.
        if (g > 0) {
            a += sample(k) * (float(g) / float(D));
            g -= D;
        }
        // The weights collected in a add up to S / D, so this factor turns the sum into a mean.
        float const v = a * (float(D) / float(S));
        // Adds slightly less than one half before cutting off, so a value just below 0.5 is not
        // lifted to 1, while 10.5 still gives 11 because the sum rounds up in single precision.
        out.push_back(std::uint8_t(std::clamp(int(v + (v < 0 ? -0.49999997f : 0.49999997f)), 0, 255)));
        if (g != 0) {
            // The rest of pixel k opens the next target, and k moves on because the pixel is then
            // used up.
            a = sample(k) * (float(-g) / float(D));
            ++k;
        } else {
            a = 0.f;
        }
        g += S;
    }
    return out;
}

// The optimised passes against the steps as written, on noise.
TEST_P(Workers, AreaAndBilinearMatchTheSteps)
{
    int const W = 203, H = 131, w = 61, h = 37;
    tl::image_simple_4 source(W, H, false);
    noise(source, 31, 4);
    tl::image_simple_4 const reduced = source.scaled_bilinear(w, h);
    for (int c = 0; c < 4; ++c) {
        std::vector<std::vector<std::uint8_t>> mid(static_cast<std::size_t>(H));
        for (int y = 0; y < H; ++y) {
            std::vector<std::uint8_t> line;
            for (int x = 0; x < W; ++x)
                line.push_back(source.data()[(y * W + x) * 4 + c]);
            // The row pass is rounded to bytes before the column pass reads it. Keeping fractions
            // between the passes would give slightly different bytes.
            mid[std::size_t(y)] = area_line_reference(line, w);
        }
        for (int x = 0; x < w; ++x) {
            std::vector<std::uint8_t> column;
            for (int y = 0; y < H; ++y)
                column.push_back(mid[std::size_t(y)][std::size_t(x)]);
            std::vector<std::uint8_t> const expected = area_line_reference(column, h);
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(reduced.data()[(y * w + x) * 4 + c], expected[std::size_t(y)]) << x << "," << y << " c" << c;
        }
    }

    // The width grows and the height shrinks by two rows, which still selects mixing for both
    // directions.
    int const bw = 411, bh = 129;
    tl::image_simple_4 const grown = source.scaled_bilinear(bw, bh);
    float const ax = float(W) / float(bw), ay = float(H) / float(bh);
    for (int y = 0; y < bh; ++y) {
        float const yf = float(y) * ay;
        int const r = int(yf);
        // The fraction is cut, not rounded, to 1/256: row 1 lies at 131 / 129 = 1.0155, so r is 1
        // and fy is 3.
        int const fy = int((yf - float(r)) * 256);
        int const r2 = r < H - 1 ? r + 1 : r;
        for (int x = 0; x < bw; ++x) {
            float const xf = float(x) * ax;
            int const c = int(xf);
            int const fx = int((xf - float(c)) * 256);
            int const c2 = c < W - 1 ? c + 1 : c;
            for (int ch = 0; ch < 4; ++ch) {
                auto p = [&](int cc, int rr) { return int(source.data()[(rr * W + cc) * 4 + ch]); };
                // Mixes vertically first and cuts to whole numbers before mixing horizontally.
                // Swapping the directions can change the last bit.
                int const left = (p(c, r) * (256 - fy) + p(c, r2) * fy) >> 8;
                int const right = (p(c2, r) * (256 - fy) + p(c2, r2) * fy) >> 8;
                ASSERT_EQ(grown.data()[(y * bw + x) * 4 + ch], (left * (256 - fx) + right * fx) >> 8) << x << "," << y;
            }
        }
    }
}

// Area reductions by whole and uneven factors, each result band starting
// part-way through a source row, on 4-byte and 1-byte images; whole
// power-of-two factors (1 to 256 per side, down to one pixel) take the
// integer path and must give the same bytes.
TEST_P(Workers, AreaReductionsOfManyShapesMatchTheSteps)
{
    struct Case
    {
        int W, H, w, h, bpp;
    };
    // 256 x 36 to 64 x 9 is a factor of 4 on both sides and 512 x 8 to 2 x 1 uses 256 and 8, so
    // both suit the integer path. 97 to 96 is close to one but uneven and needs partial pixels.
    // The last entries do the same for one byte.
    Case const cases[] = {{240, 160, 60, 40, 4}, {97, 301, 96, 13, 4}, {333, 77, 5, 76, 4},
                          {64, 64, 64, 63, 4},   {181, 203, 17, 29, 1}, {50, 900, 7, 899, 1},
                          {256, 36, 64, 9, 4},   {68, 64, 34, 64, 4},   {512, 8, 2, 1, 4},
                          {24, 5, 24, 5, 4},     {8, 8, 1, 1, 4},       {1, 1, 1, 1, 4},
                          {64, 32, 16, 8, 1},    {33, 16, 33, 2, 1},    {256, 3, 1, 3, 1}};
    for (auto const& c : cases) {
        std::vector<std::uint8_t> source_bytes;
        std::vector<std::uint8_t> reduced_bytes;
        // Both branches end in plain byte vectors, so the comparison below does not depend on the
        // pixel type.
        if (c.bpp == 4) {
            tl::image_simple_4 source(c.W, c.H, false);
            noise(source, unsigned(c.W + c.h), 4);
            tl::image_simple_4 const reduced = source.scaled_bilinear(c.w, c.h);
            source_bytes.assign(source.data(), source.data() + std::size_t(c.W) * c.H * 4);
            reduced_bytes.assign(reduced.data(), reduced.data() + std::size_t(c.w) * c.h * 4);
        } else {
            tl::image_simple_1 source(c.W, c.H, false);
            noise(source, unsigned(c.W + c.h), 1);
            tl::image_simple_1 const reduced = source.scaled_bilinear(c.w, c.h);
            source_bytes.assign(source.data(), source.data() + std::size_t(c.W) * c.H);
            reduced_bytes.assign(reduced.data(), reduced.data() + std::size_t(c.w) * c.h);
        }
        for (int ch = 0; ch < c.bpp; ++ch) {
            std::vector<std::vector<std::uint8_t>> mid(static_cast<std::size_t>(c.H));
            for (int y = 0; y < c.H; ++y) {
                std::vector<std::uint8_t> line;
                for (int x = 0; x < c.W; ++x)
                    line.push_back(source_bytes[std::size_t((y * c.W + x) * c.bpp + ch)]);
                // As in the scaling itself, the rows are averaged and rounded first, and the
                // columns are built from those bytes.
                mid[std::size_t(y)] = area_line_reference(line, c.w);
            }
            for (int x = 0; x < c.w; ++x) {
                std::vector<std::uint8_t> column;
                for (int y = 0; y < c.H; ++y)
                    column.push_back(mid[std::size_t(y)][std::size_t(x)]);
                std::vector<std::uint8_t> const expected = area_line_reference(column, c.h);
                for (int y = 0; y < c.h; ++y)
                    ASSERT_EQ(reduced_bytes[std::size_t((y * c.w + x) * c.bpp + ch)], expected[std::size_t(y)])
                        << c.W << "x" << c.H << " -> " << c.w << "x" << c.h << " at " << x << "," << y << " c" << ch;
            }
        }
    }
}

// Each vector body of the 4-byte bilinear scaling gives the plain body's
// bytes, for widths that leave tails and for sides that shrink meanwhile.
TEST(ImageBands, BilinearKernelSetsGiveTheSameBytes)
{
    tl::image_simple_4 source(203, 131, false);
    noise(source, 77, 4);
    // Besides plain growth there are sizes with the height unchanged (405 x 131), one side
    // shrinking (1001 x 60 and 7 x 500) and growth by a single pixel (204 x 132).
    std::pair<int, int> const sizes[] = {{411, 129}, {813, 262}, {405, 131}, {1001, 60}, {7, 500}, {204, 132}};
    // The instruction set is a process-wide setting, so the helper puts it back to automatic
    // before returning; a forced set would otherwise stay in force for later tests.
    auto scaled_with = [&](tl::filter_instruction_set set) {
        tl::force_filter_instruction_set(set);
        std::vector<std::vector<std::uint8_t>> out;
        for (auto const& [w, h] : sizes) {
            tl::image_simple_4 const s = source.scaled_bilinear(w, h);
            out.emplace_back(s.data(), s.data() + std::size_t(w) * std::size_t(h) * 4);
        }
        tl::force_filter_instruction_set(tl::filter_instruction_set::automatic);
        return out;
    };
    // The scalar body is the reference that both vector bodies have to match byte for byte.
    auto const plain = scaled_with(tl::filter_instruction_set::scalar);
    EXPECT_EQ(scaled_with(tl::filter_instruction_set::sse2), plain) << "sse2";
    EXPECT_EQ(scaled_with(tl::filter_instruction_set::avx2), plain) << "avx2";
}

} // namespace image_scaling_test
