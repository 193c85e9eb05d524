/*
 * Tests the command that shows a file in the file browser, and the hook that replaces it, without
 * starting a browser.
 */
#include "file_browser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(FileBrowser, RevealOpensTheFoldersOwnerWithoutAShell)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A shell would split this name at the spaces and the semicolon. The command takes a list of
    // arguments, and the only one is the parent folder.
    const QString file = tmp.path() + "/a card; rm -rf ~.json";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const platform::file_browser_command cmd = platform::reveal_command(file);
    EXPECT_EQ(cmd.program, "xdg-open");
    EXPECT_EQ(cmd.arguments, QStringList{QDir::cleanPath(tmp.path())});
    // A folder is opened itself, not its parent.
    EXPECT_EQ(platform::reveal_command(tmp.path()).arguments, QStringList{QDir::cleanPath(tmp.path())});
}

TEST(FileBrowser, RevealGoesThroughTheReplacementWhileOneIsSet)
{
    QStringList revealed;
    platform::set_file_browser_revealer([&](const QString& path) {
        revealed << path;
        return false;
    });
    EXPECT_FALSE(platform::reveal_in_file_browser("/some/file.png"));
    // Setting an empty revealer returns the one in place and ends the replacement for later tests.
    const platform::file_browser_revealer previous = platform::set_file_browser_revealer({});
    EXPECT_TRUE(bool(previous));
    EXPECT_EQ(revealed, QStringList{"/some/file.png"});
}
