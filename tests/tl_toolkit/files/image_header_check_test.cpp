#include "tl/files/freeimage_codec.h"
#include "tl/files/image_header_check.h"
#include "tl/image/image_unified.h"

#include <FreeImage.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

#include <zlib.h>

namespace image_header_check_test {

// An image as FreeImage writes it in format fif.
QByteArray encoded(FREE_IMAGE_FORMAT fif, int w, int h, int bpp, int flags = 0)
{
    tl::freeimage_init();
    FIBITMAP* dib = FreeImage_Allocate(w, h, bpp);
    FIMEMORY* mem = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(fif, dib, mem, flags);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(mem, &data, &size);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(mem);
    FreeImage_Unload(dib);
    return bytes;
}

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

void expect_decodes(const QByteArray& bytes, unsigned width)
{
    FIBITMAP* dib = tl::freeimage_decode_memory(bytes);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), width);
    FreeImage_Unload(dib);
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
    unknown[2] = 32; // a type FreeImage judges itself
    EXPECT_TRUE(fits(unknown));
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

// Icons: the first icon's bitmap must fit in what follows its header; a PNG
// icon is the PNG reader's to judge.
TEST(ImageHeaderCheck, IconHeadersMustFitTheFile)
{
    const QByteArray whole = encoded(FIF_ICO, 32, 32, 24);
    ASSERT_GT(whole.size(), 6 + 16 + 40 + 32 * 32 * 3);
    QByteArray tall = whole;
    const int info = 6 + 16; // one icon: its bitmap follows the directory
    tall[info + 8] = char(0xff), tall[info + 9] = char(0xff), tall[info + 10] = char(0xff), tall[info + 11] = 0x3f;
    QByteArray png_icon = whole.left(info);
    png_icon += QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, '\0');
    QByteArray far_offset = whole;
    far_offset[6 + 15] = 0x7f;
    expect_fits({FIF_ICO}, {
        {"whole", whole, true},
        {"pixels cut off", whole.left(whole.size() / 2), false},
        {"directory cut off", whole.left(10), false},
        {"bitmap header cut off", whole.left(info + 20), false},
        {"height claiming half a billion rows", tall, false},
        {"bitmap past the end", far_offset, false},
        {"png icon", png_icon, true},
        {"not an icon", QByteArray("\0\0\2\0\1\0", 6), true},
    });
    expect_decodes(whole, 32);
}

// Four bytes, most significant first.
QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray png_chunk(const char* type, QByteArray const& data)
{
    const QByteArray body = QByteArray(type) + data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return be32(quint32(data.size())) + body + be32(quint32(crc));
}

// A grey PNG's header declaring w x h, its pixel data not there.
QByteArray png_header(quint32 w, quint32 h)
{
    const QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", QByteArray()) +
           png_chunk("IEND", QByteArray());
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
        {"deflated within the bound", tiff_sized(deflated, 16384, 16384), true},
        {"deflated beyond the bound", tiff_sized(deflated, 16385, 16384), false},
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
    EXPECT_TRUE(tl::image_header_fits(FIF_PNG, png_header(16384, 16384)));
    EXPECT_TRUE(tl::image_header_fits(FIF_PNG, encoded(FIF_PNG, 13, 7, 24)));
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
        FreeImage_Unload(dib);
    }
}

} // namespace image_header_check_test
