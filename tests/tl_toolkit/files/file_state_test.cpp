#include "tl/files/file_state.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace file_state_test {

// A link is followed by the state a reader sees and not by the entry's own;
// a missing file has a state too, equal to any other missing file's.
TEST(FileState, FollowsALinkOnlyWhenAskedForWhatAReaderSees)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file.png");
    const QString link = dir.filePath("link.png");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("twelve bytes"), 12);
    }
    ASSERT_TRUE(QFile::link(file, link));

    const tl::file_state target = tl::file_state::of(file);
    EXPECT_TRUE(target.exists);
    EXPECT_EQ(target.size, 12);
    EXPECT_EQ(tl::file_state::of(link), target);
    EXPECT_EQ(tl::file_state::of_entry(file), target);
    const tl::file_state entry = tl::file_state::of_entry(link);
    EXPECT_TRUE(entry.exists);
    EXPECT_NE(entry, target);
    EXPECT_NE(entry.inode, target.inode);

    const tl::file_state missing = tl::file_state::of(dir.filePath("missing.png"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing, tl::file_state::of(QString()));
    EXPECT_EQ(missing, tl::file_state());
    // A dangling link exists as an entry only.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(tl::file_state::of(link).exists);
    EXPECT_TRUE(tl::file_state::of_entry(link).exists);
}

} // namespace file_state_test
