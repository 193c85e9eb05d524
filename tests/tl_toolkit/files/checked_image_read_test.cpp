#include "tl/files/checked_image_read.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

} // namespace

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
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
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
