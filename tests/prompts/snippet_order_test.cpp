/*
 * Checks the order in which a snippet collection lists its entries, and which entries go when it
 * removes the oldest one, duplicates or whatever exceeds a history limit. The tests point a
 * collection at a fresh temporary folder before adding or loading prompts, so the entries in
 * memory can be held against their files. Removal calls return the seeds of the entries that
 * really went. Where a history is pruned or cleared of duplicates, an entry is appended first and
 * the snippet that call returned is then passed to the removal.
 */
#include "prompt_library.h"
#include "prompt_test_util.h"
#include "snippet_collection.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace snippet_order_test {
using namespace prompt_test;

// Midnight on day d of one fixed month; d must lie in 1 to 31, as QDate is invalid beyond that.
QDateTime day(int d)
{
    return QDateTime(QDate(2026, 1, d), QTime(0, 0));
}

QStringList names(const QList<tl::Snippet>& list)
{
    QStringList out;
    for (const tl::Snippet& s : list)
        out << s.name;
    return out;
}

// The days follow the alphabet (A on 1, b on 2, c on 3), while the entries are added as b, A, c.
// Both sort keys must therefore give A, b, c, and items() must still show the order of adding,
// because sorting works on a copy.
TEST(SnippetOrder, SortedCopies)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    c.addSnippet("t", "b", "", day(2), "0");
    c.addSnippet("t", "A", "", day(1), "0");
    c.addSnippet("t", "c", "", day(3), "0");
    EXPECT_EQ(names(c.getSortedItems(true)), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(names(c.getSortedItems(false)), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(names(c.items()), (QStringList{"b", "A", "c"}));
}

// A mix of dated and undated prompts sorts without fault: dated ones by
// time, undated ones by seed, the undated (older) ones first.
TEST(SnippetOrder, MixedDatesSortConsistently)
{
    QTemporaryDir dir;
    for (int i = 0; i < 60; ++i) {
        // Each third prompt has no date, which makes 20 of the 60. For the others (i * 7) % 28 is
        // 0, 7, 14 or 21, so 40 prompts share the days 1, 8, 15 and 22 and the sort meets many
        // equal times. For i = 5 it is 35 % 28 = 7, so day 8, padded to 08 because an ISO date
        // needs two digits.
        const QString body = i % 3 == 0 ? QStringLiteral(R"({"text":"u%1","name":"u%1"})").arg(i)
                                        : QStringLiteral(R"({"text":"d%1","name":"d%1","datetime":"2026-01-%2T10:00:00"})")
                                              .arg(i)
                                              .arg(1 + (i * 7) % 28, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("p%1.json").arg(i)), body.toUtf8()));
    }
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    const QList<tl::Snippet> sorted = c.getSortedItems(false);
    ASSERT_EQ(sorted.size(), 60);
    int firstDated = 0;
    while (firstDated < sorted.size() && !sorted[firstDated].datetime.isValid())
        ++firstDated;
    EXPECT_EQ(firstDated, 20);
    // Seeds must rise strictly, while times may repeat because many prompts share a day. At i ==
    // firstDated the pair is one undated and one dated entry, which have no common key to compare.
    for (int i = 1; i < sorted.size(); ++i) {
        if (i < firstDated) {
            EXPECT_LT(sorted[i - 1].seed, sorted[i].seed);
        } else if (i > firstDated) {
            EXPECT_LE(sorted[i - 1].datetime, sorted[i].datetime);
        }
        if (i >= firstDated) {
            EXPECT_TRUE(sorted[i].datetime.isValid());
        }
    }
    // The oldest is the undated prompt with the smallest seed.
    const QSet<QString> removed = c.removeOldest();
    EXPECT_EQ(removed, QSet<QString>{sorted[0].seed});
    EXPECT_EQ(c.size(), 59);
}

// An empty collection gives an empty set and sends no signal. Later r1 and r2 share day 1 and are
// both older than r0 on day 2; the tie goes against r1, the one added first.
TEST(SnippetOrder, RemoveOldest)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    QSignalSpy removedSpy(&c, &tl::SnippetCollection::snippetRemoved);
    EXPECT_TRUE(c.removeOldest().isEmpty());
    EXPECT_EQ(removedSpy.count(), 0);
    c.addSnippet("t", "r0", "", day(2), "0");
    const tl::Snippet r1 = c.addSnippet("t", "r1", "", day(1), "0");
    c.addSnippet("t", "r2", "", day(1), "0");
    EXPECT_EQ(c.removeOldest(), QSet<QString>{r1.seed});
    EXPECT_EQ(c.size(), 2);
    EXPECT_EQ(names(c.items()), (QStringList{"r0", "r2"}));
}

// A history entry whose file stays is still held, so it is not reported removed.
TEST(SnippetOrder, EntriesWhoseFilesCannotBeDeletedAreNotReportedRemoved)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    // Both entries have the same text, so the older one is the target of removeOldest and of
    // removeDuplicatesOf(newest) alike, and both calls run into the same path that cannot be
    // deleted.
    const tl::Snippet oldest = c.addSnippet("same", "r0", "", day(1), "0");
    const tl::Snippet newest = c.addSnippet("same", "r1", "", day(2), "0");
    // A non-empty folder in the file's place: the delete fails.
    ASSERT_TRUE(QFile::remove(oldest.filePath));
    ASSERT_TRUE(writeBytes(oldest.filePath + "/inside", "x"));
    EXPECT_TRUE(c.removeOldest().isEmpty());
    EXPECT_TRUE(c.removeDuplicatesOf(newest).isEmpty());
    EXPECT_EQ(names(c.items()), (QStringList{"r0", "r1"}));
}

// Four of the five entries have the same text. Only Same B counts as a duplicate of Same A,
// because names are not compared but pictures are: Same C and Same D carry pictures and Same A has
// none. The entry passed in is itself kept.
TEST(SnippetOrder, RemoveDuplicatesComparesPictures)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    const tl::Snippet a = c.addSnippet("same", "Same A", "", QDateTime(), "0");
    const tl::Snippet b = c.addSnippet("same", "Same B", "", QDateTime(), "0");
    tl::SnippetPictures one = examplePictures();
    const tl::Snippet withPictures = c.addSnippet("same", std::move(one), "Same C", "", QDateTime(), "0");
    tl::SnippetPictures other = examplePictures();
    other["ref1"].base64image = "b3RoZXI=";
    c.addSnippet("same", std::move(other), "Same D", "", QDateTime(), "0");
    c.addSnippet("different", "Other", "", QDateTime(), "0");

    EXPECT_EQ(c.removeDuplicatesOf(a), QSet<QString>{b.seed});
    EXPECT_EQ(names(c.items()), (QStringList{"Same A", "Same C", "Same D", "Other"}));
    tl::Snippet lonely;
    lonely.text = "nobody has this";
    EXPECT_TRUE(c.removeDuplicatesOf(lonely).isEmpty());
    EXPECT_TRUE(tl::SnippetCollection::compareEqualIncludingPictures(withPictures, withPictures));
}

// A history entry is a duplicate only when every tab, picture and picture
// state is the same; one whose pictures cannot be read is never one.
TEST(SnippetOrder, HistoryDuplicatesMatchEveryTabAndPicture)
{
    // A function rather than a value: each call builds new tabs, so a change made to the older
    // entry cannot reach the newer one.
    auto baseTabs = [] {
        tl::PromptVariant a;
        a.label = "A";
        a.text = "a fox";
        a.aiModelId = "model-a";
        a.aspectRatioW = 16;
        a.aspectRatioH = 9;
        tl::PromptVariant b;
        b.label = "B";
        b.text = "a fox at night";
        b.aiModelId = "model-b";
        return QList<tl::PromptVariant>{a, b};
    };
    using Change = std::function<void(QList<tl::PromptVariant>&, tl::SnippetPictures&)>;
    // Each row changes one thing in the older entry, while the newer one is built from the
    // unchanged tabs and picture. Just the first row, which changes nothing, may lead to a
    // removal.
    const struct {
        const char* label;
        Change change; // applied to the older entry
        bool removed;
    } cases[] = {
        {"same everything", [](auto&, auto&) {}, true},
        {"other second tab", [](auto& t, auto&) { t[1].text = "a fox by day"; }, false},
        {"other model", [](auto& t, auto&) { t[0].aiModelId = "model-z"; }, false},
        {"other ratio", [](auto& t, auto&) { t[0].aspectRatioW = 4; }, false},
        {"tab disabled", [](auto& t, auto&) { t[1].enabled = false; }, false},
        {"one tab less", [](auto& t, auto&) { t.removeLast(); }, false},
        {"picture hidden in a tab",
         [](auto& t, auto&) {
             tl::SnippetPictureVariant hidden;
             hidden.active = false;
             t[1].pictureStates.insert("ref1", hidden);
         },
         false},
        {"picture cropped in a tab",
         [](auto& t, auto&) {
             tl::SnippetPictureVariant cropped;
             cropped.rectCrop = QRectF(0, 0, 0.5, 0.5);
             t[0].pictureStates.insert("ref1", cropped);
         },
         false},
        {"other picture", [](auto&, auto& p) { p["ref1"].base64image = "b3RoZXI="; }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir dir;
        tl::SnippetCollection history;
        history.setStoragePath(dir.path());
        QList<tl::PromptVariant> olderTabs = baseTabs();
        tl::SnippetPictures olderPictures = onePicture();
        k.change(olderTabs, olderPictures);
        const tl::Snippet older =
            tl::appendPromptToHistoryCollection(&history, "a fox", olderTabs, std::move(olderPictures));
        const tl::Snippet newer = tl::appendPromptToHistoryCollection(&history, "a fox", baseTabs(), onePicture());
        ASSERT_FALSE(older.seed.isEmpty());
        ASSERT_FALSE(newer.seed.isEmpty());
        // The returned set and the disk must agree: a removed entry loses its file, a kept one
        // still has it.
        EXPECT_EQ(history.removeDuplicatesOf(newer).contains(older.seed), k.removed);
        EXPECT_EQ(QFileInfo::exists(older.filePath), !k.removed);
    }

    // An older entry whose file can no longer be read stays.
    QTemporaryDir dir;
    tl::SnippetCollection history;
    history.setStoragePath(dir.path());
    const tl::Snippet older = tl::appendPromptToHistoryCollection(&history, "a fox", baseTabs(), {});
    const tl::Snippet newer = tl::appendPromptToHistoryCollection(&history, "a fox", baseTabs(), {});
    // The array is not closed, so the file is no longer valid JSON. Both entries were made from
    // equal tabs and no pictures, so it is the unreadable file that must make the comparison below
    // fail.
    ASSERT_TRUE(writeBytes(older.filePath, "{\"text\":\"a fox\",\"images\":["));
    EXPECT_TRUE(history.removeDuplicatesOf(newer).isEmpty());
    EXPECT_FALSE(tl::SnippetCollection::compareEqualIncludingPictures(older, newer));
    EXPECT_TRUE(tl::SnippetCollection::compareEqualIncludingPictures(newer, newer));
}

// A prompt loaded from the index holds only its preview as text; a new
// prompt equal to that preview is no duplicate of it.
TEST(SnippetOrder, RemoveDuplicatesComparesFullTextOfIndexedPrompts)
{
    // In each row newer is the preview of older: a line break or a run of blanks becomes one
    // space, and 250 characters are cut to 200. In the first three rows the full texts differ and
    // both prompts must stay; in the last the older one is a true duplicate.
    const struct { const char* label; QString older; QString newer; bool removed; } cases[] = {
        {"line breaks", "line one\nline two", "line one line two", false},
        {"long text", QString(250, 'x'), QString(200, 'x'), false},
        {"runs of blanks", "a    b", "a b", false},
        {"same text", "same", "same", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        {
            tl::SnippetCollection writer;
            writer.setStoragePath(dir.path());
            writer.addSnippet(c.older, "older", "", day(1), "0");
            ASSERT_TRUE(writer.loadSnippets(tl::SnippetLoadDepth::Full)); // writes the index
        }
        tl::SnippetCollection history;
        history.setStoragePath(dir.path());
        ASSERT_TRUE(history.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
        ASSERT_EQ(history.size(), 1);
        const QString olderSeed = history.items().first().seed;
        // These checks secure the setup: the entry must still be known by its preview alone, and
        // that preview must equal the new text. Otherwise the test would pass even if the removal
        // compared previews.
        ASSERT_FALSE(history.isSnippetFullyLoaded(olderSeed));
        ASSERT_EQ(history.items().first().text, c.newer) << "the preview equals the new text";
        const tl::Snippet added = history.addSnippet(c.newer, "newer", "", day(2), "0");
        const QSet<QString> removed = history.removeDuplicatesOf(added);
        EXPECT_EQ(removed.contains(olderSeed), c.removed);
        EXPECT_EQ(removed.size(), c.removed ? 1 : 0);
        EXPECT_EQ(history.size(), c.removed ? 1 : 2);
        EXPECT_EQ(QFileInfo::exists(dir.filePath("older.json")), !c.removed);
    }
}

// Reads the limit from settings first, then fills a history under it. 200 is the default when the
// key is absent or its value is not a positive number; a number stored as text, such as "7",
// counts.
TEST(SnippetOrder, HistoryPrunedToLimit)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(tl::promptHistoryLimitFromSettings(settings), 200);
    // Values that would empty the history on every send fall back to the default.
    for (const QVariant& bad : {QVariant(0), QVariant(-5), QVariant("garbage"), QVariant("")}) {
        settings.setValue(tl::kPromptHistoryLimitSetting, bad);
        EXPECT_EQ(tl::promptHistoryLimitFromSettings(settings), 200) << bad.toString().toStdString();
    }
    settings.setValue(tl::kPromptHistoryLimitSetting, "7");
    EXPECT_EQ(tl::promptHistoryLimitFromSettings(settings), 7);
    settings.setValue(tl::kPromptHistoryLimitSetting, 3);
    const int limit = tl::promptHistoryLimitFromSettings(settings);
    ASSERT_EQ(limit, 3);

    tl::SnippetCollection history;
    history.setStoragePath(dir.filePath("history"));
    history.setDefaultSnippetOptions(tl::SnippetOptionCachePictures);
    QStringList sentSeeds;
    for (const char* text : {"one", "two", "three", "two", "four", "five"}) {
        tl::PromptVariant a;
        a.label = "A";
        a.text = text;
        const tl::Snippet added = tl::appendPromptToHistoryCollection(&history, text, {a}, {});
        ASSERT_FALSE(added.seed.isEmpty());
        // Pruning follows each append, so the size may pass the limit only between the two calls.
        // With a limit of 3 the sends one, two, three, two, four, five must end as two, four,
        // five, with two held once although it was sent twice.
        tl::pruneHistoryAfterAppend(&history, added, limit);
        EXPECT_LE(history.size(), limit);
    }
    EXPECT_EQ(textsOf(history.getSortedItems(false)), (QStringList{"two", "four", "five"}));
    EXPECT_EQ(QDir(dir.filePath("history")).entryList({"*.json"}, QDir::Files).size(), 4); // three prompts and the index
}

// Six old prompts and the new one make 7, so a limit of 3 means 4 removals in a single call, old 1
// to old 4. Trimming must go on until the limit is met; dropping one entry per append would leave
// the history too long.
TEST(SnippetOrder, a_history_over_its_limit_is_trimmed_to_it_by_the_next_prompt)
{
    // Over its limit as a crash between append and trim, or a lowered limit, leaves it.
    QTemporaryDir dir;
    tl::SnippetCollection history;
    history.setStoragePath(dir.filePath("history"));
    for (int i = 1; i <= 6; ++i)
        ASSERT_FALSE(history
                         .addSnippet(QString("old %1").arg(i), QString(), QString(),
                                     QDateTime(QDate(2024, 3, i), QTime(10, 0)), tl::Snippet::UUID_NONE)
                         .seed.isEmpty());
    tl::PromptVariant a;
    a.label = "A";
    a.text = "new";
    const tl::Snippet added = tl::appendPromptToHistoryCollection(&history, "new", {a}, {});
    ASSERT_FALSE(added.seed.isEmpty());
    EXPECT_EQ(tl::pruneHistoryAfterAppend(&history, added, 3).size(), 4);
    EXPECT_EQ(textsOf(history.getSortedItems(false)), (QStringList{"old 5", "old 6", "new"}));
}

} // namespace snippet_order_test
