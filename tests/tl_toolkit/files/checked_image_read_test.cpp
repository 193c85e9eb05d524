#include "tl/files/checked_image_read.h"

#include "platform_mime_data.h"
#include "svg_reader_stand_in.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace checked_image_read_test {

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// bytes written to a file named name in dir; empty when it could not be.
QString written(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        return {};
    return path;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QByteArray big_endian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray png_chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return big_endian(quint32(data.size())) + body + big_endian(quint32(crc));
}

// A grey PNG's header declaring w x h over 270,000 bytes of image data: enough
// for the byte check at 16384 x 16384, and no stream a decoder takes.
QByteArray png_header(quint32 w, quint32 h)
{
    const QByteArray ihdr = big_endian(w) + big_endian(h) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) +
           png_chunk("IDAT", QByteArray(270000, '\0')) + png_chunk("IEND", QByteArray());
}

// Pictures Qt reads come back whole; files whose header declares more than
// the bound, or more than their bytes can hold, come back null without a
// decode; so do files that are not pictures.
TEST(CheckedImageRead, ReadsPicturesAndRefusesWhatTheirBytesCannotHold)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const QString hostile = QStringLiteral(VIREO_TEST_DIR "/data/hostile/");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray format; // empty: refused
    } cases[] = {
        {"png", encoded(picture, "PNG"), "png"},
        {"jpeg", encoded(picture, "JPEG"), "jpeg"},
        {"bmp", encoded(picture, "BMP"), "bmp"},
        {"gif by ImageMagick", file_bytes(VIREO_TEST_DIR "/data/pictures/other/rgb8.gif"), "gif"},
        {"arithmetic jpeg by jpegtran", file_bytes(VIREO_TEST_DIR "/data/pictures/formats/rgb8-arithmetic.jpg"), "jpeg"},
        {"jpeg, 16384 square, empty scan", file_bytes(hostile + "freeimage-jpeg-16384-square-empty-scan.jpg"), ""},
        {"arithmetic jpeg, 16384 square", file_bytes(hostile + "freeimage-jpeg-arithmetic-16384-square.jpg"), ""},
        {"png, 16384 square, one row", file_bytes(hostile + "freeimage-png-16384-square-one-row.png"), ""},
        {"png, 40000 square", file_bytes(hostile + "png-header-40000-square.png"), ""},
        {"tiff, 16384 square in SLONG", file_bytes(hostile + "freeimage-tiff-slong-16384-square.tif"), ""},
        // What a pasted picture's bytes are read as.
        {"run-length bmp, 16384 square by deltas", file_bytes(hostile + "freeimage-bmp-rle8-16384-square-deltas.bmp"),
         ""},
        {"no picture", QByteArray("no picture"), ""},
        {"nothing", QByteArray(), ""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QByteArray format = "stale";
        EXPECT_EQ(tl::checked_image_header(buffer, &format), !c.format.isEmpty());
        EXPECT_EQ(format, c.format);
        const QImage from_bytes = tl::read_image_checked(c.bytes);
        const QString path = written(dir, c.name, c.bytes);
        ASSERT_FALSE(path.isEmpty());
        const QImage from_file = tl::read_image_checked(path);
        EXPECT_EQ(from_bytes.isNull(), c.format.isEmpty());
        EXPECT_EQ(from_file.isNull(), c.format.isEmpty());
        if (!c.format.isEmpty()) {
            // The files other programs wrote are the 20 x 12 fixtures.
            EXPECT_EQ(from_bytes.size(), QByteArray(c.name).contains(" by ") ? QSize(20, 12) : QSize(30, 20));
            EXPECT_EQ(from_file.size(), from_bytes.size());
        }
    }
    // A FIFO where a picture should be is not opened: that would block.
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(tl::read_image_checked(fifo).isNull());
}

// Only raster formats whose header the check reads are taken, whatever the
// file is named: SVG (through a stand-in of the SVG plug-in users have), and
// X pixmaps and bitmaps, which Qt reads without a plug-in, are refused before
// any of them is drawn or sized into memory.
TEST(CheckedImageRead, FormatsWithoutAHeaderCheckAreRefused)
{
    vireo_test::install_svg_reader_stand_in();
    const QString hostile = QStringLiteral(VIREO_TEST_DIR "/data/hostile/");
    const QByteArray svg = file_bytes(hostile + "freeimage-svg-named-png-16384-square.png");
    ASSERT_TRUE(svg.startsWith("<svg"));
    {
        // The stand-in reads it as a real plug-in would.
        QBuffer buffer;
        buffer.setData(svg);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        ASSERT_EQ(reader.format(), "svg");
        ASSERT_EQ(reader.size(), QSize(16384, 16384));
    }
    const int drawn = vireo_test::svg_pictures_read();
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"freeimage-svg-named-png-16384-square.png", svg},
        {"picture.svg", svg},
        {"freeimage-xpm-16384-square.xpm", file_bytes(hostile + "freeimage-xpm-16384-square.xpm")},
        {"freeimage-xbm-16384-square.xbm", file_bytes(hostile + "freeimage-xbm-16384-square.xbm")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_FALSE(tl::checked_image_header(buffer));
        EXPECT_TRUE(tl::read_image_checked(c.bytes).isNull());
        const QString path = written(dir, c.name, c.bytes);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(tl::read_image_checked(path).isNull());
        EXPECT_FALSE(tl::declared_image_size(path).isValid());
    }
    EXPECT_EQ(vireo_test::svg_pictures_read(), drawn);
}

// The bound is inclusive: a header declaring exactly 16384 x 16384 over
// bytes that can hold it passes, one more column or row does not.
TEST(CheckedImageRead, TheBoundTakesExactly16384Square)
{
    const struct
    {
        quint32 w, h;
        bool passes;
    } cases[] = {{16384, 16384, true}, {16385, 16384, false}, {16384, 16385, false}, {1, 268435456, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        QBuffer buffer;
        buffer.setData(png_header(c.w, c.h));
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(tl::checked_image_header(buffer), c.passes);
    }
    QTemporaryDir dir;
    QFile out(dir.filePath("header.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png_header(16384, 16384));
    out.close();
    EXPECT_EQ(tl::declared_image_size(out.fileName()), QSize(16384, 16384));
}

// Pasted or dropped data: the encoded bytes go through the check, PNG first;
// the picture object Qt would decode from them unchecked is never asked for.
// Only data without bytes (a picture this program put there) gives its object.
TEST(CheckedImageRead, PastedDataIsReadThroughTheCheck)
{
    vireo_test::install_svg_reader_stand_in();
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const QByteArray bmp = file_bytes(VIREO_TEST_DIR "/data/hostile/freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp");
    const QByteArray svg = file_bytes(VIREO_TEST_DIR "/data/hostile/freeimage-svg-named-png-16384-square.png");
    const struct
    {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> types;
        QSize read; // 0 x 0: refused
    } cases[] = {
        {"png", {{"image/png", encoded(picture, "PNG")}}, {30, 20}},
        {"jpeg", {{"image/jpeg", encoded(picture, "JPEG")}}, {30, 20}},
        {"run-length bmp, 16384 square", {{"image/bmp", bmp}}, {0, 0}},
        {"svg", {{"image/svg+xml", svg}}, {0, 0}},
        {"svg as png", {{"image/png", svg}}, {0, 0}},
        {"bmp offered first, png taken", {{"image/bmp", bmp}, {"image/png", encoded(picture, "PNG")}}, {30, 20}},
        {"no picture", {{"image/png", QByteArray("no picture")}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vireo_test::platform_mime_data mime;
        for (const auto& [type, bytes] : c.types)
            mime.setData(type, bytes);
        ASSERT_TRUE(mime.hasImage());
        EXPECT_TRUE(tl::mime_offers_image(mime));
        EXPECT_EQ(tl::read_mime_image_checked(mime).size(), c.read);
        EXPECT_EQ(mime.pictures_decoded, 0);
    }

    QMimeData own;
    own.setImageData(picture);
    EXPECT_EQ(tl::read_mime_image_checked(own).size(), QSize(30, 20));
    QMimeData text;
    text.setText("words");
    EXPECT_FALSE(tl::mime_offers_image(text));
    EXPECT_TRUE(tl::read_mime_image_checked(text).isNull());
}

} // namespace checked_image_read_test
