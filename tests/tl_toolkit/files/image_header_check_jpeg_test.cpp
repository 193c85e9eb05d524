// JPEG frames the decoder cannot lay out, and more scans than a real picture
// has, are refused before the decode on every path that reads a JPEG; the
// kinds of frame the decoder reads still open.
#include "image_header_check_test_util.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/checked_image_read.h"
#include "tl/files/freeimage_codec.h"
#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>

#include <gtest/gtest.h>

#include <zlib.h>

namespace image_header_check_jpeg_test {

using image_header_check_test::big_endian;

QByteArray segment(int marker, QByteArray const& data)
{
    return QByteArray(1, '\xff') + char(marker) + big_endian(quint32(data.size() + 2), 2) + data;
}

// n components, the first sampled at sampling, the others 1x1, all with
// quantisation table 0.
QByteArray components(int n, int sampling = 0x11, int table = 0)
{
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += QByteArray(1, char(i)) + char(i == 1 ? sampling : 0x11) + char(table);
    return bytes;
}

struct frame
{
    int marker;
    QByteArray components;
    int scans = 1;
    int precision = 8;
    int height = 8;
};

// Huffman-coded data of bits one-bit codes (each a DC difference of 0 or an
// end of band), padded with ones.
QByteArray coded(int bits)
{
    QByteArray bytes((bits + 7) / 8, '\0');
    bytes[bytes.size() - 1] = char((1 << ((8 - bits % 8) % 8)) - 1);
    return bytes;
}

// An 8-pixel-wide picture in frame f. The first scan holds the DC of up to
// four components (all of a sequential frame's coefficients); each further
// scan one AC coefficient of the first component, the coefficients in turn,
// each in successive steps of precision, as a scan script may set them.
QByteArray jpeg(frame const& f)
{
    const bool arithmetic = f.marker >= 0xc9;
    const bool progressive = f.marker == 0xc2 || f.marker == 0xc6 || f.marker == 0xca || f.marker == 0xce;
    const int n = f.components.size() / 3;
    const QByteArray one_code = QByteArray(1, '\1') + QByteArray(15, '\0') + '\0';
    QByteArray bytes = QByteArray("\xff\xd8", 2) + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1')) +
                       segment(f.marker, QByteArray(1, char(f.precision)) + big_endian(quint32(f.height), 2) +
                                             big_endian(8, 2) + char(n) + f.components);
    if (!arithmetic)
        bytes += segment(0xc4, '\x00' + one_code + '\x10' + one_code);
    const int in_first = qMin(n, 4);
    QByteArray first = QByteArray(1, char(in_first));
    int blocks = 0;
    for (int i = 0; i < in_first; ++i) {
        first += f.components.mid(3 * i, 1) + '\0';
        blocks += (quint8(f.components[3 * i + 1]) >> 4) * (quint8(f.components[3 * i + 1]) & 15);
    }
    first += progressive ? QByteArray(3, '\0') : QByteArray("\x00\x3f\x00", 3);
    if (f.scans > 0)
        bytes += segment(0xda, first) + (arithmetic ? QByteArray(2, '\0') : coded(progressive ? blocks : 2 * blocks));
    const int ac_scans = f.scans - 1;
    for (int s = 0; s < ac_scans; ++s) {
        const int k = 1 + s % 63, pass = s / 63;
        const int steps = ac_scans / 63 + (k <= ac_scans % 63 ? 1 : 0);
        const int high = pass == 0 ? 0 : steps - pass, low = steps - pass - 1;
        bytes += segment(0xda, QByteArray("\x01\x01\x00", 3) + char(k) + char(k) + char(high << 4 | low)) +
                 (arithmetic ? QByteArray(2, '\0') : coded(1));
    }
    return bytes + QByteArray("\xff\xd9", 2);
}

bool decodes(QByteArray const& bytes)
{
    FIBITMAP* dib = tl::freeimage_decode_memory(bytes);
    const bool decoded = dib && FreeImage_GetWidth(dib) == 8;
    tl::freeimage_unload(dib);
    return decoded;
}

// Every kind of frame the decoder reads, grey, colour and CMYK, opens.
TEST(ImageHeaderCheck, JpegFramesOfEveryKindTheDecoderReadsOpen)
{
    for (int marker : {0xc0, 0xc1, 0xc2, 0xc9, 0xca})
        for (int n : {1, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "frame " << std::hex << marker << ", " << std::dec << n
                                            << " components");
            const QByteArray bytes = jpeg({marker, components(n)});
            EXPECT_TRUE(tl::image_header_fits(FIF_JPEG, bytes));
            EXPECT_TRUE(decodes(bytes));
        }
    const QByteArray subsampled = jpeg({0xc2, components(3, 0x22), 20});
    EXPECT_TRUE(tl::image_header_fits(FIF_JPEG, subsampled));
    EXPECT_TRUE(decodes(subsampled));
}

// Frames FreeImage cannot lay out: its rows hold 1, 3 or 4 components and
// the decoder writes every one into them (5 and more wrote past the rows
// and aborted the program, in every coding); samples other than 8 bits,
// sampling factors outside 1-4, a table that is not there, no rows, and
// headers whose length is not their components'. Refused before the decode.
TEST(ImageHeaderCheck, JpegFramesTheDecoderCannotLayOutAreRefused)
{
    QByteArray count_past_components = jpeg({0xc0, components(3)});
    count_past_components[count_past_components.indexOf(QByteArray("\xff\xc0", 2)) + 9] = 4;
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"5 components, progressive", jpeg({0xc2, components(5)})},
        {"6 components, progressive", jpeg({0xc2, components(6)})},
        {"8 components, progressive", jpeg({0xc2, components(8)})},
        {"10 components, progressive", jpeg({0xc2, components(10)})},
        {"5 components, baseline", jpeg({0xc0, components(5)})},
        {"8 components, extended", jpeg({0xc1, components(8)})},
        {"5 components, arithmetic", jpeg({0xc9, components(5)})},
        {"10 components, arithmetic progressive", jpeg({0xca, components(10)})},
        {"5 components, lossless", jpeg({0xc3, components(5)})},
        {"2 components", jpeg({0xc0, components(2)})},
        {"sampling factor 5", jpeg({0xc0, components(3, 0x51)})},
        {"sampling factor 0", jpeg({0xc2, components(1, 0x10)})},
        {"quantisation table 4", jpeg({0xc0, components(3, 0x11, 4)})},
        {"12-bit samples", jpeg({0xc1, components(3), 1, 12})},
        {"16-bit samples", jpeg({0xc3, components(1), 1, 16})},
        {"no rows", jpeg({0xc0, components(3), 1, 8, 0})},
        {"more components than the header holds", count_past_components},
        {"no scan", jpeg({0xc2, components(3), 0})},
        {"no frame", QByteArray("\xff\xd8", 2) + segment(0xda, QByteArray("\x01\x01\x00\x00\x3f\x00", 6)) +
                         QByteArray("\x00\xff\xd9", 3)},
        {"a frame after the first scan", jpeg({0xc0, components(3)}).chopped(2) +
                                             segment(0xc0, QByteArray(1, 8) + big_endian(8, 2) + big_endian(8, 2) +
                                                               '\1' + components(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(tl::image_header_fits(FIF_JPEG, c.bytes));
        EXPECT_FALSE(decodes(c.bytes));
    }
}

// Each scan costs the decoder a pass over the picture however few bytes it
// holds: a real progressive JPEG has about ten, libjpeg's scan scripts take
// at most 100; past 256 the file is refused, wherever its scans stand.
TEST(ImageHeaderCheck, JpegScansAreBounded)
{
    EXPECT_TRUE(tl::image_header_fits(FIF_JPEG, jpeg({0xc2, components(1), 256})));
    EXPECT_TRUE(decodes(jpeg({0xc2, components(1), 256})));
    for (int scans : {257, 2400}) {
        SCOPED_TRACE(scans);
        EXPECT_FALSE(tl::image_header_fits(FIF_JPEG, jpeg({0xc2, components(1), scans})));
        EXPECT_FALSE(tl::image_header_fits(FIF_JPEG, jpeg({0xca, components(3), scans})));
    }
    // Scans after a megabyte of coded data, its 0xff bytes stuffed, stray
    // bytes and a segment whose payload holds a scan's marker.
    QByteArray head = jpeg({0xc2, components(1), 2});
    head.chop(2);
    head += QByteArray("\x12\xff\x00\x34", 4).repeated(1 << 18) + "stray" + segment(0xfe, "a comment \xff\xda");
    const QByteArray scan = segment(0xda, QByteArray("\x01\x01\x00\x01\x01\x00", 6));
    const QByteArray end("\xff\xd9", 2);
    EXPECT_TRUE(tl::image_header_fits(FIF_JPEG, head + scan.repeated(254) + end));
    EXPECT_FALSE(tl::image_header_fits(FIF_JPEG, head + scan.repeated(255) + end));
    // What follows the end of the picture is not the decoder's.
    const QByteArray within = jpeg({0xc2, components(1), 256});
    EXPECT_TRUE(tl::image_header_fits(FIF_JPEG, within + scan.repeated(10)));

    // Qt's checked read judges a JPEG by the same check.
    const QString many = QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-500-scans.jpg");
    EXPECT_TRUE(tl::read_image_checked(many).isNull());
    const QString real = QStringLiteral(VIREO_TEST_DIR "/data/pictures/other/rgb8-progressive-100-scans.jpg");
    EXPECT_EQ(tl::read_image_checked(real).width(), 20);
}

QByteArray png_chunk(const char* type, QByteArray const& data)
{
    const QByteArray body = QByteArray(type) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return big_endian(quint32(data.size()), 4) + body + big_endian(quint32(crc), 4);
}

// The JPEG a JNG and a PICT's QuickTime opcode carry gets the same check.
TEST(ImageHeaderCheck, JpegInsideOtherFormatsGetsTheJpegCheck)
{
    QFile file(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-five-components-140-bytes.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray five = file.readAll();
    const QByteArray three = jpeg({0xc2, components(3)});
    for (const QByteArray& picture : {five, three}) {
        const bool fits = picture == three;
        SCOPED_TRACE(fits ? "three components" : "five components");
        const quint32 side = fits ? 8 : 64;
        const QByteArray jhdr = big_endian(side, 4) + big_endian(side, 4) + QByteArray("\x0a\x08\x08\0\0\0\0\0", 8);
        const QByteArray jng = QByteArray("\x8bJNG\r\n\x1a\n", 8) + png_chunk("JHDR", jhdr) +
                               png_chunk("JDAT", picture) + png_chunk("IEND", QByteArray());
        const QByteArray frame = big_endian(0, 4) + big_endian(side, 2) + big_endian(side, 2);
        const QByteArray pict = QByteArray(512, '\0') + big_endian(0, 2) + frame + big_endian(0x0011, 2) +
                                big_endian(0x02ff, 2) + big_endian(0x0c00, 2) + big_endian(0xfffe, 2) +
                                big_endian(0, 2) + big_endian(0x480000, 4) + big_endian(0x480000, 4) + frame +
                                big_endian(0, 4) + big_endian(0x8200, 2) + big_endian(quint32(68 + picture.size()), 4) +
                                QByteArray(68, '\0') + picture;
        EXPECT_EQ(tl::image_header_fits(FIF_JNG, jng), fits);
        EXPECT_EQ(tl::image_header_fits(FIF_PICT, pict), fits);
        if (!fits) {
            EXPECT_EQ(tl::freeimage_decode_memory(jng), nullptr);
            EXPECT_EQ(tl::freeimage_decode_memory(pict), nullptr);
        }
    }
}

} // namespace image_header_check_jpeg_test
