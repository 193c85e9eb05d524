/*
 * Runs scanAndOrganizeSnippetsByCategory on temporary libraries and checks where the files end up.
 * A scan reads the category of a prompt, moves the file into the folder for that category and
 * returns a map from category to collection. The map keys keep the category as written, while
 * folder names pass through folderNameForCategory, so tests compare the two separately. The same
 * scan sweeps old "prompts.json" lists into the trash, and later tests check that it takes nothing
 * else.
 */
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "snippet_collection.h"
#include "snippets_utils.h"
#include "storage_paths.h"
#include "trash_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Named, not anonymous: test sources are compiled together in batches.
namespace snippets_organize_test {
using namespace prompt_test;

TEST(SnippetsOrganize, MissingRootIsCreated)
{
    QTemporaryDir dir;
    QObject parent;
    // A missing root is no error: the scan creates it and returns an empty map.
    EXPECT_TRUE(tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(dir.filePath("root"), &parent, 1).isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("root")).exists());
}

TEST(SnippetsOrganize, LooseFilesMoveIntoCategoryFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Rows give file, text and category. Without a category the top folder decides, so
    // Dogs/sub/c.json moves up to Dogs/c.json and the loose b.json goes to "Uncategorized". With
    // one, the category beats the folder, so Dogs/d.json moves to Cats.
    ASSERT_TRUE(writePrompts(root, {{"a.json", "a", "Cats"},
                                    {"b.json", "b"},
                                    {"Dogs/sub/c.json", "c"},
                                    {"Dogs/d.json", "d", "Cats"},
                                    {"e.json", "e", "Faces: close-up"},
                                    {"f.json", "f", " Spaced "},
                                    {"Cats/taken.json", "old", "Cats"},
                                    {"taken.json", "new", "Cats"}}));
    // A folder without prompts must not turn into a category, so "Empty" is absent from the keys
    // below.
    ASSERT_TRUE(writeBytes(root + "/Empty/.keep", ""));
    // The index file is no prompt although it ends in .json; it has to stay in Cats.
    ASSERT_TRUE(writeBytes(root + "/Cats/snippets.index.json", R"({"entries":[]})"));
    tl::SnippetCollection zipWriter;
    tl::Snippet z;
    z.text = "zipped";
    z.category = "Zips";
    ASSERT_TRUE(zipWriter.serializeSnippetWithRefPicturesToZip(z, {}, root + "/z.zip"));

    // Declared after the temporary folder and so destroyed before it; the collections are its
    // children and are deleted with it.
    QObject parent;
    // With 0 as the last argument the ZIP prompt is neither moved nor listed. The second scan
    // passes 1 and files it, and so also runs over a tree that is already sorted.
    auto noZip = tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, &parent, 0);
    EXPECT_TRUE(QFileInfo::exists(root + "/z.zip"));
    EXPECT_FALSE(noZip.contains("Zips"));

    auto map = tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, &parent, 1);
    EXPECT_EQ(map.keys(), (QStringList{" Spaced ", "Cats", "Dogs", "Faces: close-up", "Uncategorized", "Zips"}));
    for (const char* path : {"Cats/a.json", "Uncategorized/b.json", "Dogs/c.json", "Cats/d.json",
                             "Faces_ close-up/e.json", " Spaced /f.json", "Zips/z.zip", "Cats/snippets.index.json"})
        EXPECT_TRUE(QFileInfo::exists(root + "/" + path)) << path;
    // The destination was taken: the file stays where it was.
    EXPECT_TRUE(QFileInfo::exists(root + "/taken.json"));
    // The older prompt in Cats keeps its bytes; a clash of names must not cost either file.
    EXPECT_EQ(readBytes(root + "/Cats/taken.json"), prompt("old", "Cats"));
    EXPECT_EQ(map["Cats"]->getStoragePath(), QDir(root).absoluteFilePath("Cats"));
    EXPECT_EQ(map["Cats"]->getSnippetCollectionOptions(), 1u);
    EXPECT_EQ(map["Cats"]->getDefaultSnippetOptions(), 0u);
    EXPECT_EQ(map["Cats"]->parent(), &parent);
    // The key keeps the colon, while the folder has "_" in its place.
    EXPECT_EQ(map["Faces: close-up"]->getStoragePath(), QDir(root).absoluteFilePath("Faces_ close-up"));
}

// A category read from a file names a folder directly under the root, whatever it says.
TEST(SnippetsOrganize, CategoriesStayInsideTheRoot)
{
    QTemporaryDir dir;
    // The root sits one level below the temporary folder, so that a folder created beside it would
    // show up in the listing at the end.
    const QString root = dir.filePath("library");
    ASSERT_TRUE(writePrompts(root, {{"dot.json", "x", "."},
                                    {"dotdot.json", "x", ".."},
                                    {"up.json", "x", "../../escape"},
                                    {"abs.json", "x", "/tmp/escape"},
                                    {"q.json", "x", "???"}}));
    QObject parent;
    auto map = tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, &parent, 1);
    // Five odd categories stay five separate entries; none is dropped or merged with another.
    EXPECT_EQ(map.size(), 5);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString folder = it.value()->getStoragePath();
        // The parent of each folder must be the root itself, which rules out both nested and
        // outside folders.
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(root).absolutePath()) << it.key().toStdString();
        // Category "." would otherwise resolve to the root and leave the file loose in it.
        EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(root));
    }
    EXPECT_EQ(QFileInfo(map["???"]->getStoragePath()).fileName(), "___");
    EXPECT_EQ(QFileInfo(map["."]->getStoragePath()).fileName(), "_");
    EXPECT_EQ(QFileInfo(map[".."]->getStoragePath()).fileName(), "__");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"library"});
    // An empty name would also resolve to the root, so a fixed word takes its place.
    EXPECT_EQ(tl::folderNameForCategory(""), "category");
    // A leading dot would hide the folder from the next scan.
    for (const auto& row : {std::pair<const char*, const char*>{"...", "_.."}, {".hidden", "_hidden"},
                            {"a.b", "a.b"}, {"./x", "__x"}})
        EXPECT_EQ(tl::folderNameForCategory(row.first), row.second) << row.first;
}

// The sweep moves legacy lists to the trash; a prompt named prompts.json,
// an old "1.0" one included, is kept and listed.
TEST(SnippetsOrganize, LegacyListSweepSparesPrompts)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QByteArray list = R"([{"text":"old list"}])";
    ASSERT_TRUE(writeBytes(root + "/prompts.json", list));
    // The name matches in any case and the version is old, but the content is one prompt and not a
    // list, so it stays. It has no category and is therefore listed under its folder, "Old".
    ASSERT_TRUE(writeBytes(root + "/Old/PROMPTS.json", R"({"version":"1.0","text":"old"})"));
    ASSERT_TRUE(writeBytes(root + "/Cats/Prompts.json", prompt("mine", "Cats")));
    ASSERT_TRUE(writeBytes(root + "/prompts.json.bak", "x"));
    // The trash may already hold other files, so only what was added after this point is compared.
    const QStringList trashedBefore = vireo_test::trashed_files();
    QObject parent;
    auto map = tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, &parent, 1);
    EXPECT_FALSE(QFileInfo::exists(root + "/prompts.json"));
    const QStringList trashed = vireo_test::trashed_since(trashedBefore);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(readBytes(trashed.first()), list);
    EXPECT_EQ(readBytes(root + "/Old/PROMPTS.json"), R"({"version":"1.0","text":"old"})");
    EXPECT_EQ(readBytes(root + "/Cats/Prompts.json"), prompt("mine", "Cats"));
    EXPECT_TRUE(QFileInfo::exists(root + "/prompts.json.bak"));
    for (const char* category : {"Cats", "Old"}) {
        // Must come before the lookup by operator[], which would add a null entry for a missing
        // key that the next line would then dereference.
        ASSERT_TRUE(map.contains(category));
        map[category]->loadSnippets(tl::SnippetLoadDepth::Full);
        EXPECT_EQ(map[category]->size(), 1) << category;
    }
}

// Only a "prompts.json" that was read, parsed, holds a list and is no prompt is swept.
TEST(SnippetsOrganize, LegacyListSweepKeepsWhatItCannotJudge)
{
    // Only the first row, whose top level is an array, is swept. Objects stay even when empty, and
    // text that does not parse stays because its kind is unknown.
    const struct { const char* folder; QByteArray bytes; bool kept; } cases[] = {
        {"list", R"([{"text":"old list"}])", false},
        {"versionOne", R"({"version":"1.0","text":"old"})", true},
        {"emptyObject", "{}", true},
        {"noVersion", R"({"text":"a prompt without a version"})", true},
        {"tabsOnly", R"({"variants":[{"text":"tab"}]})", true},
        {"envelope", R"({"data":{"text":"wrapped"}})", true},
        {"current", R"({"formatVersion":"2.8","text":"x"})", true},
        {"unparsable", "{\"text\": \"cut off", true},
    };
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const auto& c : cases)
        ASSERT_TRUE(writeBytes(root + "/" + c.folder + "/prompts.json", c.bytes));
    // Too large to check: kept unread (a sparse file costs no space).
    {
        // The inner block closes the file before the scan looks at it. The size is one byte above
        // the limit, the smallest that is refused.
        QDir().mkpath(root + "/huge");
        QFile huge(root + "/huge/prompts.json");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(tl::prompt_zip::kMaxEntryBytes + 1));
    }
    QObject parent;
    tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, &parent, 1);
    for (const auto& c : cases) {
        const QString path = root + "/" + c.folder + "/prompts.json";
        EXPECT_EQ(QFileInfo::exists(path), c.kept) << c.folder;
        if (c.kept) {
            EXPECT_EQ(readBytes(path), c.bytes) << c.folder;
        }
    }
    EXPECT_EQ(QFileInfo(root + "/huge/prompts.json").size(), tl::prompt_zip::kMaxEntryBytes + 1);
    // A missing file and a directory are both no list; the function answers false instead of
    // failing.
    EXPECT_FALSE(tl::SnippetsUtils::isLegacyPromptList(root + "/missing/prompts.json"));
    EXPECT_FALSE(tl::SnippetsUtils::isLegacyPromptList(root + "/list"));
}

// The scan files by the top-level "category" with its escapes undone; a
// prompt or variant merely named "category" does not count, and a category
// far into a large file (past the first read) is still found.
TEST(SnippetsOrganize, CategoryScanReadsTheTopLevelMemberExactly)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(writeBytes(root + "/cafe.json", R"({"text":"c","category":"Caf\u00e9 \u2615"})"));
    ASSERT_TRUE(writeBytes(root + "/slash.json", R"({"text":"s","category":"Ends\\"})"));
    ASSERT_TRUE(writeBytes(root + "/named.json",
                           R"({"name":"category","text":"category","variants":[{"text":"v","category":"Inner"}]})"));
    const QByteArray picture(200000, 'A'); // Base64-like text longer than one read
    // The long first member pushes the category past the first read, and the escaped quotes inside
    // "text" spell out a false category that a plain search for the bytes would hit.
    ASSERT_TRUE(writeBytes(root + "/large.json",
                           R"({"aPicture":")" + picture + R"(","text":"\"category\": \"Fake\"","category":"Late"})"));
    // Blanks around the colon are allowed, and the escaped quotes must not end the value early.
    ASSERT_TRUE(writeBytes(root + "/odd.json", "{ \"category\" : \"Spaced \\\"quote\\\"\" , \"text\" : \"o\" }"));

    QObject parent;
    const auto map = tl::SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, &parent, 0);
    EXPECT_EQ(map.keys(), (QStringList{QString::fromUtf8("Caf\u00e9 \u2615"), "Ends\\", "Late", "Spaced \"quote\"",
                                       "Uncategorized"}));
    // The word "category" occurs here as two values and as a member of a variant, none of which is
    // a top-level category.
    EXPECT_TRUE(QFileInfo::exists(root + "/Uncategorized/named.json"));
    EXPECT_TRUE(QFileInfo::exists(map.value("Late")->getStoragePath() + "/large.json"));
    EXPECT_TRUE(QFileInfo::exists(map.value(QString::fromUtf8("Caf\u00e9 \u2615"))->getStoragePath() + "/cafe.json"));
}

} // namespace snippets_organize_test
