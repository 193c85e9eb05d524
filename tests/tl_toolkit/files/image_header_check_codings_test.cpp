// Codings whose data has no least size are held to a decode budget that
// grows with the file; well-compressed pictures of every coding still open.
#include "image_header_check_test_util.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace image_header_check_test {

namespace {

QByteArray padded_to(QByteArray bytes, int size, QByteArray const& end)
{
    return bytes + QByteArray(qMax(0, size - bytes.size() - end.size()), '\0') + end;
}

QByteArray jpeg_segment(int marker, QByteArray const& data)
{
    return QByteArray(1, '\xff') + char(marker) + big_endian(quint32(data.size() + 2), 2) + data;
}

// An arithmetic-coded JPEG, its scan data zeros up to file_size.
QByteArray arithmetic_jpeg(quint32 width, quint32 height, int file_size)
{
    const QByteArray components("\x01\x11\x00\x02\x11\x00\x03\x11\x00", 9);
    const QByteArray head = QByteArray("\xff\xd8", 2) + jpeg_segment(0xdb, QByteArray(1, '\0') + QByteArray(64, 1)) +
                            jpeg_segment(0xc9, QByteArray(1, 8) + big_endian(height, 2) + big_endian(width, 2) +
                                                   QByteArray(1, 3) + components) +
                            jpeg_segment(0xda, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00", 10));
    return padded_to(head, file_size, QByteArray("\xff\xd9", 2));
}

// A JPEG 2000 codestream of three 8-bit components, its picture offset on
// the grid by one sample each way.
QByteArray jpeg2000_codestream(quint32 width, quint32 height, int file_size)
{
    const QByteArray siz = big_endian(0, 2) + big_endian(width + 1, 4) + big_endian(height + 1, 4) +
                           big_endian(1, 4) + big_endian(1, 4) + big_endian(width + 1, 4) +
                           big_endian(height + 1, 4) + big_endian(0, 8) + big_endian(3, 2) +
                           QByteArray("\x07\x01\x01", 3).repeated(3);
    return padded_to(QByteArray("\xff\x4f", 2) + jpeg_segment(0x51, siz), file_size, QByteArray("\xff\xd9", 2));
}

QByteArray jp2_box(const char* type, QByteArray const& data)
{
    return big_endian(quint32(data.size() + 8), 4) + type + data;
}

// The codestream in JP2 boxes, whose header box claims a small picture.
QByteArray jpeg2000_boxes(quint32 width, quint32 height, int file_size)
{
    const QByteArray start = jp2_box("jP  ", QByteArray("\r\n\x87\n", 4)) +
                             jp2_box("ftyp", QByteArray("jp2 \0\0\0\0jp2 ", 12)) +
                             jp2_box("jp2h", jp2_box("ihdr", big_endian(16, 4) + big_endian(16, 4) +
                                                                 QByteArray("\x00\x03\x07\x07\x00\x00", 6)));
    return start + jp2_box("jp2c", jpeg2000_codestream(width, height, file_size - start.size() - 8));
}

QByteArray exr_attribute(const char* name, const char* type, QByteArray const& value)
{
    return QByteArray(name) + '\0' + type + '\0' + little_endian(quint64(value.size()), 4) + value;
}

// A scan-line OpenEXR of four 16-bit channels in the given compression,
// every chunk present and as long as file_size allows.
QByteArray exr(int compression, quint32 width, quint32 height, int file_size)
{
    QByteArray channels;
    for (const char* name : {"A", "B", "G", "R"})
        channels += QByteArray(name) + '\0' + little_endian(1, 4) + QByteArray(4, '\0') + little_endian(1, 4) +
                    little_endian(1, 4);
    channels += '\0';
    const QByteArray window = little_endian(0, 8) + little_endian(width - 1, 4) + little_endian(height - 1, 4);
    const QByteArray header =
        QByteArray("\x76\x2f\x31\x01\x02\x00\x00\x00", 8) + exr_attribute("channels", "chlist", channels) +
        exr_attribute("compression", "compression", QByteArray(1, char(compression))) +
        exr_attribute("dataWindow", "box2i", window) + exr_attribute("displayWindow", "box2i", window) +
        exr_attribute("lineOrder", "lineOrder", QByteArray(1, '\0')) + '\0';
    const int lines = compression == 4 ? 32 : compression == 8 ? 32 : 256;
    const int chunks = int((height + lines - 1) / lines);
    const int data = qMax(0, (file_size - header.size() - chunks * 16 + chunks - 1) / chunks);
    const qint64 first = header.size() + 8 * chunks;
    QByteArray table, body;
    for (int i = 0; i < chunks; ++i) {
        table += little_endian(quint64(first + qint64(i) * (8 + data)), 8);
        body += little_endian(quint64(i * lines), 4) + little_endian(quint64(data), 4) + QByteArray(data, '\0');
    }
    return header + table + body;
}

} // namespace

// A picture up to 8192 x 8192 passes in a few bytes; a larger one needs a
// byte of file for every 1024 pixels (256 KB for 16384 x 16384).
TEST(ImageHeaderCheck, CodingsWithoutALeastSizeDecodeWithinABudget)
{
    const struct
    {
        const char* coding;
        FREE_IMAGE_FORMAT fif;
        QByteArray (*make)(quint32, quint32, int);
    } codings[] = {
        {"arithmetic JPEG", FIF_JPEG, arithmetic_jpeg},
        {"JPEG 2000 codestream", FIF_J2K, jpeg2000_codestream},
        {"JPEG 2000 in JP2 boxes", FIF_JP2, jpeg2000_boxes},
        {"OpenEXR PIZ", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(4, w, h, size); }},
        {"OpenEXR DWAA", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(8, w, h, size); }},
        {"OpenEXR DWAB", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(9, w, h, size); }},
    };
    const struct
    {
        quint32 width, height;
        int file_size;
        bool fits;
    } sizes[] = {
        {8000, 8000, 0, true},
        {8192, 8192, 0, true},
        {8193, 8192, 0, false},
        {16384, 16384, 256 * 1024, true},
        {16384, 16384, 250 * 1024, false},
        {16384, 16385, 1 << 20, false}, // past the bound whatever the file
    };
    for (const auto& coding : codings)
        for (const auto& size : sizes) {
            const QByteArray bytes = coding.make(size.width, size.height, size.file_size);
            EXPECT_EQ(tl::image_header_fits(coding.fif, bytes), size.fits)
                << coding.coding << ", " << size.width << " x " << size.height << " in " << bytes.size() << " bytes";
        }
    // What cannot be read refuses the file: a JP2 without its codestream, a
    // codestream cut off in its size, a picture off its grid.
    const QByteArray jp2 = jpeg2000_boxes(100, 100, 0);
    EXPECT_FALSE(tl::image_header_fits(FIF_JP2, jp2.left(jp2.indexOf("jp2c") - 4)));
    EXPECT_FALSE(tl::image_header_fits(FIF_J2K, jpeg2000_codestream(100, 100, 0).left(20)));
    QByteArray off_grid = jpeg2000_codestream(100, 100, 0);
    off_grid.replace(20, 4, big_endian(200, 4));
    EXPECT_FALSE(tl::image_header_fits(FIF_J2K, off_grid));
}

// A real picture that compresses close to deflate's best case still opens.
TEST(ImageHeaderCheck, WellCompressedPicturesOpen)
{
    // Files other programs wrote: a PNG, a GIF, and a WebP whose colour
    // profile puts its picture's chunk past the first kilobytes.
    for (const char* name : {"plain-rgb-2000-square.png", "plain-rgb-2000-square.gif",
                             "plain-rgb-2000-square-icc.webp"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(VIREO_TEST_DIR "/data/pictures/compressed/") + QLatin1String(name);
        int error = 0;
        FIBITMAP* dib = tl::freeimage_decode_file(path, false, error);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(dib), 2000u);
        FreeImage_Unload(dib);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expect_decodes(file.readAll(), 2000);
    }
    // 64 megapixels of one colour, arithmetic-coded (215 bytes) and as
    // JPEG 2000 (4.5 KB), made by jpegtran and ImageMagick: within the
    // budget whatever their size. The JPEG decodes whole.
    for (const char* name : {"plain-rgb-8000-square-arithmetic.jpg", "plain-rgb-8000-square.jp2"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(VIREO_TEST_DIR "/data/pictures/compressed/") + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_LT(file.size(), 8000);
        const FREE_IMAGE_FORMAT fif = QByteArray(name).endsWith(".jpg") ? FIF_JPEG : FIF_JP2;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(tl::image_header_fits(fif, file));
        EXPECT_TRUE(tl::image_header_fits(fif, bytes));
    }
    int error = 0;
    FIBITMAP* plain = tl::freeimage_decode_file(
        QStringLiteral(VIREO_TEST_DIR "/data/pictures/compressed/plain-rgb-8000-square-arithmetic.jpg"), false, error);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(plain), 8000u);
    FreeImage_Unload(plain);
    // Plain-colour JPEG, baseline and progressive, deflated TIFF and GIF.
    expect_decodes(encoded(FIF_JPEG, 2000, 2000, 24, 75), 2000);
    expect_decodes(encoded(FIF_JPEG, 2000, 2000, 24, 75 | JPEG_PROGRESSIVE), 2000);
    expect_decodes(encoded(FIF_TIFF, 2000, 2000, 24, TIFF_DEFLATE), 2000);
    expect_decodes(encoded(FIF_GIF, 2000, 2000, 8), 2000);
    // Plain-colour WebP, lossless and lossy: far smaller than their picture,
    // decoded whole first.
    for (const int flags : {WEBP_LOSSLESS, 90}) {
        const QByteArray webp = encoded(FIF_WEBP, 2000, 2000, 24, flags);
        ASSERT_LT(webp.size(), 2000 * 2000 * 4 / 256) << flags;
        SCOPED_TRACE(flags);
        expect_decodes(webp, 2000);
    }
    // Plain-colour OpenEXR, deflated and wavelet-coded.
    for (const int flags : {EXR_ZIP, EXR_PIZ}) {
        FIBITMAP* plain = FreeImage_AllocateT(FIT_RGBAF, 1000, 1000);
        ASSERT_NE(plain, nullptr);
        FIMEMORY* mem = FreeImage_OpenMemory();
        ASSERT_TRUE(FreeImage_SaveToMemory(FIF_EXR, plain, mem, flags));
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(mem, &data, &size);
        const QByteArray exr(reinterpret_cast<const char*>(data), int(size));
        FreeImage_CloseMemory(mem);
        FreeImage_Unload(plain);
        SCOPED_TRACE(flags);
        expect_decodes(exr, 1000);
    }
}

} // namespace image_header_check_test
