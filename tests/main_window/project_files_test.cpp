/*
 * Tests the file helpers behind a project folder: the list of recent folders, the order of
 * thumbnails, stepping between images, names for renamed and saved files, format detection and
 * writing through a temporary part file. Most cases build a real temporary folder, call one helper
 * and compare names or paths, so ordering and collisions are tested against the actual file
 * system.
 */
#include "project_files.h"
#include "image_bytes.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace project_files_test {

// Creates the file or replaces its content, and returns the path so that a call can be nested in
// another. The file is closed on return, so the caller may open it again.
QString write(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A genuine, if tiny, PNG, for checks that need bytes an image reader accepts.
QByteArray png_bytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return vireo_test::image_bytes(image);
}

// Keeps the order of the list, since the order is what the listing tests compare.
QStringList names(QFileInfoList const& list)
{
    QStringList out;
    for (QFileInfo const& f : list)
        out << f.fileName();
    return out;
}

TEST(PreviousFolders, switch_moves_to_front_dedups_and_keeps_ten)
{
    QTemporaryDir root;
    QStringList folders;
    for (int i = 0; i < 11; ++i) {
        QString const f = root.filePath(QString::number(i));
        QDir().mkpath(f);
        // The folder is passed with a trailing slash but must be stored without it; otherwise one
        // folder could appear in two spellings.
        folders = vireo::previous_folders_after_switch(folders, f + "/");
        ASSERT_EQ(folders.first(), f);
    }
    // The eleventh distinct folder drops the oldest.
    ASSERT_EQ(folders.size(), 10);
    // After folders 0 to 10 the list runs from 10 down to 1, so 1 is now the oldest entry.
    EXPECT_EQ(folders.last(), root.filePath("1"));
    EXPECT_FALSE(folders.contains(root.filePath("0")));

    // The same folder again moves to the front without a duplicate.
    folders = vireo::previous_folders_after_switch(folders, root.filePath("5") + "/");
    EXPECT_EQ(folders.size(), 10);
    EXPECT_EQ(folders.first(), root.filePath("5"));
    EXPECT_EQ(folders.count(root.filePath("5")), 1);

    // An entry naming a file stands for its folder.
    QString const file = write(root.filePath("3/picture.png"), "x");
    // The first entry is a picture inside folder 3. Switching to folder 3 must treat it as the
    // same folder and give two entries, not three.
    QStringList const with_file{file, root.filePath("7")};
    EXPECT_EQ(vireo::folder_of_entry(file), root.filePath("3"));
    EXPECT_EQ(vireo::previous_folders_after_switch(with_file, root.filePath("3") + "/"),
              (QStringList{root.filePath("3"), root.filePath("7")}));
}

TEST(ThumbnailListing, orders_with_ties_by_base_name)
{
    QTemporaryDir dir;
    QDateTime const t0 = QDateTime::currentDateTime().addSecs(-1000);
    // Created in the order a, b, c: equal or rising creation times give the same order.
    struct
    {
        // The age is in seconds before t0. The files b and c share one age to force a tie, and
        // notes.txt is the newest so that it would come first if it were not filtered out.
        char const* name;
        int age;
    } const files[] = {{"a.png", 10}, {"b.png", 30}, {"c.png", 30}, {"notes.txt", 0}, {"d.jpg", 20}};
    for (auto const& f : files) {
        QFile file(write(dir.filePath(f.name), "x"));
        // setFileTime needs an open file, and ReadWrite opens it without cutting off its content.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(t0.addSecs(-f.age), QFileDevice::FileModificationTime);
    }
    // A folder with an image suffix must not be listed as a picture.
    QDir().mkpath(dir.filePath("folder.png"));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "name")), (QStringList{"a.png", "b.png", "c.png", "d.jpg"}));
    // An unknown sort key falls back to the order by name.
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "unknown")),
              names(vireo::thumbnail_listing(dir.path(), "name")));
    // Newest first: a is 10 seconds old, d is 20, b and c are 30. The tie is listed in descending
    // name order, so the "_rev" order below is the exact reverse.
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "modification")),
              (QStringList{"a.png", "d.jpg", "c.png", "b.png"}));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "modification_rev")),
              (QStringList{"b.png", "c.png", "d.jpg", "a.png"}));
    // Here d was created last and also has the last name, so the result holds even if the file
    // system gives all the files one creation time.
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "creation")),
              (QStringList{"d.jpg", "c.png", "b.png", "a.png"}));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "creation_rev")),
              (QStringList{"a.png", "b.png", "c.png", "d.jpg"}));
}

TEST(NeighbourImageFile, steps_in_name_order_without_wrapping)
{
    QTemporaryDir dir;
    // Capitals sort before small letters, so the images stand in the order C.jpg, a.png, b.png;
    // c.txt is skipped.
    for (char const* name : {"b.png", "a.png", "c.txt", "C.jpg"})
        write(dir.filePath(name), "x");
    // Given a folder instead of a file, a step forward yields its first image.
    EXPECT_EQ(vireo::neighbour_image_file(dir.path(), 1), dir.filePath("C.jpg"));
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("a.png"), 1), dir.filePath("b.png"));
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("a.png"), -1), dir.filePath("C.jpg"));
    // Past either end the result is an empty string, not the image at the other end.
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("b.png"), 1), QString());
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("C.jpg"), -1), QString());
    QTemporaryDir empty;
    EXPECT_EQ(vireo::neighbour_image_file(empty.path(), 1), QString());
}

TEST(RenameTarget, stays_a_plain_name_inside_the_folder)
{
    QString error;
    EXPECT_EQ(vireo::rename_target("/p/q", "new name", "png", &error), "/p/q/new name.png");
    // Rejects empty names, the dot names and anything with a separator. The backslash is refused
    // on every platform, even where it is an ordinary character in file names.
    for (char const* bad : {"", ".", "..", "../up", "a/b", "a\\b", "/abs"}) {
        // Cleared for each name, so a message left by the previous one cannot satisfy the check.
        error.clear();
        EXPECT_EQ(vireo::rename_target("/p/q", bad, "png", &error), QString()) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(SavedImagePath, new_timestamp_png_or_jpeg_and_never_a_taken_name)
{
    QTemporaryDir dir;
    // Begins with a space because it is joined directly to the base name.
    QString const ts = " 2030-01-02 03-04-05-006";
    // A timestamp already at the end of the base is replaced, not followed by a second one. PNG in
    // either case stays .png, and other suffixes, even tiff, become .jpeg.
    struct
    {
        char const* base;
        char const* suffix;
        char const* name;
    } const cases[] = {{"sky 2024-01-02 03-04-05-678", "png", "sky 2030-01-02 03-04-05-006.png"},
                       {"photo", "JPG", "photo 2030-01-02 03-04-05-006.jpeg"},
                       {"scan", "tiff", "scan 2030-01-02 03-04-05-006.jpeg"},
                       {"web", "PNG", "web 2030-01-02 03-04-05-006.png"}};
    for (auto const& c : cases)
        EXPECT_EQ(vireo::saved_image_path(dir.path(), c.base, c.suffix, ts), dir.filePath(c.name)) << c.base;

    // Saving over a name that exists keeps both files.
    QString const taken = write(dir.filePath("sky 2030-01-02 03-04-05-006.png"), "first");
    // With the name taken, a counter goes before the suffix: "... 006.png" becomes "... 006
    // 2.png".
    QString const next = vireo::saved_image_path(dir.path(), "sky", "png", ts);
    EXPECT_EQ(next, dir.filePath("sky 2030-01-02 03-04-05-006 2.png"));
    EXPECT_NE(next, taken);
}

TEST(SaveFilter, lists_the_formats_with_and_without_png)
{
    // The entries are joined with ";;", the separator Qt file dialogs expect. Without PNG the
    // other entries keep their order.
    EXPECT_EQ(vireo::save_filter_string(true),
              "JPEG (*.jpg *.jpeg);;PNG (*.png);;TIFF (*.tif *.tiff);;Bitmap (*.bmp);;Targa (*.tga *.tagra)");
    EXPECT_EQ(vireo::save_filter_string(false),
              "JPEG (*.jpg *.jpeg);;TIFF (*.tif *.tiff);;Bitmap (*.bmp);;Targa (*.tga *.tagra)");
}

TEST(DetectImageBytesFormat, names_readable_images_only)
{
    // The stale value shows that the output is written on success and, in the loop below, emptied
    // on failure.
    QString format = "stale";
    EXPECT_TRUE(vireo::detect_image_bytes_format(png_bytes(), &format));
    EXPECT_EQ(format, "png");
    for (QByteArray const& bad : {QByteArray(), QByteArray("not an image at all")}) {
        format = "stale";
        EXPECT_FALSE(vireo::detect_image_bytes_format(bad, &format));
        EXPECT_TRUE(format.isEmpty());
    }
}

TEST(WriteFileViaPart, replaces_in_one_rename_and_reports_the_failing_file)
{
    QTemporaryDir dir;
    QString const target = write(dir.filePath("result.png"), "old");
    // A part file left by an interrupted write must not block the next one, and must be gone once
    // that write succeeds.
    write(target + ".part", "left over");
    QString failed = "stale";
    ASSERT_TRUE(vireo::write_file_via_part(target, "new bytes", &failed));
    EXPECT_TRUE(failed.isEmpty());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new bytes");
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));

    // Empty data is refused rather than written, so a good file is not replaced by an empty one;
    // the target itself is reported.
    EXPECT_FALSE(vireo::write_file_via_part(target, QByteArray(), &failed));
    EXPECT_EQ(failed, target);
    EXPECT_FALSE(vireo::write_file_via_part("  ", "x", &failed));

    // A folder in the target's place: the part file stays, the folder too.
    QString const blocked = dir.filePath("blocked.png");
    // The inner folder makes the obstacle non-empty, so it cannot be replaced by a rename. Writing
    // the part file works here and only the last step fails, hence the target is the path
    // reported.
    QDir().mkpath(blocked + "/inside");
    EXPECT_FALSE(vireo::write_file_via_part(blocked, "x", &failed));
    EXPECT_EQ(failed, blocked);
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());

    // A folder that cannot take the part file.
    EXPECT_FALSE(vireo::write_file_via_part(dir.filePath("missing/x.png"), "x", &failed));
    // Here the part file itself cannot be created, so its path is reported instead of the
    // target's.
    EXPECT_EQ(failed, dir.filePath("missing/x.png.part"));
}

} // namespace project_files_test
