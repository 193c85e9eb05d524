/*
 * Stores small pictures in the thumbnail cache on disk and checks what can be loaded again. An
 * entry is one PNG file whose name comes from the id and the size, and its modification time
 * decides whether it has expired. Loading and clean-up both delete expired entries, so the tests
 * set file times by hand and check each path on its own.
 */
#include "visualizer_thumbnail_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace cache = visualizer_thumbnail_cache;
namespace thumb = tl::api_proxy::prompt_visualizer;

namespace visualizer_thumbnail_cache_test {

// The cache folder is removed before and after each test, so a test can tell whether a call
// creates it.
class ThumbnailCache : public ::testing::Test
{
protected:
    void SetUp() override { QDir(cache::folder()).removeRecursively(); }
    void TearDown() override { QDir(cache::folder()).removeRecursively(); }

    static QPixmap picture(QColor colour = QColor(200, 40, 40))
    {
        QPixmap p(12, 8);
        p.fill(colour);
        return p;
    }

    // Stores an entry and dates its file seconds_old seconds back (negative: ahead).
    static QString stored_with_age(QString const& id, qint64 seconds_old)
    {
        cache::store(id, thumb::small, picture());
        QString const path = cache::filePath(id, thumb::small);
        // Changing a file's time needs an open file, and ReadWrite opens it without emptying it,
        // so the picture stays loadable.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds_old),
                                     QFileDevice::FileModificationTime));
        return path;
    }
};

// The id is hashed, so any text can serve as an id without putting awkward characters into a file
// name. The size is added as a letter.
TEST_F(ThumbnailCache, LivesInTheXdgCacheFolderAndNamesEntriesBySha1AndSize)
{
    QString const xdg = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    ASSERT_FALSE(xdg.isEmpty());
    EXPECT_TRUE(cache::folder().startsWith(xdg + "/")) << cache::folder().toStdString();
    EXPECT_TRUE(cache::folder().endsWith("/visualizer_thumbnails"));

    // SHA-1 of "abc" is a9993e36...
    QString const base = cache::folder() + "/a9993e364706816aba3e25717850c26c9cd0d89d_";
    EXPECT_EQ(cache::filePath("abc", thumb::large), base + "l.png");
    EXPECT_EQ(cache::filePath("abc", thumb::medium), base + "m.png");
    EXPECT_EQ(cache::filePath("abc", thumb::small), base + "s.png");
    // A value outside the three named sizes still gives a path, with "?" in place of the letter.
    EXPECT_EQ(cache::filePath("abc", thumb::thumbnail_size(7)), base + "?.png");
    EXPECT_TRUE(cache::filePath("", thumb::small).isEmpty());
}

TEST_F(ThumbnailCache, StoresAndLoadsPerSize)
{
    // The folder is absent at first, which shows that the store below creates it.
    EXPECT_FALSE(QFileInfo::exists(cache::folder()));
    cache::store("e1", thumb::medium, picture(QColor(10, 200, 30)));
    EXPECT_TRUE(QFileInfo(cache::folder()).isDir()) << "storing creates the folder";

    QPixmap const back = cache::load("e1", thumb::medium);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(12, 8));
    EXPECT_EQ(back.toImage().pixelColor(3, 3), QColor(10, 200, 30));
    EXPECT_TRUE(cache::load("e1", thumb::large).isNull()) << "other sizes are other entries";
    // An empty id has no path, so loading it gives a null picture.
    EXPECT_TRUE(cache::load("", thumb::medium).isNull());
}

TEST_F(ThumbnailCache, EmptyIdOrNullPictureWritesNothing)
{
    cache::store("e1", thumb::small, QPixmap());
    cache::store("", thumb::small, picture());
    EXPECT_FALSE(QFileInfo::exists(cache::folder())) << "not even the folder";
}

TEST_F(ThumbnailCache, ExpiresAfterOneDayAndWhenDatedMoreThanADayAhead)
{
    // The limits are inclusive both ways: exactly 86400 seconds old or ahead is kept, one second
    // more is not. The check on times ahead keeps a wrongly dated file from staying for ever.
    struct row { char const* id; qint64 age; bool kept; };
    row const rows[] = {
        {"fresh", 0, true},
        {"one day", 86400, true},
        {"one day and a second", 86401, false},
        {"an hour ahead", -3600, true},
        {"a day ahead", -86400, true},
        {"more than a day ahead", -86401, false},
    };
    for (row const& r : rows) {
        QString const path = stored_with_age(r.id, r.age);
        EXPECT_EQ(!cache::load(r.id, thumb::small).isNull(), r.kept) << r.id;
        EXPECT_EQ(QFileInfo::exists(path), r.kept) << r.id << ": an expired entry is deleted on load";
    }
    // The entries are stored anew, because the loads above have deleted the expired ones; now only
    // the clean-up can remove them.
    for (row const& r : rows) {
        QString const path = stored_with_age(r.id, r.age);
        cache::cleanupExpired();
        EXPECT_EQ(QFileInfo::exists(path), r.kept) << r.id << ": clean-up";
    }
    // Both times are passed in here, so the limits are checked without files or a running clock.
    QDateTime const now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(cache::isExpired(QDateTime(), now)) << "no time is expired";
    EXPECT_FALSE(cache::isExpired(now.addSecs(-86400), now));
    EXPECT_TRUE(cache::isExpired(now.addSecs(-86401), now));
    EXPECT_FALSE(cache::isExpired(now.addSecs(86400), now));
    EXPECT_TRUE(cache::isExpired(now.addSecs(86401), now));
}

TEST_F(ThumbnailCache, NonPngFilesAreDroppedFoldersAndOtherNamesLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(cache::folder()));
    // Text is written under the path a real entry would have, so the load finds the file and fails
    // only when decoding it.
    QString const not_png = cache::filePath("broken", thumb::small);
    QFile text(not_png);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(cache::load("broken", thumb::small).isNull());
    EXPECT_FALSE(QFileInfo::exists(not_png)) << "an entry that does not decode is deleted";

    QString const folder_entry = cache::filePath("folder", thumb::small);
    // The folder has an entry's name and something inside, so its contents show whether the load
    // removed anything.
    ASSERT_TRUE(QDir().mkpath(folder_entry + "/inside"));
    EXPECT_TRUE(cache::load("folder", thumb::small).isNull());
    EXPECT_TRUE(QFileInfo(folder_entry + "/inside").isDir()) << "a folder with an entry's name is untouched";

    QString const other = cache::folder() + "/notes.txt";
    QFile notes(other);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // Thirty days is far past the limit, so only the file's name keeps it from being deleted.
    ASSERT_TRUE(notes.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime));
    notes.close();
    cache::cleanupExpired();
    EXPECT_TRUE(QFileInfo::exists(other)) << "clean-up only looks at *.png files";
    EXPECT_TRUE(QFileInfo(folder_entry).isDir());
}

// Clean-up must neither fail on a missing folder nor create it.
TEST_F(ThumbnailCache, CleanupWithoutFolderDoesNothing)
{
    cache::cleanupExpired();
    EXPECT_FALSE(QFileInfo::exists(cache::folder()));
}

} // namespace visualizer_thumbnail_cache_test
