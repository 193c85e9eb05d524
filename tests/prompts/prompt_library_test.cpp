/*
 * Saves, replaces and looks up prompts in temporary folders, then checks the results both in
 * memory and in the files. Most saves start from a request built on the two-tab fixture, go
 * through a collection to a file, and are read back as raw JSON or by a second collection that
 * knows only the folder. The write hook and the entry size limit are set through free functions
 * and outlast the collections, so the tests that set them also reset them.
 */
#include "atomic_file.h"
#include "prompt_library.h"
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "snippet_collection.h"
#include "snippet_index.h"
#include "snippet_multi_collection.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace prompt_library_test {
using namespace prompt_test;

// The tabs differ so that a mix-up shows. Tab A has an aspect ratio and no picture state, while
// tab B leaves the ratio at its default and hides and crops "ref1", the key that onePicture()
// uses.
QList<tl::PromptVariant> twoTabs()
{
    tl::PromptVariant a;
    a.label = "A";
    // The outer spaces are deliberate: the prompt's own text is expected trimmed, while the tab
    // must come back with its spaces.
    a.text = "  tab a text ";
    a.aiModelId = "model-a";
    a.aiModelName = "Model A";
    a.aspectRatioW = 3;
    a.aspectRatioH = 2;
    tl::PromptVariant b;
    b.label = "B";
    b.text = "tab b text";
    b.aiModelId = "model-b";
    tl::SnippetPictureVariant hidden;
    hidden.active = false;
    // The crop is in fractions of the picture, where (0, 0, 1, 1) is the whole of it.
    hidden.rectCrop = QRectF(0.1, 0.2, 0.5, 0.5);
    b.pictureStates.insert("ref1", hidden);
    return {a, b};
}

TEST(PromptLibrary, NameChecks)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    const tl::Snippet pet = c.addSnippet("t", "Pet Prompt", "", QDateTime(), "0");
    // Names match regardless of case and outer spaces. A missing collection or a blank name
    // matches nothing, and the prompt whose seed is given last is passed over, so a prompt does
    // not conflict with itself.
    EXPECT_TRUE(tl::promptNameExistsInCollection(&c, " pet prompt ", ""));
    EXPECT_FALSE(tl::promptNameExistsInCollection(nullptr, "pet prompt", ""));
    EXPECT_FALSE(tl::promptNameExistsInCollection(&c, "  ", ""));
    EXPECT_FALSE(tl::promptNameExistsInCollection(&c, "pet prompt", pet.seed));

    const tl::Snippet one = c.addSnippet("t", "ConflictName", "", QDateTime(), "0");
    c.addSnippet("t", "conflictname", "", QDateTime(), "0");
    // Of the three prompts, "conflictname" goes because it differs only in case. "ConflictName" is
    // kept by its seed and "Pet Prompt" by its name, which leaves two.
    tl::removePromptsWithName(&c, "ConflictName", one.seed);
    EXPECT_EQ(c.size(), 2);
    EXPECT_NE(c.findSnippetWithSeed(one.seed), nullptr);
    tl::removePromptsWithName(nullptr, "x", "");
}

// Saved from two tabs and read back the same, in the library and in Quick Start.
TEST(PromptLibrary, TwoTabSaveRoundTrip)
{
    QTemporaryDir dir;
    for (const char* folder : {"library/Cats", "quickstart/Cats"}) {
        SCOPED_TRACE(folder);
        tl::SnippetCollection c;
        c.setStoragePath(dir.filePath(folder));
        c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
        tl::PromptSaveRequest request;
        request.category = "Cats";
        request.name = "Two tabs";
        request.variants = twoTabs();
        request.pictures = onePicture();
        request.includeReferenceImages = true;
        const tl::PromptSaveResult result = tl::savePromptRequest(&c, std::move(request));
        ASSERT_TRUE(tl::savePromptRequestSucceeded(result));
        EXPECT_EQ(result.snippet.text, "tab a text");

        // A second collection on the same folder sees only what reached the disk, not what the
        // first one still holds in memory.
        tl::SnippetCollection reader;
        reader.setStoragePath(dir.filePath(folder));
        reader.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
        // The index depth is enough to list the prompt. The complete prompt is then fetched by its
        // seed, and its pictures by a separate call.
        ASSERT_TRUE(reader.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
        ASSERT_EQ(reader.size(), 1);
        tl::Snippet stored;
        ASSERT_TRUE(reader.tryGetFullyLoadedSnippet(reader.items()[0].seed, &stored));
        const QList<tl::PromptVariant> tabs = tl::buildPromptVariantsFromSnippetAndPictures(
            stored, reader.fetchReferencePicturesForSnippet(stored));
        const QList<tl::PromptVariant> expected = twoTabs();
        ASSERT_EQ(tabs.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tabs[i].label, expected[i].label);
            EXPECT_EQ(tabs[i].text, expected[i].text);
            EXPECT_EQ(tabs[i].aiModelId, expected[i].aiModelId);
            EXPECT_EQ(tabs[i].aspectRatioW, expected[i].aspectRatioW);
            EXPECT_EQ(tabs[i].aspectRatioH, expected[i].aspectRatioH);
        }
        // Tab A was saved without a state for this picture, so it reads back as the default: shown
        // and uncropped. Tab B's hidden state must not spread to it.
        EXPECT_TRUE(tabs[0].pictureStates["ref1"].active);
        EXPECT_EQ(tabs[0].pictureStates["ref1"].rectCrop, QRectF(0, 0, 1, 1));
        EXPECT_FALSE(tabs[1].pictureStates["ref1"].active);
        EXPECT_EQ(tabs[1].pictureStates["ref1"].rectCrop, QRectF(0.1, 0.2, 0.5, 0.5));
    }
}

TEST(PromptLibrary, SaveRequestVariants)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());

    // The request carries a picture but leaves includeReferenceImages at its default, so the
    // stored image list stays empty.
    tl::PromptSaveRequest noPictures;
    noPictures.name = "no pictures";
    noPictures.variants = twoTabs();
    noPictures.pictures = onePicture();
    const tl::PromptSaveResult r1 = tl::savePromptRequest(&c, std::move(noPictures));
    ASSERT_TRUE(r1.success);
    EXPECT_TRUE(readObject(r1.snippet.filePath).value("images").toArray().isEmpty());

    // Without tabs, the fallback text becomes a single enabled tab labelled "A".
    tl::PromptSaveRequest fallback;
    fallback.name = "fallback";
    fallback.fallbackText = "fallback only text";
    const tl::PromptSaveResult r2 = tl::savePromptRequest(&c, std::move(fallback));
    ASSERT_EQ(r2.snippet.variants.size(), 1);
    EXPECT_EQ(r2.snippet.variants[0].label, "A");
    EXPECT_EQ(r2.snippet.variants[0].text, "fallback only text");
    EXPECT_TRUE(r2.snippet.variants[0].enabled);

    // An edit brings its own uuid and time, and both must be stored as given instead of being
    // replaced by new ones.
    tl::PromptSaveRequest edit;
    edit.name = "edited";
    edit.uuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    edit.datetime = QDateTime(QDate(2026, 4, 2), QTime(10, 30, 0));
    edit.fallbackText = "x";
    const tl::PromptSaveResult r3 = tl::savePromptRequest(&c, std::move(edit));
    const QJsonObject o = readObject(r3.snippet.filePath);
    EXPECT_EQ(o.value("uuid").toString(), "1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    EXPECT_EQ(o.value("datetime").toString(), "2026-04-02T10:30:00");
    EXPECT_EQ(o.value("formatVersion").toString(), "2.8");

    EXPECT_FALSE(tl::savePromptRequest(nullptr, tl::PromptSaveRequest()).success);
    EXPECT_FALSE(tl::savePromptRequestSucceeded(tl::PromptSaveResult()));
    // The snippet in this result is a good one, which shows that the success flag is required as
    // well.
    tl::PromptSaveResult flagOff = r3;
    flagOff.success = false;
    EXPECT_FALSE(tl::savePromptRequestSucceeded(flagOff));
    EXPECT_TRUE(tl::appendPromptToHistoryCollection(nullptr, "t", {}, {}).seed.isEmpty());
}

// A saved prompt or history entry reaches its file whole in one write: a
// refused write is a failed save that leaves nothing behind.
TEST(PromptLibrary, SaveAndHistoryWriteEveryTabInOneWrite)
{
    // Both ways of saving are reduced to a function that returns the stored snippet, where an
    // empty seed means that the save failed.
    struct Case {
        const char* what;
        std::function<tl::Snippet(tl::SnippetCollection&)> save;
    };
    const Case cases[] = {
        {"library save",
         [](tl::SnippetCollection& c) {
             tl::PromptSaveRequest r;
             r.name = "Two tabs";
             r.variants = twoTabs();
             r.pictures = onePicture();
             r.includeReferenceImages = true;
             const tl::PromptSaveResult result = tl::savePromptRequest(&c, std::move(r));
             EXPECT_EQ(result.success, !result.snippet.seed.isEmpty());
             return result.snippet;
         }},
        {"history entry",
         [](tl::SnippetCollection& c) {
             return tl::appendPromptToHistoryCollection(&c, "tab a text", twoTabs(), onePicture());
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QTemporaryDir dir;
        tl::SnippetCollection c;
        c.setStoragePath(dir.path());
        // Declared inside the loop, so each case counts from zero. The hook holds a reference to
        // it and must be cleared before the iteration ends.
        int promptWrites = 0;
        // Only the first write of a prompt file goes through, as when the disk fills up after it.
        tl::setAtomicWriteHookForTests([&](const QString& path) {
            // Index writes pass uncounted. The first prompt write makes the counter 1 and is
            // allowed, while a second would make it 2 and be refused, so a save that added its
            // tabs or pictures in a later write would lose them.
            if (QFileInfo(path).fileName() == tl::kSnippetIndexFileName)
                return true;
            return ++promptWrites == 1;
        });
        const tl::Snippet saved = k.save(c);
        tl::setAtomicWriteHookForTests({});
        ASSERT_FALSE(saved.seed.isEmpty());
        EXPECT_EQ(promptWrites, 1);
        const QJsonObject o = readObject(saved.filePath);
        const QJsonArray tabs = o.value("variants").toArray();
        ASSERT_EQ(tabs.size(), 2);
        EXPECT_EQ(tabs[0].toObject().value("aiModelId").toString(), "model-a");
        EXPECT_EQ(tabs[1].toObject().value("aiModelId").toString(), "model-b");
        EXPECT_EQ(o.value("images").toArray().size(), 1);
        EXPECT_EQ(c.findSnippetWithSeed(saved.seed)->variants.size(), 2);

        // Now no prompt file can be written, but the index still can. A save that fails must add
        // neither a prompt to the collection nor a file to the folder.
        tl::setAtomicWriteHookForTests([](const QString& path) {
            return QFileInfo(path).fileName() == tl::kSnippetIndexFileName;
        });
        EXPECT_TRUE(k.save(c).seed.isEmpty());
        tl::setAtomicWriteHookForTests({});
        EXPECT_EQ(c.size(), 1);
        EXPECT_EQ(QDir(dir.path()).entryList({"*.json"}, QDir::Files).size(), 2) << "the prompt and the index";
    }
}

// Writers keep to the size the readers accept: a prompt above it is not
// saved, one at most that large is read back with its pictures.
TEST(PromptLibrary, SaveAboveTheReadLimitFails)
{
    // Each picture has 3000 characters. Three make 9000 and exceed 8192 by themselves, while two
    // make 6000 and leave 2192 for the tabs and the other fields.
    tl::prompt_zip::setMaxEntryBytesForTests(8192);
    // The limit must hold for plain JSON and for zips. The repeated letter deflates to very
    // little, so refusing the zip depends on the unpacked size and not on the size of the archive.
    for (const unsigned int options : {0u, unsigned(tl::SnippetOptionZip)}) {
        SCOPED_TRACE(options);
        QTemporaryDir dir;
        tl::SnippetCollection c;
        c.setStoragePath(dir.path());
        c.setDefaultSnippetOptions(options);
        c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
        auto request = [](int pictureCount) {
            tl::PromptSaveRequest r;
            r.name = QStringLiteral("pictures %1").arg(pictureCount);
            r.variants = twoTabs();
            for (int i = 1; i <= pictureCount; ++i) {
                tl::SnippetPicture p;
                p.base64image = QString(3000, QLatin1Char('A'));
                r.pictures.insert(QStringLiteral("ref%1").arg(i), p);
            }
            r.includeReferenceImages = true;
            return r;
        };
        EXPECT_FALSE(tl::savePromptRequest(&c, request(3)).success);
        EXPECT_EQ(c.size(), 0);
        // The pattern matches the stem of the refused prompt under either suffix, and does not
        // match the index.
        EXPECT_TRUE(QDir(dir.path()).entryList({"pictures*"}, QDir::Files).isEmpty());

        const tl::PromptSaveResult saved = tl::savePromptRequest(&c, request(2));
        ASSERT_TRUE(saved.success);
        EXPECT_EQ(tl::SnippetCollection::referencePicturesFromPromptFile(saved.snippet.filePath).size(), 2);
        tl::SnippetCollection reader;
        reader.setStoragePath(dir.path());
        reader.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
        ASSERT_TRUE(reader.loadSnippets(tl::SnippetLoadDepth::Full));
        EXPECT_EQ(reader.size(), 1);
    }
    // The limit would otherwise stay at 8192 for the tests that run after this one.
    tl::prompt_zip::setMaxEntryBytesForTests(0);
}

TEST(PromptLibrary, ReplaceRewritesTheStoredFileOnlyOnceTheNewOneIsComplete)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    tl::PromptSaveRequest first;
    first.name = "portrait";
    first.fallbackText = "a face";
    first.pictures = onePicture();
    first.includeReferenceImages = true;
    const tl::Snippet stored = tl::savePromptRequest(&c, std::move(first)).snippet;
    // Adds card text that the later edit does not mention, to show that a replacement keeps it.
    // The collection is loaded again because this call changes the file directly.
    ASSERT_TRUE(tl::SnippetCollection::updateTileMetadata(stored.filePath, "card text", ""));
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    const QByteArray before = readBytes(stored.filePath);
    const QString uuid = readObject(stored.filePath).value("uuid").toString();

    // Each call needs a new request. The name differs from the stored one only in case, so the
    // prompt can keep its file.
    auto edit = [&] {
        tl::PromptSaveRequest r;
        r.name = "Portrait";
        r.uuid = uuid;
        r.variants = twoTabs();
        r.datetime = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
        return r;
    };
    // With all writes refused, the stored bytes and the name in memory must both stay as they
    // were. Changing the collection before the write succeeded would leave the two in
    // disagreement.
    tl::setAtomicWriteHookForTests([](const QString&) { return false; });
    EXPECT_FALSE(tl::replacePromptRequest(&c, stored.seed, edit()).success);
    tl::setAtomicWriteHookForTests({});
    EXPECT_EQ(readBytes(stored.filePath), before);
    EXPECT_EQ(c.findSnippetWithSeed(stored.seed)->name, "portrait");

    const tl::PromptSaveResult replaced = tl::replacePromptRequest(&c, stored.seed, edit());
    ASSERT_TRUE(replaced.success);
    // The path and the seed survive the edit, so a caller that holds the old seed still finds the
    // prompt.
    EXPECT_EQ(replaced.snippet.filePath, stored.filePath);
    EXPECT_EQ(replaced.snippet.seed, stored.seed);
    EXPECT_EQ(c.size(), 1);
    EXPECT_EQ(c.findSnippetWithSeed(stored.seed)->text, "tab a text");
    const QJsonObject o = readObject(stored.filePath);
    EXPECT_EQ(o.value("name").toString(), "Portrait");
    EXPECT_EQ(o.value("uuid").toString(), uuid);
    EXPECT_EQ(o.value("datetime").toString(), "2025-01-02T03:04:05");
    EXPECT_EQ(o.value("titleDescription").toString(), "card text");
    EXPECT_EQ(o.value("variants").toArray().size(), 2);
    EXPECT_TRUE(o.value("images").toArray().isEmpty()) << "pictures only when the request includes them";
    // A seed that matches nothing is a failure, not a request to add a new prompt.
    EXPECT_FALSE(tl::replacePromptRequest(&c, "unknown seed", edit()).success);
    EXPECT_FALSE(tl::replacePromptRequest(nullptr, stored.seed, edit()).success);
}

TEST(PromptLibrary, PictureStatesFollowTabs)
{
    tl::SnippetPictures pictures = onePicture();
    // Starts with one state. An empty list of tabs leaves it alone, while two tabs give two states
    // in the order of the tabs.
    pictures["ref1"].variants = {tl::SnippetPictureVariant()};
    tl::syncReferencePicturesToPromptVariants(pictures, {});
    EXPECT_EQ(pictures["ref1"].variants.size(), 1);
    tl::syncReferencePicturesToPromptVariants(pictures, twoTabs());
    ASSERT_EQ(pictures["ref1"].variants.size(), 2);
    EXPECT_TRUE(pictures["ref1"].variants[0].active); // tab A has no entry: default state
    EXPECT_FALSE(pictures["ref1"].variants[1].active);

    // This picture has no states for single tabs, only its own active flag. With one variant in
    // the prompt, that flag decides the state in the tab.
    tl::Snippet old;
    old.text = "old file";
    tl::SnippetPictures oldPictures = onePicture();
    oldPictures["ref1"].active = false;
    old.variants = {tl::SnippetVariant()};
    EXPECT_FALSE(tl::buildPromptVariantsFromSnippetAndPictures(old, oldPictures)[0].pictureStates["ref1"].active);
    // Without variants the plain builder returns no tabs, while the one for opening in the main
    // window makes an enabled tab "A" from the prompt's text.
    old.variants.clear();
    EXPECT_TRUE(tl::buildPromptVariantsFromSnippetAndPictures(old, oldPictures).isEmpty());
    const QList<tl::PromptVariant> opened = tl::buildPromptVariantsForMainUiOpen(old, {});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].label, "A");
    EXPECT_EQ(opened[0].text, "old file");
    EXPECT_TRUE(opened[0].enabled);
}

TEST(PromptLibrary, PathsAndLookups)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    // The two files hold the special uuids: "0" counts as no stable uuid, and " abc " is used
    // without its outer spaces.
    ASSERT_TRUE(writeBytes(root + "/Cats/a.json", R"({"text":"a","category":"Cats","uuid":"0"})"));
    ASSERT_TRUE(writeBytes(root + "/Cats/stable.json", R"({"text":"s","uuid":" abc "})"));
    ASSERT_TRUE(writeBytes(root + "/not-a-prompt.txt", "hello"));
    const QString file = root + "/Cats/a.json";
    EXPECT_TRUE(tl::localPathsReferToSameFile(file, root + "/Cats/./a.json"));
    EXPECT_FALSE(tl::normalizedExistingLocalPath(file).isEmpty());
    EXPECT_TRUE(tl::filePathIsUnderDirectory(file, root));
    EXPECT_TRUE(tl::filePathIsUnderDirectory(root, root));
    // The missing file is refused although its path begins with the root, so comparing the text of
    // the paths is not enough.
    EXPECT_FALSE(tl::filePathIsUnderDirectory(root + "/missing.json", root));
    // The ".." parts lead from Cats up past the root to a sibling folder, so a path that merely
    // begins with the right text does not contain the file.
    EXPECT_FALSE(tl::filePathIsUnderDirectory(file, root + "/Cats/../../elsewhere"));
    EXPECT_FALSE(tl::filePathIsUnderDirectory(dir.path(), root));

    tl::SnippetMultiCollection multi;
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::IndexMetadata);
    QString category;
    tl::Snippet found;
    ASSERT_TRUE(tl::findSnippetByJsonPath(multi, file, &category, &found));
    EXPECT_EQ(category, "Cats");
    EXPECT_EQ(found.text, "a");
    // Both outputs may be null, here in a lookup that finds nothing.
    EXPECT_FALSE(tl::findSnippetByJsonPath(multi, root + "/Cats/missing.json", nullptr, nullptr));

    // "parsed" and "hasStableUuid" are separate answers: this file is readable but has no lasting
    // identity, while the text file below fails at parsing.
    const tl::SnippetUuidInfo zero = tl::readSnippetUuidInfo(file);
    EXPECT_TRUE(zero.parsed);
    EXPECT_FALSE(zero.hasStableUuid);
    EXPECT_TRUE(zero.uuid.isEmpty());
    const tl::SnippetUuidInfo stable = tl::readSnippetUuidInfo(root + "/Cats/stable.json");
    EXPECT_TRUE(stable.hasStableUuid);
    EXPECT_EQ(stable.uuid, "abc");
    EXPECT_FALSE(tl::readSnippetUuidInfo(root + "/not-a-prompt.txt").parsed);
}

} // namespace prompt_library_test
