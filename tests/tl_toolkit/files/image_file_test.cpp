/*
 * Loads pictures into the image_unified kinds, saves them again and checks pixels, flags and tags,
 * with ExifTool as the independent reader of what was written. The usual path is a JPEG made and
 * tagged in the fixture's folder, loaded with one of the image_load_options, saved with one of the
 * image_save_options, then queried through run() or loaded once more. The options decide whether
 * the pixels are turned and which tags reach the new file, and the tests differ mainly in that
 * choice.
 */
#include "tl_toolkit/exiftool_test_support.h"

#include "tl/files/exiftool.h"
#include "tl/image/image_unified.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using exiftool_test::make_jpeg;
using exiftool_test::run;

namespace image_file_test {

using freeimage_image = tl::image_unified<tl::image_freeimage>;
using display_image = tl::image_unified<tl::image_crossbreed>;

const tl::save_libraries freeimage_library = tl::save_libraries::freeimage;

// JPEG is lossy, so colours are tested by range: a red of 254 with a blue of 0 passes where a
// comparison with 255 would fail. Green is not looked at.
bool reddish(tl::pixel_argb p) { return p.r > 180 && p.b < 80; }
bool bluish(tl::pixel_argb p) { return p.b > 180 && p.r < 80; }

class ImageFile : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so each starts with an empty folder, removed
    // with the fixture. The file count in PseudoTagsOfASourceAreNeverWrittenBack relies on that.
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }

    // 40 x 20, left half red, right half blue, tagged "Rotate 90 CW".
    QString rotated_jpeg(const QString& name)
    {
        const QString path = file(name);
        make_jpeg(path);
        // Only the tag changes, the stored pixels stay 40 x 20. Without -overwrite_original
        // ExifTool would leave a backup named like the picture with "_original" added.
        run({"-q", "-overwrite_original", "-Orientation=Rotate 90 CW", "-Artist=Someone", path});
        return path;
    }
};

TEST_F(ImageFile, RotatedJpegLoadsUprightAndSavesAsUpright)
{
    const freeimage_image img(rotated_jpeg("in.jpg"), tl::image_load_options::upright());
    ASSERT_TRUE(bool(img));
    EXPECT_TRUE(img.is_jpeg);
    EXPECT_FALSE(img.is_raw);
    EXPECT_EQ(img.tags.value("IFD0:Orientation"), "Rotate 90 CW");
    // The stored 40 x 20 must have become 20 x 40; asserted, as row 35 read below does not exist
    // in an unturned picture.
    ASSERT_EQ(img.width(), 20);
    ASSERT_EQ(img.height(), 40);
    // Turned clockwise: the left (red) half is now on top.
    EXPECT_TRUE(reddish(img.get(10, 5)));
    EXPECT_TRUE(bluish(img.get(10, 35)));

    const QString out = file("out.jpg");
    // This is the name ExifTool gives its own backup of out.jpg. The file is put there before the
    // save, so a save that cleaned up such a backup would take it away.
    QFile user_file(out + "_original");
    ASSERT_TRUE(user_file.open(QIODevice::WriteOnly));
    user_file.write("mine");
    user_file.close();

    ASSERT_TRUE(img.save(out, "", 85, freeimage_library, tl::image_save_options::with_tags()));
    // With -n the tag is printed as a number, and 1 means upright. The source's "Rotate 90 CW"
    // must not be copied, since the pixels are already turned and a reader would turn them again.
    EXPECT_EQ(run({"-n", "-s3", "-Orientation", out}), "1");
    EXPECT_EQ(run({"-s3", "-ExifImageWidth", out}), "20");
    EXPECT_EQ(run({"-s3", "-ExifImageHeight", out}), "40");
    EXPECT_EQ(run({"-s3", "-Artist", out}), "Someone");
    EXPECT_TRUE(QFile::exists(out + "_original")); // the user's file is left alone

    // Loading with turning on shows the same thing from the other side: a leftover rotation tag
    // would make the width 40 again.
    const freeimage_image again(out, tl::image_load_options::upright());
    EXPECT_EQ(again.width(), 20);
    EXPECT_TRUE(reddish(again.get(10, 5)));
}

TEST_F(ImageFile, OrientationIsAppliedOnlyWhenAsked)
{
    const QString path = rotated_jpeg("in.jpg");
    // Both loads keep the stored width of 40, for different reasons: the first is told not to
    // turn, the second reads no tags at all and so knows of no rotation.
    const freeimage_image plain(path, tl::image_load_options::unturned());
    EXPECT_EQ(plain.width(), 40);
    const freeimage_image skipped(path, tl::image_load_options::without_metadata());
    EXPECT_EQ(skipped.width(), 40);
    EXPECT_TRUE(skipped.tags.isEmpty());

    display_image shown(path, tl::image_load_options::upright());
    EXPECT_EQ(shown.width(), 20);
    // This kind's get() result has to be dereferenced and converted, where the FreeImage kind's
    // goes to reddish() as it is.
    EXPECT_TRUE(reddish(tl::pixel_argb(*shown.get(10, 5))));
}

TEST_F(ImageFile, RotatedTiffIsTurnedByTheFreeImageKind)
{
    // The pixels must go into the TIFF unturned, 40 x 20, so that the tag set on it below still
    // has something to do: from an upright source the last load would give a width of 40.
    const freeimage_image unturned(rotated_jpeg("in.jpg"), tl::image_load_options::unturned());
    const QString tif = file("in.tif");
    ASSERT_TRUE(unturned.save(tif, QString(), -1, freeimage_library, 0, 0));
    run({"-q", "-overwrite_original", "-Orientation=Rotate 90 CW", tif});
    const freeimage_image img(tif, tl::image_load_options::upright());
    EXPECT_TRUE(img.is_tiff);
    ASSERT_EQ(img.width(), 20);
    EXPECT_TRUE(reddish(img.get(10, 5)));
}

TEST_F(ImageFile, SaveWithoutCopyWritesOnlyOrientationAndSizes)
{
    const freeimage_image img(rotated_jpeg("in.jpg"), tl::image_load_options::upright());
    const QString out = file("bare.png");
    tl::image_save_options without_copy;
    // Artist comes from the source and is dropped; the width of 20 and orientation 1 describe the
    // picture being saved and are written all the same.
    without_copy.copy_exif = false;
    ASSERT_TRUE(img.save(out, "", -1, freeimage_library, without_copy));
    EXPECT_EQ(run({"-s3", "-Artist", out}), "");
    EXPECT_EQ(run({"-s3", "-ExifImageWidth", out}), "20");
    EXPECT_EQ(run({"-n", "-s3", "-Orientation", out}), "1");
}

// A source whose XMP names ExifTool's own instructions (a hostile file):
// loaded and saved, none of them reaches ExifTool, so nothing appears at the
// paths it names and no tag is overwritten, while its real metadata stays.
TEST_F(ImageFile, PseudoTagsOfASourceAreNeverWrittenBack)
{
    const QString shipped = QStringLiteral(VIREO_TEST_DIR "/data/hostile/xmp-exiftool-pseudo-tags.png");
    const freeimage_image as_shipped(shipped, tl::image_load_options::upright());
    ASSERT_TRUE(bool(as_shipped));
    // Asserted so that the loop below proves something: had the load already dropped the tag, its
    // absence from the written tags would say nothing about saved_copy_tags.
    ASSERT_EQ(tl::exif_tag_value(as_shipped.tags, "HardLink"), "/tmp/vireo-hostile-hardlink");
    const tl::exif_tag_map written = tl::exiftool::saved_copy_tags(as_shipped.tags, true, true, 1, 1);
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        for (const char* name : {"HardLink", "SymLink", "All", "TestName", "FileUserID", "FileName", "Directory"})
            EXPECT_NE(tl::exif_tag_bare_name(it.key()), name) << it.key().toStdString();

    // The same file pointing into this test's folder, with an Artist to keep.
    const QString source = file("hostile.png");
    ASSERT_TRUE(QFile::copy(shipped, source));
    // The copy can take over a read-only mode from the shipped file, and ExifTool has to rewrite
    // it.
    QFile(source).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray packet = run({"-b", "-XMP", source});
    // "/tmp/vireo-hostile-hardlink" becomes "named-hardlink" in this test's folder, so a link made
    // by mistake lands where the checks below look.
    packet.replace("/tmp/vireo-hostile-", QDir(dir.path()).filePath("named-").toUtf8());
    QFile xmp(file("packet.xmp"));
    ASSERT_TRUE(xmp.open(QIODevice::WriteOnly) && xmp.write(packet) == packet.size());
    // ExifTool is another process and reads the packet from disk, so it has to be flushed first.
    xmp.close();
    run({"-q", "-overwrite_original", "-XMP<=" + xmp.fileName(), "-IFD0:Artist=Kept", source});
    ASSERT_EQ(run({"-s3", "-XMP-h:HardLink", source}), QDir(dir.path()).filePath("named-hardlink").toUtf8());

    const freeimage_image img(source, tl::image_load_options::upright());
    ASSERT_TRUE(bool(img));
    for (const char* name : {"out.png", "out.jpeg"}) {
        const QString out = file(name);
        ASSERT_TRUE(img.save(out, "", -1, freeimage_library, tl::image_save_options::with_tags()));
        // Not "x", as "-All=x" would have made every text tag.
        EXPECT_EQ(run({"-s3", "-Artist", out}), "Kept") << name;
    }
    for (const char* name : {"named-hardlink", "named-symlink"}) {
        const QFileInfo planted(file(name));
        // exists() follows a symbolic link and is false when its target is missing, so isSymLink()
        // is needed to notice a dangling one.
        EXPECT_FALSE(planted.exists() || planted.isSymLink()) << name;
    }
    // The four are hostile.png, packet.xmp, out.png and out.jpeg; System adds dangling links to
    // the list, so a stray file or link of another name would show as a fifth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 4);
}

TEST_F(ImageFile, SaveWithSkipExifRunsNoExifTool)
{
    const freeimage_image img(rotated_jpeg("in.jpg"), tl::image_load_options::upright());
    const QString out = file("plain.jpg");
    ASSERT_TRUE(img.save(out, "", -1, freeimage_library, tl::image_save_options::without_metadata()));
    EXPECT_EQ(run({"-s3", "-Artist", out}), "");
    // Unlike a save with copy_exif off, this one leaves out even the size tags.
    EXPECT_EQ(run({"-s3", "-ExifImageWidth", out}), "");
}

TEST_F(ImageFile, EmptyImageIsNotSaved)
{
    const QString out = file("empty.png");
    EXPECT_FALSE(freeimage_image().save(out, "", -1, freeimage_library, tl::image_save_options::with_tags()));
    EXPECT_FALSE(display_image().save(out, "", -1, freeimage_library, tl::image_save_options::with_tags()));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ImageFile, FlagsFollowTheLowerCasedSuffix)
{
    struct Case
    {
        const char* name;
        bool jpeg, tiff, raw;
    };
    const Case cases[] = {
        {"a.JPG", true, false, false},
        {"a.jpeg", true, false, false},
        {"a.TIFF", false, true, false},
        {"a.NEF", false, false, true},
        {"a.hdr", false, false, true},
        {"a.png", false, false, false},
    };
    for (const Case& c : cases) {
        // The content is a JPEG under every name, so differing flags can only come from the
        // suffix. Whether the picture decodes is not asked.
        make_jpeg(file(c.name));
        const freeimage_image img(file(c.name), tl::image_load_options::upright());
        EXPECT_EQ(img.is_jpeg, c.jpeg) << c.name;
        EXPECT_EQ(img.is_tiff, c.tiff) << c.name;
        EXPECT_EQ(img.is_raw, c.raw) << c.name;
    }
}

// The raw tone steps belong to a decoded picture: a refused raw or HDR file
// is an empty image, with no complaint about its pixel size.
TEST_F(ImageFile, UndecodableRawFileLoadsAsNothingWithoutToneSteps)
{
    for (const char* name : {"broken.nef", "broken.hdr"}) {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A header declaring 16384 x 16384 with no pixel data after it.
        out.write("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16384 +X 16384\n");
        out.close();
        // What the constructor prints is collected here; googletest allows one capture at a time,
        // so it has to be fetched before the next round.
        testing::internal::CaptureStdout();
        const freeimage_image img(file(name), tl::image_load_options::upright());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(img) << name;
        EXPECT_EQ(printed.find("bytes per pixel"), std::string::npos) << name << ": " << printed;
    }
}

TEST_F(ImageFile, ResourcePathLoadsWithoutMetadata)
{
    const QString resource = ":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png";
    display_image img;
    // Values set beforehand show that loading a resource leaves tags and flags untouched: is_jpeg
    // stays true although the resource is a PNG.
    img.tags.insert("Artist", "kept");
    img.is_jpeg = true;
    ASSERT_TRUE(img.load(resource, tl::image_load_options::upright()));
    EXPECT_EQ(img.tags.value("Artist"), "kept");
    EXPECT_TRUE(img.is_jpeg);
}

TEST_F(ImageFile, PlainStoresAndDisplayImagesRoundTrip)
{
    QImage src(3, 2, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(0, 255, 0));
    src.setPixel(2, 0, qRgb(0, 0, 255));
    src.setPixel(0, 1, qRgb(10, 20, 30));
    src.setPixel(1, 1, qRgb(100, 100, 100));
    src.setPixel(2, 1, qRgb(255, 255, 255));
    const QString in = file("src.png");
    ASSERT_TRUE(src.save(in));

    const display_image shown(in, tl::image_load_options::without_metadata());
    ASSERT_TRUE(shown.save(file("d.png"), "", -1, freeimage_library, tl::image_save_options::without_metadata()));
    // QImage's comparison also looks at the format, which the PNG reader chooses itself, hence the
    // conversion to that of src.
    EXPECT_EQ(QImage(file("d.png")).convertToFormat(QImage::Format_ARGB32), src);

    const tl::image_simple_3 rgb(in, tl::image_load_options::without_metadata());
    ASSERT_TRUE(rgb.save(file("s3.png"), "PNG", -1, freeimage_library, tl::image_save_options::without_metadata()));
    EXPECT_EQ(QImage(file("s3.png")).convertToFormat(QImage::Format_ARGB32), src);

    const tl::image_simple_1 grey(in, tl::image_load_options::without_metadata());
    ASSERT_TRUE(grey.save(file("s1.png"), "", -1, freeimage_library, tl::image_save_options::size_tags_only()));
    const QImage g = QImage(file("s1.png"));
    // Pixel (1, 1) is neutral, so its grey does not depend on the weights: qGray gives (100 * 11 +
    // 100 * 16 + 100 * 5) / 32 = 100.
    EXPECT_EQ(qGray(g.pixel(1, 1)), 100);
    EXPECT_EQ(run({"-s3", "-ExifImageWidth", file("s1.png")}), "3");
}

} // namespace image_file_test
