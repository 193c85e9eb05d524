/*
 * Asks tl::image_declared_picture about files on disk and compares its answer with known sizes and
 * depths, or expects none. The first test walks a table of shipped pictures and two PNGs it writes
 * itself; the second walks paths that must give no answer, from noise and an empty file to a
 * folder. Files made here live in a QTemporaryDir local to the test, so they must be queried
 * before it goes out of scope.
 */
#include "tl/files/image_header_check.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace image_declared_picture_test {

const QString pictures = QStringLiteral(VIREO_TEST_DIR "/data/pictures/");

// The size and decoded depth a file's header declares, read without its
// pixels, for the formats whose size Qt's readers here cannot tell too.
TEST(ImageDeclaredPicture, tells_size_and_decoded_depth_from_the_header)
{
    const struct
    {
        const char* file;
        QSize size;
        // Bytes of a pixel once decoded, not as stored: 8-bit grey and RGB both count 4, 16-bit
        // RGB counts 8.
        int pixel_bytes;
    } cases[] = {
        {"preview/rgb8-60x36.tif", {60, 36}, 4},
        {"preview/rgb16-60x36.tif", {60, 36}, 8},
        {"preview/rgb8-60x36.webp", {60, 36}, 4},
        {"preview/plain-rgb-8192-square.webp", {8192, 8192}, 4},
        {"tiff/le-grey8-zip-tiles.tif", {20, 12}, 4},
        {"source-grey.png", {20, 12}, 4},
        {"other/grey8.jpg", {20, 12}, 4},
        {"other/rgb16.ppm", {20, 12}, 8},
        // Written here: 16-bit colour stays 16-bit, 16-bit grey becomes 8-bit colour.
        {"rgba16.png", {30, 10}, 8},
        {"grey16.png", {30, 10}, 4},
    };
    QTemporaryDir dir;
    QImage rgba16(30, 10, QImage::Format_RGBA64);
    rgba16.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(rgba16.save(dir.filePath("rgba16.png")));
    QImage grey16(30, 10, QImage::Format_Grayscale16);
    grey16.fill(QColor(90, 90, 90));
    ASSERT_TRUE(grey16.save(dir.filePath("grey16.png")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A name with a slash or starting with "source" is a shipped picture, the others are
        // looked up in dir: a new row for a written file must meet neither test.
        const QString file = QString(c.file).contains('/') || QString(c.file).startsWith("source")
            ? pictures + c.file
            : dir.filePath(c.file);
        const std::optional<tl::declared_picture> declared = tl::image_declared_picture(file);
        ASSERT_TRUE(declared);
        EXPECT_EQ(declared->size, c.size);
        EXPECT_EQ(declared->decoded_pixel_bytes, c.pixel_bytes);
        EXPECT_EQ(declared->decoded_bytes(), qint64(c.size.width()) * c.size.height() * c.pixel_bytes);
    }
}

TEST(ImageDeclaredPicture, a_size_the_header_does_not_tell_is_unknown)
{
    QTemporaryDir dir;
    // out is closed as it goes out of scope, so the bytes are on disk before the returned path is
    // opened.
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    // The length is given because of the zero inside the text; 20 counts the literal's closing
    // zero too, and 40 repeats make 800 bytes.
    const QByteArray noise = QByteArray("\x13\x9f\xe2 not an image \x00\x7f", 20).repeated(40);
    for (const QString& path : {write("noise.tif", noise), write("noise.webp", noise), write("noise.png", noise),
             write("empty.jpg", QByteArray()), write("picture.unknown", noise), dir.filePath("missing.tif"),
             dir.path(),
             // FreeImage's header read decodes a Photoshop thumbnail and a Targa
             // postage stamp, reads a TIFF's texts and OpenEXR's attributes:
             // refused first.
             QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-psd-thumbnail-five-component-jpeg.psd"),
             QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-tiff-exif-date-time-one-short.tif"),
             QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-tga-postage-stamp-past-its-bytes.tga"),
             QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-exr-b44-tiles-16-million-rows.exr"),
             QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-exr-type-name-of-113-characters.exr")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(tl::image_declared_picture(path));
        // An unknown size is not reported as over the bound, so false here does not mean that the
        // picture is small.
        EXPECT_FALSE(tl::image_declared_size_over_bound(path));
    }
}

} // namespace image_declared_picture_test
