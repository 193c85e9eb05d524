// Run-length Targa: FreeImage does not stop a packet at the picture's last
// pixel, so every packet must end within the picture.
#include "image_header_check_test_util.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>

#include <gtest/gtest.h>

namespace image_header_check_test {

// ImageMagick's files pass whole; the same packets under a narrower picture
// run past its last pixel, and packets short of it leave pixels unset.
TEST(ImageHeaderCheck, TargaPacketsEndWithinThePicture)
{
    for (const char* name : {"rgb8-rle.tga", "rgb8-truecolour-rle.tga", "rgba8-rle.tga"}) {
        SCOPED_TRACE(name);
        QFile f(QStringLiteral(VIREO_TEST_DIR "/data/pictures/targa/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        ASSERT_GT(whole.size(), 18);
        EXPECT_TRUE(tl::image_header_fits(FIF_TARGA, whole));
        expect_decodes(whole, 20);
        for (int width : {1, 3, 19}) {
            SCOPED_TRACE(width);
            QByteArray narrower = whole;
            narrower[12] = char(width);
            EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, narrower));
            EXPECT_EQ(tl::freeimage_decode_memory(narrower), nullptr);
        }
        QByteArray taller = whole;
        taller[14] = char(13);
        EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, taller));
    }
}

// FreeImage reads run-length packets through a buffer of the bytes after
// them shared out over the rows, and takes each pixel's value from it whole.
// Packets that code the picture in less than a pixel a row are refused at
// every depth; the same packets with a pixel's bytes a row after them open.
TEST(ImageHeaderCheck, TargaRunLengthDataHoldsAPixelARow)
{
    for (int depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        const int pixel = depth / 8;
        QByteArray header(18, '\0');
        header[2] = char(depth == 8 ? 11 : 10); // grey or true colour, run-length
        header[12] = 16;
        header[14] = 16;
        header[16] = char(depth);
        // Two runs of 128 pixels: the whole picture.
        const QByteArray run = QByteArray(1, char(0xff)) + QByteArray(pixel, char(0x40));
        const QByteArray tight = header + run + run;
        const QByteArray padded = tight + QByteArray(16 * pixel - 2 * run.size(), '\0');
        EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, tight));
        EXPECT_EQ(tl::freeimage_decode_memory(tight), nullptr);
        EXPECT_TRUE(tl::image_header_fits(FIF_TARGA, padded));
        expect_decodes(padded, 16);
    }
}

namespace {

// A Targa 2.0 file as FreeImage writes it, with a postage stamp of the
// picture's thumbnail.
QByteArray targa_with_stamp(int flags)
{
    tl::freeimage_init();
    FIBITMAP* dib = FreeImage_Allocate(40, 30, 24);
    FIBITMAP* stamp = FreeImage_Allocate(8, 6, 24);
    FreeImage_SetThumbnail(dib, stamp);
    tl::freeimage_unload(stamp);
    QByteArray const bytes = saved(FIF_TARGA, dib, flags);
    tl::freeimage_unload(dib);
    return bytes;
}

quint32 le32_at(QByteArray const& b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

} // namespace

// The postage stamp FreeImage writes passes and opens. FreeImage's reader
// copies a stamp's pixels out of whatever bytes lie before the footer and
// reads the extension area into a record whether or not it came whole: a
// stamp larger than its bytes, or an area past the file's end, is refused.
// Without the signature at its end the file is no Targa 2.0 file and the
// reader looks at none of it.
TEST(ImageHeaderCheck, TargaPostageStampsHoldTheirPixels)
{
    for (int flags : {TARGA_DEFAULT, TARGA_SAVE_RLE}) {
        SCOPED_TRACE(flags);
        const QByteArray whole = targa_with_stamp(flags);
        ASSERT_TRUE(whole.endsWith(QByteArray("TRUEVISION-XFILE.", 18)));
        const int footer = whole.size() - 26;
        const int area = int(le32_at(whole, footer));
        ASSERT_GT(area, 18);
        const int stamp = int(le32_at(whole, area + 486));
        ASSERT_GT(stamp, area);
        ASSERT_EQ(quint8(whole[stamp]), 8);
        EXPECT_TRUE(tl::image_header_fits(FIF_TARGA, whole));
        expect_decodes(whole, 40);

        QByteArray wide_stamp = whole;
        wide_stamp[stamp] = char(200);
        EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, wide_stamp));
        QByteArray area_past_end = whole;
        area_past_end.replace(footer, 4, little_endian(quint64(whole.size() - 100), 4));
        EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, area_past_end));
        QByteArray no_signature = wide_stamp;
        no_signature[no_signature.size() - 2] = 'X';
        EXPECT_TRUE(tl::image_header_fits(FIF_TARGA, no_signature));
        expect_decodes(no_signature, 40);
    }
}

} // namespace image_header_check_test
