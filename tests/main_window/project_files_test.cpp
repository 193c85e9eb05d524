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

QString write(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray png_bytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return vireo_test::image_bytes(image);
}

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
        folders = vireo::previous_folders_after_switch(folders, f + "/");
        ASSERT_EQ(folders.first(), f);
    }
    // The eleventh distinct folder drops the oldest.
    ASSERT_EQ(folders.size(), 10);
    EXPECT_EQ(folders.last(), root.filePath("1"));
    EXPECT_FALSE(folders.contains(root.filePath("0")));

    // The same folder again moves to the front without a duplicate.
    folders = vireo::previous_folders_after_switch(folders, root.filePath("5") + "/");
    EXPECT_EQ(folders.size(), 10);
    EXPECT_EQ(folders.first(), root.filePath("5"));
    EXPECT_EQ(folders.count(root.filePath("5")), 1);

    // An entry naming a file stands for its folder.
    QString const file = write(root.filePath("3/picture.png"), "x");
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
        char const* name;
        int age;
    } const files[] = {{"a.png", 10}, {"b.png", 30}, {"c.png", 30}, {"notes.txt", 0}, {"d.jpg", 20}};
    for (auto const& f : files) {
        QFile file(write(dir.filePath(f.name), "x"));
        file.open(QIODevice::ReadWrite);
        file.setFileTime(t0.addSecs(-f.age), QFileDevice::FileModificationTime);
    }
    QDir().mkpath(dir.filePath("folder.png"));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "name")), (QStringList{"a.png", "b.png", "c.png", "d.jpg"}));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "unknown")),
              names(vireo::thumbnail_listing(dir.path(), "name")));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "modification")),
              (QStringList{"a.png", "d.jpg", "c.png", "b.png"}));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "modification_rev")),
              (QStringList{"b.png", "c.png", "d.jpg", "a.png"}));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "creation")),
              (QStringList{"d.jpg", "c.png", "b.png", "a.png"}));
    EXPECT_EQ(names(vireo::thumbnail_listing(dir.path(), "creation_rev")),
              (QStringList{"a.png", "b.png", "c.png", "d.jpg"}));
}

TEST(NeighbourImageFile, steps_in_name_order_without_wrapping)
{
    QTemporaryDir dir;
    for (char const* name : {"b.png", "a.png", "c.txt", "C.jpg"})
        write(dir.filePath(name), "x");
    EXPECT_EQ(vireo::neighbour_image_file(dir.path(), 1), dir.filePath("C.jpg"));
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("a.png"), 1), dir.filePath("b.png"));
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("a.png"), -1), dir.filePath("C.jpg"));
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("b.png"), 1), QString());
    EXPECT_EQ(vireo::neighbour_image_file(dir.filePath("C.jpg"), -1), QString());
    QTemporaryDir empty;
    EXPECT_EQ(vireo::neighbour_image_file(empty.path(), 1), QString());
}

TEST(RenameTarget, stays_a_plain_name_inside_the_folder)
{
    QString error;
    EXPECT_EQ(vireo::rename_target("/p/q", "new name", "png", &error), "/p/q/new name.png");
    for (char const* bad : {"", ".", "..", "../up", "a/b", "a\\b", "/abs"}) {
        error.clear();
        EXPECT_EQ(vireo::rename_target("/p/q", bad, "png", &error), QString()) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(SavedImagePath, new_timestamp_png_or_jpeg_and_never_a_taken_name)
{
    QTemporaryDir dir;
    QString const ts = " 2030-01-02 03-04-05-006";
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
    QString const next = vireo::saved_image_path(dir.path(), "sky", "png", ts);
    EXPECT_EQ(next, dir.filePath("sky 2030-01-02 03-04-05-006 2.png"));
    EXPECT_NE(next, taken);
}

// A long stem is shortened between whole characters, so the name, with a
// number for a taken one, stays a name the file system takes.
TEST(SavedImagePath, long_stems_are_shortened_to_a_name_that_can_be_written)
{
    QTemporaryDir dir;
    QString const ts = " 2030-01-02 03-04-05-006";
    for (QString const& base : {QString(228, QLatin1Char('s')), QString(300, QChar(0x00e9)),
                                QString(120, QLatin1Char('x')) + QString::fromUtf8("\xf0\x9f\x98\x80").repeated(40)}) {
        for (int copy = 0; copy < 2; ++copy) {
            QString const path = vireo::saved_image_path(dir.path(), base, "png", ts);
            QString const name = QFileInfo(path).fileName();
            EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
            EXPECT_TRUE(name.endsWith(ts + (copy ? " 2.png" : ".png"))) << name.toStdString();
            EXPECT_TRUE(base.startsWith(name.left(name.indexOf(ts)))) << name.toStdString();
            EXPECT_FALSE(name.contains(QChar(0xfffd))) << name.toStdString();
            write(path, "x");
            EXPECT_TRUE(QFileInfo::exists(path)) << name.toStdString();
        }
    }
}

TEST(SaveFilter, lists_the_formats_with_and_without_png)
{
    EXPECT_EQ(vireo::save_filter_string(true),
              "JPEG (*.jpg *.jpeg);;PNG (*.png);;TIFF (*.tif *.tiff);;Bitmap (*.bmp);;Targa (*.tga *.tagra)");
    EXPECT_EQ(vireo::save_filter_string(false),
              "JPEG (*.jpg *.jpeg);;TIFF (*.tif *.tiff);;Bitmap (*.bmp);;Targa (*.tga *.tagra)");
}

TEST(DetectImageBytesFormat, names_readable_images_only)
{
    QString format = "stale";
    EXPECT_TRUE(vireo::detect_image_bytes_format(png_bytes(), &format));
    EXPECT_EQ(format, "png");
    // A header declaring a 16384 x 16384 picture over one row of data.
    QFile hostile(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-png-16384-square-one-row.png"));
    ASSERT_TRUE(hostile.open(QIODevice::ReadOnly));
    for (QByteArray const& bad : {QByteArray(), QByteArray("not an image at all"), hostile.readAll()}) {
        format = "stale";
        EXPECT_FALSE(vireo::detect_image_bytes_format(bad, &format));
        EXPECT_TRUE(format.isEmpty());
    }
}

} // namespace project_files_test
