/*
 * Checks that edits to stored prompts change the fields they are meant to and keep the rest, for
 * plain JSON files and for zip archives that hold the prompt as an entry. The tests put a file
 * into a temporary folder, edit it and read it back from disk. The static update functions need
 * only a path, while edits through a collection need the seed the entry gets when the folder is
 * loaded. Two helpers build archives and read single entries through libzip, so zip results are
 * checked apart from the collection's own reader.
 */
#include "atomic_file.h"
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "snippet_collection.h"

#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

namespace snippet_patch_test {
using namespace prompt_test;

// The card starts without a uuid and with an older formatVersion. A text edit must add the uuid,
// 36 characters in the usual form without braces, and raise 2.5 to 2.8. The key "custom" and the
// picture must pass through, and no second file may remain in the folder.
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

// A null QString leaves a field alone, while an empty one that is not null is written as empty
// text. The first call thus keeps "old" and sets the picture; the second empties the description
// but keeps its key. It passes QStringLiteral("") because QString() would be null.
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

// An archive of the entries in order, each deflated, as other zip tools write them.
QByteArray archiveOf(const QList<QPair<QString, QByteArray>>& entries)
{
    QByteArray archive;
    for (const auto& [name, content] : entries) {
        QString error;
        // The first entry makes the archive; later ones go in through libzip, which adds new
        // entries at the end and so keeps the given order.
        if (archive.isEmpty()) {
            archive = tl::prompt_zip::buildSingleEntryArchive(name, content, &error);
            continue;
        }
        // Add by rebuilding: a new archive holding the earlier ones plus this entry.
        QTemporaryDir dir;
        const QString path = dir.filePath("a.zip");
        // EXPECT rather than ASSERT, because the fatal macros return without a value and this
        // function returns a QByteArray.
        EXPECT_TRUE(writeBytes(path, archive));
        int code = 0;
        zip_t* za = zip_open(QFile::encodeName(path).constData(), 0, &code);
        EXPECT_NE(za, nullptr);
        // The last argument, 0, leaves the buffer with the caller. libzip reads it as late as
        // zip_close, so content must live until then, which it does as part of entries.
        zip_source_t* src = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
        EXPECT_GE(zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
        EXPECT_EQ(zip_close(za), 0);
        archive = readBytes(path);
    }
    return archive;
}

// Gives the unpacked bytes of one entry, or an empty array when the archive cannot be opened, the
// entry is not there or the read falls short. A missing entry and an empty one therefore look the
// same to the caller.
QByteArray entryOf(const QString& zipPath, const QString& name)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!za)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(za, name.toUtf8().constData(), 0, &st) == 0) {
        bytes.resize(int(st.size));
        zip_file_t* f = zip_fopen(za, name.toUtf8().constData(), 0);
        if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
            bytes.clear();
        if (f)
            zip_fclose(f);
    }
    zip_discard(za);
    return bytes;
}

// Every edit in place rewrites the prompt entry wherever it lies in the
// archive and keeps every other entry byte for byte.
TEST(PromptPatch, ZipEntryReplacedOthersKept)
{
    const QByteArray prompt = R"({"text":"a cat","name":"Old","category":"Cats"})";
    // Bytes that do not compress, so the prompt entry really lies kilobytes in.
    const auto noise = [](int size, unsigned seed) {
        // The seed is a copy that advances with each byte, in unsigned arithmetic that wraps, so
        // the same size and seed give the same bytes on each run.
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes)
            b = char((seed = seed * 1103515245u + 12345u) >> 16);
        return bytes;
    };
    const QByteArray readme = noise(1024, 1);
    const QByteArray picture = noise(3000, 2);
    const struct { const char* where; QList<QPair<QString, QByteArray>> entries; } layouts[] = {
        {"first", {{"card.json", prompt}, {"readme.txt", readme}, {"picture.bin", picture}}},
        {"middle", {{"readme.txt", readme}, {"card.json", prompt}, {"picture.bin", picture}}},
        {"last", {{"readme.txt", readme}, {"picture.bin", picture}, {"card.json", prompt}}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.where);
        QTemporaryDir dir;
        const QString path = dir.filePath("card.zip");
        ASSERT_TRUE(writeBytes(path, archiveOf(layout.entries)));
        tl::SnippetCollection c;
        c.setStoragePath(dir.path());
        c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
        ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
        ASSERT_EQ(c.size(), 1);
        const QString seed = c.items().first().seed;
        tl::SnippetVariant a;
        a.label = "A";
        a.text = "a cat";
        tl::SnippetVariant b = a;
        b.label = "B";
        ASSERT_TRUE(c.updateSnippetVariants(seed, {a, b}));
        // The two static calls change the file without the collection knowing. The category edit
        // after them must still leave the name at Zipped, so it has to patch the file and not
        // write out the held copy, which was loaded as Old. The description ends as "tile" because
        // that call comes after the one with "desc".
        ASSERT_TRUE(tl::SnippetCollection::updateCardTextFields(path, "Zipped", "desc"));
        ASSERT_TRUE(tl::SnippetCollection::updateTileMetadata(path, "tile", "data:image/png;base64,ZmFrZQ=="));
        ASSERT_TRUE(c.updateSnippetCategory(seed, "Dogs"));
        const QJsonObject o = QJsonDocument::fromJson(entryOf(path, "card.json")).object();
        EXPECT_EQ(o.value("name").toString(), "Zipped");
        EXPECT_EQ(o.value("titleDescription").toString(), "tile");
        EXPECT_EQ(o.value("category").toString(), "Dogs");
        EXPECT_EQ(o.value("variants").toArray().size(), 2);
        EXPECT_EQ(entryOf(path, "readme.txt"), readme);
        EXPECT_EQ(entryOf(path, "picture.bin"), picture);

        tl::Snippet replacement = c.items().first();
        replacement.name = "Replaced";
        // A full replacement must also stay inside card.zip, with the other entries intact, and
        // must not start a second archive for the new name.
        ASSERT_FALSE(c.replaceSnippet(seed, replacement, tl::SnippetPictures()).seed.isEmpty());
        EXPECT_EQ(QJsonDocument::fromJson(entryOf(path, "card.json")).object().value("name").toString(), "Replaced");
        EXPECT_EQ(entryOf(path, "readme.txt"), readme);
        EXPECT_EQ(entryOf(path, "picture.bin"), picture);
        EXPECT_EQ(listAll(dir.path()).filter(".zip"), QStringList{"card.zip"});
    }
}

// Archives that once made the edit free memory libzip did not own.
TEST(PromptPatch, HostileZipPromptsAreEditedInPlace)
{
    for (const char* file : {"prompt-zip-entry-after-large-file.zip", "prompt-zip-edit-bad-free.zip"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        const QString path = dir.filePath("prompt.zip");
        const QByteArray original = readBytes(QStringLiteral(VIREO_TEST_DIR "/data/hostile/") + file);
        ASSERT_FALSE(original.isEmpty());
        ASSERT_TRUE(writeBytes(path, original));
        // The reader decides which outcome is expected: an archive it gets no prompt from must be
        // refused by the edit too, and one it can read must be readable again afterwards.
        const QByteArray before = tl::SnippetCollection::readPromptJsonFromZip(path);
        if (before.isEmpty()) {
            // Refused as a prompt: the edit fails and the file stays as it was.
            EXPECT_FALSE(tl::SnippetCollection::updateCardTextFields(path, "Edited", "desc"));
            EXPECT_EQ(readBytes(path), original);
            continue;
        }
        ASSERT_TRUE(tl::SnippetCollection::updateCardTextFields(path, "Edited", "desc"));
        const QJsonObject o = QJsonDocument::fromJson(tl::SnippetCollection::readPromptJsonFromZip(path)).object();
        EXPECT_EQ(o.value("name").toString(), "Edited");
    }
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
        // The hook runs once the temporary file is written, and returning false makes the write
        // fail. It captures interrupted, a local of this pass, so it must be taken out before the
        // pass ends. The checks in between use EXPECT for that reason: a failing ASSERT would
        // return with the hook still set.
        tl::setAtomicWriteHookForTests([&](const QString&) {
            ++interrupted;
            return false;
        });
        EXPECT_FALSE(tl::SnippetCollection::updateCardTextFields(path, "lost", "lost"));
        tl::Snippet again = examplePrompt();
        EXPECT_FALSE(QString(name).endsWith(".zip") ? c.serializeSnippetWithRefPicturesToZip(again, {}, path)
                                                    : c.serializeSnippetWithRefPicturesToJson(again, {}, path));
        tl::setAtomicWriteHookForTests(nullptr);
        // One call from the text edit and one from the serializer: both got as far as the
        // temporary file and did not fail for some earlier reason.
        EXPECT_EQ(interrupted, 2);
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(listAll(dir.path()), filesBefore);
    }
}

// The category edit of the collection: a new category is written, an empty
// one removes the key; everything else stays.
TEST(PromptPatch, CategoryEditRemovesKeyKeepsRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.json");
    tl::SnippetCollection c;
    tl::Snippet s = examplePrompt();
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(s, examplePictures(), path));
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    ASSERT_EQ(c.size(), 1);
    const QString seed = c.items().first().seed;

    ASSERT_TRUE(c.updateSnippetCategory(seed, "Birds"));
    EXPECT_EQ(readObject(path).value("category").toString(), "Birds");
    EXPECT_EQ(c.items().first().category, "Birds");

    // A null text removes the key here, unlike the description in updateTileMetadata, where null
    // means keep. The held entry must follow the file.
    ASSERT_TRUE(c.updateSnippetCategory(seed, QString()));
    const QJsonObject o = readObject(path);
    EXPECT_FALSE(o.contains("category"));
    EXPECT_EQ(o.value("images").toArray().size(), 2);
    EXPECT_EQ(o.value("variants").toArray().size(), 2);
    EXPECT_EQ(o.value("name").toString(), s.name);
    EXPECT_TRUE(c.items().first().category.isEmpty());
}

// A prompt kept inside a "data" envelope is read from the inner object, so
// edits, the uuid and the version go there and the envelope stays.
TEST(PromptPatch, EnvelopePromptsAreEditedInside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wrapped.json");
    ASSERT_TRUE(writeBytes(path, R"({"source":"export","data":{"text":"inner","name":"Old","category":"Cats"}})"));
    // The inner object has neither uuid nor formatVersion, so the edit must add both there, while
    // the root gains no name and no uuid.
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
    // A second collection starts with nothing in memory, so the category it shows was read from
    // disk. The uuid must still be the one from the first load: an edit adds a missing uuid but
    // keeps an existing one.
    tl::SnippetCollection reread;
    reread.setStoragePath(dir.path());
    ASSERT_TRUE(reread.loadSnippets(tl::SnippetLoadDepth::Full));
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread.items().first().category, "Dogs");
    EXPECT_EQ(reread.items().first().uuid, held.uuid);
    // Reading the category straight from the bytes must look inside the envelope too.
    EXPECT_EQ(tl::peekCategoryFromJsonBytes(readBytes(path)), "Dogs");
}

} // namespace snippet_patch_test
