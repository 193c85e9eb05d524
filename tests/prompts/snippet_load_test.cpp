/*
 * Checks how a collection loads a folder of prompts and leaves an index behind. loadSnippets goes
 * through the files, takes a light snippet from the index where an entry still matches and parses
 * the file where none does, then writes the index again, so in a folder without one a light load
 * shows from the second call on. A light snippet has a preview and no variants until
 * ensureSnippetFullyLoaded reads its file. Other tests cover which files are listed: a readable
 * zip hides JSON files of the same base name, and broken files are passed over.
 */
#include "prompt_test_util.h"
#include "snippet_collection.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace snippet_load_test {
using namespace prompt_test;

// Reads the file on disk, not the collection, and keeps the order of the entries, which the
// comparisons below rely on.
QStringList indexNames(const QString& folder)
{
    QStringList names;
    for (const QJsonValue& v : readObject(folder + "/snippets.index.json").value("entries").toArray())
        names << v.toObject().value("relativePath").toString();
    return names;
}

TEST(SnippetLoad, LightFromIndexFullOnDemand)
{
    QTemporaryDir dir;
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("word%1 ").arg(i, 3, 10, QLatin1Char('0'));
    {
        // The writer saves one file and no index, so the first load of c must parse it.
        tl::SnippetCollection writer;
        writer.setStoragePath(dir.path());
        tl::Snippet s = examplePrompt();
        s.text = longText;
        ASSERT_TRUE(writer.serializeSnippetWithRefPicturesToJson(s, {}, dir.filePath("p.json")));
    }
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    QSignalSpy changed(&c, &tl::SnippetCollection::collectionChanged);
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata)); // no index yet: parsed
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(c.size(), 1);
    const QString seed = c.items()[0].seed;
    // A parsed snippet is complete whatever depth was asked for; IndexMetadata only allows the
    // short way.
    EXPECT_TRUE(c.isSnippetFullyLoaded(seed));
    EXPECT_EQ(indexNames(dir.path()), QStringList{"p.json"});

    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    ASSERT_EQ(c.size(), 1);
    EXPECT_FALSE(c.isSnippetFullyLoaded(seed));
    EXPECT_EQ(c.items()[0].seed, seed);
    // longText folds to 30 * 8 - 1 = 239 characters, more than the preview's 200, so preview and
    // full text cannot be confused.
    EXPECT_EQ(c.items()[0].text, longText.simplified().left(200));
    EXPECT_EQ(c.items()[0].name, "Cat portrait");
    EXPECT_TRUE(c.items()[0].variants.isEmpty());

    // Fills in the item where it stands: the text regains its full length and the variants appear
    // under the same seed.
    ASSERT_TRUE(c.ensureSnippetFullyLoaded(seed));
    EXPECT_TRUE(c.isSnippetFullyLoaded(seed));
    EXPECT_EQ(c.items()[0].text, longText);
    EXPECT_EQ(c.items()[0].variants.size(), 2);

    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    EXPECT_TRUE(c.isSnippetFullyLoaded(seed));
}

TEST(SnippetLoad, ChangedFileIsParsedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("p.json"), R"({"text":"before"})"));
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    // 17 bytes become 28, so the size gives the change away even if both writes fall into the same
    // millisecond.
    ASSERT_TRUE(writeBytes(dir.filePath("p.json"), R"({"text":"after, and longer"})"));
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.items()[0].text, "after, and longer");
    EXPECT_TRUE(c.isSnippetFullyLoaded(c.items()[0].seed));
}

TEST(SnippetLoad, ZipHidesJsonTwin)
{
    QTemporaryDir dir;
    tl::SnippetCollection writer;
    tl::Snippet z;
    z.text = "from zip";
    ASSERT_TRUE(writer.serializeSnippetWithRefPicturesToZip(z, {}, dir.filePath("x.zip")));
    ASSERT_TRUE(writeBytes(dir.filePath("x.json"), R"({"text":"from json"})"));
    // x.old.json shares the base name x, taken up to the first dot, so x.zip hides it too.
    ASSERT_TRUE(writeBytes(dir.filePath("x.old.json"), R"({"text":"old json"})"));

    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    EXPECT_EQ(textsOf(c.items()), QStringList{"from zip"});
    EXPECT_EQ(indexNames(dir.path()), QStringList{"x.zip"});

    // Without the option zips are not listed and hide nothing; the index follows and drops x.zip.
    c.setSnippetCollectionOptions(0);
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c.items()[0].text, "from json");
    EXPECT_EQ(indexNames(dir.path()), (QStringList{"x.json", "x.old.json"}));
}

TEST(SnippetLoad, OnlyAZipThatLoadsHidesItsJsonTwin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("x.zip"), "not a zip archive"));
    ASSERT_TRUE(writeBytes(dir.filePath("x.json"), R"({"text":"from json"})"));

    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
    // Hiding must wait until the zip has been read: going by its name alone, the folder would seem
    // empty.
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    EXPECT_EQ(textsOf(c.items()), QStringList{"from json"});
}

TEST(SnippetLoad, NewPromptBesideAZipOfItsNameSurvivesTheNextLoad)
{
    struct Case {
        const char* existing; // the file already in the folder
        bool newAsZip;        // the new prompt is written as a zip
        const char* expected; // the new prompt's file name
    };
    // Names clash by their part before the first dot, so Cat.large.zip blocks Cat.json as well;
    // otherwise one prompt would hide the other at the next load. Numbering starts at 2.
    const Case cases[] = {
        {"Cat.zip", false, "Cat_2.json"},
        {"Cat.large.zip", false, "Cat_2.json"},
        {"Cat.json", true, "Cat_2.zip"},
        {"Cat.old.json", true, "Cat_2.zip"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.existing);
        QTemporaryDir dir;
        tl::SnippetCollection writer;
        tl::Snippet old;
        old.name = "Cat";
        old.text = "old prompt";
        const QString existing = dir.filePath(k.existing);
        ASSERT_TRUE(existing.endsWith(".zip") ? writer.serializeSnippetWithRefPicturesToZip(old, {}, existing)
                                              : writer.serializeSnippetWithRefPicturesToJson(old, {}, existing));

        tl::SnippetCollection c;
        c.setStoragePath(dir.path());
        c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
        c.setDefaultSnippetOptions(k.newAsZip ? tl::SnippetOptionZip : tl::SnippetOptionNone);
        // Nothing has been loaded into c yet, so the clash must be found in the folder, not in the
        // list.
        const tl::Snippet added = c.addSnippet("new prompt", "Cat", "", QDateTime(), "0");
        EXPECT_EQ(QFileInfo(added.filePath).fileName(), k.expected);

        ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
        QStringList texts = textsOf(c.items());
        texts.sort();
        EXPECT_EQ(texts, (QStringList{"new prompt", "old prompt"}));
    }
}

TEST(SnippetLoad, BrokenFilesSkippedIndexNeverLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("good.json"), R"({"text":"good"})"));
    ASSERT_TRUE(writeBytes(dir.filePath("bad.json"), R"({"text":"good")"));
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    // Under another case the index must still be known as such: it is valid JSON and could
    // otherwise be listed as a prompt. The next load writes one under the usual name.
    ASSERT_TRUE(QFile::rename(dir.filePath("snippets.index.json"), dir.filePath("Snippets.Index.JSON")));
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    EXPECT_EQ(textsOf(c.items()), QStringList{"good"});
    EXPECT_EQ(indexNames(dir.path()), QStringList{"good.json"});
    EXPECT_EQ(readBytes(dir.filePath("bad.json")), R"({"text":"good")");
    // A good file broken later loses its entry, keeps its bytes.
    ASSERT_TRUE(writeBytes(dir.filePath("good.json"), "{"));
    // The entry of good.json no longer fits (15 bytes became 1), the parse fails, and the load
    // still succeeds with nothing in it.
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    EXPECT_EQ(c.size(), 0);
    EXPECT_TRUE(indexNames(dir.path()).isEmpty());
}

TEST(SnippetLoad, EmptyFolderAndNoFolder)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.filePath("empty"));
    QSignalSpy changed(&c, &tl::SnippetCollection::collectionChanged);
    // The folder did not exist before this test; the load leaves it with an index whose list is
    // empty, and the signal comes although there is nothing to show.
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(readObject(dir.filePath("empty/snippets.index.json")).value("entries").isArray());

    tl::SnippetCollection none;
    EXPECT_FALSE(none.loadSnippets(tl::SnippetLoadDepth::Full));
}

// Two files whose names differ only in case are two prompts with two entries;
// an index written with lower-cased keys still spares the parse.
TEST(SnippetLoad, CaseDistinctNamesAndLegacyKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("Cats.json"), R"({"text":"upper"})"));
    ASSERT_TRUE(writeBytes(dir.filePath("cats.json"), R"({"text":"lower"})"));
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    // The first load parses both files and writes the index; this one can use it.
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c.items()[0].text, "upper");
    EXPECT_EQ(c.items()[1].text, "lower");
    EXPECT_FALSE(c.isSnippetFullyLoaded(c.items()[0].seed));
    EXPECT_EQ(indexNames(dir.path()).size(), 2);

    QTemporaryDir legacy;
    ASSERT_TRUE(writeBytes(legacy.filePath("Dogs.json"), R"({"text":"dog","name":"Dog"})"));
    quint32 crc = 0;
    ASSERT_TRUE(tl::computeFileCrc32(legacy.filePath("Dogs.json"), &crc));
    // Only the CRC, in hex, ties the entry to Dogs.json. Its name differs from the one in the
    // file, so "From index" proves that the file was not parsed; the load then writes the real
    // spelling.
    ASSERT_TRUE(writeBytes(legacy.filePath("snippets.index.json"),
                           QStringLiteral(R"({"formatVersion":"1.1","entries":[{"relativePath":"dogs.json","crc32":"%1",
                                           "name":"From index","textPreview":"dog"}]})")
                               .arg(crc, 0, 16)
                               .toUtf8()));
    tl::SnippetCollection l;
    l.setStoragePath(legacy.path());
    ASSERT_TRUE(l.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.items()[0].name, "From index");
    EXPECT_EQ(indexNames(legacy.path()), QStringList{"Dogs.json"});
}

} // namespace snippet_load_test
