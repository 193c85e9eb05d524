/*
 * Drives SnippetCollection against temporary folders and checks that memory, prompt files and the
 * folder index stay in step. Adding a prompt picks a free file name, writes the file, records it
 * in the index and emits signals; the seed, derived from the file path, is then the key for
 * lookups, updates and removal. Several tests open a second collection or index on the same
 * folder, so that what they see comes from disk and not from the first object's memory. The
 * storage path is set before prompts are added.
 */
#include "prompt_test_util.h"
#include "snippet_collection.h"
#include "snippet_index.h"
#include "snippets_utils.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace snippet_collection_test {
using namespace prompt_test;

QString fileNameOf(const tl::Snippet& s)
{
    return QFileInfo(s.filePath).fileName();
}

TEST(SnippetCollection, FileNamesFromPromptNames)
{
    // The first argument is the text and the second the name. The name supplies the file stem, the
    // text steps in when the name is empty, and "snippet" is used when both are. Slash, colon and
    // asterisk each become an underscore.
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.filePath("folder"));
    EXPECT_TRUE(QDir(dir.filePath("folder")).exists());
    EXPECT_EQ(fileNameOf(c.addSnippet("t", "a/b:c*d", "", QDateTime(), "0")), "a_b_c_d.json");
    EXPECT_EQ(fileNameOf(c.addSnippet("named after text", "", "", QDateTime(), "0")), "named after text.json");
    tl::Snippet unnamed;
    EXPECT_EQ(QFileInfo(c.genereateSnippetFileNameNoSeed(unnamed)).fileName(), "snippet.json");
    // The options choose the extension: the zip flag changes .json to .zip and leaves the stem as
    // it is.
    unnamed.options = tl::SnippetOptionZip;
    EXPECT_EQ(QFileInfo(c.genereateSnippetFileNameNoSeed(unnamed)).fileName(), "snippet.zip");
    EXPECT_EQ(fileNameOf(c.addSnippet("t", QString(250, 'n'), "", QDateTime(), "0")), QString(200, 'n') + ".json");

    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << fileNameOf(c.addSnippet("t", "Cats", "", QDateTime(), "0"));
    EXPECT_EQ(names, (QStringList{"Cats.json", "Cats_2.json", "Cats_3.json"}));
    // Removing number 2 leaves a gap, and the next "Cats" fills it instead of becoming "Cats_4". A
    // path, and so a seed, can therefore return for a different prompt.
    c.removeSnippetWithSeed(tl::SnippetCollection::seedFromFilePath(dir.filePath("folder/Cats_2.json")));
    EXPECT_EQ(fileNameOf(c.addSnippet("t", "Cats", "", QDateTime(), "0")), "Cats_2.json");
    EXPECT_EQ(fileNameOf(c.addSnippet("t", "Portrait.large", "", QDateTime(), "0")), "Portrait.large.json");
    // The number goes after the whole name. Treating ".large" as an extension would wrongly give
    // "Portrait_2.large".
    EXPECT_EQ(fileNameOf(c.addSnippet("t", "Portrait.large", "", QDateTime(), "0")), "Portrait.large_2.json");
}

// Linux allows 255 bytes per name: long non-Latin names are cut by bytes,
// between whole characters, and both the first and a numbered file save.
TEST(SnippetCollection, LongNonLatinNamesSave)
{
    const QString cjk = QString::fromUtf8("\xe7\x8c\xab"); // 3 bytes
    const QString emoji = QString::fromUtf8("\xf0\x9f\x90\x88"); // 4 bytes, a surrogate pair
    const QString accented = QString::fromUtf8("e\xcc\x81"); // e and a combining accent
    // The limit is 200 bytes of UTF-8. For "cjk", 66 x 3 = 198 and one more character would make
    // 201. For "mixed", 1 + 49 x 4 = 197 and another emoji would make 201. For "combining", 66
    // pairs make 198; a bare "e" would still fit at 199, but it would be parted from its accent.
    // The spare bytes leave room for a suffix such as "_2.json".
    const struct { const char* label; QString name; QString stem; } cases[] = {
        {"cjk", cjk.repeated(120), cjk.repeated(66)},
        {"emoji", emoji.repeated(100), emoji.repeated(50)},
        {"combining", accented.repeated(100), accented.repeated(66)},
        {"mixed", "a" + emoji.repeated(100), "a" + emoji.repeated(49)},
        {"latin", QString(250, 'n'), QString(200, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        tl::SnippetCollection collection;
        collection.setStoragePath(dir.path());
        // The long string is passed as the text with an empty name, so this also covers stems
        // taken from the text.
        const tl::Snippet first = collection.addSnippet(c.name, "", "", QDateTime(), "0");
        const tl::Snippet second = collection.addSnippet(c.name, "", "", QDateTime(), "0");
        EXPECT_EQ(fileNameOf(first), c.stem + ".json");
        EXPECT_EQ(fileNameOf(second), c.stem + "_2.json");
        EXPECT_TRUE(QFileInfo::exists(first.filePath));
        EXPECT_TRUE(QFileInfo::exists(second.filePath));
        EXPECT_LE(c.stem.toUtf8().size(), 200);
        tl::SnippetCollection reread;
        reread.setStoragePath(dir.path());
        // A fresh collection must find both files, which shows that the shortened names can be
        // read back and did not overwrite each other.
        ASSERT_TRUE(reread.loadSnippets(tl::SnippetLoadDepth::Full));
        EXPECT_EQ(reread.size(), 2);
    }
}

// A name with a leading dot would give a hidden file that the next scan skips.
TEST(SnippetCollection, LeadingDotNamesStayVisible)
{
    // Only the leading dot is replaced: "..." becomes "_..", and adding ".json" gives "_...json".
    // Dots further in stay, as in "a.b".
    const struct { const char* name; const char* file; } cases[] = {
        {".hidden", "_hidden.json"},
        {"...", "_...json"},
        {"a.b", "a.b.json"},
    };
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    for (const auto& row : cases)
        EXPECT_EQ(fileNameOf(c.addSnippet("t", row.name, "", QDateTime(), "0")), row.file) << row.name;
    tl::SnippetCollection reread;
    reread.setStoragePath(dir.path());
    ASSERT_TRUE(reread.loadSnippets(tl::SnippetLoadDepth::Full));
    EXPECT_EQ(reread.size(), 3);
}

// The stems of the folder index and of the old list file belong to them in
// any letter case: a prompt of such a name gets a numbered file, is listed
// again and survives the next organising scan.
TEST(SnippetCollection, ReservedStemsGetNumberedNames)
{
    // No plain file of that name exists in the fresh folder, yet the first prompt already gets
    // "_2": the stem is refused in itself, not because it is taken.
    const struct { const char* name; const char* file; } cases[] = {
        {"snippets.index", "snippets.index_2.json"},
        {"Snippets.Index", "Snippets.Index_2.json"},
        {"prompts", "prompts_2.json"},
        {"Prompts", "Prompts_2.json"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        // The folder has the same name as the prompt's category, so the organising scan should
        // find the prompt already in its place.
        const QString folder = dir.filePath("New category");
        tl::SnippetCollection c;
        c.setStoragePath(folder);
        const tl::Snippet saved = c.addSnippet("kept text", k.name, "New category", QDateTime(), "0");
        EXPECT_EQ(fileNameOf(saved), k.file);
        QObject parent;
        auto map = tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(dir.path(), &parent, 0);
        ASSERT_TRUE(map.contains("New category"));
        tl::SnippetCollection* reread = map["New category"];
        ASSERT_TRUE(reread->loadSnippets(tl::SnippetLoadDepth::Full));
        ASSERT_EQ(reread->size(), 1);
        // The stored name keeps its original form; only the file name carries the number.
        EXPECT_EQ(reread->items().first().name, k.name);
        EXPECT_EQ(reread->items().first().text, "kept text");
        tl::SnippetIndex index;
        // The index must still load after the scan, so the prompt's file has not taken its place.
        EXPECT_TRUE(index.loadFromDirectory(folder));
    }
}

// When every numbered name is taken, adding fails instead of overwriting.
TEST(SnippetCollection, AllNumberedNamesTakenFails)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    // With a maximum of 3 the candidates are "Dogs", "Dogs_2" and "Dogs_3", which are exactly the
    // files made below.
    c.setMaximumFileNumber(3);
    // The files are written behind the collection's back and never loaded, so a free name has to
    // be judged by the disk and not by the prompts in memory.
    for (const char* name : {"Dogs.json", "Dogs_2.json", "Dogs_3.json"})
        ASSERT_TRUE(writeBytes(dir.filePath(name), QByteArray("{\"text\":\"") + name + "\"}"));
    QSignalSpy added(&c, &tl::SnippetCollection::snippetAdded);
    const tl::Snippet s = c.addSnippet("new", "Dogs", "", QDateTime(), "0");
    // addSnippet has no separate error result: a failed add shows as an empty seed and file path,
    // which callers have to check.
    EXPECT_TRUE(s.seed.isEmpty());
    EXPECT_TRUE(s.filePath.isEmpty());
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(added.count(), 0);
    for (const char* name : {"Dogs.json", "Dogs_2.json", "Dogs_3.json"})
        EXPECT_EQ(readBytes(dir.filePath(name)), QByteArray("{\"text\":\"") + name + "\"}");
}

TEST(SnippetCollection, SeedIsCleanPathHash)
{
    const QString seed = tl::SnippetCollection::seedFromFilePath("/a/b/../c/x.json");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(seed).hasMatch());
    // The path is cleaned before hashing, so "/a/b/../c/x.json" and "/a/c/x.json" give one seed.
    // Letter case still counts, so names differing only in case are separate prompts.
    EXPECT_EQ(seed, tl::SnippetCollection::seedFromFilePath("/a/c/x.json"));
    EXPECT_NE(seed, tl::SnippetCollection::seedFromFilePath("/a/c/X.json"));
}

TEST(SnippetCollection, AddSnippet)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    QSignalSpy added(&c, &tl::SnippetCollection::snippetAdded);
    QSignalSpy changed(&c, &tl::SnippetCollection::collectionChanged);
    // The second of slack keeps the later check true even if the stored time has lost its
    // milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // An invalid date is replaced by the current time and the uuid "0" by a new one; the text also
    // becomes a single enabled variant labelled "A".
    const tl::Snippet s = c.addSnippet("the text", "The name", "Cat", QDateTime(), "0");
    EXPECT_GE(s.datetime, before);
    EXPECT_EQ(s.uuid.size(), 36);
    ASSERT_EQ(s.variants.size(), 1);
    EXPECT_EQ(s.variants[0].label, "A");
    EXPECT_EQ(s.variants[0].text, "the text");
    EXPECT_TRUE(s.variants[0].enabled);
    EXPECT_TRUE(c.isSnippetFullyLoaded(s.seed));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].toString(), "the text");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(readObject(s.filePath).value("uuid").toString(), s.uuid);
    // The index is read from disk, so adding must have saved it already; entries are looked up by
    // path relative to the folder.
    tl::SnippetIndex index;
    ASSERT_TRUE(index.loadFromDirectory(dir.path()));
    ASSERT_NE(index.findByRelativePath("The name.json"), nullptr);
    EXPECT_EQ(index.findByRelativePath("The name.json")->category, "Cat");

    const QDateTime fixed(QDate(2026, 1, 1), QTime(12, 0));
    // A valid date and a real uuid are taken over unchanged, unlike the placeholders above.
    EXPECT_EQ(c.addSnippet("t", "dated", "", fixed, "kept-uuid").datetime, fixed);
    EXPECT_EQ(c.findSnippetWithSeed(c.items().last().seed)->uuid, "kept-uuid");
}

TEST(SnippetCollection, PictureCacheAndRemoval)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    c.setDefaultSnippetOptions(tl::SnippetOptionCachePictures);
    tl::SnippetPictures pictures = examplePictures();
    const tl::Snippet first = c.addSnippet("one", std::move(pictures), "one", "", QDateTime(), "0");
    // The pictures are moved in, so the caller's container is empty afterwards and must not be
    // reused as if it still held them.
    EXPECT_TRUE(pictures.isEmpty());
    // The cache is a static member keyed by seed and shared by all collections, so its entries do
    // not vanish along with one collection.
    ASSERT_TRUE(tl::SnippetCollection::s_cachedPictures.contains(first.seed));
    EXPECT_EQ(tl::SnippetCollection::s_cachedPictures[first.seed]["ref1"].base64image, "Zm9rZQ==");
    const tl::Snippet second = c.addSnippet("two", "two", "", QDateTime(), "0");
    const tl::Snippet third = c.addSnippet("three", "three", "", QDateTime(), "0");

    QSignalSpy removed(&c, &tl::SnippetCollection::snippetRemoved);
    c.removeSnippetWithSeed("unknown");
    EXPECT_EQ(removed.count(), 0);
    c.removeSnippetWithSeed(second.seed);
    ASSERT_EQ(removed.count(), 1);
    // The signal carries the removed prompt's position: 1 in the list first, second, third.
    EXPECT_EQ(removed[0][0].toInt(), 1);
    EXPECT_EQ(c.items()[1].seed, third.seed);
    // The third prompt slides from position 2 to 1. The lookup by seed must follow, or it would
    // return the wrong element or point past the end.
    EXPECT_EQ(c.findSnippetWithSeed(third.seed), &c.items()[1]);
    EXPECT_FALSE(QFileInfo::exists(second.filePath));
    c.removeSnippetWithSeed(first.seed);
    // A leftover entry could be served to a later prompt that reuses the same path and thus the
    // same seed.
    EXPECT_FALSE(tl::SnippetCollection::s_cachedPictures.contains(first.seed));
    tl::SnippetIndex index;
    ASSERT_TRUE(index.loadFromDirectory(dir.path()));
    EXPECT_EQ(index.entries().size(), 1);
}

// A file that cannot be deleted would bring the prompt back at the next load.
TEST(SnippetCollection, RemovalThatCannotDeleteTheFileKeepsThePrompt)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    const tl::Snippet held = c.addSnippet("one", "one", "", QDateTime(), "0");
    EXPECT_FALSE(c.removeSnippetWithSeed("unknown"));
    // A non-empty folder in the file's place: the delete fails.
    ASSERT_TRUE(QFile::remove(held.filePath));
    ASSERT_TRUE(writeBytes(held.filePath + "/inside", "x"));
    QSignalSpy removed(&c, &tl::SnippetCollection::snippetRemoved);
    EXPECT_FALSE(c.removeSnippetWithSeed(held.seed));
    EXPECT_EQ(removed.count(), 0);
    // A failed delete changes nothing: no signal, the prompt stays in memory and its index entry
    // remains. Dropping either before the delete succeeds would break this.
    EXPECT_NE(c.findSnippetWithSeed(held.seed), nullptr);
    tl::SnippetIndex index;
    ASSERT_TRUE(index.loadFromDirectory(dir.path()));
    EXPECT_EQ(index.entries().size(), 1);

    ASSERT_TRUE(QDir(held.filePath).removeRecursively());
    // Nothing is left at the path now, and removal still succeeds: a file that is already gone
    // does not block it.
    EXPECT_TRUE(c.removeSnippetWithSeed(held.seed));
    EXPECT_EQ(c.size(), 0);
}

TEST(SnippetCollection, UpdatesAndUnknownSeeds)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    tl::Snippet out;
    out.name = "dirty";
    EXPECT_FALSE(c.ensureSnippetFullyLoaded("nope"));
    EXPECT_FALSE(c.tryGetFullyLoadedSnippet("nope", &out));
    // The output is reset even though the call fails, so the caller never sees the stale name.
    EXPECT_TRUE(out.name.isEmpty());
    EXPECT_FALSE(c.updateSnippetVariants("nope", {}));
    EXPECT_FALSE(c.updateSnippetCategory("nope", "x"));

    const tl::Snippet s = c.addSnippet("t", "p", "Old", QDateTime(), "0");
    ASSERT_TRUE(c.updateSnippetCategory(s.seed, "New"));
    // The file is read at its old path: a category change rewrites the prompt where it is and does
    // not move it to another folder.
    EXPECT_EQ(readObject(s.filePath).value("category").toString(), "New");
    EXPECT_EQ(c.findSnippetWithSeed(s.seed)->category, "New");
    ASSERT_TRUE(c.updateSnippetCategory(s.seed, ""));
    // An empty category removes the key instead of storing an empty string.
    EXPECT_FALSE(readObject(s.filePath).contains("category"));

    tl::SnippetVariant b;
    b.label = "B";
    b.text = "second tab";
    ASSERT_TRUE(c.updateSnippetVariants(s.seed, {b}));
    // The prompt's main text follows the first variant, so replacing the variants also replaces
    // "t".
    EXPECT_EQ(c.findSnippetWithSeed(s.seed)->text, "second tab");
    EXPECT_EQ(readObject(s.filePath).value("variants").toArray().size(), 1);
}

} // namespace snippet_collection_test
