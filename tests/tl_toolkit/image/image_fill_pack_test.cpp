/*
 * Checks filling an image with one pixel value and moving colour planes in and out of images, for
 * the simple, FreeImage and crossbreed kinds. pack() joins 1-byte planes into colour pixels and
 * unpack_rg() or unpack_rgb() splits them again, so one test runs a round trip through both.
 * Padding bytes and pixel sizes get special attention, because rows may be longer than their
 * pixels. The TEST_P cases run once per Workers parameter and must give the same bytes each time.
 */
#include "tl_toolkit/image_test_support.h"

#include "tl/core/exception.h"

using fi_image = tl::image_unified<tl::image_freeimage>;
using display = tl::image_unified<tl::image_crossbreed>;
using plane = tl::image_simple_1;

namespace image_fill_pack_test {
using namespace image_test;

// Pixel (x, y) holds start + y x w + x, so an expected value can be worked out from its position;
// the loop relies on rows without padding.
plane make_plane(int w, int h, int start)
{
    plane p(w, h, false);
    for (int i = 0; i < w * h; ++i)
        p.data()[i] = std::uint8_t(start + i);
    return p;
}

TEST_P(Workers, FillSetsExactlyTheImagePixels)
{
    for (int w : {1, 3, 5, 16, 17, 33}) {
        tl::image_simple_3 rgb(w, 3, false);
        // Marks the bytes behind the pixels before the fill. This needs the image to own at least
        // 16 bytes past its last pixel, otherwise the memset itself would overrun the buffer.
        std::memset(rgb.data(), 0xAB, std::size_t(w) * 3 * 3 + 16);
        rgb.fill(tl::pixel<3, unsigned char>(1, 2, 3));
        for (int i = 0; i < w * 3; ++i)
            ASSERT_EQ(std::memcmp(rgb.data() + i * 3, "\x01\x02\x03", 3), 0);
        EXPECT_EQ(rgb.data()[w * 9], 0xAB) << "no byte past the last pixel";

        tl::image_simple_1 grey(w, 2, false);
        grey.fill(tl::pixel<1, unsigned char>(9));
        for (int i = 0; i < w * 2; ++i)
            ASSERT_EQ(grey.data()[i], 9);

        tl::image_simple_4 four(w, 2, false);
        four.fill(tl::pixel<4, unsigned char>(1, 2, 3, 4));
        EXPECT_EQ(std::memcmp(four.pixel_ptr(w - 1, 1), "\x01\x02\x03\x04", 4), 0);
    }
    display shown(7, 3, false);
    shown.fill(tl::pixel_argb(0xff000000));
    EXPECT_EQ(shown.pixel(6, 2), 0xff000000u);
    shown.fill(tl::pixel_argb(0));
    EXPECT_EQ(shown.pixel(0, 0), 0u);
    // Images without pixels must take a fill quietly; finishing without a crash is the whole
    // check.
    tl::image_simple_4 empty(0, 3, false);
    empty.fill(tl::pixel<4, unsigned char>(1, 1, 1, 1));
    fi_image none;
    none.fill(tl::pixel_argb(1));
}

// A 1-byte FreeImage image used to get four bytes per pixel, past its rows.
TEST_P(Workers, FillOfOneByteFreeImageKeepsToItsRows)
{
    fi_image grey;
    // Assigning through the base class puts 1-byte pixels into an image whose pixel type is a
    // 4-byte argb. Rows of 5 bytes are padded to 8, so bytes 5 to 7 are the ones to protect.
    static_cast<tl::image_freeimage&>(grey) = tl::image_freeimage(5, 4, tl::pixel<1, unsigned char>(0));
    ASSERT_EQ(grey.bytes_per_line(), 8);
    for (int y = 0; y < 4; ++y)
        std::memset(grey.data_row(y) + 5, 0xCD, 3);
    grey.fill(tl::pixel_argb(0xff000033));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(grey.data_row(y)[x], 0x33);
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(grey.data_row(y)[x], 0xCD) << "padding untouched";
    }
    fi_image wide(2, 2, false);
    wide.convert_to_64_bits();
    wide.fill(tl::pixel_argb::from_rgba(255, 0, 1, 255));
    // A 64-bit pixel has four 16-bit words, so words[4] starts the second pixel with its red. Each
    // 8-bit value is multiplied by 257: 255 becomes 65535 and 1 becomes 257.
    auto const* words = reinterpret_cast<std::uint16_t const*>(wide.data_row(1));
    EXPECT_EQ(words[4], 65535);
    EXPECT_EQ(words[5], 0);
    EXPECT_EQ(words[6], 257);
}

TEST_P(Workers, PackPlanes)
{
    plane const red = make_plane(4, 2, 10);
    plane const odd = make_plane(3, 3, 50);
    plane const blue = make_plane(4, 2, 90);

    display shown;
    shown.tags["t"] = "v";
    shown.is_jpeg = true;
    shown.pack(red, odd);
    ASSERT_EQ(shown.width(), 4);
    // Pixel (1, 1) is index 5 of the red plane, 10 + 5 = 15. The 3 x 3 plane does not match the 4
    // x 2 size, so green stays 0. Packing also drops the old tags and JPEG flag.
    EXPECT_EQ(shown.pixel(1, 1), 0xff000000u | (15u << 16));
    EXPECT_TRUE(shown.tags.isEmpty());
    EXPECT_FALSE(shown.is_jpeg);

    fi_image image;
    image.pack(red, odd);
    EXPECT_EQ(word_at(image, 3, 0), 0xff000000u | (13u << 16));

    tl::image_simple_4 plain;
    plain.pack(red, blue, blue);
    EXPECT_EQ(std::memcmp(plain.pixel_ptr(2, 1), "\x60\x60\x10\x00", 4), 0); // B, G, R, A; alpha 0

    display none;
    none.pack(odd, red, red); // only the first plane's size counts
    EXPECT_EQ(none.width(), 3);
    EXPECT_EQ(none.pixel(2, 2), 0xff000000u | (58u << 16));
}

TEST_P(Workers, UnpackAndRoundTrip)
{
    // The first pixel splits into alpha 40, red 30, green 20 and blue 10.
    fi_image image = freeimage_from({{0x281e140a, 0x01020304}, {0x05060708, 0xffeeddcc}});
    plane r, g, b;
    image.unpack_rg(r, g);
    ASSERT_EQ(r.width(), 2);
    EXPECT_EQ(r.data()[0], 30);
    EXPECT_EQ(g.data()[0], 20);
    image.unpack_rgb(r, g, b);
    EXPECT_EQ(b.data()[0], 10);
    std::uint8_t* kept = r.data();
    image.unpack_rgb(r, g, b);
    EXPECT_EQ(r.data(), kept) << "planes of the right size are reused";

    fi_image packed;
    packed.pack(r, g, b);
    // Alpha is masked out, since the planes don't carry it and pack() can't restore it.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(word_at(packed, x, y) & 0xffffff, word_at(image, x, y) & 0xffffff);

    fi_image grey = freeimage_8(5, 3, 4);
    // A 1-byte image goes into the first plane alone and the others are zeroed. The planes still
    // measure 2 x 2 here, so the call must also resize them.
    grey.unpack_rgb(r, g, b);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(r.data() + y * 5, grey.data_row(y), 5), 0);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(g.data()[i], 0);
        EXPECT_EQ(b.data()[i], 0);
    }

    QImage indexed(5, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            indexed.scanLine(y)[x] = std::uint8_t(y * 5 + x);
    display shown(indexed);
    plane first, second;
    shown.unpack_rg(first, second);
    // Index 7 is row 1, column 2. QImage pads 5-byte rows to 8, so copying padding along would put
    // a stray byte here instead.
    EXPECT_EQ(first.data()[7], 7);
}

// Images of other pixel sizes fail cleanly instead of reading past their rows.
TEST(Unpack, OtherPixelSizesFail)
{
    plane r, g, b;
    fi_image rgb = freeimage_32(3, 3, 2);
    // The sizes tried are 3, 8 and 2 bytes per pixel, each of which must throw. An empty image is
    // no error and yields an empty plane.
    rgb.set_bytes_per_pixel(3);
    EXPECT_THROW(rgb.unpack_rgb(r, g, b), tl::exception);
    fi_image wide = freeimage_32(3, 3, 2);
    wide.convert_to_64_bits();
    EXPECT_THROW(wide.unpack_rg(r, g), tl::exception);
    display rgb16(QImage(4, 4, QImage::Format_RGB16));
    EXPECT_THROW(rgb16.unpack_rg(r, g), tl::exception);
    fi_image none;
    none.unpack_rg(r, g);
    EXPECT_EQ(r.width(), 0);
}

} // namespace image_fill_pack_test
