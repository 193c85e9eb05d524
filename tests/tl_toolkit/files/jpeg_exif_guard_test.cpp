/*
 * Builds JPEG byte strings with sound and damaged Exif blocks and checks which of them the guard
 * reports, then checks that a picture with a damaged block still decodes. The first test feeds a
 * table of such strings to the finder, whose results are offsets of the blocks' "Exif" signatures,
 * and passes those offsets on to the hiding function. The second loads one damaged picture from
 * disk and from memory and compares the pixels with a copy whose blocks were hidden beforehand.
 */
#include "tl/files/jpeg_exif_guard.h"
#include "tl/image/image_unified.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace jpeg_exif_guard_test {

QByteArray hostile_jpeg()
{
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one; a failed open marks the test failed and yields an empty array.
    QFile f(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-exif-cut-short.jpg"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray plain_jpeg()
{
    // The factors keep the channels within a byte: 8 * 28 = 224 and 6 * 36 = 216.
    QImage image(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, y, qRgb(x * 28, y * 36, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// An APP1 segment holding "Exif\0\0" and the given TIFF bytes, after the start marker.
QByteArray with_exif(QByteArray const& tiff, QByteArray jpeg = plain_jpeg())
{
    // The explicit length 6 keeps the two NULs, which a plain C string conversion would drop.
    QByteArray const payload = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 26 TIFF bytes make a payload
    // of 32 and a length of 34, stored high byte first as 0x00 0x22.
    int const n = payload.size() + 2;
    return jpeg.insert(2, QByteArray("\xff\xe1", 2) + char(n >> 8) + char(n & 0xff) + payload);
}

// Bytes in the order given, with no swapping, so it serves the big-endian block too; taking int
// lets values above 127 be listed without a narrowing error.
QByteArray le(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out += char(b);
    return out;
}

TEST(JpegExifGuard, blocks_the_reader_would_read_past_are_found)
{
    // Little-endian header, first directory at 8 with one entry, then the next offset.
    QByteArray const entry = le({0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    QByteArray const sound = le({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0}) + entry + le({0, 0, 0, 0});
    QByteArray const big = le({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    // Header 8, count 2, entry 12 and next offset 4 make 26 bytes, so the next directory starts at
    // 26, where just one of its count's two bytes is left.
    QByteArray const thumbnail_cut = le({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0}) + entry + le({26, 0, 0, 0, 0});
    struct row
    {
        char const* what;
        QByteArray bytes;
        bool unsound;
    };
    std::vector<row> const table{
        {"no exif", plain_jpeg(), false},
        {"sound little-endian", with_exif(sound), false},
        {"sound big-endian", with_exif(big), false},
        {"cut in the tiff header", hostile_jpeg(), true},
        {"first directory's count cut", with_exif(le({'I', 'I', 42, 0, 8, 0, 0, 0, 1})), true},
        {"more entries than bytes", with_exif(le({'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0}) + entry + le({0, 0, 0, 0})), true},
        {"next directory's count cut", with_exif(thumbnail_cut), true},
        {"first directory past the end: refused by the reader", with_exif(le({'I', 'I', 42, 0, 99, 0, 0, 0})), false},
        {"not tiff: refused by the reader", with_exif(le({'X', 'X', 42, 0, 8, 0, 0, 0})), false},
        {"XMP", plain_jpeg().insert(2, QByteArray("\xff\xe1\x00\x07http", 8)), false},
        {"not a jpeg", QByteArray("\x89PNG\r\n\x1a\n", 8) + with_exif(le({'I', 'I'})), false},
        {"file cut inside the block", hostile_jpeg().left(12), true},
        {"empty", QByteArray(), false},
    };
    for (row const& r : table) {
        std::vector<qint64> const found = tl::jpeg_unsound_exif_blocks(r.bytes);
        // ASSERT, since found[0] is read below and must exist.
        ASSERT_EQ(found.size(), r.unsound ? 1u : 0u) << r.what;
        if (r.unsound) {
            EXPECT_EQ(r.bytes.mid(int(found[0]), 6), QByteArray("Exif\0\0", 6)) << r.what;
        }
    }
    // Each block is judged on its own; hiding changes the signatures only.
    QByteArray const two = with_exif(le({'I', 'I', 42}), with_exif(sound));
    // The outer call inserts last, so the cut block comes first and the sound one follows it.
    std::vector<qint64> const found = tl::jpeg_unsound_exif_blocks(two);
    ASSERT_EQ(found.size(), 1u);
    QByteArray const hidden = tl::jpeg_with_exif_blocks_hidden(two, found);
    EXPECT_EQ(hidden.size(), two.size());
    EXPECT_TRUE(tl::jpeg_unsound_exif_blocks(hidden).empty());
    int differing = 0;
    for (int i = 0; i < two.size(); ++i)
        differing += hidden[i] != two[i];
    // One changed byte is enough to hide a block, and the unchanged size leaves later offsets
    // valid.
    EXPECT_EQ(differing, 1);
}

// The picture of a JPEG with such a block opens from a file and from memory.
TEST(JpegExifGuard, such_a_jpeg_decodes_from_a_file_and_from_memory)
{
    QByteArray const bytes = hostile_jpeg();
    QTemporaryDir dir;
    QString const path = dir.filePath("cut.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes before the loader opens the path.
    file.close();
    tl::image_unified<tl::image_freeimage> from_file(path, tl::image_load_options::without_metadata());
    tl::image_unified<tl::image_freeimage> from_memory;
    from_memory.loadFromData(bytes, {});
    tl::image_unified<tl::image_freeimage> reference;
    reference.loadFromData(tl::jpeg_with_exif_blocks_hidden(bytes, tl::jpeg_unsound_exif_blocks(bytes)), {});
    ASSERT_TRUE(reference);
    for (auto const* image : {&from_file, &from_memory}) {
        ASSERT_TRUE(*image);
        ASSERT_EQ(image->width(), reference.width());
        ASSERT_EQ(image->height(), reference.height());
        // Rows are compared one at a time over width times bytes per pixel, which leaves any
        // padding at a row's end out.
        for (int y = 0; y < reference.height(); ++y)
            EXPECT_EQ(std::memcmp(image->data_row(y), reference.data_row(y), std::size_t(reference.width()) *
                                                                                  reference.bytes_per_pixel()),
                      0);
    }
}

} // namespace jpeg_exif_guard_test
