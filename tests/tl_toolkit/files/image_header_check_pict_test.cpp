// Macintosh PICT: FreeImage's reader unpacks PackBits rows without a bound,
// so every row must stay within what it allocates for it and fill its
// pixels; pictures other programs wrote still open.
#include "image_header_check_test_util.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>

#include <gtest/gtest.h>

namespace image_header_check_test {

namespace {

// Short, for the opcode lines below.
QByteArray be(quint32 v, int bytes)
{
    return big_endian(v, bytes);
}

QByteArray rect(int width, int height)
{
    return be(0, 2) + be(0, 2) + be(quint32(height), 2) + be(quint32(width), 2);
}

// The 512 empty bytes, the frame and the version 2 header.
QByteArray head(int width, int height, QByteArray const& opcodes = QByteArray())
{
    return QByteArray(512, '\0') + be(0, 2) + rect(width, height) + be(0x11, 2) + be(0x2ff, 2) + be(0xc00, 2) +
           be(0xfffe, 2) + be(0, 2) + be(0x480000, 4) + be(0x480000, 4) + rect(width, height) + be(0, 4) + opcodes;
}

QByteArray pixmap_fields(int pixel_size, int components)
{
    return be(0, 2) + be(4, 2) + be(0, 4) + be(0x480000, 4) + be(0x480000, 4) + be(pixel_size > 8 ? 16 : 0, 2) +
           be(quint32(pixel_size), 2) + be(quint32(components), 2) + be(8, 2) + be(0, 4) + be(0, 4) + be(0, 4);
}

// A row of a single run of n bytes (or of n 16-bit pixels) of value.
QByteArray run(int n, unsigned value = 0x40, int value_bytes = 1)
{
    QByteArray codes;
    for (; n > 0; n -= 128) {
        const int len = std::min(n, 128);
        codes += char(257 - len) + be(value, value_bytes);
    }
    return codes;
}

// Rows with their lengths: a byte each, two where rows may pass 250 bytes.
QByteArray rows(QList<QByteArray> const& packed, int length_bytes = 1)
{
    QByteArray b;
    for (const QByteArray& row : packed)
        b += be(quint32(row.size()), length_bytes) + row;
    return b;
}

// DirectBitsRect, 32 bits a pixel in planes.
QByteArray direct(int width, int height, QByteArray const& data, int components = 4,
                  QByteArray const& opcodes = QByteArray())
{
    return head(width, height, opcodes) + be(0x9a, 2) + be(0xff, 4) + be(0x8000 | ((width * 4) & 0x7fff), 2) +
           rect(width, height) + pixmap_fields(32, components) + rect(width, height) + rect(width, height) +
           be(0, 2) + data;
}

QByteArray colour_table(int colours)
{
    QByteArray t = be(0, 4) + be(0, 2) + be(quint32(colours - 1), 2);
    for (int i = 0; i < colours; ++i)
        t += be(quint32(i), 2) + be(0x8000, 2) + be(0x4000, 2) + be(0x2000, 2);
    return t;
}

// PackBitsRect of an indexed pixel map (8 or fewer bits a pixel) or of 16
// bits a pixel.
QByteArray packed_pixmap(int width, int height, int pixel_size, int row_bytes, QByteArray const& data,
                         int colours = 2)
{
    return head(width, height) + be(0x98, 2) + be(quint32(0x8000 | row_bytes), 2) + rect(width, height) +
           pixmap_fields(pixel_size, 1) + colour_table(colours) + rect(width, height) + rect(width, height) +
           be(0, 2) + data;
}

// A one-bit bitmap of the first version's kind.
QByteArray bitmap(int width, int height, int row_bytes, QByteArray const& data)
{
    return head(width, height) + be(0x90, 2) + be(quint32(row_bytes), 2) + rect(width, height) +
           rect(width, height) + rect(width, height) + be(0, 2) + data;
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each case passes the check exactly when FreeImage unpacks it within its
// allocations and fills every pixel; those that pass decode.
TEST(ImageHeaderCheck, PictRowsStayWithinTheReadersBuffers)
{
    const QByteArray jpeg = encoded(FIF_JPEG, 16, 8, 24);
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool fits;
        unsigned width;
    } cases[] = {
        // 32 bits: 20 pixels in 4 planes unpack into a buffer of 80 bytes.
        {"direct rows filling their buffer", direct(20, 2, rows({run(80), run(80)})), true, 20},
        {"direct, three planes of a wider buffer", direct(20, 2, rows({run(60), run(60)}), 3), true, 20},
        {"direct run past the row buffer", direct(20, 2, rows({run(80), run(81)})), false, 0},
        {"direct row short of its planes", direct(20, 2, rows({run(80), run(79)})), false, 0},
        {"direct rows cut off", direct(20, 2, rows({run(80)})), false, 0},
        // rowBytes is 16 bits of width * 4: an empty buffer at 16384.
        {"direct 16384 wide", direct(16384, 1, be(4, 2) + run(256)), false, 0},
        {"direct past the pixel bound", direct(16385, 16384, be(4, 2) + run(256)), false, 0},
        // 8 bits straight into the bitmap: the first row unpacks into the
        // last line in memory, later ones may run on over earlier rows.
        {"8-bit rows of their width", packed_pixmap(20, 2, 8, 20, rows({run(20), run(20)})), true, 20},
        {"8-bit first row past the bitmap", packed_pixmap(20, 2, 8, 20, rows({run(21), run(20)})), false, 0},
        {"8-bit later row into the row before", packed_pixmap(20, 2, 8, 20, rows({run(20), run(21)})), true, 20},
        {"8-bit row short of its width", packed_pixmap(20, 2, 8, 20, rows({run(20), run(19)})), false, 0},
        {"a full palette", packed_pixmap(20, 1, 8, 20, rows({run(20)}), 256), true, 20},
        {"a colour table past the palette", packed_pixmap(20, 1, 8, 20, rows({run(20)}), 257), false, 0},
        // 16 bits a pixel, run by pixel, to four bytes a pixel (rowBytes
        // keeps its flag here: two-byte row lengths).
        {"16-bit rows", packed_pixmap(20, 1, 16, 40, rows({run(20, 0x7c00, 2)}, 2)), true, 20},
        {"16-bit run past the bitmap", packed_pixmap(20, 1, 16, 40, rows({run(21, 0x7c00, 2)}, 2)), false, 0},
        {"24 bits a pixel, which the reader does not unpack", packed_pixmap(20, 1, 24, 60, rows({run(60)})),
         false, 0},
        // One bit a pixel to a byte a pixel: a packed byte is 8 pixels.
        {"bitmap rows of 16 bytes", bitmap(128, 2, 16, rows({run(16), run(16)})), true, 128},
        {"bitmap run past the bitmap", bitmap(128, 1, 16, rows({run(17)})), false, 0},
        // Rows under 8 bytes are not packed: the reader expands the width
        // in bytes, 8 pixels each, past a line of 16 pixels.
        {"unpacked bitmap rows", bitmap(16, 1, 2, QByteArray(16, '\x55')), false, 0},
        // Opcodes before the picture: one that goes back could loop.
        {"a reserved opcode's data skipped", direct(20, 1, rows({run(80)}), 4, be(0xd0, 2) + be(4, 4) + be(0, 4)),
         true, 20},
        {"a reserved opcode going back", direct(20, 1, rows({run(80)}), 4, be(0xd0, 2) + be(quint32(-8), 4)),
         false, 0},
        // The reader takes reads past the end as zeros, and waits for ever
        // for the version opcode in them.
        {"cut before the version opcode", head(20, 1).left(300), false, 0},
        // QuickTime: the JPEG after the first start-of-image in its data.
        {"a JPEG behind the QuickTime opcode", head(16, 8) + be(0x8200, 2) + be(quint32(8 + jpeg.size()), 4) +
                                                   QByteArray(8, '\0') + jpeg, true, 16},
        {"no JPEG within the QuickTime opcode's data",
         head(16, 8) + be(0x8200, 2) + be(8, 4) + QByteArray(8, '\0') + jpeg, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tl::image_header_fits(FIF_PICT, c.bytes), c.fits);
        if (c.fits)
            expect_decodes(c.bytes, c.width);
        else
            EXPECT_EQ(tl::freeimage_decode_memory(c.bytes), nullptr);
    }
}

// PICTs ImageMagick wrote (8-bit indexed and 32-bit in three and four
// planes) pass whole and are refused cut short.
TEST(ImageHeaderCheck, PictFilesFromAnotherProgramPassWhole)
{
    for (const char* name : {"rgb8.pct", "rgba8.pct", "rgb8-wide.pct", "palette16.pct"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = file_bytes(QStringLiteral(VIREO_TEST_DIR "/data/pictures/formats/") + name);
        ASSERT_GT(whole.size(), 600);
        EXPECT_TRUE(tl::image_header_fits(FIF_PICT, whole));
        EXPECT_FALSE(tl::image_header_fits(FIF_PICT, whole.left(whole.size() - 40)));
    }
}

} // namespace image_header_check_test
