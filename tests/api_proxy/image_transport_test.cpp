/*
 * Drives image encoding and decoding directly on a service whose init is not called, so no server
 * takes part. Pictures are built in memory or read from test data, passed through the encode and
 * decode calls, and compared by pixel, by size or as encoded bytes. A handle on the stack stands
 * in for a request and collects the error code and text. Colours that went through JPEG are
 * compared with a tolerance because that format is lossy, while values stored in a PNG can be
 * compared exactly.
 */
#include "api_proxy.h"
#include "image_helpers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using tl::api_proxy::ApiError;
using tl::api_proxy::handle;

namespace image_transport_test {
using namespace vireo_test;

// GoogleTest builds a new fixture object for each test, so no service state passes from one test
// to the next.
class ImageTransport : public ::testing::Test
{
protected:
    // Encoded and decoded again.
    fi_image round_trip(fi_image const& img, bool main_image = false)
    {
        // One handle serves both directions, so the single error check at the end covers the
        // encoding as well as the decoding.
        handle h(&service);
        auto const text = service.encode_image_base64(&h, img, "Test", main_image);
        EXPECT_TRUE(text.has_value());
        // A failed expectation does not stop the function. The fallback to an empty string keeps a
        // failed encoding from being dereferenced; the decoding then simply gets empty input.
        auto back = service.decode_image_base64(&h, text.value_or(QString()).toUtf8(), "Back");
        EXPECT_TRUE(back.has_value());
        EXPECT_EQ(h.error, ApiError::no_error);
        return back.value_or(fi_image());
    }

    tl::api_proxy::api_proxy service;
};

// Channels come in the order blue, green, red, alpha. The colours may each differ by the
// tolerance, but alpha must be exactly 255: an expected 126 with the default of 3 accepts 123 to
// 129.
bool near(std::array<int, 4> const& p, int b, int g, int r, int tolerance = 3)
{
    return std::abs(p[0] - b) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - r) <= tolerance
        && p[3] == 255;
}

TEST_F(ImageTransport, UploadsAreFlattenedOntoWhite)
{
    struct row { std::uint8_t alpha; int expected; };
    // Black pixels: transparent becomes white, half transparent a truncated blend.
    row const rows[] = {{0, 255}, {128, 126}, {254, 0}, {255, 0}};
    for (row const& r : rows) {
        fi_image const back = round_trip(solid(32, 32, 0, 0, 0, r.alpha));
        // The cast makes a failure message print the alpha as a number; a std::uint8_t would be
        // streamed as a character.
        EXPECT_TRUE(near(pixel_at(back, 16, 16), r.expected, r.expected, r.expected)) << int(r.alpha);
    }
    fi_image const red = round_trip(solid(32, 32, 0, 0, 255, 255));
    EXPECT_TRUE(near(pixel_at(red, 16, 16), 0, 0, 254));
}

TEST_F(ImageTransport, OpaqueImageEncodesLikeItsOpaqueForm)
{
    // The gradient stays inside a byte: at the last pixel (63, 47) the channels are 252, 235 and
    // 110, so nothing wraps. Alpha is 255 throughout, so dropping it loses no picture content.
    fi_image const img = make_image(64, 48, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(x + y), 255};
    });
    fi_image rgb = img;
    rgb.set_bytes_per_pixel(3);
    handle h(&service);
    auto const a = service.encode_image_binary(&h, img, "a", false);
    auto const b = service.encode_image_binary(&h, rgb, "b", false);
    ASSERT_TRUE(a && b);
    // Equal bytes show that an opaque alpha channel leaves no trace in the output, and neither
    // does the differing label passed to the two calls.
    EXPECT_EQ(*a, *b);
    auto const main = service.encode_image_binary(&h, img, "main", true);
    ASSERT_TRUE(main);
    EXPECT_NE(*main, *a); // 4:2:2 against 4:1:1
    EXPECT_TRUE(a->startsWith("\xFF\xD8")); // a JPEG
}

TEST_F(ImageTransport, DecodedImagesAreUprightWithOpaqueAlpha)
{
    // The samples lie near the top and bottom edges, away from the colour border, so a picture
    // decoded upside down would swap the two colours. The wider tolerance of 8 leaves room for
    // JPEG loss.
    for (char const* format : {"PNG", "JPEG"}) {
        handle h(&service);
        auto const img = service.decode_image_binary(&h, file_bytes(red_over_blue(40, 20), format), "Out");
        ASSERT_TRUE(img.has_value()) << format;
        EXPECT_EQ(img->width(), 40);
        EXPECT_EQ(img->height(), 20);
        EXPECT_TRUE(near(pixel_at(*img, 5, 2), 0, 0, 255, 8)) << format;  // red on top
        EXPECT_TRUE(near(pixel_at(*img, 5, 17), 255, 0, 0, 8)) << format; // blue below
    }
    QImage argb = red_over_blue(8, 8, QImage::Format_ARGB32);
    // One translucent pixel checks that real alpha survives and is not overwritten with 255. qRgba
    // takes red, green, blue, alpha, while pixel_at gives blue first, so (10, 20, 30, 40) is
    // expected back as {30, 20, 10, 40}.
    argb.setPixel(0, 0, qRgba(10, 20, 30, 40));
    handle h(&service);
    auto const with_alpha = service.decode_image_binary(&h, file_bytes(argb, "PNG"), "Out");
    ASSERT_TRUE(with_alpha);
    EXPECT_EQ(pixel_at(*with_alpha, 0, 0), (std::array<int, 4>{30, 20, 10, 40}));
}

// A served JPEG whose Exif block ends inside its header decodes (the reader
// used to read past the block and crash).
TEST_F(ImageTransport, JpegWithExifCutShortDecodes)
{
    QFile file(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-exif-cut-short.jpg"));
    // Stops here if the data file is missing, so that a failure to decode always concerns the
    // picture itself.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    handle h(&service);
    auto const img = service.decode_image_binary(&h, file.readAll(), "Out");
    ASSERT_TRUE(img);
    EXPECT_GT(img->width(), 0);
    EXPECT_GT(img->height(), 0);
}

// Every PNG kind a model may return becomes a 32-bit image; what cannot be
// decoded marks the handle, so no decode ends without an outcome.
TEST_F(ImageTransport, EveryPngKindDecodesFailuresAreMarked)
{
    struct row { char const* name; QByteArray base64; bool decodes; };
    QImage const source = red_over_blue(8, 8);
    QImage mono = source.convertToFormat(QImage::Format_Mono);
    QFile five(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-five-components-140-bytes.jpg"));
    ASSERT_TRUE(five.open(QIODevice::ReadOnly));
    // The last column selects which outcome is checked below. The PNM row has a header announcing
    // 4000 x 4000 grey pixels, 16,000,000 bytes, followed by a single byte. The wrapped row has a
    // line break at offset 20 that the base64 decoding must skip, whereas the "!" in the cut short
    // row makes it fail.
    row const rows[] = {
        {"empty", QByteArray(), false},
        {"not an image", QByteArray("hello world").toBase64(), false},
        {"not base64", "!!!!", false},
        {"base64 cut short", file_bytes(source, "PNG").toBase64().left(10) + "!", false},
        {"palette png", file_bytes(source.convertToFormat(QImage::Format_Indexed8), "PNG").toBase64(), true},
        {"16-bit png", file_bytes(source.convertToFormat(QImage::Format_RGBA64), "PNG").toBase64(), true},
        {"grey png", file_bytes(source.convertToFormat(QImage::Format_Grayscale8), "PNG").toBase64(), true},
        {"16-bit grey png", file_bytes(source.convertToFormat(QImage::Format_Grayscale16), "PNG").toBase64(), true},
        {"1-bit png", file_bytes(mono, "PNG").toBase64(), true},
        {"wrapped base64", file_bytes(source, "PNG").toBase64().insert(20, "\r\n"), true},
        {"pnm claiming more than it holds", QByteArray("P5 4000 4000 255\n\1").toBase64(), false},
        {"jpeg of 5 components, which the decoder wrote past its rows", five.readAll().toBase64(), false},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(r.name);
        // A new handle for each row keeps the error of one row from showing up in the next.
        handle h(&service);
        auto const image = service.decode_image_base64(&h, r.base64, "Output Image");
        EXPECT_EQ(image.has_value(), r.decodes);
        if (r.decodes) {
            EXPECT_EQ(h.error, ApiError::no_error);
            EXPECT_EQ(image->width(), 8);
            EXPECT_EQ(image->height(), 8);
            EXPECT_EQ(image->bytes_per_pixel(), 4);
        } else {
            // Bad base64, unknown data and broken pictures all end in the same code and text; only
            // the label given by the caller varies, as the prefix.
            EXPECT_EQ(h.error, ApiError::decoding_failed);
            EXPECT_EQ(h.error_text, "Output Image: An internal error happened: Image couldn't be decoded");
        }
    }
    // A grey picture keeps its shades: the top rows are red's grey, not black.
    handle h(&service);
    auto const grey = service.decode_image_base64(
        &h, file_bytes(source.convertToFormat(QImage::Format_Grayscale8), "PNG").toBase64(), "Output Image");
    ASSERT_TRUE(grey.has_value());
    std::uint8_t const* top = grey->data_row(0);
    // Equal blue, green and red mean a grey pixel, and a value above zero rules out a picture
    // whose shades were lost.
    EXPECT_EQ(top[0], top[1]);
    EXPECT_EQ(top[1], top[2]);
    EXPECT_GT(int(top[0]), 0);
    EXPECT_EQ(top[3], 255);
}

TEST_F(ImageTransport, EmptyImageCannotBeEncoded)
{
    handle h(&service);
    // A default-constructed image has no pixels. The result is empty and the reason is left on the
    // handle, prefixed with the label.
    EXPECT_FALSE(service.encode_image_base64(&h, fi_image(), "Main Image", true));
    EXPECT_EQ(h.error, ApiError::encoding_failed);
    EXPECT_EQ(h.error_text, "Main Image: An internal error happened: Image couldn't be encoded");
}

} // namespace image_transport_test
