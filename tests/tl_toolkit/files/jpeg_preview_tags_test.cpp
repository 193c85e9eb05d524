/*
 * Compares the JPEG tag reader with ExifTool on small pictures that ExifTool tagged, then feeds it
 * hand-built segments that are truncated or point outside themselves. The first test works on
 * files in a temporary folder and needs a runnable ExifTool; the second reads from memory, so
 * jpeg_preview_tags is called both with a path and with an open device.
 */
#include "tl/files/exiftool.h"
#include "tl/files/jpeg_preview_tags.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace jpeg_preview_tags_test {

// The tags read from the file's segments say what ExifTool says of the same
// file, for metadata ExifTool itself wrote.
TEST(JpegPreviewTags, agree_with_exiftool_on_files_it_wrote)
{
    struct written
    {
        char const* name;
        tl::exif_tag_map tags;
    };
    written const cases[] = {
        {"none", {}},
        {"normal", {{"Orientation#", "1"}}},
        {"mirrored", {{"Orientation#", "2"}}},
        {"upside down", {{"Orientation#", "3"}}},
        {"mirrored vertically", {{"Orientation#", "4"}}},
        {"transposed", {{"Orientation#", "5"}}},
        {"turned right", {{"Orientation#", "6"}}},
        {"transversed", {{"Orientation#", "7"}}},
        {"turned left", {{"Orientation#", "8"}}},
        {"little-endian", {{"ExifByteOrder", "II"}, {"Orientation#", "6"}}},
        {"out of range", {{"Orientation#", "9"}}},
        {"thumbnail's only", {{"IFD1:Orientation#", "8"}}},
        {"main picture's over the thumbnail's", {{"IFD1:Orientation#", "8"}, {"IFD0:Orientation#", "3"}}},
        {"xmp only", {{"XMP-tiff:Orientation#", "3"}}},
        {"xmp out of range", {{"XMP-tiff:Orientation#", "0"}}},
        {"exif over xmp", {{"Orientation#", "6"}, {"XMP-tiff:Orientation#", "3"}}},
        {"description", {{"XMP-dc:Description", R"({"model":"Painter 2","prompt":"a fox"})"}}},
        {"description in two languages",
         {{"XMP-dc:Description-de", "Fuchs"}, {"XMP-dc:Description", "fox"}, {"Orientation#", "5"}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (auto const& c : cases) {
        QString const path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(picture.save(path, "JPEG"));
        // The untagged case skips the write, so both readers see the file just as Qt saved it.
        if (!c.tags.isEmpty()) {
            ASSERT_TRUE(tl::exiftool::write_tags(path, c.tags)) << c.name;
        }
        tl::exif_tag_map const theirs = tl::exiftool::read_tags(path, true, false);
        tl::exif_tag_map const ours = tl::jpeg_preview_tags(path);
        for (char const* name : {"Orientation", "Description"}) {
            // Presence is compared apart from the value, so the result does not hang on what the
            // value lookup gives for a missing tag.
            EXPECT_EQ(tl::exif_tag_contains(ours, name), tl::exif_tag_contains(theirs, name)) << c.name << ' ' << name;
            EXPECT_EQ(tl::exif_tag_value(ours, name), tl::exif_tag_value(theirs, name)) << c.name << ' ' << name;
        }
    }
}

// Metadata cut short or pointing outside its block reads as absent, never
// past the bytes; what is not a JPEG has none.
TEST(JpegPreviewTags, broken_blocks_read_as_absent)
{
    // Wraps payload in one APP1 segment between the start-of-image marker and an empty scan
    // header. The segment length is big-endian and counts its own two bytes: a 14-byte payload
    // gives 16, stored as 00 10.
    auto jpeg_with_app1 = [](QByteArray const& payload) {
        QByteArray bytes("\xff\xd8\xff\xe1", 4);
        int const size = payload.size() + 2;
        bytes += char(size >> 8);
        bytes += char(size & 0xff);
        return bytes + payload + QByteArray("\xff\xda\x00\x02\xff\xd9", 6);
    };
    // Lengths are passed explicitly because the literals contain zero bytes. The offset 8 at the
    // end puts the first directory right after this header, so whatever is appended to it is read
    // as that directory.
    QByteArray const header("Exif\0\0MM\0\x2a\0\0\0\x08", 14);
    struct broken
    {
        char const* name;
        QByteArray bytes;
    };
    // The offsets 0x7f000000 and 0x7fffffff lie far outside blocks of 14 and 20 bytes. The second
    // follows a directory of zero entries, so the step to the next directory is what gets tested.
    broken const cases[] = {
        {"no jpeg", QByteArray("GIF89a")},
        {"empty exif", jpeg_with_app1(QByteArray("Exif\0\0", 6))},
        {"directory past the block", jpeg_with_app1(QByteArray("Exif\0\0MM\0\x2a\x7f\0\0\0", 14))},
        {"next directory past the block",
         jpeg_with_app1(header + QByteArray("\0\0\x7f\xff\xff\xff", 6))},
        {"xmp not closed", jpeg_with_app1(QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta><rdf:RDF", 48))},
    };
    for (auto const& c : cases) {
        // QBuffer needs a byte array it may modify, and the cases are const; the copy must outlive
        // the buffer.
        QByteArray data = c.bytes;
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_TRUE(tl::jpeg_preview_tags(buffer).isEmpty()) << c.name;
    }
    // Of a directory cut short (200 entries declared, one there) the entries
    // that are whole are read.
    QByteArray whole = jpeg_with_app1(header + QByteArray("\0\xc8\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 14));
    QBuffer buffer(&whole);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The one whole entry is tag 0x0112, type 3 (a 16-bit number), count 1, value 6, which is the
    // quarter turn expected here.
    EXPECT_EQ(tl::jpeg_preview_tags(buffer).value("IFD0:Orientation"), "Rotate 90 CW");
}

} // namespace jpeg_preview_tags_test
