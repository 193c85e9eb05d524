#include "atomic_file.h"
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "snippet_collection.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace prompt_test;

TEST(PromptPatch, CardTextGainsUuidAndVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("card.json");
    ASSERT_TRUE(writeBytes(path, R"({"formatVersion":"2.5","text":"t","images":[{"base64image":"QQ=="}],"custom":1})"));
    ASSERT_TRUE(tl::SnippetCollection::updateCardTextFields(path, "New name", "New description"));
    const QJsonObject o = readObject(path);
    EXPECT_EQ(o.value("uuid").toString().size(), 36);
    EXPECT_EQ(o.value("formatVersion").toString(), "2.8");
    EXPECT_EQ(o.value("name").toString(), "New name");
    EXPECT_EQ(o.value("titleDescription").toString(), "New description");
    EXPECT_EQ(o.value("custom").toInt(), 1);
    EXPECT_EQ(o.value("images").toArray().size(), 1);
    EXPECT_EQ(listAll(dir.path()), QStringList{"card.json"});
}

TEST(PromptPatch, TileMetadataNullKeepsEmptyWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tile.json");
    ASSERT_TRUE(writeBytes(path, R"({"uuid":"stable","text":"t","titleDescription":"old"})"));
    ASSERT_TRUE(tl::SnippetCollection::updateTileMetadata(path, QString(), "data:image/png;base64,ZmFrZQ=="));
    QJsonObject o = readObject(path);
    EXPECT_EQ(o.value("uuid").toString(), "stable");
    EXPECT_EQ(o.value("titleDescription").toString(), "old");
    EXPECT_EQ(o.value("titlePicture").toString(), "data:image/png;base64,ZmFrZQ==");
    ASSERT_TRUE(tl::SnippetCollection::updateTileMetadata(path, QStringLiteral(""), QString()));
    o = readObject(path);
    EXPECT_TRUE(o.contains("titleDescription"));
    EXPECT_EQ(o.value("titleDescription").toString(), "");
    EXPECT_FALSE(tl::SnippetCollection::updateTitlePicture(dir.filePath("missing.json"), "x"));
}

TEST(PromptPatch, ZipEntryReplacedOthersKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("card.zip");
    tl::SnippetCollection c;
    tl::Snippet s = examplePrompt();
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToZip(s, examplePictures(), path));
    ASSERT_TRUE(tl::SnippetCollection::updateCardTextFields(path, "Zipped", "desc"));
    tl::Snippet read;
    QString version;
    ASSERT_TRUE(c.loadSnippetFromFile(path, read, version));
    EXPECT_EQ(read.name, "Zipped");
    EXPECT_EQ(read.uuid, s.uuid);
    EXPECT_EQ(read.variants.size(), 2);
    EXPECT_EQ(tl::SnippetCollection::referencePicturesFromPromptFile(path).size(), 2);
    EXPECT_EQ(listAll(dir.path()), QStringList{"card.zip"});
}

// A write that fails after the temporary file was written leaves the old
// file byte for byte and no temporary file, for both file kinds.
TEST(PromptPatch, FailedWriteRollsBack)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    for (const char* name : {"keep.json", "keep.zip"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        tl::Snippet s = examplePrompt();
        ASSERT_TRUE(QString(name).endsWith(".zip") ? c.serializeSnippetWithRefPicturesToZip(s, examplePictures(), path)
                                                   : c.serializeSnippetWithRefPicturesToJson(s, examplePictures(), path));
        const QByteArray before = readBytes(path);
        const QStringList filesBefore = listAll(dir.path());
        int interrupted = 0;
        tl::setAtomicWriteHookForTests([&](const QString&) {
            ++interrupted;
            return false;
        });
        EXPECT_FALSE(tl::SnippetCollection::updateCardTextFields(path, "lost", "lost"));
        tl::Snippet again = examplePrompt();
        EXPECT_FALSE(QString(name).endsWith(".zip") ? c.serializeSnippetWithRefPicturesToZip(again, {}, path)
                                                    : c.serializeSnippetWithRefPicturesToJson(again, {}, path));
        tl::setAtomicWriteHookForTests(nullptr);
        EXPECT_EQ(interrupted, 2);
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(listAll(dir.path()), filesBefore);
    }
}

TEST(PromptPatch, CategoryEditRemovesKeyKeepsRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.json");
    tl::SnippetCollection c;
    tl::Snippet s = examplePrompt();
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(s, examplePictures(), path));
    ASSERT_TRUE(tl::SnippetCollection::patchPromptFile(path, [](QJsonObject& o) { o.remove("category"); }));
    const QJsonObject o = readObject(path);
    EXPECT_FALSE(o.contains("category"));
    EXPECT_EQ(o.value("images").toArray().size(), 2);
    EXPECT_EQ(o.value("variants").toArray().size(), 2);
}

// A prompt kept inside a "data" envelope is read from the inner object, so
// edits, the uuid and the version go there and the envelope stays.
TEST(PromptPatch, EnvelopePromptsAreEditedInside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wrapped.json");
    ASSERT_TRUE(writeBytes(path, R"({"source":"export","data":{"text":"inner","name":"Old","category":"Cats"}})"));
    ASSERT_TRUE(tl::SnippetCollection::updateCardTextFields(path, "New name", "New description"));
    const QJsonObject root = readObject(path);
    EXPECT_EQ(root.value("source").toString(), "export");
    EXPECT_FALSE(root.contains("name"));
    EXPECT_FALSE(root.contains("uuid"));
    const QJsonObject inner = root.value("data").toObject();
    EXPECT_EQ(inner.value("name").toString(), "New name");
    EXPECT_EQ(inner.value("formatVersion").toString(), "2.8");
    EXPECT_EQ(inner.value("uuid").toString().size(), 36);

    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    ASSERT_EQ(c.size(), 1);
    const tl::Snippet held = c.items().first();
    EXPECT_EQ(held.name, "New name");
    EXPECT_EQ(held.titleDescription, "New description");
    EXPECT_EQ(held.uuid, inner.value("uuid").toString());
    ASSERT_TRUE(c.updateSnippetCategory(held.seed, "Dogs"));
    tl::SnippetCollection reread;
    reread.setStoragePath(dir.path());
    ASSERT_TRUE(reread.loadSnippets(tl::SnippetLoadDepth::Full));
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread.items().first().category, "Dogs");
    EXPECT_EQ(reread.items().first().uuid, held.uuid);
    EXPECT_EQ(tl::peekCategoryFromJsonBytes(readBytes(path)), "Dogs");
}
