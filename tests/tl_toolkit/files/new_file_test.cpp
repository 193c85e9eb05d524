#include "tl/files/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace new_file_test {

QByteArray read_all(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool write(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A folder others write to may hold links planted at the names a save uses:
// the save never writes through them, and the saved file is a regular file.
TEST(NewFile, PlantedLinksAreNeverWrittenThrough)
{
    QTemporaryDir dir, outside;
    QString const victim = outside.filePath("victim.txt");
    ASSERT_TRUE(write(victim, "outside"));

    struct Case
    {
        char const* target;
        bool link_to_victim; // else a link that points nowhere
        bool replace;
        bool written;
    };
    Case const cases[] = {
        {"a.png", true, true, true},
        {"b.png", false, true, true},
        {"c.png", true, false, false},
        {"d.png", false, false, false},
    };
    for (Case const& c : cases) {
        QString const target = dir.filePath(c.target);
        ASSERT_TRUE(QFile::link(c.link_to_victim ? victim : outside.filePath("nowhere"), target));
        QString temp_seen;
        QString failed;
        bool const ok = tl::write_through_temporary(
            target, c.replace,
            [&](QString const& temp) {
                temp_seen = temp;
                return write(temp, "saved");
            },
            &failed);
        EXPECT_EQ(ok, c.written) << c.target;
        EXPECT_EQ(read_all(victim), "outside") << c.target;
        EXPECT_FALSE(QFileInfo::exists(outside.filePath("nowhere"))) << c.target;
        EXPECT_FALSE(QFileInfo::exists(temp_seen)) << c.target;
        EXPECT_EQ(QFileInfo(target).isSymLink(), !c.written) << c.target;
        if (c.written)
            EXPECT_EQ(read_all(target), "saved") << c.target;
        else
            EXPECT_EQ(failed, target) << c.target;
    }
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              4);
}

TEST(NewFile, TemporaryNamesAreShortHiddenAndNew)
{
    QTemporaryDir dir;
    QString const a = tl::create_temporary_file(dir.path(), "jpeg.part");
    QString const b = tl::create_temporary_file(dir.path(), "jpeg.part");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    for (QString const& path : {a, b}) {
        QString const name = QFileInfo(path).fileName();
        EXPECT_TRUE(name.startsWith('.')) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".jpeg.part")) << name.toStdString();
        EXPECT_LE(name.size(), 24) << name.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    EXPECT_TRUE(tl::create_temporary_file(dir.filePath("missing"), "png").isEmpty());
}

} // namespace new_file_test
