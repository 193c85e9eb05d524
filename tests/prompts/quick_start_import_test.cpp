/*
 * Runs the Quick Start merge on temporary folders and checks the counters it reports and the files
 * it leaves behind. The plain tests cover single steps: whether one file may overwrite another,
 * how existing files are indexed, and how a category becomes a folder name. The fixture tests
 * share a shipped folder and a data folder; most merge once to get the copies, change one side,
 * merge again and compare. Their common rule is that shipped updates reach untouched copies, while
 * what the user edited or added stays.
 */
#include "quick_start_import.h"
#include "snippet_index.h"

#include "ends_in_time.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quick_start_import_test {
using namespace tl;

// Creates missing parent folders, so a test can name a new category folder directly. A failed
// ASSERT returns from this helper alone: the test is marked failed but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // The bytes are flushed when f is destroyed on return, so callers can read the file or set its
    // time straight afterwards.
    f.write(bytes);
}

// With withUuid false the uuid key is left out altogether, which differs from an empty uuid or
// "0"; the uuid argument is then ignored. Equal arguments give equal bytes, and texts of equal
// length give files of equal size.
QByteArray promptBytes(const QString& uuid, const QString& text, bool withUuid = true)
{
    QJsonObject o{{"formatVersion", "2.8"}, {"name", "Card"}, {"text", text}, {"images", QJsonArray()}};
    if (withUuid)
        o.insert("uuid", uuid);
    return QJsonDocument(o).toJson();
}

// Overwrites what is there. The same uuid with a new text below src stands for a new shipped
// version, below dst for a user's edit.
void writePrompt(const QString& path, const QString& uuid, const QString& text)
{
    writeFile(path, promptBytes(uuid, text));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A missing or unparsable file gives an empty string, so a match with a non-empty text also shows
// that the file exists and is readable JSON.
QString textOf(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object().value("text").toString();
}

// Three shipped prompts in two categories. dst is named but not created, so the first run of a
// test starts without a destination folder.
class QuickStartMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on an unusable folder.
        ASSERT_TRUE(tmp.isValid());
        src = tmp.path() + "/shipped";
        dst = tmp.path() + "/data/quickstart";
        writePrompt(src + "/Portraits/a.json", "11111111-0000-4000-8000-000000000001", "portrait v1");
        writePrompt(src + "/Portraits/b.json", "11111111-0000-4000-8000-000000000002", "studio v1");
        writePrompt(src + "/Landscapes/c.json", "11111111-0000-4000-8000-000000000003", "mountains v1");
        // An index file in the shipped set must be neither counted nor copied: the first run
        // examines 3 files although src holds 4.
        writeFile(src + "/Landscapes/snippets.index.json", "{}");
    }

    QuickStartExtractStats run(bool expectOk = true)
    {
        QuickStartExtractStats stats;
        // A stale value shows that the call resets the counters: if it added to them, three files
        // would give 102 instead of 3.
        stats.examined = 99;
        EXPECT_EQ(extractQuickStartPromptsFromDirectory(src, dst, &stats), expectOk);
        return stats;
    }

    // Owns the folder that holds both src and dst, and removes it with its contents after the
    // test.
    QTemporaryDir tmp;
    QString src;
    QString dst;
};

// The counts follow the shipped files, not what else lies in the destination. A copy found by uuid
// under another name counts as existed too.
void expectStats(const QuickStartExtractStats& s, int examined, int existed, int copied)
{
    EXPECT_EQ(s.examined, examined);
    EXPECT_EQ(s.destinationExisted, existed);
    EXPECT_EQ(s.copied, copied);
}

TEST(QuickStartCopyDecision, FromTwoFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path();
    writePrompt(d + "/u1.json", "u-1", "one");
    writePrompt(d + "/u1_same.json", "u-1", "one");
    writePrompt(d + "/u1_other.json", "u-1", "changed");
    writePrompt(d + "/u2.json", "u-2", "two");
    writePrompt(d + "/zero.json", "0", "zero");
    writePrompt(d + "/zero_other.json", "0", "zero changed");
    writeFile(d + "/none.json", promptBytes("", "no uuid", false));
    writeFile(d + "/junk.json", "not a prompt");

    // With one uuid, differing content means copy and equal content does not; "0" on both sides is
    // treated the same way. A source with uuid "0" or none never replaces a file with another real
    // uuid here, while a destination without a stable uuid, or a missing one, gives way to u1.
    // Junk on either side means no copy.
    const struct { const char* source; const char* destination; bool copy; } cases[] = {
        {"u1.json", "u1_same.json", false},
        {"u1.json", "u1_other.json", true},
        {"u1.json", "u2.json", false},
        {"zero.json", "u2.json", false},
        {"none.json", "u2.json", false},
        {"zero.json", "zero_other.json", true},
        {"u1.json", "zero.json", true},
        {"u1.json", "none.json", true},
        {"u1.json", "missing.json", true},
        {"junk.json", "u1.json", false},
        {"u1.json", "junk.json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldOverwriteQuickStartFileByUuid(d + "/" + c.source, d + "/" + c.destination), c.copy)
            << c.source << " -> " << c.destination;
}

// A uuid of "0" does not identify a prompt, so such a file is listed apart and stays out of the
// uuid map.
TEST(QuickStartExistingIndex, ByUuidByNameAndWithoutUuid)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    writePrompt(root + "/A/source_with_spaces.json", "u-1", "one");
    writePrompt(root + "/B/zero.json", "0", "zero");
    writeFile(root + "/B/notes.txt", "plain text");

    const QuickStartExistingFileIndex index = buildQuickStartExistingFileIndex(root);
    EXPECT_EQ(index.pathsByUuid.value("u-1"), root + "/A/source_with_spaces.json");
    EXPECT_EQ(index.pathsByUuid.size(), 1);
    EXPECT_EQ(index.filesWithoutStableUuid, QStringList{root + "/B/zero.json"});
    // The name map also takes files that are not prompts: two prompts and notes.txt make 3. The
    // index files written during the build are not among them.
    EXPECT_EQ(index.pathsByFileName.size(), 3);
    EXPECT_EQ(index.pathsByFileName.value(quickStartFileKey("", "B/notes.txt")), root + "/B/notes.txt");
    // Building the index has a side effect on disk: it leaves a folder index beside the prompts.
    EXPECT_TRUE(QFileInfo::exists(root + "/A/" + kSnippetIndexFileName));
    EXPECT_TRUE(QFileInfo::exists(root + "/B/" + kSnippetIndexFileName));

    EXPECT_TRUE(buildQuickStartExistingFileIndex("").pathsByFileName.isEmpty());
    EXPECT_TRUE(buildQuickStartExistingFileIndex(root + "/missing").pathsByFileName.isEmpty());
}

// Of two files with one uuid the index keeps the first of a fixed walk (a
// folder's files by name, blanks read as underscores, the underscore spelling
// first; then its sub-folders), whatever order the files were made in.
TEST(QuickStartExistingIndex, EqualUuidsResolveTheSameWayWhateverTheCreationOrder)
{
    // A directory listing may follow creation order, so both orders are tried and must give one
    // result.
    for (const bool spacesFirst : {true, false}) {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString root = tmp.path();
        const QStringList names = spacesFirst ? QStringList{"source with spaces.json", "source_with_spaces.json"}
                                              : QStringList{"source_with_spaces.json", "source with spaces.json"};
        for (const QString& name : names)
            writePrompt(root + "/" + name, "u-1", name);
        // Shares the uuid from a sub-folder and must lose to the files directly in root, which are
        // walked first.
        writePrompt(root + "/a/deeper.json", "u-1", "deeper");
        writePrompt(root + "/b_missing.json", "", "no uuid");
        writePrompt(root + "/a/zero.json", "0", "zero");

        const QuickStartExistingFileIndex index = buildQuickStartExistingFileIndex(root);
        EXPECT_EQ(index.pathsByUuid.value("u-1"), root + "/source_with_spaces.json");
        // The order is that of the walk, not of the path strings: b_missing.json in root comes
        // before a/zero.json, although "a/" sorts first. An empty uuid counts as no stable uuid.
        EXPECT_EQ(findQuickStartFilesWithoutStableUuid(root),
                  (QStringList{root + "/b_missing.json", root + "/a/zero.json"}));
    }
}

TEST_F(QuickStartMerge, FirstRunCopiesAllSecondRunNothing)
{
    expectStats(run(), 3, 0, 3);
    for (const char* rel : {"Portraits/a.json", "Portraits/b.json", "Landscapes/c.json"})
        EXPECT_EQ(readAll(dst + "/" + rel), readAll(src + "/" + rel)) << rel;
    EXPECT_TRUE(QFileInfo::exists(dst + "/Portraits/" + kSnippetIndexFileName));
    EXPECT_TRUE(QFileInfo::exists(dst + "/Landscapes/" + kSnippetIndexFileName));
    // The shipped index holds just "{}", so other content proves that this one was built for the
    // destination.
    EXPECT_NE(readAll(dst + "/Landscapes/" + kSnippetIndexFileName), "{}") << "index files are not copied";

    expectStats(run(), 3, 3, 0);
}

// Two updates in a row matter: after v2 is written, the merge must still recognise that copy as
// untouched, or v3 would be held back as if the user had edited it.
TEST_F(QuickStartMerge, ChangedShippedPromptReplacesAnUntouchedCopy)
{
    run();
    writePrompt(src + "/Portraits/a.json", "11111111-0000-4000-8000-000000000001", "portrait v2");
    expectStats(run(), 3, 3, 1);
    EXPECT_EQ(textOf(dst + "/Portraits/a.json"), "portrait v2");

    writePrompt(src + "/Portraits/a.json", "11111111-0000-4000-8000-000000000001", "portrait v3");
    expectStats(run(), 3, 3, 1);
    EXPECT_EQ(textOf(dst + "/Portraits/a.json"), "portrait v3");
}

// By uuid and content alone this pair would be a copy, as u1.json against u1_other.json is in the
// table above. The merge must also tell a user's edit from an older shipped version.
TEST_F(QuickStartMerge, UserEditedPromptIsKept)
{
    run();
    writePrompt(dst + "/Portraits/b.json", "11111111-0000-4000-8000-000000000002", "my own studio");
    expectStats(run(), 3, 3, 0);
    EXPECT_EQ(textOf(dst + "/Portraits/b.json"), "my own studio");

    // Also when the shipped card changes afterwards.
    writePrompt(src + "/Portraits/b.json", "11111111-0000-4000-8000-000000000002", "studio v2");
    expectStats(run(), 3, 3, 0);
    EXPECT_EQ(textOf(dst + "/Portraits/b.json"), "my own studio");
}

TEST_F(QuickStartMerge, UserImportedPromptsAreNeverDeleted)
{
    run();
    writePrompt(dst + "/Mine/zero.json", "0", "imported with uuid 0");
    writeFile(dst + "/Mine/plain.json", promptBytes("", "imported without uuid", false));
    writePrompt(dst + "/Mine/own.json", "22222222-0000-4000-8000-000000000009", "imported with a uuid");
    // A user's prompt without uuid at the place of a new shipped card.
    writeFile(dst + "/Landscapes/d.json", promptBytes("", "my sea", false));
    writePrompt(src + "/Landscapes/d.json", "11111111-0000-4000-8000-000000000004", "sea v1");

    // Examined is 4 because of the new d.json; the files in Mine are not part of the shipped set.
    // The user's d.json counts as existing and blocks the copy, although it has no uuid to
    // compare.
    expectStats(run(), 4, 4, 0);
    EXPECT_EQ(textOf(dst + "/Mine/zero.json"), "imported with uuid 0");
    EXPECT_EQ(textOf(dst + "/Mine/plain.json"), "imported without uuid");
    EXPECT_EQ(textOf(dst + "/Mine/own.json"), "imported with a uuid");
    EXPECT_EQ(textOf(dst + "/Landscapes/d.json"), "my sea");
}

// Uuid "0" cannot be looked up, so the old copy has to be recognised by its place and its
// unchanged content.
TEST_F(QuickStartMerge, UntouchedShippedCopyWithoutUuidGivesWay)
{
    writePrompt(src + "/Portraits/old.json", "0", "old card");
    run();
    ASSERT_EQ(textOf(dst + "/Portraits/old.json"), "old card");
    writePrompt(src + "/Portraits/old.json", "0", "old card, new text");
    run();
    EXPECT_EQ(textOf(dst + "/Portraits/old.json"), "old card, new text");
}

// An edit that keeps the size and the time passes the index's quick check;
// the copy is still the user's and must be neither replaced nor deleted.
TEST_F(QuickStartMerge, EditWithSameSizeAndTimeIsKept)
{
    const struct { const char* label; const char* uuid; const char* file; } cases[] = {
        {"with uuid", "11111111-0000-4000-8000-000000000002", "/Portraits/b.json"},
        {"without uuid", "0", "/Portraits/old.json"},
    };
    // Gives old.json the same starting text as b.json, so both cases can go through the same steps
    // and checks.
    writePrompt(src + "/Portraits/old.json", "0", "studio v1");
    run();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = dst + c.file;
        ASSERT_EQ(textOf(path), "studio v1");
        const QDateTime shippedTime = QFileInfo(path).lastModified();
        // "studio v9" is as long as "studio v1", so the file size stays the same.
        writePrompt(path, c.uuid, "studio v9");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Setting the time needs an open file, and it comes after the rewrite because writing
        // would move the time again.
        ASSERT_TRUE(file.setFileTime(shippedTime, QFileDevice::FileModificationTime));
        file.close();
        // Confirms the setup: with a different time the quick check would notice the edit and the
        // test would prove nothing.
        ASSERT_EQ(QFileInfo(path).lastModified(), shippedTime);
        // A newer shipped text gives the merge a reason to replace the copy; without it, keeping
        // the edit would show little.
        writePrompt(src + c.file, c.uuid, "studio v2");
    }
    run();
    for (const auto& c : cases)
        EXPECT_EQ(textOf(dst + c.file), "studio v9") << c.label;
}

// The uuid decides where a prompt lives, so a renamed copy is neither duplicated under its old
// name nor cut off from updates.
TEST_F(QuickStartMerge, PromptFoundByUuidElsewhereIsUpdatedThere)
{
    run();
    ASSERT_TRUE(QFile::rename(dst + "/Portraits/a.json", dst + "/Portraits/a renamed.json"));
    expectStats(run(), 3, 3, 0);
    EXPECT_FALSE(QFileInfo::exists(dst + "/Portraits/a.json"));

    writePrompt(src + "/Portraits/a.json", "11111111-0000-4000-8000-000000000001", "portrait v2");
    expectStats(run(), 3, 3, 1);
    EXPECT_FALSE(QFileInfo::exists(dst + "/Portraits/a.json"));
    EXPECT_EQ(textOf(dst + "/Portraits/a renamed.json"), "portrait v2");
}

// A file name may repeat in another category: each shipped file is its own,
// whether the category is written in the file or only its folder says it.
TEST_F(QuickStartMerge, ShippedFilesOfOneNameInTwoCategoriesAreBothCopied)
{
    // Here just the folder tells the category; the two x.json files below also carry it in their
    // JSON. With the fixture's three that makes 3 + 1 + 2 = 6 files.
    writePrompt(src + "/Landscapes/a.json", "11111111-0000-4000-8000-000000000004", "sea v1");
    for (const char* category : {"Cats", "Dogs"}) {
        QJsonObject o = QJsonDocument::fromJson(promptBytes(QString("u-") + category, category)).object();
        o.insert("category", category);
        writeFile(src + "/" + category + "/x.json", QJsonDocument(o).toJson());
    }
    expectStats(run(), 6, 0, 6);
    EXPECT_EQ(textOf(dst + "/Portraits/a.json"), "portrait v1");
    EXPECT_EQ(textOf(dst + "/Landscapes/a.json"), "sea v1");
    EXPECT_EQ(textOf(dst + "/Cats/x.json"), "Cats");
    EXPECT_EQ(textOf(dst + "/Dogs/x.json"), "Dogs");
    expectStats(run(), 6, 6, 0);
}

// Unlike the index file, a foreign file does count as examined, hence 4 examined and 3 copied.
TEST_F(QuickStartMerge, NonPromptSourceFileIsCountedButNotCopied)
{
    writeFile(src + "/Landscapes/readme.txt", "not a prompt");
    expectStats(run(), 4, 0, 3);
    EXPECT_FALSE(QFileInfo::exists(dst + "/Landscapes/readme.txt"));
}

TEST_F(QuickStartMerge, BadRootsFailBeforeAnyChange)
{
    QuickStartExtractStats stats;
    // A stale count must be cleared even when the call fails at once.
    stats.copied = 5;
    EXPECT_FALSE(extractQuickStartPromptsFromDirectory("", dst, &stats));
    expectStats(stats, 0, 0, 0);
    EXPECT_FALSE(extractQuickStartPromptsFromDirectory(src, "", nullptr));
    EXPECT_FALSE(extractQuickStartPromptsFromDirectory(tmp.path() + "/missing", dst, nullptr));
    EXPECT_FALSE(QFileInfo::exists(dst));
    // The same null stats pointer works with good roots, so the failures above come from the
    // roots.
    EXPECT_TRUE(extractQuickStartPromptsFromDirectory(src, dst, nullptr));
}

TEST(QuickStartCategoryFolder, OneFolderBelowTheQuickStartFolder)
{
    // Blanks are trimmed first, then separators and a leading dot become "_", so the result stays
    // one visible folder name. "../x" turns into "_._x": first dot, second dot kept, slash, x.
    // Blank names and bare dots fall back to "Uncategorized".
    const struct { const char* category; const char* folder; } cases[] = {
        {"  Quick Start Cats  ", "Quick Start Cats"},
        {"", "Uncategorized"},
        {"   ", "Uncategorized"},
        {"a/b\\c", "a_b_c"},
        {" .. ", "Uncategorized"},
        {".", "Uncategorized"},
        {"../x", "_._x"},
        {".hidden", "_hidden"},
        {" .hidden ", "_hidden"},
        {"a.b", "a.b"},
        // The library's rule: what file systems refuse becomes "_".
        {"a:b*c?", "a_b_c_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quickStartCategoryFolderFromPayloadCategory(c.category), QString(c.folder)) << c.category;
}

// Every open or read of the files watched, by any process.
class OpenWatch
{
public:
    // Non-blocking, so that asking for events when there are none returns at once instead of
    // hanging the test.
    OpenWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(m_fd); }
    bool watch(const QString& path)
    {
        // The watch is on the file itself, not its name, so opening it through a link is reported
        // as well. Accesses before this call are not seen.
        return inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    // The events so far; none is -1 with EAGAIN.
    ssize_t eventBytes()
    {
        // The kernel fills the buffer with inotify_event records, which need their alignment.
        // Reading also takes the events off the queue.
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer);
    }

private:
    int m_fd;
};

// Growing the file by resize writes no data, so on file systems with sparse files a huge size
// takes hardly any disk space.
bool makeSparse(const QString& path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

bool makeLink(const QString& target, const QString& at)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// What lies beside the prompts, in the Quick Start folder or the shipped
// set, is never opened at a start: a FIFO, links to an endless file and to a
// device, a 20 GB video and a link to a 20 GB file named as a prompt. The
// merge ends (in a child process, so a merge without end fails here) and the
// folder index lists the prompts alone.
TEST_F(QuickStartMerge, OnlyPromptFilesAreOpened)
{
    expectStats(run(), 3, 0, 3);
    // The cast comes before the shift because 20 << 30, which is 21,474,836,480, does not fit a
    // 32-bit int.
    const qint64 large = qint64(20) << 30;
    const QString folder = dst + "/Portraits";
    QTemporaryDir outside;
    const QString big = outside.filePath("big.bin");
    ASSERT_TRUE(makeSparse(big, large));
    ASSERT_TRUE(makeSparse(folder + "/movie.mp4", large));
    ASSERT_TRUE(makeSparse(src + "/Landscapes/movie.mp4", large));
    // Opening a FIFO for reading blocks until a writer appears, so a merge that trusted the .json
    // name would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.json").constData(), 0600), 0);
    for (const QString& at : {folder, src + "/Landscapes"}) {
        ASSERT_TRUE(makeLink("/proc/self/pagemap", at + "/pagemap.json"));
        ASSERT_TRUE(makeLink("/dev/zero", at + "/zero.zip"));
        ASSERT_TRUE(makeLink(big, at + "/big.json"));
    }
    // Created after the files are made, so the opens of the setup itself are not counted. Adding a
    // watch does not open the file, so the FIFO cannot block it.
    OpenWatch opened;
    for (const QString& path : {big, folder + "/movie.mp4", src + "/Landscapes/movie.mp4", folder + "/pipe.json"})
        ASSERT_TRUE(opened.watch(path)) << path.toStdString();

    EXPECT_TRUE(ends_in_child([this] {
        QuickStartExtractStats stats;
        // The counters filled in the child do not reach this process, so they are judged inside
        // the lambda and come back as its result.
        return extractQuickStartPromptsFromDirectory(src, dst, &stats) && stats.copied == 0;
    }));
    EXPECT_EQ(opened.eventBytes(), -1);
    SnippetIndex index;
    ASSERT_TRUE(index.loadFromDirectory(folder));
    QStringList listed;
    for (const SnippetIndexEntry& entry : index.entries())
        listed << entry.relativePath;
    // Sorted so that the comparison does not depend on the order of the entries.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"a.json", "b.json"}));
}

} // namespace quick_start_import_test
