/*
 * Checks mirroring, turning and orientation codes of the image classes by drawing small pictures
 * whose pixels are letters and reading the letters back. make builds an image and has
 * write_letters fill it; after the operation read_letters turns the pixels into rows of text to
 * compare with a table. A letter sits in the first byte of its pixel and the further bytes follow
 * from it, so a pixel whose bytes were mixed up fails as well. Further tests cover the orientation
 * state number, empty images, the parsing of orientation texts and who owns the pixel memory after
 * a turn.
 */
#include "tl_toolkit/image_test_support.h"
#include "tl/decoder/decoded_bitmap.h"

#include <FreeImage.h>

using fi_image = tl::image_unified<tl::image_freeimage>;

namespace image_orientation_test {
using namespace image_test;

// A small image given as rows of letters, each letter one pixel value.
struct letters
{
    std::vector<std::string> rows;
};

// The image's pixels as rows of letters (pixel value v is 'A' + v - 1).
template <typename Impl>
letters read_letters(tl::image_unified<Impl> const& image)
{
    letters out;
    int bpp = 0;
    // The crossbreed kind reports its depth in bits, the other kinds report bytes.
    if constexpr (std::is_same<Impl, tl::image_crossbreed>::value)
        bpp = image.depth() / 8;
    else
        bpp = image.bytes_per_pixel();
    std::vector<std::uint8_t> const bytes = pixels_of(image);
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            // The index counts rows without padding: in a 3-wide, 4-byte image, pixel (0, 1)
            // starts at (1 * 3 + 0) * 4 = 12.
            std::uint8_t const* p = &bytes[std::size_t((y * image.width() + x) * bpp)];
            row += char('A' + p[0] - 1);
            // The letter is taken from byte 0 alone, so the other bytes are checked against it:
            // 'C' in four bytes must read 3, 19, 35, 51.
            for (int i = 1; i < bpp; ++i)
                EXPECT_EQ(p[i], p[0] + 16 * i) << "whole pixels move";
        }
        out.rows.push_back(row);
    }
    return out;
}

// Fills the image in place and is the counterpart of read_letters. bpp must be the real pixel size
// because the row pointer is stepped by it, and l needs a letter for every pixel. The largest
// byte, 'Z' in a fourth channel, is 26 + 48 = 74, so nothing wraps.
template <typename Impl>
void write_letters(tl::image_unified<Impl>& image, letters const& l, int bpp)
{
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = row_of(image, y);
        for (int x = 0; x < image.width(); ++x)
            for (int i = 0; i < bpp; ++i)
                row[x * bpp + i] = std::uint8_t(l.rows[std::size_t(y)][std::size_t(x)] - 'A' + 1 + 16 * i);
    }
}

// Takes the height from the number of rows and the width from the first row, so there must be at
// least one row and all must be equally long. For kinds other than fi_image bpp does not choose
// the pixel size; the caller has to pass the one that fits.
template <typename Image>
Image make(letters const& l, int bpp)
{
    int const h = int(l.rows.size()), w = int(l.rows[0].size());
    Image image;
    if constexpr (std::is_same<Image, fi_image>::value) {
        // A one-byte bitmap comes from the base class constructor that takes a one-byte pixel,
        // hence the assignment to the base part; the size constructor in the other branch serves
        // the 4-byte case.
        if (bpp == 1)
            static_cast<tl::image_freeimage&>(image) = tl::image_freeimage(w, h, tl::pixel<1, unsigned char>(0));
        else
            image = fi_image(w, h, false);
    } else {
        image = Image(w, h, false);
    }
    write_letters(image, l, bpp);
    return image;
}

// One row of the table: the picture before, the code passed to correct_orientation, and the
// picture after it.
struct orientation_case
{
    std::vector<std::string> source;
    int code;
    std::vector<std::string> expected;
};

// Code 6 turns counter-clockwise: the right column C, F of the 3 x 2 picture becomes the top row.
// Code 8 turns clockwise, 5 swaps rows with columns, and 7 does so across the other diagonal.
// Codes 1 and 9 must leave the picture alone, 9 being outside the known range.
std::vector<orientation_case> const orientation_cases = {
    {{"AB"}, 2, {"BA"}},
    {{"AB"}, 8, {"A", "B"}},
    {{"AB"}, 6, {"B", "A"}},
    {{"AB"}, 5, {"A", "B"}},
    {{"AB"}, 7, {"B", "A"}},
    {{"AB", "CD"}, 3, {"DC", "BA"}},
    {{"AB", "CD"}, 4, {"CD", "AB"}},
    {{"AB", "CD"}, 5, {"AC", "BD"}},
    {{"AB", "CD"}, 7, {"DB", "CA"}},
    {{"ABC", "DEF"}, 6, {"CF", "BE", "AD"}},
    {{"ABC", "DEF"}, 8, {"DA", "EB", "FC"}},
    {{"ABC", "DEF"}, 1, {"ABC", "DEF"}},
    {{"ABC", "DEF"}, 9, {"ABC", "DEF"}},
    {{"A"}, 5, {"A"}},
    {{"A"}, 7, {"A"}},
};

// Runs the table on one image kind, then undoes codes on a larger picture. The tag set beforehand
// has to survive, since a turn may replace the pixels but not the metadata.
template <typename Image>
void check_all_codes(int bpp)
{
    for (auto const& c : orientation_cases) {
        Image image = make<Image>(letters{c.source}, bpp);
        image.tags["k"] = "v";
        image.correct_orientation(c.code, true);
        EXPECT_EQ(read_letters(image).rows, c.expected) << "code " << c.code << " bpp " << bpp;
        EXPECT_EQ(image.tags.value("k"), "v");
    }
    // A larger image: every code but 6 and 8 undoes itself; 6 and 8 undo each other.
    letters big;
    // 23 x 37 is not square, so a turn that forgets to swap the sides shows up. 7 and 26 have no
    // common factor, so the 23 letters within a row all differ.
    for (int y = 0; y < 37; ++y) {
        std::string row;
        for (int x = 0; x < 23; ++x)
            row += char('A' + (x * 7 + y * 3) % 26);
        big.rows.push_back(row);
    }
    for (auto [first, second] : {std::pair{2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {6, 8}, {8, 6}}) {
        Image image = make<Image>(big, bpp);
        image.correct_orientation(first, true);
        image.correct_orientation(second, true);
        EXPECT_EQ(read_letters(image).rows, big.rows) << first << " then " << second;
    }
}

TEST_P(Workers, OrientationCodesOfEveryKind)
{
    check_all_codes<tl::image_simple_1>(1);
    check_all_codes<tl::image_simple_3>(3);
    check_all_codes<tl::image_simple_4>(4);
    check_all_codes<tl::image_unified<tl::image_crossbreed>>(4);
    check_all_codes<fi_image>(4);
    check_all_codes<fi_image>(1);
}

// Letters are only used to build the picture; from the conversion on, raw bytes are compared,
// because read_letters expects steps of 16 between the bytes of a pixel.
TEST_P(Workers, WideFreeImagePixelsTurnWhole)
{
    fi_image image = make<fi_image>(letters{{"ABC", "DEF"}}, 4);
    image.convert_to_64_bits();
    ASSERT_EQ(image.bytes_per_pixel(), 8);
    std::vector<std::uint8_t> const before = pixels_of(image);
    image.rotate_90();
    ASSERT_EQ(image.width(), 2);
    // New top-left pixel is old bottom-left (1 x 0 + 0, row 1).
    EXPECT_EQ(std::memcmp(image.data_row(0), before.data() + 3 * 8, 8), 0);
    image.rotate_270();
    EXPECT_EQ(pixels_of(image), before);
}

// The one-row and one-column pictures are the edge cases of a mirror: three pixels in a row
// reverse, while a single column has nothing to swap.
TEST_P(Workers, FlipsAndTurnsOfFreeImage)
{
    fi_image row = make<fi_image>(letters{{"ABC"}}, 4);
    row.flip_horizontal();
    EXPECT_EQ(read_letters(row).rows, std::vector<std::string>{"CBA"});
    fi_image thin = make<fi_image>(letters{{"A", "B"}}, 4);
    thin.flip_horizontal();
    EXPECT_EQ(read_letters(thin).rows, (std::vector<std::string>{"A", "B"}));

    fi_image image = make<fi_image>(letters{{"ABC", "DEF"}}, 4);
    fi_image const original = image;
    image.rotate_90();
    EXPECT_EQ(read_letters(image).rows, (std::vector<std::string>{"DA", "EB", "FC"}));
    image.rotate_270();
    EXPECT_EQ(pixels_of(image), pixels_of(original));
    // Four quarter turns bring back both the pixels and the state number, which runs 1, 8, 3, 6, 1
    // by the table in StateTables.
    for (int i = 0; i < 4; ++i)
        image.rotate_90();
    EXPECT_EQ(pixels_of(image), pixels_of(original));
    EXPECT_EQ(image.orientation, 1);
    image.flip_vertical();
    image.flip_vertical();
    EXPECT_EQ(pixels_of(image), pixels_of(original));
    EXPECT_EQ(image.orientation, 1);
}

// A quarter turn changes the bitmap's shape, so both the profile handle held by the image and the
// profile block inside the bitmap have to be carried over.
TEST_P(Workers, QuarterTurnsKeepTheProfileBlock)
{
    fi_image image = freeimage_32(4, 3, 2);
    image.copy_impl_details(tl::image_freeimage());
    // Only compared, never released here; the image keeps ownership. It is read after
    // copy_impl_details so that it is the handle the image holds going into the turn.
    void* profile = image.icc_profile.get();
    image.rotate_90();
    FIICCPROFILE* block = image.get_icc_profile();
    ASSERT_TRUE(block && block->data && block->size);
    EXPECT_EQ(image.icc_profile.get(), profile);
    image.rotate_270();
    block = image.get_icc_profile();
    EXPECT_TRUE(block && block->size);
}

// Checks how each operation changes the orientation number, apart from the pixels. next[s - 1] is
// the state after the operation when it was s before, so rotate_90 takes 1 to 8 and rotate_270
// takes 8 back to 1.
TEST(Orientation, StateTables)
{
    struct op
    {
        char const* name;
        void (tl::image_freeimage::*apply)();
        std::array<int, 8> next;
    };
    std::vector<op> const ops = {
        {"flip_horizontal", &tl::image_freeimage::flip_horizontal, {2, 1, 4, 3, 8, 7, 6, 5}},
        {"flip_vertical", &tl::image_freeimage::flip_vertical, {4, 3, 2, 1, 6, 5, 8, 7}},
        {"rotate_270", &tl::image_freeimage::rotate_270, {6, 5, 8, 7, 4, 3, 2, 1}},
        {"rotate_90", &tl::image_freeimage::rotate_90, {8, 7, 6, 5, 2, 1, 4, 3}},
        {"rotate_180", &tl::image_freeimage::rotate_180, {3, 4, 1, 2, 7, 8, 5, 6}},
    };
    for (auto const& o : ops) {
        // 0 and 9 lie just outside the valid states 1 to 8 and must pass through unchanged.
        for (int s = 0; s <= 9; ++s) {
            tl::image_freeimage image(3, 2, false);
            image.orientation = s;
            (image.*o.apply)();
            int const expected = s >= 1 && s <= 8 ? o.next[std::size_t(s - 1)] : s;
            EXPECT_EQ(image.orientation, expected) << o.name << " from " << s;
        }
    }
    fi_image image(3, 2, false);
    // The second argument decides whether the state moves: starting from 1, code 5 ends at 5 with
    // false and stays at 1 with true.
    image.correct_orientation(5, false);
    EXPECT_EQ(image.orientation, 5);
    image.orientation = 1;
    image.correct_orientation(5, true);
    EXPECT_EQ(image.orientation, 1);
    image.orientation = 6;
    image.rotate_270();
    EXPECT_EQ(image.orientation, 3);
    image.rotate_90();
    EXPECT_EQ(image.orientation, 6);
}

// Each kind shows emptiness in its own way (width 0, null data, isNull), and a code that would
// turn or mirror the picture must not create pixels.
TEST(Orientation, EmptyImagesStayEmpty)
{
    fi_image none;
    none.correct_orientation(6, true);
    EXPECT_EQ(none.width(), 0);
    tl::image_simple_4 plain;
    plain.correct_orientation(8, true);
    EXPECT_EQ(plain.data(), nullptr);
    tl::image_unified<tl::image_crossbreed> shown;
    shown.correct_orientation(3, true);
    EXPECT_TRUE(shown.isNull());
}

// The match is case-sensitive but allows leading spaces and trailing text. The longer mirror texts
// must not stop at "Mirror horizontal", which would give 2 instead of 5 or 7. The normal
// orientation gives no code, just like an empty text.
TEST(Orientation, CodesFromExifToolTexts)
{
    std::vector<std::pair<QString, std::optional<int>>> const cases = {
        {"Horizontal (normal)", std::nullopt},
        {"", std::nullopt},
        {"Mirror horizontal", 2},
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},
        {"rotate 90 cw", std::nullopt},
        {"mirror horizontal and rotate 90 CW", std::nullopt},
        {"  Rotate 90 CW (stored)", 8},
    };
    for (auto const& [text, code] : cases)
        EXPECT_EQ(tl::orientation_code_from_text(text), code) << text.toStdString();
}

// Turn and scaling results are 32-bit bitmaps over pixel memory the image
// owns: copies, moves, replacements and saves treat them as any other.
TEST(Orientation, UnclearedResultsBehaveAsOwnedBitmaps)
{
    fi_image image = make<fi_image>(letters{{"ABC", "DEF"}}, 4);
    image.rotate_90();
    ASSERT_NE(image.pixel_block, nullptr);
    // The first row starts at the beginning of the owned block, and rows follow one another
    // without padding, as the pitch check below confirms.
    EXPECT_EQ(static_cast<void*>(image.data()), image.pixel_block);
    EXPECT_EQ(read_letters(image).rows, (std::vector<std::string>{"DA", "EB", "FC"}));
    EXPECT_EQ(FreeImage_GetPitch(image.bitmap), FreeImage_GetLine(image.bitmap));

    fi_image copy = image;
    EXPECT_EQ(copy.pixel_block, nullptr) << "a copy holds FreeImage's own pixels";
    EXPECT_EQ(pixels_of(copy), pixels_of(image));
    fi_image moved = std::move(image);
    ASSERT_NE(moved.pixel_block, nullptr);
    // The block has to leave the source on a move; with two holders it would be released twice.
    EXPECT_EQ(image.pixel_block, nullptr);
    EXPECT_EQ(pixels_of(moved), pixels_of(copy));
    fi_image assigned;
    assigned = std::move(moved);
    EXPECT_EQ(pixels_of(assigned), pixels_of(copy));
    assigned = copy; // same shape: pixels copied into the owned memory
    EXPECT_EQ(pixels_of(assigned), pixels_of(copy));
    assigned.rotate_180();
    assigned.rotate_180();
    EXPECT_EQ(pixels_of(assigned), pixels_of(copy));
    assigned.convert_to_8_bits(); // replaced by FreeImage's own bitmap
    EXPECT_EQ(assigned.pixel_block, nullptr);

    // Two separate runs are compared because the result starts in uncleared memory: a byte the
    // scaling did not write could differ between them.
    fi_image const scaled = copy.scaled_bilinear(6, 9);
    EXPECT_NE(scaled.pixel_block, nullptr);
    fi_image const twice = copy.scaled_bilinear(6, 9);
    EXPECT_EQ(pixels_of(scaled), pixels_of(twice));
    FIBITMAP* clone = FreeImage_Clone(scaled.bitmap);
    ASSERT_NE(clone, nullptr);
    // The clone must have pixels of its own, since the image's memory goes away with the image and
    // not with the clone.
    EXPECT_NE(FreeImage_GetBits(clone), FreeImage_GetBits(scaled.bitmap));
    EXPECT_EQ(std::memcmp(FreeImage_GetBits(clone), scaled.data(), std::size_t(6 * 9 * 4)), 0);
    tl::freeimage_unload(clone);
    copy.clear();
    EXPECT_EQ(copy.pixel_block, nullptr);
}

} // namespace image_orientation_test
