#include "file_browser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(FileBrowser, RevealOpensTheFoldersOwnerWithoutAShell)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.path() + "/a card; rm -rf ~.json";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const platform::file_browser_command cmd = platform::reveal_command(file);
    EXPECT_EQ(cmd.program, "xdg-open");
    EXPECT_EQ(cmd.arguments, QStringList{QDir::cleanPath(tmp.path())});
    EXPECT_EQ(platform::reveal_command(tmp.path()).arguments, QStringList{QDir::cleanPath(tmp.path())});
}
