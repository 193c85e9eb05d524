#include "tl/files/exiftool.h"
#include "tl/image/exif_tag_map.h"
#include "tl_toolkit/exiftool_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace exif_tag_map_test {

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
        {"a further copy in a better group", "Description",
         {{"PNG:Description", "png"}, {"XMP-dc:Copy1:Description", "xmp"}}, "xmp"},
        {"ExifTool's choice before a further copy in its group", "Description",
         {{"XMP-dc:Copy1:Description", "copy"}, {"XMP-dc:Description", "first"}}, "first"},
        {"the thumbnail's copy after the picture's", "Orientation",
         {{"IFD1:Copy1:Orientation", "thumbnail"}, {"XMP-tiff:Orientation", "xmp"}, {"IFD0:Orientation", "picture"}},
         "picture"},
        {"a name that only ends the same", "Description", {{"XMP-dc:ImageDescription", "other tag"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tl::exif_tag_value(c.tags, c.tag), c.expected);
    }
}

// The tags ExifTool lists for a file without duplicates, keyed as the
// program keys them ("Group:Name").
tl::exif_tag_map listed_alone(const QString& path, const QStringList& tags)
{
    QStringList args{"-G1", "-s"};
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

// Files ExifTool wrote with the same tag in two groups (tests/data/pictures),
// read as the program reads them: a plain name gives the EXIF or XMP copy
// whichever ExifTool lists alone, and a save copies back just that one.
TEST(ExifTagMap, FilesWithATagInTwoGroupsGiveTheFirstGroupsValue)
{
    const QString folder = QStringLiteral(VIREO_TEST_DIR "/data/pictures/metadata/");
    const struct
    {
        const char* file;
        const char* tag;
        const char* value;
    } cases[] = {
        {"description-png-and-xmp.png", "Description", "XMP"},
        {"description-xmp-then-png.png", "Description", "XMP"},
        {"city-iptc-and-xmp.jpg", "City", "XMP"},
        {"city-iptc-and-xmp.jpg", "Artist", "EXIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.tag);
        const QString path = folder + c.file;
        const tl::exif_tag_map read = tl::exiftool::read_tags(path, true, false);
        EXPECT_EQ(tl::exif_tag_value(read, c.tag), c.value);

        tl::exif_tag_map copied;
        const tl::exif_tag_map saved = tl::exiftool::saved_copy_tags(read, true, false, 8, 8);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            if (tl::exif_tag_bare_name(it.key()) == c.tag)
                copied.insert(it.key(), it.value());
        const tl::exif_tag_map alone = listed_alone(path, {c.tag});
        ASSERT_EQ(alone.size(), 1);
        EXPECT_EQ(copied, alone);
    }
}

} // namespace exif_tag_map_test
