/*
 * Checks a set of collections keyed by category, and the folder rules beneath it.
 * loadFromDirectoryLayout sorts the prompts under a root into category folders and opens
 * collections for them; renameCategory moves files, rewrites their category and returns the new
 * folder, or an empty string on refusal. Category names that turn into the same folder name share
 * one collection, so a prompt is counted once. Changes in the children are gathered into one
 * signal, sent from the event loop. The last tests check where stored prompts land on disk and
 * when two paths mean the same folder.
 */
#include "prompt_test_util.h"
#include "snippet_multi_collection.h"
#include "storage_paths.h"
#include "system_prompt_file_store.h"
#include "file_names.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace snippet_multi_collection_test {
using namespace prompt_test;

TEST(SnippetMultiCollection, EmptyAndMergedSignal)
{
    tl::SnippetMultiCollection multi;
    EXPECT_TRUE(multi.isEmpty());
    EXPECT_EQ(multi.size(), 0);
    EXPECT_EQ(multi.totalCount(), 0);
    EXPECT_TRUE(multi.keys().isEmpty());

    QTemporaryDir dir;
    auto* child = new tl::SnippetCollection(&multi);
    child->setStoragePath(dir.path());
    multi.insert("A", child);
    multi.insert("A", child); // connected once
    // Created after the inserts, yet it still sees their signal, because that is sent on a later
    // turn of the event loop.
    QSignalSpy spy(&multi, &tl::SnippetMultiCollection::collectionChanged);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    spy.clear();
    for (int i = 0; i < 10; ++i)
        child->addSnippet("t", QStringLiteral("n%1").arg(i), "", QDateTime(), "0");
    // Ten additions have only scheduled a signal so far; the event loop must run before it
    // arrives.
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(multi.totalCount(), 10);
    QCoreApplication::processEvents(); // runs anything still queued
    EXPECT_EQ(spy.count(), 1);
}

TEST(SnippetMultiCollection, LoadLayoutLightThenFull)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    // The files lie directly in root; the category in each file decides the folder it is moved to.
    ASSERT_TRUE(writePrompts(root, {{"a.json", "a", "Cats"}, {"b.json", "b", "Dogs"}}));
    tl::SnippetMultiCollection multi;
    QSignalSpy spy(&multi, &tl::SnippetMultiCollection::collectionChanged);
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::IndexMetadata);
    // Unlike an insert, the load signals before it returns, once for all categories.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(multi.keys(), (QStringList{"Cats", "Dogs"}));
    // The first load parsed both files and wrote the indexes, so only the second gives light
    // snippets.
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::IndexMetadata);
    ASSERT_EQ(multi.totalCount(), 2);
    const tl::Snippet light = multi["Cats"]->items()[0];
    EXPECT_FALSE(multi["Cats"]->isSnippetFullyLoaded(light.seed));
    EXPECT_TRUE(light.variants.isEmpty());
    tl::SnippetCollection* owner = nullptr;
    tl::Snippet full;
    // The key is only a hint where to look first. A hit also loads the snippet in full, so
    // variants are there although the light copy had none.
    ASSERT_TRUE(multi.tryGetBySeed("Dogs", light.seed, &owner, &full)); // wrong hint: found anyway
    EXPECT_EQ(owner, multi["Cats"]);
    EXPECT_EQ(full.variants.size(), 1);
    EXPECT_FALSE(multi.tryGetBySeed("", &owner, &full));
    // A failed lookup clears owner, so the one from the call before is not left standing.
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(multi.tryGetBySeed("unknown", nullptr, nullptr));
    EXPECT_EQ(multi.asSnippetList().size(), 2);
    EXPECT_EQ(multi.keyForCollection(multi["Dogs"]), "Dogs");
    EXPECT_TRUE(multi.keyForCollection(nullptr).isEmpty());
}

TEST(SnippetMultiCollection, RenameKey)
{
    tl::SnippetMultiCollection multi;
    auto* a = new tl::SnippetCollection(&multi);
    multi.insert("A", a);
    // A key may hold null; it still counts as taken, so A cannot be renamed to B.
    multi.insert("B", nullptr);
    EXPECT_FALSE(multi.renameKey("", "X"));
    EXPECT_FALSE(multi.renameKey("A", "A"));
    EXPECT_FALSE(multi.renameKey("missing", "X"));
    EXPECT_FALSE(multi.renameKey("A", "B"));
    ASSERT_TRUE(multi.renameKey("A", "X"));
    EXPECT_EQ(multi["X"], a);
    EXPECT_FALSE(multi.contains("A"));
    const tl::SnippetMultiCollection& constMulti = multi;
    // Reading through the const operator gives null for an unknown key and does not add it.
    EXPECT_EQ(constMulti["nope"], nullptr);
    EXPECT_FALSE(multi.contains("nope"));
}

TEST(SnippetMultiCollection, RenameCategoryRewritesEveryFile)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    tl::SnippetMultiCollection multi;
    // The name is trimmed before it becomes a key, and the collection is opened although neither
    // root nor the folder exists yet.
    multi.reloadCategoryFromDirectoryLayout(root, "  OldCategory ", 1, tl::SnippetLoadDepth::Full);
    tl::SnippetCollection* c = multi["OldCategory"];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(multi.keyForCollection(c), "OldCategory");
    for (const char* name : {"one", "two", "three"}) {
        const tl::Snippet s = c->addSnippet(name, name, "OldCategory", QDateTime(), "0");
        tl::SnippetVariant v;
        v.label = "A";
        v.text = name;
        v.aiModelId = "model";
        v.aspectRatioW = 4;
        v.aspectRatioH = 3;
        // The variant is there to show that rewriting the category in the file keeps the other
        // fields.
        ASSERT_TRUE(c->updateSnippetVariants(s.seed, {v}));
    }
    const QString newFolder = multi.renameCategory("OldCategory", "NewCategory", root);
    ASSERT_FALSE(newFolder.isEmpty());
    EXPECT_TRUE(QDir(newFolder).exists());
    EXPECT_FALSE(QDir(root + "/OldCategory").exists());
    EXPECT_EQ(multi.keys(), QStringList{"NewCategory"});
    ASSERT_EQ(multi["NewCategory"]->size(), 3);
    for (const tl::Snippet& s : multi["NewCategory"]->items()) {
        EXPECT_EQ(s.category, "NewCategory");
        // Read back from disk, since a change in memory alone would be lost at the next load.
        EXPECT_EQ(readObject(s.filePath).value("category").toString(), "NewCategory");
        ASSERT_EQ(s.variants.size(), 1);
        EXPECT_EQ(s.variants[0].aiModelId, "model");
        EXPECT_EQ(s.variants[0].aspectRatioW, 4);
    }
    EXPECT_TRUE(multi.renameCategory("NewCategory", "NewCategory", root).isEmpty());
}

TEST(SnippetMultiCollection, RenameCategoryMergesIntoExistingFolder)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    // Target exists on disk but is not loaded, so the merge must pick up b.json from the folder
    // itself; its category Elsewhere becomes Target too.
    ASSERT_TRUE(writePrompts(root, {{"Old/a.json", "a", "Old"}, {"Target/b.json", "b", "Elsewhere"}}));
    tl::SnippetMultiCollection multi;
    multi.reloadCategoryFromDirectoryLayout(root, "Old", 1, tl::SnippetLoadDepth::Full);
    const QString folder = multi.renameCategory("Old", "Target", root);
    ASSERT_EQ(folder, QDir(root).absoluteFilePath("Target"));
    EXPECT_FALSE(QDir(root + "/Old").exists());
    EXPECT_EQ(multi["Target"]->size(), 2);
    for (const tl::Snippet& s : multi["Target"]->items())
        EXPECT_EQ(s.category, "Target");
}

// Two keys whose folder names coincide: the files stay, their categories change.
TEST(SnippetMultiCollection, RenameCategoryWithinOneFolder)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    // Both / and : become _ in a folder name, so a/b and a:b mean a_b. Removing the old folder
    // after the rename would here delete the prompts.
    ASSERT_TRUE(writeBytes(root + "/a_b/p.json", prompt("kept", "a/b")));
    tl::SnippetMultiCollection multi;
    multi.reloadCategoryFromDirectoryLayout(root, "a/b", 1, tl::SnippetLoadDepth::Full);
    ASSERT_EQ(multi["a/b"]->size(), 1);
    EXPECT_EQ(multi.renameCategory("a/b", "a:b", root), QDir(root).absoluteFilePath("a_b"));
    const QJsonObject o = readObject(root + "/a_b/p.json");
    EXPECT_EQ(o.value("text").toString(), "kept");
    EXPECT_EQ(o.value("category").toString(), "a:b");
}

// "Faces: close-up" and "Faces_ close-up" both live in the folder "Faces_ close-up".
TEST(SnippetMultiCollection, CategoriesSharingAFolderListItsPromptsOnce)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    ASSERT_TRUE(writePrompts(root, {{"a.json", "colon", "Faces: close-up"},
                                    {"b.json", "underscore", "Faces_ close-up"},
                                    {"c.json", "cat", "Cats"}}));
    tl::SnippetMultiCollection multi;
    // Two of the three categories need the same folder. One collection serves it, under the key
    // "Faces: close-up"; two would list a.json and b.json twice, making 5.
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::Full);
    EXPECT_EQ(multi.keys(), (QStringList{"Cats", "Faces: close-up"}));
    EXPECT_EQ(multi.totalCount(), 3);

    // A category of the shared folder, reloaded or saved into, is the holder's.
    for (const QString& category : QStringList{"Faces_ close-up", "Faces: close-up"}) {
        multi.reloadCategoryFromDirectoryLayout(root, category, 1, tl::SnippetLoadDepth::Full);
        EXPECT_EQ(multi.keys(), (QStringList{"Cats", "Faces: close-up"}));
        EXPECT_EQ(multi.totalCount(), 3);
    }
    EXPECT_EQ(multi.keyForFolder(root + "/Faces_ close-up"), "Faces: close-up");

    // Another category may not move into the shared folder.
    EXPECT_TRUE(multi.renameCategory("Cats", "Faces_ close-up", root).isEmpty());
    EXPECT_EQ(readObject(root + "/Cats/c.json").value("category").toString(), "Cats");
    EXPECT_EQ(multi.totalCount(), 3);
}

// A rename takes along only the prompts of the renamed category.
TEST(SnippetMultiCollection, RenameOfASharedFolderCategoryLeavesTheOtherCategory)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    ASSERT_TRUE(
        writePrompts(root, {{"a.json", "colon", "Faces: close-up"}, {"b.json", "underscore", "Faces_ close-up"}}));
    tl::SnippetMultiCollection multi;
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::Full);
    // Only a.json moves. The folder left behind is then listed under "Faces_ close-up", the
    // category of the prompt that stays.
    const QString folder = multi.renameCategory("Faces: close-up", "Portraits", root);
    ASSERT_EQ(folder, QDir(root).absoluteFilePath("Portraits"));

    // Run twice: right after the rename on what is in memory, then after a fresh load, which shows
    // that the files on disk say the same.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(multi.keys(), (QStringList{"Faces_ close-up", "Portraits"}));
        ASSERT_EQ(multi.totalCount(), 2);
        ASSERT_EQ(multi["Portraits"]->size(), 1);
        EXPECT_EQ(multi["Portraits"]->items()[0].text, "colon");
        EXPECT_EQ(readObject(root + "/Portraits/a.json").value("category").toString(), "Portraits");
        ASSERT_EQ(multi["Faces_ close-up"]->size(), 1);
        EXPECT_EQ(readObject(root + "/Faces_ close-up/b.json").value("category").toString(), "Faces_ close-up");
    };
    check("after the rename");
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::Full);
    check("after the next load");
}

// A file whose name is taken in the folder merged into gets a numbered name.
TEST(SnippetMultiCollection, RenameCategoryMergeKeepsFilesWhoseNamesClash)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    ASSERT_TRUE(writePrompts(root, {{"Old/a.json", "old a", "Old"},
                                    {"Old/b.json", "old b", "Old"},
                                    {"Target/a.json", "target a", "Target"}}));
    tl::SnippetMultiCollection multi;
    multi.reloadCategoryFromDirectoryLayout(root, "Old", 1, tl::SnippetLoadDepth::Full);
    // Target/a.json is taken, so Old/a.json becomes a_2.json, while b.json keeps its name. Target
    // ends up with a single index; none comes along from Old under a numbered name.
    ASSERT_EQ(multi.renameCategory("Old", "Target", root), QDir(root).absoluteFilePath("Target"));
    EXPECT_FALSE(QDir(root + "/Old").exists());
    EXPECT_EQ(listAll(root + "/Target"), (QStringList{"a.json", "a_2.json", "b.json", "snippets.index.json"}));
    for (const tl::Snippet& s : multi["Target"]->items())
        EXPECT_EQ(s.category, "Target");
    QStringList texts = textsOf(multi["Target"]->items());
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"old a", "old b", "target a"}));
}

TEST(SnippetMultiCollection, RemoveDeletesOnNextTurn)
{
    tl::SnippetMultiCollection multi;
    QPointer<tl::SnippetCollection> c = new tl::SnippetCollection(&multi);
    multi.insert("X", c);
    QSignalSpy destroyed(c.data(), &QObject::destroyed);
    multi.remove("X");
    EXPECT_FALSE(multi.contains("X"));
    // The key goes at once but the object lives until the event loop runs, so code still working
    // with it can finish.
    EXPECT_FALSE(c.isNull());
    ASSERT_TRUE(destroyed.wait(5000));
    EXPECT_TRUE(c.isNull());
}

TEST(StoragePaths, FoldersUnderTheDataRoot)
{
    EXPECT_EQ(tl::storage_paths::pathUnder("/data/app/", tl::storage_paths::kLibrary), "/data/app/library");
    EXPECT_EQ(tl::storage_paths::pathUnder("/data/./app", tl::storage_paths::kSystemPromptsAssistant),
              "/data/app/systemprompts/assistant");
    // Test mode points QStandardPaths at a folder of its own, with qttest in the path. It holds
    // for the whole process and is switched off right after the call, so that later tests see the
    // usual folders.
    QStandardPaths::setTestModeEnabled(true);
    const QString library = tl::storage_paths::path(tl::storage_paths::kLibrary);
    QStandardPaths::setTestModeEnabled(false);
    EXPECT_TRUE(library.endsWith("/library"));
    EXPECT_TRUE(library.contains("qttest")) << library.toStdString();
}

// Whether a prompt file directly in folder holds the text.
bool holdsPromptText(const QString& folder, const QString& text)
{
    // Compares raw bytes without parsing, so the text must hold nothing that JSON escapes, such as
    // quotes or line breaks.
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files))
        if (readBytes(dir.filePath(name)).contains(text.toUtf8()))
            return true;
    return false;
}

// What the program stores lands in the folders the user finds under the
// application data folder: prompts of the history in "history", Quick Start
// prompts in "quickstart", general system prompts in "systemprompts/general".
TEST(StoragePaths, StoredPromptsLandInTheirFoldersOnDisk)
{
    // The folder names further down are written out, not taken from the constants, so a changed
    // constant would fail the test.
    const QDir root(tl::storage_paths::appDataRoot());
    ASSERT_FALSE(root.path().isEmpty());
    tl::SnippetCollection history;
    history.setStoragePath(tl::storage_paths::path(tl::storage_paths::kHistory));
    ASSERT_FALSE(history.addSnippet("a cat", "History prompt", "", QDateTime(), "0").seed.isEmpty());
    tl::SnippetCollection quickStart;
    quickStart.setStoragePath(tl::storage_paths::path(tl::storage_paths::kQuickstart));
    ASSERT_FALSE(quickStart.addSnippet("a dog", "Starter", "", QDateTime(), "0").seed.isEmpty());
    tl::SystemPromptFileStore general;
    ASSERT_TRUE(general.setStoragePath(tl::storage_paths::path(tl::storage_paths::kSystemPromptsGeneral)));
    ASSERT_TRUE(general.upsert({"s1", "Style", "one"}));

    EXPECT_TRUE(holdsPromptText(root.filePath("history"), "a cat"));
    EXPECT_TRUE(holdsPromptText(root.filePath("quickstart"), "a dog"));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("systemprompts/general/Style.json")));
}

// "The same folder" is one rule: clean absolute paths, compared as the file
// system compares names; the collections and the system-prompt store use it.
TEST(StoragePaths, OneRuleForTheSameFolder)
{
    using tl::storage_paths::pathKey;
    using tl::storage_paths::samePath;
    EXPECT_TRUE(samePath("/data/app/library/", "/data/./app/x/../library"));
    EXPECT_TRUE(samePath("library", QDir::current().absoluteFilePath("library")));
    // The expected answer depends on the platform: where file names ignore case, the two are one
    // folder.
    EXPECT_EQ(samePath("/data/Library", "/data/library"), platform::file_name_case_sensitivity() == Qt::CaseInsensitive);
    EXPECT_EQ(pathKey("/data/app/library/"), pathKey("/data//app/./library"));

    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    ASSERT_TRUE(writeBytes(root + "/Cats/c.json", prompt("cat", "Cats")));
    tl::SnippetMultiCollection multi;
    multi.loadFromDirectoryLayout(root, 1, tl::SnippetLoadDepth::Full);
    // Dogs does not exist; the .. is resolved in the text of the path, without asking the disk.
    EXPECT_EQ(multi.keyForFolder(root + "/Dogs/../Cats/"), "Cats");

    // A store given its folder in another spelling keeps one file per record.
    tl::SystemPromptFileStore store;
    ASSERT_TRUE(store.setStoragePath(dir.filePath("system/./prompts/")));
    ASSERT_TRUE(store.upsert({"s1", "Style", "one"}));
    // Loading in between makes the store take its records from disk. The second upsert must
    // recognise Style.json as the file of s1; failing that, a second file would appear beside it.
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.upsert({"s1", "Style", "two"}));
    EXPECT_EQ(QDir(dir.filePath("system/prompts")).entryList(QDir::Files), QStringList{"Style.json"});
}

} // namespace snippet_multi_collection_test
