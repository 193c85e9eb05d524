// The size check takes each file as FreeImage's reader does, not as the
// format's name would have it: what the reader reads anyway is checked, and
// what it sizes a bitmap for before refusing is refused first.
#include "image_header_check_test_util.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace image_header_check_readers_test {

namespace {

using image_header_check_test::big_endian;
using image_header_check_test::encoded;
using image_header_check_test::expect_decodes;

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(VIREO_TEST_DIR "/data/pictures/formats/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct check_case
{
    const char* name;
    QByteArray bytes;
    bool fits;
};

void expect_fits(FREE_IMAGE_FORMAT fif, std::initializer_list<check_case> cases)
{
    for (const check_case& c : cases)
        EXPECT_EQ(tl::image_header_fits(fif, c.bytes), c.fits) << c.name;
}

} // namespace

// Bitmaps: an OS/2 array's "BA" head is read as a file's, 16 to 32 bits a
// pixel as rows whatever the compression says; the other compressions are
// refused, at 1 to 8 bits after the bitmap is sized.
TEST(ImageHeaderCheck, BitmapsAsTheReaderTakesThem)
{
    const QByteArray bmp = encoded(FIF_BMP, 13, 7, 24);
    const QByteArray palette = encoded(FIF_BMP, 13, 7, 8);
    auto compressed_as = [](QByteArray bytes, int compression) {
        bytes[30] = char(compression);
        return bytes;
    };
    expect_fits(FIF_BMP, {
        {"array head", "BA" + bmp.mid(2), true},
        {"array head cut short", "BA" + bmp.mid(2, bmp.size() - 42), false},
        {"24 bits said run-length", compressed_as(bmp, 2), true},
        {"24 bits said run-length, cut short", compressed_as(bmp, 2).left(bmp.size() - 40), false},
        {"8 bits", palette, true},
        {"8 bits in bit fields", compressed_as(palette, 3), false},
        {"8 bits said JPEG", compressed_as(palette, 4), false},
        {"24 bits said PNG", compressed_as(bmp, 5), false},
    });
}

// Sun raster's TIFF and IFF types are read as plain lines; a DDS is read
// without its magic word, and as rows when its flags also name a code; an
// X pixmap's comment need not name it; every IFF bitmap header sizes a
// bitmap.
TEST(ImageHeaderCheck, OlderFormatsAsTheirReadersTakeThem)
{
    auto raster = [](quint32 type, int data) {
        QByteArray h;
        for (quint32 v : {0x59a66a95u, 512u, 512u, 8u, 0u, type, 0u, 0u})
            h += big_endian(v, 4);
        return h + QByteArray(data, '\x80');
    };
    expect_fits(FIF_RAS, {
        {"IFF type, every line", raster(5, 512 * 512), true},
        {"IFF type, its lines missing", raster(5, 16), false},
        {"TIFF type, its lines missing", raster(4, 16), false},
    });
    const QByteArray dds = fixture("rgb8.dds");
    ASSERT_TRUE(dds.startsWith("DDS "));
    QByteArray dds_coded = dds;
    dds_coded[80] = char(dds_coded[80] | 0x4);
    dds_coded.replace(84, 4, "DXT1");
    expect_fits(FIF_DDS, {
        {"dds without its magic word", "XXXX" + dds.mid(4), false},
        {"dds rows said coded", dds_coded, true},
        {"dds rows said coded, cut to the code's size", dds_coded.left(128 + 15 * 8), false},
    });
    QByteArray xpm = fixture("palette.xpm");
    ASSERT_TRUE(xpm.contains("XPM"));
    xpm.replace("XPM", "pix");
    expect_fits(FIF_XPM, {{"xpm not named", xpm, true}, {"xpm not named, cut short", xpm.left(200), false}});
    const QByteArray iff = fixture("grey8-byterun1.iff");
    const int header = iff.indexOf("BMHD");
    ASSERT_GT(header, 0);
    QByteArray two_headers = iff;
    two_headers.insert(header, iff.mid(header, 8 + 20));
    expect_fits(FIF_LBM, {{"iff", iff, true}, {"iff with a second bitmap header", two_headers, false}});
}

// X bitmaps: the reader takes the last size defined before the array, after
// any number of lines, each shorter than 511 characters (a longer one it
// reads past its buffer), and never sees the file end: every value must be
// there, or it reads for ever.
TEST(ImageHeaderCheck, XBitmapsHoldEveryValue)
{
    const QByteArray xbm = fixture("bilevel.xbm");
    ASSERT_TRUE(xbm.startsWith("#define"));
    const QByteArray comment = ("/* " + QByteArray(60, 'x') + " */\n").repeated(80);
    const QByteArray huge = "#define big_width 16384\n#define big_height 16384\n";
    const QByteArray words = "#define w_width 16\n#define w_height 2\nstatic short w_bits[] = {\n  0x0000, 0xffff};\n";
    expect_fits(FIF_XBM, {
        {"xbm", xbm, true},
        {"xbm cut within its values", xbm.left(xbm.size() * 2 / 3), false},
        {"xbm after a long comment", comment + xbm, true},
        {"16384 square after a long comment", comment + huge + "static char big_bits[] = {\n0x00, 0xff };\n", false},
        {"a line of 600 characters", "/* " + QByteArray(600, 'x') + " */\n" + xbm, false},
        {"size defined again", xbm.left(xbm.indexOf("static")) + huge + xbm.mid(xbm.indexOf("static")), false},
        {"16-bit words", words, true},
        {"16-bit words cut short", words.left(words.size() - 6), false},
    });
    expect_decodes(words, 16);
    // Found by its name alone, where its first line does not tell it.
    QTemporaryDir dir;
    QFile file(dir.filePath("commented.xbm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(comment + xbm);
    file.close();
    int error = 0;
    FIBITMAP* dib = tl::freeimage_decode_file(file.fileName(), false, error);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), 20u);
    FreeImage_Unload(dib);
}

} // namespace image_header_check_readers_test
