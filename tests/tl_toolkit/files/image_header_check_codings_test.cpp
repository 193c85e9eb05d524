// Codings whose data has no least size, and formats without a check of
// their own, are held to a decode budget counted in the bytes the decoder
// allocates, which grows with the file; well-compressed pictures of every
// coding still open.
#include "image_header_check_test_util.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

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

// A JPEG 2000 codestream, its picture offset on the grid by one sample each
// way, in tiles of the given size (0: one tile).
QByteArray jpeg2000_stream(quint32 width, quint32 height, int file_size, int components, int bits, quint32 tile)
{
    const quint32 tile_width = tile ? tile : width + 1, tile_height = tile ? tile : height + 1;
    const QByteArray siz = big_endian(0, 2) + big_endian(width + 1, 4) + big_endian(height + 1, 4) +
                           big_endian(1, 4) + big_endian(1, 4) + big_endian(tile_width, 4) +
                           big_endian(tile_height, 4) + big_endian(0, 8) + big_endian(quint64(components), 2) +
                           (char(bits - 1) + QByteArray("\x01\x01", 2)).repeated(components);
    return padded_to(QByteArray("\xff\x4f", 2) + jpeg_segment(0x51, siz), file_size, QByteArray("\xff\xd9", 2));
}

// Three 8-bit components in one tile.
QByteArray jpeg2000_codestream(quint32 width, quint32 height, int file_size)
{
    return jpeg2000_stream(width, height, file_size, 3, 8, 0);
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

// An OpenEXR of four 16-bit channels in the given compression, in scan
// lines or tiles of the given size, every chunk present and as long as
// file_size allows; extra attributes after the others, and the version's
// flags or'ed with more.
QByteArray exr(int compression, quint32 width, quint32 height, int file_size, quint32 tile = 0,
               QByteArray const& extra = {}, char more_flags = 0)
{
    QByteArray channels;
    for (const char* name : {"A", "B", "G", "R"})
        channels += QByteArray(name) + '\0' + little_endian(1, 4) + QByteArray(4, '\0') + little_endian(1, 4) +
                    little_endian(1, 4);
    channels += '\0';
    const QByteArray window = little_endian(0, 8) + little_endian(width - 1, 4) + little_endian(height - 1, 4);
    const QByteArray tiles =
        tile ? exr_attribute("tiles", "tiledesc", little_endian(tile, 4) + little_endian(tile, 4) + '\0') : "";
    const QByteArray header = QByteArray("\x76\x2f\x31\x01", 4) + char(2) + char((tile ? 2 : 0) | more_flags) +
                              QByteArray(2, '\0') + exr_attribute("channels", "chlist", channels) +
                              exr_attribute("compression", "compression", QByteArray(1, char(compression))) +
                              exr_attribute("dataWindow", "box2i", window) +
                              exr_attribute("displayWindow", "box2i", window) +
                              exr_attribute("lineOrder", "lineOrder", QByteArray(1, '\0')) + tiles + extra + '\0';
    static const quint32 lines_a_chunk[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    const quint32 lines = tile ? tile : lines_a_chunk[compression];
    const int columns = tile ? int((width + tile - 1) / tile) : 1;
    const int chunks = int((height + lines - 1) / lines) * columns;
    const int chunk_head = tile ? 20 : 8;
    const int data = qMax(0, (file_size - header.size() - chunks * (8 + chunk_head) + chunks - 1) / chunks);
    const qint64 first = header.size() + 8 * chunks;
    QByteArray table, body;
    for (int i = 0; i < chunks; ++i) {
        table += little_endian(quint64(first + qint64(i) * (chunk_head + data)), 8);
        const QByteArray at = tile ? little_endian(quint64(i % columns), 4) + little_endian(quint64(i / columns), 4) +
                                         QByteArray(8, '\0')
                                   : little_endian(quint64(i) * lines, 4);
        body += at + little_endian(quint64(data), 4) + QByteArray(data, '\0');
    }
    return header + table + body;
}

// A little-endian TIFF of one strip in the given coding, declaring width x
// height of samples x bits, its strip zeros up to file_size.
QByteArray coded_tiff(quint32 compression, quint32 width, quint32 height, int file_size, quint32 photometric = 2,
                      quint32 samples = 4, quint32 bits = 16)
{
    struct entry
    {
        quint32 tag, type, count, value;
    };
    std::vector<entry> entries = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, samples, bits | bits << 16},
                                  {259, 3, 1, compression}, {262, 3, 1, photometric}, {273, 4, 1, 0},
                                  {277, 3, 1, samples}, {278, 4, 1, height}, {279, 4, 1, 0}, {284, 3, 1, 1}};
    if (samples == 4)
        entries.push_back({338, 3, 1, 2});
    const quint32 depth_at = quint32(8 + 2 + entries.size() * 12 + 4);
    const quint32 data_at = depth_at + 2 * samples;
    const quint32 data = quint32(qMax(0, file_size - int(data_at)));
    QByteArray out = QByteArray("II*\0", 4) + little_endian(8, 4) + little_endian(entries.size(), 2);
    for (entry e : entries) {
        if (e.tag == 258 && samples > 2)
            e.value = depth_at;
        else if (e.tag == 273)
            e.value = data_at;
        else if (e.tag == 279)
            e.value = data;
        out += little_endian(e.tag, 2) + little_endian(e.type, 2) + little_endian(e.count, 4) + little_endian(e.value, 4);
    }
    out += little_endian(0, 4);
    for (quint32 i = 0; i < samples; ++i)
        out += little_endian(bits, 2);
    return out + QByteArray(int(data), '\0');
}

} // namespace

// A decode of at most what its decoder takes for 8192 x 8192 RGBA 8-bit
// pixels passes in a few bytes; a larger one needs a byte of file for what
// 1024 such pixels take. Each coding's largest square that passes so, and
// the file 16384 x 16384 needs, follow from the bytes its decoder holds.
TEST(ImageHeaderCheck, CodingsWithoutALeastSizeDecodeWithinABudget)
{
    const struct
    {
        const char* coding;
        FREE_IMAGE_FORMAT fif;
        QByteArray (*make)(quint32, quint32, int);
        quint32 side;        // the largest square within the budget at any size
        int bytes_for_16384; // the least file 16384 x 16384 passes with
    } codings[] = {
        // FreeImage's rows of at most 32 bits.
        {"arithmetic JPEG", FIF_JPEG, arithmetic_jpeg, 8192, 256 << 10},
        // 32-bit samples in OpenJPEG, a byte each in the bitmap: 15 bytes a
        // pixel of RGB, where RGBA takes 20.
        {"JPEG 2000 codestream", FIF_J2K, jpeg2000_codestream, 9459, 192 << 10},
        {"JPEG 2000 in JP2 boxes", FIF_JP2, jpeg2000_boxes, 9459, 192 << 10},
        // Floats, 16 bytes a pixel, read a few scan lines at a time.
        {"OpenEXR PIZ", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(4, w, h, size); }, 8192, 256 << 10},
        {"OpenEXR DWAA", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(8, w, h, size); }, 8192, 256 << 10},
        {"OpenEXR DWAB", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(9, w, h, size); }, 8192, 256 << 10},
        // One tile: the 16-bit tile and a row of tiles as floats besides
        // the bitmap, 40 bytes a pixel.
        {"OpenEXR PIZ in one tile", FIF_EXR, [](quint32 w, quint32 h, int size) { return exr(4, w, h, size, w); },
         5181, 640 << 10},
        // RGBA 16-bit, in the bitmap and in its one strip: 16 bytes a pixel.
        {"TIFF LZMA", FIF_TIFF, [](quint32 w, quint32 h, int size) { return coded_tiff(34925, w, h, size); }, 4096,
         1 << 20},
    };
    for (const auto& coding : codings) {
        const struct
        {
            quint32 width, height;
            int file_size;
            bool fits;
        } sizes[] = {
            {coding.side, coding.side, 0, true},
            {coding.side + 1, coding.side, 0, false},
            {16384, 16384, coding.bytes_for_16384 + 4096, true},
            {16384, 16384, coding.bytes_for_16384 - 8192, false},
            {16384, 16385, 4 << 20, false}, // past the bound whatever the file
        };
        for (const auto& size : sizes) {
            const QByteArray bytes = coding.make(size.width, size.height, size.file_size);
            EXPECT_EQ(tl::image_header_fits(coding.fif, bytes), size.fits)
                << coding.coding << ", " << size.width << " x " << size.height << " in " << bytes.size() << " bytes";
        }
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

// OpenEXR reads names and types of at most 31 characters, 255 with the long
// names flag, and the value of a type it knows by the type, whatever size
// the file gives it; out of step with the file it reads on through its end,
// where FreeImage's stream hands it the last bytes again and again (a type of
// 113 characters, a channel list ending before its size never ended). Its
// buffers for a tile are sized by the tile: a tile far larger than the
// picture is held to the budget in any coding (B44 here, which has a least
// size of its own).
TEST(ImageHeaderCheck, OpenExrHeadersAsOpenExrReadsThem)
{
    auto named = [](int length, char flags) {
        const QByteArray name(length, 'n');
        return exr(3, 16, 16, 4096, 0, exr_attribute(name.constData(), "int", little_endian(1, 4)), flags);
    };
    auto typed = [](int length, char flags) {
        const QByteArray type(length, 't');
        return exr(3, 16, 16, 4096, 0, exr_attribute("n", type.constData(), little_endian(1, 4)), flags);
    };
    auto with = [](const char* type, QByteArray const& value) {
        return exr(3, 16, 16, 4096, 0, exr_attribute("extra", type, value));
    };
    const QByteArray channel = QByteArray("A", 2) + little_endian(1, 4) + QByteArray(4, '\0') + little_endian(1, 4) +
                               little_endian(1, 4);
    const char long_names = 0x04;
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"a name of 31", named(31, 0), true},
        {"a name of 32", named(32, 0), false},
        {"a name of 32, long names", named(32, long_names), true},
        {"a name of 255, long names", named(255, long_names), true},
        {"a name of 256, long names", named(256, long_names), false},
        {"a type of 31", typed(31, 0), true},
        {"a type of 113", typed(113, 0), false},
        {"a type of 113, long names", typed(113, long_names), true},
        {"a float of 4 bytes", with("float", QByteArray(4, '\0')), true},
        {"a float of 10 bytes", with("float", QByteArray(10, '\0')), false},
        {"a type OpenEXR does not know, of 10 bytes", with("mytype", QByteArray(10, '\0')), true},
        {"a channel list", with("chlist", channel + '\0'), true},
        {"a channel list ending before its size", with("chlist", channel + '\0' + "xx"), false},
        {"a channel list without its end", with("chlist", channel), false},
        {"a string vector", with("stringvector", little_endian(3, 4) + "abc" + little_endian(0, 4)), true},
        {"a string vector's string past its size", with("stringvector", little_endian(9, 4) + "abc"), false},
        {"a preview of 2 x 2", with("preview", little_endian(2, 4) + little_endian(2, 4) + QByteArray(16, 'p')), true},
        {"a preview short of its pixels",
         with("preview", little_endian(200, 4) + little_endian(200, 4) + QByteArray(16, 'p')), false},
        {"B44 in tiles of 16", exr(6, 16, 16, 4096, 16), true},
        {"B44 in tiles of 16384", exr(6, 16, 16, 4096, 16384), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tl::image_header_fits(FIF_EXR, c.bytes), c.fits) << c.what;
    // OpenEXR's own tiled files (exrmaketiled, in every coding and as mipmap
    // levels; fuzz/corpus/make-image-seeds.sh) pass and decode; moved left
    // or down they still do, moved up (above row 0) FreeImage's reader wrote
    // far outside its bitmap, and they are refused.
    for (const char* name : {"tiled-b44", "tiled-dwaa", "tiled-none", "tiled-piz", "tiled-pxr24", "tiled-rle",
                             "tiled-zip", "mipmap"}) {
        SCOPED_TRACE(name);
        const QString file =
            QStringLiteral(VIREO_TEST_DIR "/../fuzz/corpus/image_codec/exr-") + name + QStringLiteral(".exr");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        const QByteArray window_field("dataWindow\0box2i\0", 17);
        const int window = bytes.indexOf(window_field) + window_field.size() + 4;
        ASSERT_GT(window, window_field.size());
        auto moved = [&](int dx, int dy) {
            QByteArray b = bytes;
            for (int i = 0; i < 4; ++i) {
                const int at = window + 4 * i;
                const qint32 v = qint32(quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
                                        quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24);
                b.replace(at, 4, little_endian(quint32(v + (i % 2 ? dy : dx)), 4));
            }
            return b;
        };
        for (const auto& [dx, dy] : {std::pair(0, 0), std::pair(-40, 0), std::pair(40, 40)}) {
            SCOPED_TRACE(dx);
            SCOPED_TRACE(dy);
            EXPECT_TRUE(tl::image_header_fits(FIF_EXR, moved(dx, dy)));
            FIBITMAP* dib = tl::freeimage_decode_memory(moved(dx, dy));
            EXPECT_NE(dib, nullptr);
            if (dib)
                tl::freeimage_unload(dib);
        }
        EXPECT_FALSE(tl::image_header_fits(FIF_EXR, moved(0, -1)));
    }
}

// FreeImage shows one, three or four components of at most 16 bits; OpenJPEG
// holds all of them, and the structures of every tile at once.
TEST(ImageHeaderCheck, JpegTwoThousandComponentsAndTilesAreBounded)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"grey", jpeg2000_stream(100, 100, 0, 1, 8, 0), true},
        {"four components", jpeg2000_stream(100, 100, 0, 4, 8, 0), true},
        {"five components", jpeg2000_stream(100, 100, 0, 5, 8, 0), false},
        {"sixteen components", jpeg2000_stream(100, 100, 0, 16, 8, 0), false},
        {"no component", jpeg2000_stream(100, 100, 0, 0, 8, 0), false},
        {"16 bits", jpeg2000_stream(100, 100, 0, 3, 16, 0), true},
        {"17 bits", jpeg2000_stream(100, 100, 0, 3, 17, 0), false},
        {"a component list cut off", jpeg2000_stream(100, 100, 0, 3, 8, 0).left(46), false},
        {"tiles of 64 pixels", jpeg2000_stream(1000, 1000, 0, 3, 8, 64), true},
        {"1024 tiles of a pixel", jpeg2000_stream(31, 31, 0, 3, 8, 1), true},
        {"4096 tiles of a pixel", jpeg2000_stream(63, 63, 0, 3, 8, 1), false},
        // 8192 x 8192 x 4 components of 16 bits hold 1.6 GB: 77 KB of file.
        {"16-bit RGBA 8192 square, 80 KB", jpeg2000_stream(8192, 8192, 80 << 10, 4, 16, 0), true},
        {"16-bit RGBA 8192 square, 70 KB", jpeg2000_stream(8192, 8192, 70 << 10, 4, 16, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tl::image_header_fits(FIF_J2K, c.bytes), c.fits) << c.name;
}

// The channels of exr()'s file sampled every x_sampling columns and
// y_sampling rows.
QByteArray exr_sampled(QByteArray exr_file, quint32 x_sampling, quint32 y_sampling)
{
    const QByteArray half_type = little_endian(1, 4) + QByteArray(4, '\0');
    return exr_file.replace(half_type + little_endian(1, 4) + little_endian(1, 4),
                            half_type + little_endian(x_sampling, 4) + little_endian(y_sampling, 4));
}

// FreeImage allocates the whole picture, every channel at its full size,
// before OpenEXR reads a sample: a file whose channels are sampled sparsely
// holds little data in any coding and is held to the budget (16384 square
// sampled every 16384 pixels took 3.1 GB). Luminance and chroma sampled 2 x
// 2, as OpenEXR writes them for FreeImage, still load.
TEST(ImageHeaderCheck, OpenExrSparselySampledChannelsCountAtFullSize)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"ZIP 16384 square sampled every 16384, 20 KB", exr_sampled(exr(3, 16384, 16384, 20 << 10), 16384, 16384),
         false},
        {"ZIP 16384 square sampled every 16384, 300 KB", exr_sampled(exr(3, 16384, 16384, 300 << 10), 16384, 16384),
         true},
        {"ZIP 16384 square sampled every 16384 columns, 20 KB",
         exr_sampled(exr(3, 16384, 16384, 20 << 10), 16384, 1), false},
        {"ZIP 1000 square sampled 2 x 2, 4 KB", exr_sampled(exr(3, 1000, 1000, 4 << 10), 2, 2), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tl::image_header_fits(FIF_EXR, c.bytes), c.fits) << c.name;
    for (const int flags : {EXR_LC | EXR_ZIP, EXR_LC | EXR_NONE}) {
        SCOPED_TRACE(flags);
        FIBITMAP* picture = FreeImage_AllocateT(FIT_RGBF, 64, 48);
        ASSERT_NE(picture, nullptr);
        const QByteArray bytes = saved(FIF_EXR, picture, flags);
        tl::freeimage_unload(picture);
        ASSERT_GE(bytes.indexOf(QByteArray("RY\0\1\0\0\0", 7)), 0); // chroma, as halves
        EXPECT_TRUE(tl::image_header_fits(FIF_EXR, bytes));
        expect_decodes(bytes, 64);
    }
}

// The codestream in JP2 boxes with a palette of the given columns (a
// component of 8 bits indexing 4 entries of 8 bits a column), and its
// component mapping when mapped.
QByteArray jp2_with_palette(QByteArray const& codestream, quint32 width, quint32 height, int columns, bool mapped)
{
    QByteArray palette = big_endian(4, 2) + char(columns) + QByteArray(columns, '\x07');
    for (int entry = 0; entry < 4; ++entry)
        for (int column = 0; column < columns; ++column)
            palette += char(entry * 80 + column);
    QByteArray mapping;
    for (int column = 0; column < columns; ++column)
        mapping += big_endian(0, 2) + '\1' + char(column);
    const QByteArray header = jp2_box("ihdr", big_endian(height, 4) + big_endian(width, 4) +
                                                  QByteArray("\x00\x01\x07\x07\x00\x00", 6)) +
                              jp2_box("colr", QByteArray("\x01\x00\x00\x00\x00\x00\x10", 7)) +
                              jp2_box("pclr", palette) + (mapped ? jp2_box("cmap", mapping) : QByteArray());
    return jp2_box("jP  ", QByteArray("\r\n\x87\n", 4)) + jp2_box("ftyp", QByteArray("jp2 \0\0\0\0jp2 ", 12)) +
           jp2_box("jp2h", header) + jp2_box("jp2c", codestream);
}

// OpenJPEG makes a component of each of a palette's columns (when a
// component mapping says which), beside the codestream's: they count in the
// budget (255 columns from one component at 2048 x 2048 took 4.1 GB). An
// RGB palette still loads.
TEST(ImageHeaderCheck, JpegTwoThousandPaletteColumnsAreComponents)
{
    const QByteArray empty_2048 = jpeg2000_stream(2048, 2048, 2 << 10, 1, 8, 0);
    const QByteArray cut = jp2_with_palette(empty_2048, 2048, 2048, 3, true);
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"255 columns", jp2_with_palette(empty_2048, 2048, 2048, 255, true), false},
        {"255 columns without a mapping", jp2_with_palette(empty_2048, 2048, 2048, 255, false), true},
        {"3 columns", jp2_with_palette(empty_2048, 2048, 2048, 3, true), true},
        {"a palette box past its header box", QByteArray(cut).replace(cut.indexOf("pclr") - 4, 4, big_endian(4000, 4)),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tl::image_header_fits(FIF_JP2, c.bytes), c.fits) << c.name;
    const QByteArray grey = encoded(FIF_J2K, 64, 48, 8);
    ASSERT_TRUE(grey.startsWith("\xff\x4f\xff\x51"));
    const QByteArray rgb = jp2_with_palette(grey, 64, 48, 3, true);
    EXPECT_TRUE(tl::image_header_fits(FIF_JP2, rgb));
    FIBITMAP* dib = tl::freeimage_decode_memory(rgb);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), 64u);
    EXPECT_EQ(FreeImage_GetBPP(dib), 24u);
    tl::freeimage_unload(dib);
}

// Every TIFF coding without a stated best case, and one the check does not
// know, is held to the budget; the files tiffcp writes in them open.
TEST(ImageHeaderCheck, TiffCodingsWithoutALeastSizeAreHeldToTheBudget)
{
    const struct
    {
        const char* name;
        quint32 compression, photometric, samples;
    } codings[] = {
        {"LZMA", 34925, 2, 4}, {"WebP", 50001, 2, 4}, {"LERC", 34887, 2, 4}, {"JBIG", 34661, 2, 4},
        {"PixarLog", 32909, 2, 4}, {"CCITT RLEW", 32771, 2, 4}, {"ThunderScan", 32809, 2, 4},
        {"NeXT", 32766, 2, 4}, {"LogLuv", 34676, 32845, 3}, {"SGILog24", 34677, 32845, 3},
        {"LogL", 34676, 32844, 1}, {"an unknown coding", 60000, 2, 4},
        {"G3 fax of a picture not bilevel", 3, 2, 4},
    };
    for (const auto& c : codings) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(tl::image_header_fits(FIF_TIFF, coded_tiff(c.compression, 1000, 1000, 4096, c.photometric,
                                                               c.samples)));
        EXPECT_FALSE(tl::image_header_fits(FIF_TIFF, coded_tiff(c.compression, 16384, 16384, 4096, c.photometric,
                                                                c.samples)));
    }
    const QDir folder(QStringLiteral(VIREO_TEST_DIR "/data/pictures/tiff-codings"));
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_EQ(names.size(), 8);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        int error = 0;
        FIBITMAP* dib = tl::freeimage_decode_file(folder.filePath(name), false, error);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(dib), 20u);
        tl::freeimage_unload(dib);
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expect_decodes(file.readAll(), 20);
    }
}

// Formats without a check of their own: Koala paint and Photo CD, of fixed
// sizes, must hold what FreeImage reads; the others are held to the budget
// by FreeImage's header read, and refused where there is none (G3 fax, which
// this FreeImage does not read either) or it fails.
TEST(ImageHeaderCheck, FormatsWithoutACheckOfTheirOwnAreBoundedOrRefused)
{
    const QByteArray koala = QByteArray("\x00\x60", 2) + QByteArray(10001, '\x1b');
    const QByteArray photo_cd(0x30000 + 768 * 512 * 3 / 2, '\x80');
    const struct
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"koala", FIF_KOALA, koala, true},
        {"koala short of a byte", FIF_KOALA, koala.left(koala.size() - 1), false},
        {"koala without its load address", FIF_KOALA, koala.mid(2), true},
        {"koala cut to its header", FIF_KOALA, koala.left(100), false},
        {"photo cd", FIF_PCD, photo_cd, true},
        {"photo cd short of a byte", FIF_PCD, photo_cd.left(photo_cd.size() - 1), false},
        {"g3 fax", FIF_FAXG3, QByteArray("\x00\x10\x01", 3).repeated(100), false},
        {"jpeg xr of garbage", FIF_JXR, QByteArray("II\xbc\x01", 4) + QByteArray(200, '\x7f'), false},
        {"no format", FIF_UNKNOWN, koala, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tl::image_header_fits(c.fif, c.bytes), c.fits) << c.name;
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.koa");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(koala);
    out.close();
    int error = 0;
    FIBITMAP* dib = tl::freeimage_decode_file(path, false, error);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), 320u);
    tl::freeimage_unload(dib);
}

// FreeImage decodes an animation's first frame alone: a frame far smaller
// than its picture must decode whole at a few pixels, like a still picture.
TEST(ImageHeaderCheck, AnimatedWebPFirstFrameMustDecode)
{
    auto chunk = [](const char* kind, QByteArray const& data) {
        return QByteArray(kind) + little_endian(quint64(data.size()), 4) + data + (data.size() & 1 ? "\0" : "");
    };
    auto animation = [&](quint32 side, QByteArray const& frame_data) {
        const QByteArray size = little_endian(side - 1, 3) + little_endian(side - 1, 3);
        const QByteArray body = "WEBP" + chunk("VP8X", little_endian(0x12, 4) + size) +
                                chunk("ANIM", QByteArray(6, '\0')) +
                                chunk("ANMF", QByteArray(6, '\0') + size + little_endian(100, 3) + '\0' +
                                                  chunk("VP8L", frame_data));
        return "RIFF" + little_endian(quint64(body.size()), 4) + body;
    };
    // A lossless frame header declaring side x side, its data missing.
    auto lossless = [](quint32 side) {
        const quint64 bits = 0x2f | quint64(side - 1) << 8 | quint64(side - 1) << 22 | quint64(1) << 36;
        return little_endian(bits, 5) + QByteArray(40, '\0');
    };
    EXPECT_FALSE(tl::image_header_fits(FIF_WEBP, animation(16384, lossless(16384))));
    EXPECT_FALSE(tl::image_header_fits(FIF_WEBP, animation(16384, QByteArray())));
    EXPECT_TRUE(tl::image_header_fits(FIF_WEBP, animation(16, lossless(16))));
    QFile real(QStringLiteral(VIREO_TEST_DIR "/data/pictures/other/rgba8-animated-lossy.webp"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_TRUE(tl::image_header_fits(FIF_WEBP, real));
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
        tl::freeimage_unload(dib);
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
    tl::freeimage_unload(plain);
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
        tl::freeimage_unload(plain);
        SCOPED_TRACE(flags);
        expect_decodes(exr, 1000);
    }
}

} // namespace image_header_check_test
