// The size check takes each file as FreeImage's reader does, not as the
// format's name would have it: what the reader reads anyway is checked, and
// what it sizes a bitmap for before refusing is refused first.
#include "image_header_check_test_util.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace image_header_check_readers_test {

namespace {

using image_header_check_test::big_endian;
using image_header_check_test::encoded;
using image_header_check_test::expect_decodes;
using image_header_check_test::little_endian;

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
    // PCX: FreeImage reads each plane's pixels from a line of the bytes the
    // header says, however few.
    const QByteArray pcx = fixture("rgb8-rle.pcx");
    ASSERT_GE(pcx.size(), 128);
    const int pcx_width = quint8(pcx[8]) + 256 * quint8(pcx[9]) - quint8(pcx[4]) - 256 * quint8(pcx[5]) + 1;
    auto pcx_line_bytes = [&pcx](int n) { return QByteArray(pcx).replace(66, 2, QByteArray{char(n), char(n >> 8)}); };
    expect_fits(FIF_PCX, {
        {"pcx", pcx, true},
        {"pcx lines of no bytes", pcx_line_bytes(0), false},
        {"pcx lines a byte short of a plane's pixels", pcx_line_bytes(pcx_width - 1), false},
    });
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
        // As sscanf reads "#define %s %d" and "static char %s": the white
        // space between may be none.
        {"size defined again, glued to #define",
         xbm.left(xbm.indexOf("static")) + "#definebig_width 16384\n#definebig_height 16384\n" +
             xbm.mid(xbm.indexOf("static")),
         false},
        {"declared glued, a larger size defined after it",
         "#define a_width 64\n#define a_height 64\nstaticchar a_bits[] = {\n" + xbm, false},
        {"glued 16-bit words", QByteArray(words).replace("#define ", "#define").replace("static short", "staticshort"),
         true},
        {"a size past an int", "#define a_width 4294967304\n#define a_height 1\n" + xbm.mid(xbm.indexOf("static")),
         false},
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
    tl::freeimage_unload(dib);
}

// IFF: FreeImage walks the chunks until the form's size is used up
// exactly, so a chunk past the form's end or the file's makes it read on
// (for ever, or for seconds); PBM run-length lines are written packet by
// packet, a packet past the line's end past it.
TEST(ImageHeaderCheck, IffChunksAndLinesAsTheReaderWalksThem)
{
    const QByteArray iff = fixture("grey8-byterun1.iff");
    ASSERT_TRUE(iff.startsWith("FORM"));
    auto form_size = [&iff](qint64 size) { return iff.left(4) + big_endian(quint64(size), 4) + iff.mid(8); };
    auto chunk = [](const char* type, QByteArray const& data) {
        return QByteArray(type) + big_endian(quint64(data.size()), 4) + data;
    };
    // A 4 x 1 grey PBM, its body coded as given.
    auto pbm = [&chunk](QByteArray const& body) {
        // Width, height, origin, 8 planes, no mask, ByteRun1, then the rest.
        const QByteArray header = big_endian(4, 2) + big_endian(1, 2) + QByteArray(4, '\0') +
                                  QByteArray("\x08\x00\x01", 3) + QByteArray(9, '\0');
        const QByteArray chunks = "PBM " + chunk("BMHD", header) + chunk("BODY", body);
        return "FORM" + big_endian(quint64(chunks.size()), 4) + chunks;
    };
    expect_fits(FIF_LBM, {
        {"iff", iff, true},
        {"form ending inside the bitmap header", form_size(4 + 8 + 18), false},
        {"form of less than its type", form_size(2), false},
        {"a chunk past the file's end, no header",
         "FORM" + big_endian(928, 4) + "ILBM" + "ANNO" + big_endian(20, 4) + "ab", false},
        {"a header past the file's end", iff.left(12 + 8 + 14), false},
        {"pbm line of one literal", pbm("\x03" "abcd"), true},
        {"pbm line of a run", pbm("\xfd" "a"), true},
        {"pbm literal past the line's end", pbm("\x05" "abcdef"), false},
        {"pbm run past the line's end", pbm("\xfb" "a"), false},
        {"pbm line cut short", pbm("\x01" "ab"), false},
    });
    expect_decodes(pbm("\x03" "abcd"), 4);
}

// X pixmaps: FreeImage's reader reads a colour's characters and a row's
// pixels without looking for the string's end, looks up to three characters
// past a space in a colour's name, and writes an unknown name's string into
// a 256-byte message.
TEST(ImageHeaderCheck, XPixmapStringsHoldWhatTheReaderReads)
{
    auto xpm = [](QByteArray const& colour, QByteArray const& row) {
        return "/* XPM */\nstatic char* p[] = {\n\"2 1 1 1\",\n\"" + colour + "\",\n\"" + row + "\"};\n";
    };
    expect_fits(FIF_XPM, {
        {"xpm", xpm("a c #ff0000", "aa"), true},
        {"colour name", xpm("a c darkred", "aa"), true},
        {"colour name cut at a short word", xpm("a c red s mono", "aa"), true},
        {"row short of a pixel", xpm("a c #ff0000", "a"), false},
        {"colour without its characters", "/* XPM */\n{\"2 1 1 3\" \"\" \"aaabbb\"}", false},
        {"colour name ending in a space", xpm("a c red ", "aa"), false},
        {"colour name ending in a letter after a space", xpm("a c red x", "aa"), false},
        {"unknown colour name of 300 characters", xpm("a c " + QByteArray(300, 'q'), "aa"), false},
        {"no colour visual", xpm("a m white", "aa"), false},
        {"values not numbers", xpm("a c #ff0000", "aa").replace("2 1 1 1", "2 1 x 1"), false},
        {"a width past an int", xpm("a c #ff0000", "aa").replace("2 1 1 1", "4294967298 1 1 1"), false},
    });
    expect_decodes(xpm("a c red s mono", "aa"), 2);
}

// PNG: FreeImage's reader leaves its bitmap unfreed when libpng fails
// after the header, as it does for a chunk cut short, a critical chunk of
// the wrong CRC or no IEND.
TEST(ImageHeaderCheck, PngChunksWholeUpToTheEnd)
{
    const QByteArray png = encoded(FIF_PNG, 5, 4, 24);
    const int iend = png.indexOf("IEND") - 4;
    ASSERT_GT(iend, 0);
    const int idat = png.indexOf("IDAT") - 4;
    ASSERT_GT(idat, 0);
    QByteArray bad_crc = png;
    const int idat_crc = idat + 8 + int(quint8(png[idat + 2])) * 256 + quint8(png[idat + 3]);
    bad_crc[idat_crc] = char(bad_crc[idat_crc] ^ 1);
    QByteArray bad_ancillary_crc = png.left(iend) + QByteArray("\0\0\0\x01tEXtx\0\0\0\0", 13) + png.mid(iend);
    expect_fits(FIF_PNG, {
        {"png", png, true},
        {"an ancillary chunk of the wrong CRC", bad_ancillary_crc, true},
        {"no IEND", png.left(iend), false},
        {"IEND cut short", png.left(png.size() - 1), false},
        {"an IDAT of the wrong CRC", bad_crc, false},
        {"an IDAT past the file's end", png.left(iend - 6), false},
    });
}

// Photoshop run-length rows: FreeImage's unpacker reads a literal running
// past its row's byte count on past it, and writes a packet starting past
// the line's end with a negative size.
TEST(ImageHeaderCheck, PhotoshopRunLengthRowsHoldTheirPackets)
{
    QFile file(QStringLiteral(VIREO_TEST_DIR "/data/pictures/other/rgba8.psd"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray psd = file.readAll();
    auto be = [&psd](int at, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | quint8(psd[at + i]);
        return int(v);
    };
    int at = 26;
    for (int section = 0; section < 3; ++section)
        at += 4 + be(at, 4);
    ASSERT_EQ(be(at, 2), 1); // run-length
    const int rows = be(12, 2) * be(14, 4);
    const int counts = at + 2, first_row = counts + 2 * rows, first_count = be(counts, 2);
    // The first row's count changed by delta and its bytes given.
    auto first_row_as = [&](int delta, QByteArray const& added) {
        QByteArray b = psd;
        b.replace(counts, 2, big_endian(quint64(first_count + delta), 2));
        return b.insert(first_row + first_count, added);
    };
    expect_fits(FIF_PSD, {
        {"psd", psd, true},
        // ImageMagick ends each row with a no-op packet (128).
        {"a row ending inside its last literal", first_row_as(-2, {}), false},
        {"a row of one more run, its line full", first_row_as(2, QByteArray("\xff\x00", 2)), true},
        {"a row of two more runs, past its line", first_row_as(4, QByteArray("\xff\x00\xff\x00", 4)), false},
        {"a run without its byte", first_row_as(1, "\xff"), false},
    });
}

namespace {

// A raw Photoshop file of 16 x 16 pixels, every byte of its samples there.
QByteArray raw_psd(int channels, int depth, int mode)
{
    QByteArray b = QByteArray("8BPS") + big_endian(1, 2) + QByteArray(6, '\0') + big_endian(quint64(channels), 2) +
                   big_endian(16, 4) + big_endian(16, 4) + big_endian(quint64(depth), 2) +
                   big_endian(quint64(mode), 2);
    b += QByteArray(12, '\0'); // no colour data, resources or layers
    b += big_endian(0, 2);    // raw
    return b + QByteArray(channels * 16 * ((16 * depth + 7) / 8), char(0x55));
}

} // namespace

// Only the depths the format has pass: FreeImage sizes its bitmap from any
// other and writes past it (12 and 24 bits), or decodes a picture from no
// data at all (0 bits).
TEST(ImageHeaderCheck, PhotoshopDepthsAreTheFormatsOwn)
{
    enum { bitmap = 0, grey = 1, rgb = 3 };
    expect_fits(FIF_PSD, {
        {"1 bit, bitmap", raw_psd(1, 1, bitmap), true},
        {"8 bits, grey", raw_psd(1, 8, grey), true},
        {"8 bits, RGB", raw_psd(3, 8, rgb), true},
        {"16 bits, RGB", raw_psd(3, 16, rgb), true},
        {"32 bits, RGB", raw_psd(3, 32, rgb), true},
        {"0 bits", raw_psd(4, 0, rgb), false},
        {"2 bits", raw_psd(1, 2, grey), false},
        {"12 bits", raw_psd(4, 12, rgb), false},
        {"24 bits", raw_psd(3, 24, rgb), false},
    });
    expect_decodes(raw_psd(3, 8, rgb), 16);
}

// OpenEXR rebuilds an offset table holding an entry of 0 or less by
// walking the chunks, and FreeImage's stream lets it skip on past the
// file's end a kilobyte at a time: every entry must point into the file.
TEST(ImageHeaderCheck, OpenExrOffsetsPointIntoTheFile)
{
    // 20 x 12: a chunk a row uncompressed, one of 32 rows in PIZ.
    for (const auto& [name, chunks] : {std::pair("rgba16-None.exr", 12), std::pair("rgba16-Piz.exr", 1)}) {
        SCOPED_TRACE(name);
        const QByteArray exr = fixture(name);
        ASSERT_TRUE(exr.startsWith("\x76\x2f\x31\x01"));
        // The attributes: name, type, four-byte size, value; an empty name ends them.
        int table = 8;
        while (exr.at(table) != '\0') {
            const int type_end = exr.indexOf('\0', exr.indexOf('\0', table) + 1);
            table = type_end + 5 + int(quint8(exr[type_end + 1]) | quint8(exr[type_end + 2]) << 8);
        }
        ++table;
        auto entry_as = [&](int index, quint64 offset) {
            return QByteArray(exr).replace(table + 8 * index, 8, little_endian(offset, 8));
        };
        expect_fits(FIF_EXR, {
            {"exr", exr, true},
            {"first entry 0", entry_as(0, 0), false},
            {"last entry past the end", entry_as(chunks - 1, quint64(exr.size())), false},
            {"last entry within the table", entry_as(chunks - 1, quint64(table)), false},
            {"last entry negative", entry_as(chunks - 1, quint64(-8)), false},
        });
    }
}

} // namespace image_header_check_readers_test
