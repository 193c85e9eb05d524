/*
 * Each test fills a fresh temporary folder with empty files, asks tl::next_prev_file_in_folder for
 * the file some steps away and compares the name it returns. The fixture's helpers make the files
 * and cut the result down to its name, so a test reads as a walk through the sorted folder. The
 * text form of the sortings is tested on its own first, since later tests pass sortings as text.
 */
#include "tl/files/file_sorting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace file_sorting_test {

class FileSorting : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // Makes an empty file, so a listing can judge it by name and times only. Zero seconds keeps
    // the time of writing. The time is set while the file is still open, as setFileTime needs an
    // open file.
    QString touch(const QString& name, qint64 seconds = 0)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (seconds != 0) {
            EXPECT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(seconds), QFileDevice::FileModificationTime));
        }
        return path;
    }

    QString next(const QString& path, int step, tl::file_sorting sorting = tl::file_sorting::name,
        bool raw = false)
    {
        return tl::next_prev_file_in_folder(path, step, raw, sorting).fileName();
    }

    // Takes the sorting as text. A string literal selects this overload, an enum value or no third
    // argument the one above.
    QString next(const QString& path, int step, const std::string& sorting)
    {
        return tl::next_prev_file_in_folder(path, step, false, sorting).fileName();
    }
};

const tl::file_sorting all_sortings[] = {tl::file_sorting::name, tl::file_sorting::modification,
    tl::file_sorting::modification_rev, tl::file_sorting::creation, tl::file_sorting::creation_rev};

TEST(FileSortingText, RoundTripAndFallback)
{
    for (auto s : all_sortings)
        EXPECT_EQ(tl::file_sorting_from_string(tl::file_sorting_to_string(s)), s);
    EXPECT_EQ(tl::file_sorting_to_string(tl::file_sorting::creation_rev), "creation_rev");
    // Matching is exact: a different case, a typo or a longer word gives the name order and no
    // error.
    for (const char* bad : {"", "Name", "Modification", "modifcation", "creation_reverse"})
        EXPECT_EQ(tl::file_sorting_from_string(bad), tl::file_sorting::name) << bad;
    EXPECT_EQ(tl::file_sorting_to_string(static_cast<tl::file_sorting>(9)), "name");
}

TEST_F(FileSorting, NameOrderWrapsBothWaysAndForLongSteps)
{
    const QString a = touch("a.png"), b = touch("b.jpg"), c = touch("c.tif");
    touch("notes.txt");
    EXPECT_EQ(next(a, 1), "b.jpg");
    EXPECT_EQ(next(c, 1), "a.png");
    EXPECT_EQ(next(a, -1), "c.tif");
    // Seven steps over three files is 7 mod 3 = 1 place forward, hence b. Seven back from index 0
    // is -7, which wraps to index 2, hence c.
    EXPECT_EQ(next(a, 7), "b.jpg");
    EXPECT_EQ(next(a, -7), "c.tif");
    EXPECT_EQ(next(b, 0), "b.jpg");
    // Not in the list: the place before the first.
    EXPECT_EQ(next(dir.filePath("notes.txt"), 1), "a.png");
    // An absent file counts as index -1, so one step back is -2, which wraps to index 1 of three:
    // b.jpg.
    EXPECT_EQ(next(dir.filePath("gone.png"), -1), "b.jpg");
    // A folder path starts from the folder's beginning.
    EXPECT_EQ(next(dir.path() + "/", 1), "a.png");
}

TEST_F(FileSorting, NamesThatDifferInCaseOrAccentAndOtherSpellingsOfAFile)
{
    // Character-code order: upper case first, a combining accent by its
    // letter, a composed one after "z".
    const QString decomposed = QStringLiteral("e\u0301.png"), composed = QStringLiteral("\u00e9.png");
    const QStringList order{"B.png", "a.png", "b.png", decomposed, "z.png", composed};
    for (const QString& name : order)
        touch(name);
    for (int i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i].toStdString());
        EXPECT_EQ(next(dir.filePath(order[i]), 1), order[(i + 1) % order.size()]);
        // The size is added before 1 is taken off, so the index stays non-negative: for i = 0 it
        // is (0 + 6 - 1) % 6 = 5.
        EXPECT_EQ(next(dir.filePath(order[i]), -1), order[(i + order.size() - 1) % order.size()]);
    }
    // Through "..", and through a link beside the files: from the file's place.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_EQ(next(dir.path() + "/sub/../b.png", 1), decomposed);
    // By its own name the link would sort just before z.png and lead to it. Getting the composed
    // name shows that the step starts from the target.
    ASSERT_TRUE(QFile::link(dir.filePath("z.png"), dir.filePath("link.png")));
    EXPECT_EQ(next(dir.filePath("link.png"), 1), composed);
}

TEST_F(FileSorting, EveryOrderVisitsEachFileOnceAndWraps)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 1000;
    touch("a.png", t + 30);
    touch("b.png", t + 10);
    // c and d share one time, so an order that left ties open could skip or repeat one of them.
    touch("c.png", t + 20);
    touch("d.png", t + 20);
    for (auto sorting : all_sortings) {
        SCOPED_TRACE(tl::file_sorting_to_string(sorting));
        const QString first = next(dir.filePath("missing.png"), 1, sorting);
        QStringList walk{first};
        // Four steps from the first of four files must end on the first again, which is why the
        // last entry is dropped before the names are compared.
        for (int i = 0; i < 4; ++i)
            walk << next(dir.filePath(walk.last()), 1, sorting);
        EXPECT_EQ(walk.last(), first);
        walk.removeLast();
        walk.sort();
        EXPECT_EQ(walk, (QStringList{"a.png", "b.png", "c.png", "d.png"}));
        for (const QString& f : walk)
            EXPECT_EQ(next(dir.filePath(next(dir.filePath(f), 1, sorting)), -1, sorting), f);
    }
}

TEST_F(FileSorting, ModificationOrdersWithTiesByBaseName)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 1000;
    const QString a = touch("a.png", t + 30), b = touch("b.png", t + 10), c = touch("c.png", t + 20),
                  d = touch("d.png", t + 20);
    // Newest first, equal times by base name descending: a, d, c, b.
    EXPECT_EQ(next(a, 1, "modification"), "d.png");
    EXPECT_EQ(next(d, 1, "modification"), "c.png");
    EXPECT_EQ(next(c, 1, "modification"), "b.png");
    EXPECT_EQ(next(b, 1, "modification"), "a.png");
    // The exact reverse: b, c, d, a.
    EXPECT_EQ(next(b, 1, "modification_rev"), "c.png");
    EXPECT_EQ(next(c, 1, "modification_rev"), "d.png");
    EXPECT_EQ(next(d, 1, "modification_rev"), "a.png");
    EXPECT_EQ(next(a, 1, "modification_rev"), "b.png");
    EXPECT_EQ(next(a, 1, "Modification"), "b.png"); // unknown text: by name
}

TEST_F(FileSorting, CreationReverseIsTheExactReverse)
{
    for (const char* n : {"a.png", "b.png", "c.png"})
        touch(n);
    for (const char* n : {"a.png", "b.png", "c.png"}) {
        const QString p = dir.filePath(n);
        // No creation time is set here, so no particular order is expected, just that the two
        // sortings mirror each other.
        EXPECT_EQ(next(p, 1, tl::file_sorting::creation), next(p, -1, tl::file_sorting::creation_rev));
    }
}

TEST_F(FileSorting, SingleFileEmptyFolderAndRaw)
{
    EXPECT_TRUE(tl::next_prev_file_in_folder(dir.filePath("x.png"), 1, true, tl::file_sorting::name).fileName().isEmpty());
    const QString only = touch("only.png");
    const QString raw = touch("shot.cr2");
    for (int step : {-2, -1, 0, 1, 2})
        EXPECT_EQ(next(only, step), "only.png");
    EXPECT_EQ(next(only, -1), "only.png");
    EXPECT_EQ(next(only, 1, tl::file_sorting::name, true), "shot.cr2");
    // With raw files left out, shot.cr2 is not in the list, so the step starts before the first
    // file.
    EXPECT_EQ(next(raw, 1, tl::file_sorting::name, false), "only.png");
}

} // namespace file_sorting_test
