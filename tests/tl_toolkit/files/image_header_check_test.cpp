#include "image_header_check_test_util.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/freeimage_codec.h"
#include "tl/files/image_header_check.h"
#include "tl/image/image_unified.h"

#include <FreeImage.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include <zlib.h>

namespace image_header_check_test {

QByteArray targa(int w, int h, int flags)
{
    return encoded(FIF_TARGA, w, h, 24, flags);
}

bool fits(const QByteArray& bytes)
{
    return tl::image_header_fits(FIF_TARGA, bytes);
}

// A header and whether the data after it can hold what it claims.
struct header_case
{
    const char* name;
    QByteArray bytes;
    bool fits;
};

void expect_fits(std::initializer_list<FREE_IMAGE_FORMAT> formats, std::initializer_list<header_case> cases)
{
    for (const header_case& c : cases)
        for (FREE_IMAGE_FORMAT fif : formats)
            EXPECT_EQ(tl::image_header_fits(fif, c.bytes), c.fits) << c.name << ", format " << fif;
}

// Headers claiming more pixels than the file can hold are refused before
// FreeImage sizes anything from them; whole files of both codings pass.
TEST(ImageHeaderCheck, TargaHeadersMustFitTheFile)
{
    const QByteArray plain = targa(40, 30, TARGA_DEFAULT);
    const QByteArray rle = targa(40, 30, TARGA_SAVE_RLE);
    ASSERT_GT(plain.size(), 18);
    ASSERT_GT(rle.size(), 18);
    EXPECT_TRUE(fits(plain));
    EXPECT_TRUE(fits(rle));
    EXPECT_FALSE(fits(plain.left(plain.size() / 2))); // uncompressed pixels cut off
    QByteArray huge = rle;
    huge[12] = char(0xff), huge[13] = char(0xff), huge[14] = char(0xff), huge[15] = char(0xff);
    EXPECT_FALSE(fits(huge)); // 65535 x 65535 from a few hundred bytes
    QByteArray long_id = plain;
    long_id[0] = char(0xff);
    EXPECT_FALSE(fits(long_id.left(18 + 100)));
    EXPECT_FALSE(fits(plain.left(17)));
    QByteArray no_depth = plain;
    no_depth[16] = 0;
    EXPECT_FALSE(fits(no_depth));
    QByteArray unknown = plain.left(18);
    unknown[2] = 32; // a type FreeImage does not read, after sizing its bitmap
    EXPECT_FALSE(fits(unknown));
}

// PNM headers against the bytes after them: a text sample takes at least a
// byte, a binary one its full size. FreeImage reads every PNM kind whichever
// PNM format it was asked for.
TEST(ImageHeaderCheck, PnmHeadersMustFitTheData)
{
    expect_fits({FIF_PBM, FIF_PBMRAW, FIF_PGM, FIF_PGMRAW, FIF_PPM, FIF_PPMRAW}, {
        {"text bitmap", "P1\n3 2\n0 1 0\n1 0 1\n", true},
        {"text bitmap cut short", "P1\n3 2\n0 1", false},
        {"text grey with comments", "P2\n# by hand\n2 2\n# max\n255\n0 255\n255 0\n", true},
        {"text grey claiming 4000 x 4000", "P2 4000 4000 255\n1 2 3\n", false},
        {"text colour", "P3 1 1 255\n1 2 3\n", true},
        {"text colour short of a pixel", "P3 3 1 255\n1 2 3\n", false},
        {"binary bitmap", "P4 9 2\n" + QByteArray(4, '\0'), true},
        {"binary bitmap short of a byte", "P4 9 2\n" + QByteArray(3, '\0'), false},
        {"binary grey", "P5 2 2 255\n" + QByteArray(4, '\0'), true},
        {"16-bit binary grey", "P5 2 2 65535\n" + QByteArray(8, '\0'), true},
        {"16-bit binary grey at 8 bits' size", "P5 2 2 65535\n" + QByteArray(4, '\0'), false},
        {"binary colour", "P6 2 1 255\n" + QByteArray(6, '\0'), true},
        {"binary colour claiming 65535 square", "P6 65535 65535 255\n" + QByteArray(100, '\0'), false},
        {"width beyond an int", "P5 4294967297 1 255\n" + QByteArray(16, '\0'), false},
        {"header cut off", "P5 2 2", false},
        {"not PNM", "P7 1 1 255\n", true},
    });
    // Files FreeImage writes, as text and binary, pass whole.
    for (FREE_IMAGE_FORMAT fif : {FIF_PBM, FIF_PBMRAW, FIF_PGM, FIF_PGMRAW, FIF_PPM, FIF_PPMRAW}) {
        const int bpp = fif == FIF_PBM || fif == FIF_PBMRAW ? 1 : fif == FIF_PGM || fif == FIF_PGMRAW ? 8 : 24;
        const QByteArray whole = encoded(fif, 13, 7, bpp);
        ASSERT_GT(whole.size(), 8) << fif;
        EXPECT_TRUE(tl::image_header_fits(fif, whole)) << fif;
        SCOPED_TRACE(fif);
        expect_decodes(whole, 13);
    }
    // Formats without a check pass.
    EXPECT_TRUE(tl::image_header_fits(FIF_PNG, QByteArray("P6 65535 65535 255\n")));
}

// Float maps take four bytes a sample after the scale line.
TEST(ImageHeaderCheck, FloatMapHeadersMustFitTheData)
{
    const QByteArray colour = "PF\n2 1\n-1.000000\n" + QByteArray(24, '\0');
    expect_fits({FIF_PFM}, {
        {"colour", colour, true},
        {"colour short of a byte", colour.left(colour.size() - 1), false},
        {"grey", "Pf 2 2\n1.0\n" + QByteArray(16, '\0'), true},
        {"grey claiming 65535 square", "Pf 65535 65535\n1.0\n" + QByteArray(64, '\0'), false},
        {"height beyond an int", "Pf 1 22222222222\n1.0\n" + QByteArray(64, '\0'), false},
        {"scale line without its end", "Pf 1 1\n" + QByteArray(300, '1'), false},
        {"not a float map", "PX 1 1\n1.0\n", true},
    });
    expect_decodes(colour, 2);
}

QByteArray png_chunk(const char* type, QByteArray const& data)
{
    const QByteArray body = QByteArray(type) + data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return big_endian(quint32(data.size()), 4) + body + big_endian(quint32(crc), 4);
}

// A grey PNG's header declaring w x h, with data_bytes of image data (not
// a valid stream: enough for the header check, not for a decoder).
QByteArray png_header(quint32 w, quint32 h, int data_bytes = 0)
{
    const QByteArray ihdr = big_endian(w, 4) + big_endian(h, 4) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) +
           png_chunk("IDAT", QByteArray(data_bytes, '\0')) + png_chunk("IEND", QByteArray());
}

// Icons and cursors: the first image's bitmap must fit in what follows its
// header; a PNG image gets the PNG check.
TEST(ImageHeaderCheck, IconHeadersMustFitTheFile)
{
    const QByteArray whole = encoded(FIF_ICO, 32, 32, 24);
    ASSERT_GT(whole.size(), 6 + 16 + 40 + 32 * 32 * 3);
    QByteArray tall = whole;
    const int info = 6 + 16; // one icon: its bitmap follows the directory
    tall[info + 8] = char(0xff), tall[info + 9] = char(0xff), tall[info + 10] = char(0xff), tall[info + 11] = 0x3f;
    const QByteArray png_icon = whole.left(info) + encoded(FIF_PNG, 32, 32, 24);
    const QByteArray large_png_icon = whole.left(info) + png_header(16384, 16384, 100);
    QByteArray cursor = whole, png_cursor = png_icon, large_png_cursor = large_png_icon;
    cursor[2] = png_cursor[2] = large_png_cursor[2] = 2;
    QByteArray far_offset = whole;
    far_offset[6 + 15] = 0x7f;
    // Heights of no rows, or negative (FreeImage reads a negative count of
    // bytes into a bitmap sized by the absolute value), at 24 and 8 bits.
    const QByteArray palette = encoded(FIF_ICO, 32, 32, 8);
    auto with_height = [info](QByteArray icon, qint32 height) {
        return icon.replace(info + 8, 4, little_endian(quint32(height), 4));
    };
    expect_fits({FIF_ICO}, {
        {"whole", whole, true},
        {"pixels cut off", whole.left(whole.size() / 2), false},
        {"directory cut off", whole.left(10), false},
        {"bitmap header cut off", whole.left(info + 20), false},
        {"height claiming half a billion rows", tall, false},
        {"negative height", with_height(whole, -64), false},
        {"height of no rows", with_height(whole, 0), false},
        {"height of one mask row alone", with_height(whole, 1), false},
        {"8-bit", palette, true},
        {"8-bit of negative height", with_height(palette, -64), false},
        {"8-bit of height -1", with_height(palette, -1), false},
        {"bitmap past the end", far_offset, false},
        {"png icon", png_icon, true},
        {"png header cut off", png_icon.left(info + 20), false},
        {"png icon declaring 16384 square over 100 bytes", large_png_icon, false},
        {"cursor", cursor, true},
        {"cursor cut short", cursor.left(cursor.size() / 2), false},
        {"png cursor", png_cursor, true},
        {"png cursor declaring 16384 square over 100 bytes", large_png_cursor, false},
        {"neither", QByteArray("\0\0\3\0\1\0", 6), true},
    });
    expect_decodes(whole, 32);
    expect_decodes(palette, 32);
    expect_decodes(png_icon, 32);
}

// The first directory's width and height of a little-endian TIFF, set in place.
QByteArray tiff_sized(QByteArray bytes, quint16 width, quint16 height)
{
    auto at = [&](int i) { return int(quint8(bytes[i])) | int(quint8(bytes[i + 1])) << 8; };
    const int ifd = at(4) | at(6) << 16;
    for (int i = 0; i < at(ifd); ++i) {
        const int e = ifd + 2 + i * 12;
        const int tag = at(e);
        if (tag != 256 && tag != 257)
            continue;
        const quint16 v = tag == 256 ? width : height;
        bytes[e + 8] = char(v & 0xff), bytes[e + 9] = char(v >> 8), bytes[e + 10] = 0, bytes[e + 11] = 0;
    }
    return bytes;
}

// Uncompressed TIFF pixels must be in the file; whatever the format, a
// picture may not declare more than image_pixels_max pixels.
TEST(ImageHeaderCheck, TiffFitsTheFileAndEveryPictureTheBound)
{
    const QByteArray plain = encoded(FIF_TIFF, 13, 7, 8, TIFF_NONE);
    const QByteArray deflated = encoded(FIF_TIFF, 13, 7, 8, TIFF_DEFLATE);
    ASSERT_TRUE(plain.startsWith("II*"));
    ASSERT_TRUE(deflated.startsWith("II*"));
    expect_fits({FIF_TIFF}, {
        {"uncompressed", plain, true},
        {"uncompressed claiming 4000 rows", tiff_sized(plain, 13, 4000), false},
        {"deflated", deflated, true},
        // 16384 x 16384 grey needs at least 16384 * 16385 / 1032 bytes of deflated data.
        {"deflated within the bound", tiff_sized(deflated, 16384, 16384) + QByteArray(270000, '\0'), true},
        {"deflated beyond the bound", tiff_sized(deflated, 16385, 16384) + QByteArray(270000, '\0'), false},
        {"deflated from a few bytes", tiff_sized(deflated, 16384, 16384), false},
        {"directory past the end", plain.left(6) + QByteArray("\xff\xff", 2) + plain.mid(8), false},
    });
    expect_decodes(plain, 13);

    QByteArray jpeg = encoded(FIF_JPEG, 16, 16, 24);
    const int frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(frame, 0);
    EXPECT_TRUE(tl::image_header_fits(FIF_JPEG, jpeg));
    jpeg.replace(frame + 5, 4, QByteArray(4, char(0xff))); // 65535 x 65535
    EXPECT_FALSE(tl::image_header_fits(FIF_JPEG, jpeg));

    EXPECT_FALSE(tl::image_header_fits(FIF_PNG, png_header(20000, 20000)));
    EXPECT_TRUE(tl::image_header_fits(FIF_PNG, png_header(16384, 16384, 270000)));
    EXPECT_TRUE(tl::image_header_fits(FIF_PNG, encoded(FIF_PNG, 13, 7, 24)));
}

// A picture refused for declaring more pixels than can be opened is told
// apart from one refused for anything else, by the size its header declares.
TEST(ImageHeaderCheck, DeclaredSizeOverTheBoundIsTold)
{
    QTemporaryDir dir;
    QByteArray jpeg = encoded(FIF_JPEG, 16, 16, 24);
    const int frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(frame, 0);
    jpeg.replace(frame + 5, 4, QByteArray("\x4e\x20\x75\x30", 4)); // 20000 rows, 30000 columns
    QByteArray tiff = tiff_sized(encoded(FIF_TIFF, 13, 7, 8, TIFF_NONE), 20000, 20000);
    const QString hostile = QStringLiteral(VIREO_TEST_DIR "/data/hostile/");
    const struct
    {
        const char* name;
        QByteArray bytes;
        std::optional<QSize> told;
    } cases[] = {
        {"png.png", png_header(20000, 20000), QSize(20000, 20000)},
        {"jpeg.jpg", jpeg, QSize(30000, 20000)},
        {"tiff.tif", tiff, QSize(20000, 20000)},
        {"png-header-16777216-square.png", {}, QSize(16777216, 16777216)},
        {"freeimage-tiff-400-megapixels.tif", {}, QSize(24, 16777240)},
        // At the bound: refused for its data, not its size.
        {"freeimage-png-16384-square-one-row.png", {}, std::nullopt},
        {"freeimage-hdr-16384-square.hdr", {}, std::nullopt},
        {"random.png", QByteArray("\x13\x9f\xe2 not an image \x00\x7f", 20).repeated(40), std::nullopt},
        {"empty.jpg", QByteArray(), std::nullopt},
        {"small.png", encoded(FIF_PNG, 13, 7, 24), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = hostile + c.name;
        if (!QFileInfo::exists(path)) {
            path = dir.filePath(c.name);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        EXPECT_EQ(tl::image_declared_size_over_bound(path), c.told);
    }
    EXPECT_EQ(tl::image_declared_size_over_bound(dir.path()), std::nullopt);
    EXPECT_EQ(tl::image_declared_size_over_bound(dir.filePath("missing.png")), std::nullopt);
}

// Files that crashed FreeImage's readers or made them ask for gigabytes load
// as nothing, from memory and from a file.
TEST(ImageHeaderCheck, HostileFilesLoadAsNothing)
{
    QTemporaryDir dir;
    const struct
    {
        const char* path;
        FREE_IMAGE_FORMAT fif;
    } files[] = {
        {"/../fuzz/corpus/image_codec/freeimage-targa-crash.tga", FIF_TARGA},
        {"/../fuzz/corpus/image_codec/freeimage-targa-2gb.tga", FIF_TARGA},
        {"/data/hostile/freeimage-pgm-3800mb.pgm", FIF_PGM},
        {"/data/hostile/freeimage-ico-81gb.ico", FIF_ICO},
        {"/data/hostile/freeimage-pfm-31gb.pfm", FIF_PFM},
        {"/data/hostile/freeimage-tiff-400-megapixels.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-slong-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-rgba16-slong-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-bigtiff-rgba16-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-png-16384-square-one-row.png", FIF_PNG},
        {"/data/hostile/freeimage-jpeg-16384-square-empty-scan.jpg", FIF_JPEG},
        {"/data/hostile/freeimage-hdr-16384-square.hdr", FIF_HDR},
        {"/data/hostile/freeimage-pcx-16384-square-rle.pcx", FIF_PCX},
        {"/data/hostile/freeimage-sgi-16384-square-verbatim.sgi", FIF_SGI},
        {"/data/hostile/freeimage-ras-16384-square-rgb.ras", FIF_RAS},
        {"/data/hostile/freeimage-iff-16384-square-24-planes.iff", FIF_LBM},
        {"/data/hostile/freeimage-cut-16384-square.cut", FIF_CUT},
        {"/data/hostile/freeimage-dds-16384-square-dxt1.dds", FIF_DDS},
        {"/data/hostile/freeimage-xbm-16384-square.xbm", FIF_XBM},
        {"/data/hostile/freeimage-xpm-16384-square.xpm", FIF_XPM},
        {"/data/hostile/freeimage-wbmp-16384-square.wbmp", FIF_WBMP},
        {"/data/hostile/freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp", FIF_BMP},
        {"/data/hostile/freeimage-exr-16384-square-zip-chunk-table-cut.exr", FIF_EXR},
        {"/data/hostile/freeimage-webp-lossy-16383-square.webp", FIF_WEBP},
        {"/data/hostile/freeimage-webp-lossless-16384-square.webp", FIF_WEBP},
        {"/data/hostile/freeimage-jpeg-arithmetic-16384-square.jpg", FIF_JPEG},
        {"/data/hostile/freeimage-j2k-16384-square-empty-packets.j2k", FIF_J2K},
        {"/data/hostile/freeimage-jp2-16384-square-empty-packets.jp2", FIF_JP2},
        {"/data/hostile/freeimage-exr-16384-square-piz-tiny-chunks.exr", FIF_EXR},
        {"/data/hostile/freeimage-jng-16384-square-empty-scan.jng", FIF_JNG},
        {"/data/hostile/freeimage-mng-16384-square-png-one-row.mng", FIF_MNG},
        {"/data/hostile/freeimage-pict-16384-wide-runs-past-row-buffer.pct", FIF_PICT},
        {"/data/hostile/freeimage-pict-quicktime-jpeg-16384-square-empty-scan.pct", FIF_PICT},
        {"/data/hostile/freeimage-tga-rle-packet-past-last-pixel.tga", FIF_TARGA},
        {"/data/hostile/freeimage-jpeg-five-components-140-bytes.jpg", FIF_JPEG},
        {"/data/hostile/freeimage-jpeg-500-scans.jpg", FIF_JPEG},
        {"/data/hostile/freeimage-bmp-rle8-16384-square-deltas.bmp", FIF_BMP},
        {"/data/hostile/freeimage-bmp-rle4-16384-square-deltas.bmp", FIF_BMP},
        {"/data/hostile/freeimage-gif-16384-square-old-lzw-minimum.gif", FIF_GIF},
        {"/data/hostile/freeimage-cur-png-16384-square.cur", FIF_ICO},
        {"/data/hostile/freeimage-jng-signature-alone.jng", FIF_JNG},
        {"/data/hostile/freeimage-tiff-lzma-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-logluv-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-sgilog24-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-pixarlog-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-webp-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-lerc-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-jbig-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-logl-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-ccitt-rlew-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-thunderscan-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-next-16384-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-j2k-16-components-8192-square.j2k", FIF_J2K},
        {"/data/hostile/freeimage-j2k-64-components-4096-square.j2k", FIF_J2K},
        {"/data/hostile/freeimage-j2k-one-pixel-tiles-255-square.j2k", FIF_J2K},
        {"/data/hostile/freeimage-exr-one-8192-square-tile.exr", FIF_EXR},
        {"/data/hostile/freeimage-psd-rle-packet-past-line.psd", FIF_PSD},
        {"/data/hostile/freeimage-psd-rle-literal-past-row-bytes.psd", FIF_PSD},
        {"/data/hostile/freeimage-iff-hang-28-bytes.iff", FIF_LBM},
        {"/data/hostile/freeimage-iff-hang-seek-31-bytes.iff", FIF_LBM},
        {"/data/hostile/freeimage-iff-hang-swaplong-34-bytes.iff", FIF_LBM},
        {"/data/hostile/freeimage-iff-slow-11s.iff", FIF_LBM},
        {"/data/hostile/freeimage-xbm-hang-at-end.xbm", FIF_XBM},
        {"/data/hostile/freeimage-xbm-readline-stack-overflow.xbm", FIF_XBM},
        {"/data/hostile/freeimage-jxr-assert-readpropvar.jxr", FIF_JXR},
        {"/data/hostile/freeimage-jxr-assert-parsepfdentry.jxr", FIF_JXR},
        {"/data/hostile/freeimage-tiff-grey-alpha-strip-overread.tif", FIF_TIFF},
        {"/data/hostile/freeimage-xpm-color-name-overread-13.xpm", FIF_XPM},
        {"/data/hostile/freeimage-xpm-color-name-overread-49.xpm", FIF_XPM},
        {"/data/hostile/freeimage-xpm-row-string-overread.xpm", FIF_XPM},
        {"/data/hostile/freeimage-xpm-row-string-overread-2.xpm", FIF_XPM},
        {"/data/hostile/freeimage-xpm-colour-shorter-than-its-characters.xpm", FIF_XPM},
        {"/data/hostile/freeimage-png-idat-cut-short.png", FIF_PNG},
        {"/data/hostile/freeimage-png-idat-cut-in-its-data.png", FIF_PNG},
        {"/data/hostile/freeimage-ico-png-idat-cut-short.ico", FIF_ICO},
        {"/data/hostile/freeimage-exr-offset-table-garbled.exr", FIF_EXR},
        {"/data/hostile/freeimage-pcx-rgb-lines-of-no-bytes.pcx", FIF_PCX},
        {"/data/hostile/freeimage-exr-deep-flag-hang.exr", FIF_EXR},
        {"/data/hostile/freeimage-tiff-exif-date-time-one-short.tif", FIF_TIFF},
        {"/data/hostile/freeimage-psd-thumbnail-five-component-jpeg.psd", FIF_PSD},
        {"/data/hostile/freeimage-psd-thumbnail-jpeg-exif-cut-short.psd", FIF_PSD},
        {"/data/hostile/freeimage-tga-rle-less-than-a-pixel-a-row.tga", FIF_TARGA},
        {"/data/hostile/freeimage-psd-12-bit-channels.psd", FIF_PSD},
        {"/data/hostile/freeimage-psd-no-depth-161-megapixels.psd", FIF_PSD},
        {"/data/hostile/freeimage-tga-postage-stamp-past-its-bytes.tga", FIF_TARGA},
        {"/data/hostile/freeimage-exr-type-name-of-113-characters.exr", FIF_EXR},
        {"/data/hostile/freeimage-exr-b44-tiles-16-million-rows.exr", FIF_EXR},
        {"/data/hostile/freeimage-exr-channel-list-ending-before-its-size.exr", FIF_EXR},
        {"/data/hostile/freeimage-exr-tiles-above-row-0.exr", FIF_EXR},
        {"/data/hostile/freeimage-ico-bitmap-negative-height.ico", FIF_ICO},
        {"/data/hostile/freeimage-tiff-bilevel-planar-separate.tif", FIF_TIFF},
        {"/data/hostile/freeimage-tiff-16-square-in-one-tile-65536-square.tif", FIF_TIFF},
        {"/data/hostile/freeimage-exr-zip-16384-square-rgb-subsampled-16384.exr", FIF_EXR},
        {"/data/hostile/freeimage-jp2-palette-255-columns-2048-square.jp2", FIF_JP2},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        QFile f(QStringLiteral(VIREO_TEST_DIR) + file.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(tl::image_header_fits(file.fif, bytes));
        EXPECT_EQ(tl::freeimage_decode_memory(bytes), nullptr);
        const QString path = dir.filePath(QFileInfo(f).fileName());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        int error = 0;
        EXPECT_EQ(tl::freeimage_decode_file(path, false, error), nullptr);
        EXPECT_EQ(error, 2);
    }
    // Whole files still load.
    for (const char* name : {"good.tga", "good.pgm"}) {
        SCOPED_TRACE(name);
        const QString good = dir.filePath(name);
        QFile out(good);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(name).endsWith(".tga") ? targa(5, 4, TARGA_SAVE_RLE) : encoded(FIF_PGMRAW, 5, 4, 8));
        out.close();
        int error = 0;
        FIBITMAP* dib = tl::freeimage_decode_file(good, false, error);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(dib), 5u);
        tl::freeimage_unload(dib);
    }
}

// Width and height are read in every integer type and byte order, out of
// the entry or from where it points, classic or BigTIFF; a size that cannot
// be read refuses the file.
TEST(ImageHeaderCheck, TiffSizesAreReadAsTheFormatAllows)
{
    for (const bool little : {true, false})
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(little ? "II" : "MM") + (big ? " BigTIFF" : ""));
            auto num = [little](quint64 v, int bytes) {
                QByteArray b;
                for (int i = 0; i < bytes; ++i)
                    b += char(v >> (8 * (little ? i : bytes - 1 - i)));
                return b;
            };
            // 30 x 20 grey, 600 bytes of pixels; the size entries as given. The
            // check counts the header in, so a file short of a few bytes passes.
            auto file = [&](tiff_entry width, tiff_entry height, int pixels = 600) {
                return tiff_file(little, big, {width, height, {258, 3, 1, num(8, 2)}, {259, 3, 1, num(1, 2)},
                                               {262, 3, 1, num(1, 2)}, {277, 3, 1, num(1, 2)}}, pixels);
            };
            const tiff_entry w_short{256, 3, 1, num(30, 2)}, h_short{257, 3, 1, num(20, 2)};
            const tiff_entry h_many{257, 9, 1, num(20000, 4)};
            expect_fits({FIF_TIFF}, {
                {"SHORT", file(w_short, h_short), true},
                {"LONG", file({256, 4, 1, num(30, 4)}, {257, 4, 1, num(20, 4)}), true},
                {"SSHORT", file({256, 8, 1, num(30, 2)}, {257, 8, 1, num(20, 2)}), true},
                {"SLONG", file({256, 9, 1, num(30, 4)}, {257, 9, 1, num(20, 4)}), true},
                {"BYTE", file({256, 1, 1, num(30, 1)}, h_short), true},
                {"LONG8", file({256, 16, 1, num(30, 8)}, h_short), true},
                {"SLONG claiming 20000 rows", file(w_short, h_many), false},
                {"SSHORT claiming 20000 rows", file(w_short, {257, 8, 1, num(20000, 2)}), false},
                {"LONG8 claiming 2^40 rows", file(w_short, {257, 16, 1, num(quint64(1) << 40, 8)}), false},
                {"height out of the entry", file(w_short, {257, 4, 3, num(20, 4) + num(1, 4) + num(1, 4)}), true},
                {"rows out of the entry", file(w_short, {257, 4, 3, num(20000, 4) + num(1, 4) + num(1, 4)}),
                 false},
                {"negative SLONG", file(w_short, {257, 9, 1, num(quint64(-20) & 0xffffffffu, 4)}), false},
                {"RATIONAL", file(w_short, {257, 5, 1, num(20, 4) + num(1, 4)}), false},
                {"no height", tiff_file(little, big, {w_short, {258, 3, 1, num(8, 2)}}, 600), false},
                {"a third of the pixels missing", file(w_short, h_short, 400), false},
            });
            // A value field pointing past the end of the file.
            QByteArray outside = file(w_short, {257, 4, 3, num(20, 4) + num(1, 4) + num(1, 4)});
            outside.chop(600 + 12);
            EXPECT_FALSE(tl::image_header_fits(FIF_TIFF, outside));
        }
}

// Several samples a pixel: the bits per sample sit apart from the entry.
TEST(ImageHeaderCheck, TiffSamplesAreCountedAtTheirDepth)
{
    for (const bool little : {true, false}) {
        auto num = [little](quint64 v, int bytes) {
            QByteArray b;
            for (int i = 0; i < bytes; ++i)
                b += char(v >> (8 * (little ? i : bytes - 1 - i)));
            return b;
        };
        auto rgb = [&](int bits, int planar, int pixels) {
            const QByteArray depth = num(bits, 2) + num(bits, 2) + num(bits, 2);
            return tiff_file(little, false, {{256, 3, 1, num(30, 2)}, {257, 3, 1, num(20, 2)},
                                             {258, 3, 3, depth}, {259, 3, 1, num(1, 2)}, {262, 3, 1, num(2, 2)},
                                             {277, 3, 1, num(3, 2)}, {284, 3, 1, num(planar, 2)}}, pixels);
        };
        // Grey, the samples a pixel given or left to their default of 1.
        auto grey = [&](int bits, int photometric, bool samples_given) {
            QByteArray b = tiff_file(little, false, {{256, 3, 1, num(30, 2)}, {257, 3, 1, num(20, 2)},
                                                     {258, 3, 1, num(bits, 2)}, {259, 3, 1, num(1, 2)},
                                                     {262, 3, 1, num(photometric, 2)}, {277, 3, 1, num(1, 2)}},
                                     600);
            if (!samples_given) // the entry renamed to one no reader knows
                b.replace(little ? QByteArray("\x15\x01\x03\0", 4) : QByteArray("\x01\x15\0\x03", 4),
                          little ? QByteArray("\xeb\xff\x03\0", 4) : QByteArray("\xff\xeb\0\x03", 4));
            return b;
        };
        SCOPED_TRACE(little ? "II" : "MM");
        expect_fits({FIF_TIFF}, {
            {"grey 8", grey(8, 1, true), true},
            {"grey 8 without its samples a pixel", grey(8, 1, false), false},
            {"white-is-zero 8 without its samples a pixel", grey(8, 0, false), false},
            {"palette 8 without its samples a pixel", grey(8, 3, false), false},
            {"grey 4 without its samples a pixel", grey(4, 1, false), true},
            {"RGB 8", rgb(8, 1, 1800), true},
            {"RGB 8 without its last 200 bytes", rgb(8, 1, 1600), false},
            {"RGB 16", rgb(16, 1, 3600), true},
            {"RGB 16 at 8 bits' size", rgb(16, 1, 1800), false},
            {"RGB 16 planar", rgb(16, 2, 3600), true},
        });
    }
}

namespace {

// The fixture with the first occurrence of from replaced by to.
QByteArray patched(const QByteArray& file, const QByteArray& from, const QByteArray& to)
{
    const int at = file.indexOf(from);
    EXPECT_GE(at, 0) << from.toHex().constData();
    QByteArray out = file;
    return at < 0 ? out : out.replace(at, from.size(), to);
}

} // namespace

// Texts libtiff holds at a length of their own (DateTime, the Exif dates,
// time offsets and unique id) must be that long: FreeImage's metadata reader
// copies the whole length out of whatever libtiff kept. The fixture is
// ImageMagick's TIFF with the texts written by ExifTool.
TEST(ImageHeaderCheck, TiffFixedLengthTextsMustBeWhole)
{
    QFile f(QStringLiteral(VIREO_TEST_DIR "/data/pictures/metadata/dates-in-exif.tif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    ASSERT_TRUE(file.startsWith("II"));
    // Entries as tag, type, count (little-endian), then the value field.
    const QByteArray date_time("\x32\x01\x02\x00\x14\x00\x00\x00", 8);
    const QByteArray original("\x03\x90\x02\x00\x14\x00\x00\x00", 8);
    const QByteArray unique_id("\x20\xa4\x02\x00\x21\x00\x00\x00", 8);
    const QByteArray exif_pointer("\x69\x87\x04\x00\x01\x00\x00\x00", 8);
    const int exif_at = file.indexOf(exif_pointer);
    ASSERT_GE(exif_at, 0);
    expect_fits({FIF_TIFF}, {
        {"as written", file, true},
        {"DateTime as bytes", patched(file, date_time, QByteArray("\x32\x01\x01\x00\x14\x00\x00\x00", 8)), true},
        {"DateTime ending early", patched(file, "2026:12:17", QByteArray("2026\0", 5)), false},
        {"DateTime counted short", patched(file, date_time, QByteArray("\x32\x01\x02\x00\x0a\x00\x00\x00", 8)),
         false},
        {"DateTime as one SHORT",
         patched(file, date_time + file.mid(file.indexOf(date_time) + 8, 4),
                 QByteArray("\x32\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12)),
         false},
        {"DateTimeOriginal ending early", patched(file, "2025:01:02", QByteArray("2025\0", 5)), false},
        {"OffsetTime ending early", patched(file, "+01:00", QByteArray("+01\0", 4)), false},
        {"ImageUniqueID counted short", patched(file, unique_id, QByteArray("\x20\xa4\x02\x00\x10\x00\x00\x00", 8)),
         false},
        // libtiff reads nothing of an Exif directory outside the file.
        {"Exif directory outside the file",
         patched(file, file.mid(exif_at, 12), exif_pointer + QByteArray("\xff\xff\xff\x0f", 4)), true},
    });
    FIBITMAP* dib = tl::freeimage_decode_memory(file);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), 30u);
    tl::freeimage_unload(dib);
}

// The image resources FreeImage's Photoshop reader decodes or parses while
// it reads the header: a thumbnail (JPEG, or raw rows into a bitmap of the
// size it states) and Exif data. The fixture is ImageMagick's file with a
// JPEG thumbnail and Exif data written by ExifTool.
TEST(ImageHeaderCheck, PhotoshopThumbnailsAndExifMustBeSound)
{
    QFile f(QStringLiteral(VIREO_TEST_DIR "/data/pictures/metadata/thumbnail-and-exif.psd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    auto be = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = bytes - 1; i >= 0; --i)
            b += char(v >> (8 * i));
        return b;
    };
    // A resource's data: after "8BIM", its id, an empty name padded to two
    // bytes and its size.
    auto data_at = [&](quint16 id) {
        const int at = file.indexOf(QByteArray("8BIM") + be(id, 2));
        EXPECT_GE(at, 0) << id;
        return at < 0 ? 0 : at + 4 + 2 + 2 + 4;
    };
    const int thumbnail = data_at(1036), exif = data_at(1058);
    ASSERT_EQ(file.mid(thumbnail, 4), be(1, 4)) << "a JPEG thumbnail";
    // Raw rows of 4 x 2 pixels in place of the JPEG, the resource as long.
    auto raw = [&](quint32 width, quint32 height, quint32 row, quint16 bits) {
        const QByteArray head = be(0, 4) + be(width, 4) + be(height, 4) + be(row, 4) + be(row * height, 4) +
                                be(row * height, 4) + be(bits, 2) + be(1, 2);
        return QByteArray(file).replace(thumbnail, head.size() + 24, head + QByteArray(24, char(0x80)));
    };
    expect_fits({FIF_PSD}, {
        {"as written", file, true},
        {"raw 24-bit thumbnail", raw(4, 2, 12, 24), true},
        {"raw thumbnail of 7 bits a pixel", raw(4, 2, 12, 7), false},
        {"raw thumbnail rows shorter than a row", raw(4, 2, 8, 24), false},
        {"raw thumbnail of 16384 x 16384", raw(16384, 16384, 49152, 24), false},
        {"Exif directory at the data's end", QByteArray(file).replace(exif + 4, 4, be(172, 4)), false},
        {"resource running past its section", QByteArray(file).replace(data_at(1005) - 4, 4, be(0x1000, 4)), false},
    });
    for (const QByteArray& bytes : {file, raw(4, 2, 12, 24)}) {
        FIBITMAP* dib = tl::freeimage_decode_memory(bytes);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(dib), 20u);
        tl::freeimage_unload(dib);
    }
}

// Compressed pictures against their coding's best case: whole files pass,
// headers declaring far more than the data can hold do not.
TEST(ImageHeaderCheck, CompressedDataMustHoldThePicture)
{
    const QByteArray png = encoded(FIF_PNG, 13, 7, 24);
    QByteArray jpeg = encoded(FIF_JPEG, 64, 48, 24, 90);
    QByteArray progressive = encoded(FIF_JPEG, 64, 48, 24, 90 | JPEG_PROGRESSIVE);
    auto jpeg_sized = [](QByteArray bytes, quint16 w, quint16 h) {
        int frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
        if (frame < 0)
            frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
        const char size[4] = {char(h >> 8), char(h), char(w >> 8), char(w)};
        return bytes.replace(frame + 5, 4, QByteArray(size, 4));
    };
    expect_fits({FIF_PNG}, {
        {"png", png, true},
        {"png declaring 4000 square", png_header(4000, 4000, 100), false},
        {"png with enough data for 4000 square", png_header(4000, 4000, 4000 * 4001 / 1032 + 1), true},
    });
    expect_fits({FIF_JPEG}, {
        {"baseline", jpeg, true},
        {"progressive", progressive, true},
        {"baseline declaring 4000 square", jpeg_sized(jpeg, 4000, 4000), false},
        {"progressive declaring 4000 square", jpeg_sized(progressive, 4000, 4000), false},
    });
    const QByteArray hdr_head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
    expect_fits({FIF_HDR}, {
        {"flat rows", hdr_head + "-Y 2 +X 8\n" + QByteArray(2 * 8 * 4, '\x40'), true},
        {"run-length rows of their least", hdr_head + "-Y 2 +X 127\n" + QByteArray(2 * (4 + 8), '\x40'), true},
        {"a byte short", hdr_head + "-Y 2 +X 127\n" + QByteArray(2 * (4 + 8) - 1, '\x40'), false},
        {"another size line", hdr_head + "+X 8 -Y 2\n" + QByteArray(64, '\x40'), false},
        {"no size line", hdr_head, false},
    });
    const QByteArray gif = encoded(FIF_GIF, 13, 7, 8);
    QByteArray tall_gif = gif;
    // The first image descriptor: after the colour table and any extensions.
    int image = 13 + ((quint8(gif[10]) & 0x80) ? 3 << ((quint8(gif[10]) & 7) + 1) : 0);
    while (image < gif.size() && gif[image] == 0x21) {
        image += 2;
        while (image < gif.size() && gif[image] != 0)
            image += 1 + quint8(gif[image]);
        ++image;
    }
    ASSERT_LT(image + 9, gif.size());
    ASSERT_EQ(gif[image], ',');
    tall_gif[image + 5] = char(0xff), tall_gif[image + 6] = char(0x3f); // 16383 x 16383
    tall_gif[image + 7] = char(0xff), tall_gif[image + 8] = char(0x3f);
    // ImageMagick's, of run-length rows: FreeImage's own PSD writer leaks its
    // table of row lengths.
    QFile psd_file(QStringLiteral(VIREO_TEST_DIR "/data/pictures/other/rgba8.psd"));
    ASSERT_TRUE(psd_file.open(QIODevice::ReadOnly));
    const QByteArray psd = psd_file.readAll();
    QByteArray tall_psd = psd;
    tall_psd[14] = 0, tall_psd[15] = 0x01; // 65536 + 12 rows
    const QByteArray bmp = encoded(FIF_BMP, 13, 7, 24);
    // One frame of 2-bit codes, its data data_bytes of zeros in sub-blocks.
    auto gif_frame = [](quint16 w, quint16 h, int data_bytes) {
        QByteArray data;
        for (int left = data_bytes; left > 0; left -= 255)
            data += char(qMin(left, 255)) + QByteArray(qMin(left, 255), '\0');
        return "GIF89a" + little_endian(w, 2) + little_endian(h, 2) + QByteArray("\x81\0\0", 3) +
               QByteArray(12, '\0') + ',' + little_endian(0, 4) + little_endian(w, 2) + little_endian(h, 2) +
               QByteArray("\0\x02", 2) + data + QByteArray("\0;", 2);
    };
    expect_fits({FIF_GIF}, {
        {"gif", gif, true},
        {"gif declaring 16383 square", tall_gif, false},
        // 4096 pixels a 12-bit code at best, whatever the starting code size.
        {"16384 square in 98,304 bytes", gif_frame(16384, 16384, 98304), true},
        {"16384 square a byte short", gif_frame(16384, 16384, 98303), false},
    });
    expect_fits({FIF_PSD}, {{"psd", psd, true}, {"psd declaring 65548 rows", tall_psd, false}});
    expect_fits({FIF_BMP}, {
        {"bmp", bmp, true},
        {"bmp without its last row's padding", bmp.left(bmp.size() - 1), true},
        {"bmp cut short", bmp.left(bmp.size() - 40), false},
    });
    expect_decodes(gif, 13);
    expect_decodes(psd, 20);
}

// The older formats against what their rows and codings need: files other
// programs wrote pass whole and are refused cut short or declaring more
// than their data holds.
TEST(ImageHeaderCheck, OlderFormatsMustHoldTheirPicture)
{
    const QString formats = QStringLiteral(VIREO_TEST_DIR "/data/pictures/formats/");
    const struct
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        int keep; // bytes of a copy that cannot hold the picture
    } files[] = {
        {"rgb8-rle.pcx", FIF_PCX, 128 + 12 * 2 - 1}, // two bytes a line at best
        {"rgb8.sgi", FIF_SGI, 512 + 700},
        {"rgb8-rle.sgi", FIF_SGI, 512 + 8 * 12 * 3 - 1},
        {"rgb8.ras", FIF_RAS, 32 + 700},
        {"grey8-byterun1.iff", FIF_LBM, 60}, // a header without its body
        {"grey8.cut", FIF_CUT, 8 + 12 * 2},
        {"rgb8.dds", FIF_DDS, 128 + 700},
        {"rgb8-dxt1.dds", FIF_DDS, 128 + 15 * 8 - 1},
        {"rgba8-dxt5.dds", FIF_DDS, 128 + 15 * 16 - 1},
        {"bilevel.xbm", FIF_XBM, 100},
        {"palette.xpm", FIF_XPM, 200},
        {"bilevel.wbmp", FIF_WBMP, 20},
        {"rgba16-None.exr", FIF_EXR, 1500},
        {"rgba16-Zip.exr", FIF_EXR, 300},
        {"rgb-float.pfm", FIF_PFM, 20 + 2000}, // four bytes a sample
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        QFile f(formats + file.name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        ASSERT_GT(whole.size(), file.keep);
        EXPECT_TRUE(tl::image_header_fits(file.fif, whole));
        EXPECT_FALSE(tl::image_header_fits(file.fif, whole.left(file.keep)));
    }
    // Sun raster's byte encoding: at most 256 bytes in three.
    auto raster = [](quint32 type, int data) {
        QByteArray h;
        for (quint32 v : {0x59a66a95u, 512u, 512u, 8u, 0u, type, 0u, 0u})
            h += big_endian(v, 4);
        return h + QByteArray(data, '\x80');
    };
    expect_fits({FIF_RAS}, {
        {"byte-encoded 512 square at its best", raster(2, 512 * 512 / 256 * 3), true},
        {"byte-encoded a byte short", raster(2, 512 * 512 / 256 * 3 - 1), false},
        {"plain 512 square", raster(1, 512 * 512), true},
        {"an unknown coding", raster(6, 16), false}, // refused after FreeImage sized its bitmap
    });
}

// Run-length bitmaps: the codes must reach the last row, and their runs and
// literals code at least half of the picture; deltas, which skip pixels
// without coding them, cannot stand for the rest.
TEST(ImageHeaderCheck, RunLengthBitmapsCodeTheirPicture)
{
    auto bitmap = [](int width, int height, QByteArray const& codes, int bits = 8) {
        const QByteArray info = little_endian(40, 4) + little_endian(quint32(width), 4) +
                                little_endian(quint32(height), 4) + little_endian(1, 2) + little_endian(bits, 2) +
                                little_endian(bits == 8 ? 1 : 2, 4) + little_endian(quint32(codes.size()), 4) +
                                QByteArray(16, '\0');
        const int offset = 14 + 40 + 8;
        return "BM" + little_endian(quint32(offset + codes.size()), 4) + little_endian(0, 4) +
               little_endian(offset, 4) + info + QByteArray(8, '\0') + codes;
    };
    auto run = [](int pixels) { return QByteArray(1, char(pixels)) + '\x01'; };
    auto delta = [](int rows) { return QByteArray("\x00\x02\x00", 3) + char(rows); };
    const QByteArray line_end("\x00\x00", 2), bitmap_end("\x00\x01", 2);
    const QByteArray row = run(255) + line_end;
    // 100 x 10: five whole rows, then a delta to the last row.
    const QByteArray half = (run(100) + line_end).repeated(5) + delta(4) + bitmap_end;
    const QByteArray short_of_half = (run(100) + line_end).repeated(4) + run(99) + line_end + delta(4) + bitmap_end;
    // Four-bit literals: six pixels in three bytes, padded to four.
    const QByteArray literal_row = QByteArray("\x00\x06\x12\x34\x56\x00", 6);
    expect_fits({FIF_BMP}, {
        {"every row", bitmap(255, 40, row.repeated(39) + run(255) + bitmap_end), true},
        {"last row ended by a line end", bitmap(255, 40, row.repeated(40) + bitmap_end), true},
        {"half of the picture coded, a delta over the rest", bitmap(100, 10, half), true},
        {"a pixel short of half", bitmap(100, 10, short_of_half), false},
        {"runs past their row count within it", bitmap(4, 100, run(255).repeated(4) + delta(99)), false},
        {"deltas to the last row", bitmap(16384, 1000, delta(255).repeated(4) + bitmap_end), false},
        {"a delta short", bitmap(100, 12, (run(100) + line_end).repeated(6) + delta(4) + bitmap_end), false},
        {"the bitmap ended at once", bitmap(16384, 16384, bitmap_end), false},
        {"codes running out", bitmap(255, 40, row.repeated(20)), false},
        {"literal pixels cut off", bitmap(255, 3, row + QByteArray("\x00\x10\x01\x02", 4)), false},
        {"four bits, every row", bitmap(6, 3, (literal_row + line_end).repeated(2) + literal_row + bitmap_end, 4),
         true},
        {"four bits, deltas to the last row", bitmap(6, 3, delta(2) + literal_row + bitmap_end, 4), false},
    });
    // FreeImage's own run-length bitmaps pass (its reader refuses them for
    // the line end before the bitmap's end), and so do ImageMagick's.
    EXPECT_TRUE(tl::image_header_fits(FIF_BMP, encoded(FIF_BMP, 300, 200, 8, BMP_SAVE_RLE)));
    QFile magick(QStringLiteral(VIREO_TEST_DIR "/data/pictures/bmp/rgb8-rle8.bmp"));
    ASSERT_TRUE(magick.open(QIODevice::ReadOnly));
    const QByteArray rle8 = magick.readAll();
    EXPECT_TRUE(tl::image_header_fits(FIF_BMP, rle8));
    EXPECT_FALSE(tl::image_header_fits(FIF_BMP, rle8.left(rle8.size() * 3 / 4)));
}

} // namespace image_header_check_test
