/*
 * Tests moving files and folders to the trash and, separately, the app nap manager's two
 * activities. The fixture redirects the environment variables that locate the trash before each
 * test and puts them back afterwards, so a trashed path can be checked against a known folder. The
 * manager's test needs no fixture and works through one object's start and stop calls in order.
 */
#include "app_nap_manager.h"
#include "move_to_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace move_to_trash_test {

// Points HOME and XDG_DATA_HOME into a temporary folder so the user's own
// trash is never touched.
class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        saved_home = qgetenv("HOME");
        saved_data = qgetenv("XDG_DATA_HOME");
        // qgetenv gives an empty array for an unset variable and for an empty one alike, so
        // presence is kept apart; TearDown then unsets the variable instead of leaving it empty.
        had_data = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("HOME", root.filePath("home").toLocal8Bit());
        qputenv("XDG_DATA_HOME", root.filePath("home/.local/share").toLocal8Bit());
        QDir().mkpath(root.filePath("home/.local/share"));
        QDir().mkpath(root.filePath("work"));
    }
    void TearDown() override
    {
        qputenv("HOME", saved_home);
        if (had_data)
            qputenv("XDG_DATA_HOME", saved_data);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // The freedesktop.org trash layout keeps the trashed items themselves under Trash/files in the
    // data folder.
    QString trash_files() const { return root.filePath("home/.local/share/Trash/files"); }

    QTemporaryDir root;
    QByteArray saved_home, saved_data;
    bool had_data = false;
};

void write_file(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(TrashTest, FileMovesIntoTrash)
{
    QString const path = root.filePath("work/picture.png");
    write_file(path, "pixels");
    QString trashed;
    ASSERT_TRUE(tl::move_to_trash(path, &trashed));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(trashed.startsWith(trash_files() + "/")) << trashed.toStdString();
    QFile in(trashed);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("pixels"));
}

TEST_F(TrashTest, FolderMovesWhole)
{
    QString const dir = root.filePath("work/project");
    QDir().mkpath(dir + "/sub");
    write_file(dir + "/sub/a.jpg", "a");
    QString trashed;
    ASSERT_TRUE(tl::move_to_trash(dir, &trashed));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(QFileInfo(trashed).isDir());
    EXPECT_TRUE(QFile::exists(trashed + "/sub/a.jpg"));
    // The result pointer is optional. The work folder still exists here, though its project has
    // just been moved out.
    EXPECT_TRUE(tl::move_to_trash(root.filePath("work"), nullptr));
}

TEST_F(TrashTest, MissingPathFailsAndLeavesResultAlone)
{
    QString trashed = "unchanged";
    EXPECT_FALSE(tl::move_to_trash(root.filePath("work/none.png"), &trashed));
    EXPECT_EQ(trashed, "unchanged");
}

TEST(AppNapManager, ActivitiesStartAndStopIndependently)
{
    tl::app_nap_manager m;
    EXPECT_FALSE(m.user_running() || m.background_running());
    m.start_user("export");
    // Starts are not counted: after two of them the single stop_user below ends the activity.
    m.start_user("again");
    EXPECT_TRUE(m.user_running());
    // Stopping an activity that was never started leaves the other one running.
    m.stop_background();
    EXPECT_TRUE(m.user_running());
    m.start_background("sync");
    m.stop_user();
    EXPECT_FALSE(m.user_running());
    EXPECT_TRUE(m.background_running());
    m.stop_background();
    EXPECT_FALSE(m.background_running());
}

} // namespace move_to_trash_test
