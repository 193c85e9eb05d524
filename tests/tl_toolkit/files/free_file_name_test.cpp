// A new name in a folder: the one rule for names and the one search for a
// free one, and the writers of new files that use them.
#include "tl/files/free_file_name.h"
#include "tl/files/new_file.h"

#include "ends_in_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace free_file_name_test {

bool write(QString const& path, QByteArray const& bytes = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(QString const& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString const x249 = QString(249, 'x');
QString const e125 = QString(125, QChar(0x00e9)); // two bytes of UTF-8 each

struct Case
{
    char const* label;
    QString base;
    QString suffix;
    QStringList present;   // files in the folder before
    QStringList dangling;  // links to nothing in the folder before
    QString expected;      // the name given; empty: the search gives up
};

std::vector<Case> cases()
{
    return {
        {"plain", "photo", ".png", {}, {}, "photo.png"},
        {"taken", "photo", ".png", {"photo.png", "photo 2.png"}, {}, "photo 3.png"},
        {"NUL and control characters", QString::fromUtf8("a\0b\x01 fox", 8), ".png", {}, {}, "a_b_ fox.png"},
        {"control character in the suffix", "photo", QString::fromUtf8(".p\x7fng"), {}, {}, "photo.p_ng"},
        {"leading dot", ".hidden", ".png", {}, {}, "_hidden.png"},
        {"no base", "", ".png", {}, {}, "_png"},
        {"254 bytes, taken", QString(250, 'x'), ".png", {QString(250, 'x') + ".png"}, {}, x249 + " 2.png"},
        {"255 bytes, taken", QString(251, 'x'), ".png", {QString(251, 'x') + ".png"}, {}, x249 + " 2.png"},
        {"300 bytes", QString(300, 'x'), ".png", {}, {}, QString(251, 'x') + ".png"},
        {"300 bytes of two-byte characters", QString(150, QChar(0x00e9)), ".png", {}, {}, e125 + ".png"},
        {"dangling link", "shot", ".png", {}, {"shot.png"}, "shot 2.png"},
        {"suffix leaves no room", "x", "." + QString(254, 's'), {}, {}, QString()},
    };
}

// Each case's name, in a folder of its own.
TEST(FreeFileName, NamesAreVisibleValidAndShortEnough)
{
    QTemporaryDir outside;
    for (Case const& c : cases()) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        for (QString const& name : c.present)
            ASSERT_TRUE(write(dir.filePath(name)));
        for (QString const& name : c.dangling)
            ASSERT_TRUE(QFile::link(outside.filePath("nowhere"), dir.filePath(name)));
        QString error;
        QString const path = tl::free_file_path(dir.path(), c.base, c.suffix, tl::name_numbering::blank(), &error);
        EXPECT_EQ(QFileInfo(path).fileName(), c.expected);
        EXPECT_EQ(error.isEmpty(), !c.expected.isEmpty()) << error.toStdString();
        if (!path.isEmpty()) {
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
            EXPECT_LE(QFile::encodeName(QFileInfo(path).fileName()).size(), 255);
            EXPECT_TRUE(write(path)) << path.toStdString();
        }
    }
}

// Every search ends: after the last number, and at the first entry it
// cannot look up (not "taken": the folder is a file here).
TEST(FreeFileName, SearchesStopAtTheLastNumberAndAtEntriesThatCannotBeLookedUp)
{
    QTemporaryDir dir;
    for (char const* name : {"full.png", "full 2.png", "full 3.png"})
        ASSERT_TRUE(write(dir.filePath(name)));
    QString error;
    EXPECT_EQ(tl::free_file_path(dir.path(), "full", ".png", {" ", 2, 3, true}, &error), QString());
    EXPECT_EQ(error, "every name up to number 3 is taken");
    EXPECT_EQ(tl::free_file_path(dir.path(), "full", ".png", {" ", 2, 4, true}, &error), dir.filePath("full 4.png"));

    int asked = 0;
    EXPECT_EQ(tl::free_file_path(dir.filePath("full.png"), "x", ".png", tl::name_numbering::blank(), &error,
                                 [&asked](QString const&) { return ++asked, false; }),
              QString());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(error.isEmpty());

    // A writer's own rule of taken names, and every name numbered.
    EXPECT_EQ(tl::free_file_path(dir.path(), "From-Photoshop-", ".png", {QString(), 1, 999999, false}, &error,
                                 [](QString const& name) { return name == "From-Photoshop-1.png"; }),
              dir.filePath("From-Photoshop-2.png"));
}

// New files written under a free name, as AI results, pasted screenshots and
// copies into the project folder are: each case ends (in a child process, so
// a loop without end fails here) with a file under the case's name.
TEST(FreeFileName, NewFilesUnderHostileNamesAreWrittenAndTheSearchEnds)
{
    QTemporaryDir outside;
    for (Case const& c : cases()) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        for (QString const& name : c.present)
            ASSERT_TRUE(write(dir.filePath(name), "theirs"));
        for (QString const& name : c.dangling)
            ASSERT_TRUE(QFile::link(outside.filePath("nowhere"), dir.filePath(name)));
        QStringList const before = entries(dir.path());
        bool const ends = ends_in_child([&] {
            QString error;
            QString const path = tl::write_new_file_under_free_name(
                dir.path(), c.base, c.suffix.mid(1), [](tl::new_file& f) { return f.write("mine"); }, &error);
            return path.isEmpty() != error.isEmpty();
        });
        EXPECT_TRUE(ends);
        QStringList expected = before;
        if (!c.expected.isEmpty())
            expected << c.expected;
        expected.sort();
        EXPECT_EQ(entries(dir.path()), expected);
        for (QString const& name : c.present)
            EXPECT_EQ(QFileInfo(dir.filePath(name)).size(), 6) << "theirs";
    }
    EXPECT_TRUE(entries(outside.path()).isEmpty());
}

// A move that never replaces: not a file, not a link that points nowhere.
TEST(FreeFileName, RenamesWithoutReplacingLeaveWhatStandsAtTheTarget)
{
    QTemporaryDir dir, outside;
    ASSERT_TRUE(write(dir.filePath("a.json"), "a"));
    ASSERT_TRUE(write(dir.filePath("b.json"), "b"));
    ASSERT_TRUE(QFile::link(outside.filePath("nowhere"), dir.filePath("link.json")));
    EXPECT_FALSE(tl::rename_without_replacing(dir.filePath("a.json"), dir.filePath("b.json")));
    EXPECT_FALSE(tl::rename_without_replacing(dir.filePath("a.json"), dir.filePath("link.json")));
    EXPECT_TRUE(tl::rename_without_replacing(dir.filePath("a.json"), dir.filePath("c.json")));
    EXPECT_EQ(entries(dir.path()), (QStringList{"b.json", "c.json", "link.json"}));
    EXPECT_EQ(QFileInfo(dir.filePath("b.json")).size(), 1);
    EXPECT_TRUE(entries(outside.path()).isEmpty());
}

} // namespace free_file_name_test
