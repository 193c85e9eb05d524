#include "tl/files/exiftool.h"
#include "tl/image/exif_tag_map.h"
#include "tl_toolkit/exiftool_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// A tag read by its plain name comes from the group a photo tool would take:
// EXIF, then XMP, then IPTC, then PNG text, then anything else; the exact
// name with its group always wins.
TEST(ExifTagMap, PlainNamesTakeTheGroupsInAPhotoToolsOrder)
{
    const struct
    {
        const char* name;
        const char* tag;
        tl::exif_tag_map tags;
        const char* expected;
    } cases[] = {
        {"PNG text after XMP", "Description", {{"PNG:Description", "png"}, {"XMP-dc:Description", "xmp"}}, "xmp"},
        {"IPTC after XMP", "City", {{"IPTC:City", "iptc"}, {"XMP-photoshop:City", "xmp"}}, "xmp"},
        {"PNG text after IPTC", "Keywords", {{"IPTC:Keywords", "iptc"}, {"PNG:Keywords", "png"}}, "iptc"},
        {"the thumbnail's directory after the picture's", "Orientation",
         {{"IFD1:Orientation", "thumbnail"}, {"IFD0:Orientation", "picture"}}, "picture"},
        {"XMP after EXIF", "Orientation", {{"XMP-tiff:Orientation", "xmp"}, {"IFD1:Orientation", "thumbnail"}},
         "thumbnail"},
        {"anything else last", "Description", {{"Composite:Description", "composite"}, {"PNG:Description", "png"}},
         "png"},
        {"the exact name first", "Description", {{"Description", "plain"}, {"IFD0:Description", "exif"}}, "plain"},
        {"a name that only ends the same", "Description", {{"XMP-dc:ImageDescription", "other tag"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tl::exif_tag_value(c.tags, c.tag), c.expected);
    }
}

// Every group's value of the given tags in a file, as ExifTool lists them
// with duplicates ("-a"), keyed as the program keys them ("Group:Name").
tl::exif_tag_map all_groups(const QString& path, const QStringList& tags)
{
    QStringList args{"-a", "-G1", "-s"};
    for (const QString& tag : tags)
        args << "-" + tag;
    tl::exif_tag_map map;
    const QRegularExpression line(R"(^\[([^\]]+)\]\s+(\S+)\s*: (.*)$)");
    for (const QString& text : QString::fromUtf8(exiftool_test::run(args << path)).split('\n')) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        if (m.hasMatch())
            map.insert(m.captured(1) + ':' + m.captured(2), m.captured(3));
    }
    return map;
}

// Files ExifTool wrote with the same tag in two groups (tests/data/pictures).
TEST(ExifTagMap, FilesWithATagInTwoGroupsGiveTheFirstGroupsValue)
{
    const QString folder = QStringLiteral(VIREO_TEST_DIR "/data/pictures/metadata/");
    const tl::exif_tag_map png = all_groups(folder + "description-png-and-xmp.png", {"Description"});
    ASSERT_EQ(png.value("PNG:Description"), "PNG text");
    EXPECT_EQ(tl::exif_tag_value(png, "Description"), "XMP");
    const tl::exif_tag_map jpeg = all_groups(folder + "city-iptc-and-xmp.jpg", {"City", "Artist"});
    ASSERT_EQ(jpeg.value("IPTC:City"), "IPTC");
    ASSERT_EQ(jpeg.value("XMP-tiff:Artist"), "XMP");
    EXPECT_EQ(tl::exif_tag_value(jpeg, "City"), "XMP");
    EXPECT_EQ(tl::exif_tag_value(jpeg, "Artist"), "EXIF");
    // The program's own read: ExifTool hands over one value a name here.
    EXPECT_EQ(tl::exif_tag_value(tl::exiftool::read_tags(folder + "city-iptc-and-xmp.jpg", true, false), "City"),
              "XMP");
}
