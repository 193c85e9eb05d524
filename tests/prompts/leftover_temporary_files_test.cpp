// What a killed write leaves in the prompt stores' folders: a full copy of the
// file under a hidden temporary name. Each store clears it when it loads, as
// the project folder is cleared, and never a file a write still holds.
#include "prompt_test_util.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"
#include "system_prompt_file_store.h"

#include "message_recorder.h"

#include "tl/files/new_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace leftover_temporary_files_test {
using namespace prompt_test;

TEST(LeftoverTemporaryFiles, each_store_clears_its_folders_of_what_a_killed_write_left)
{
    QTemporaryDir dir;
    QString const library = dir.filePath("library");
    QString const quick_start = dir.filePath("quickstart");
    QString const history = dir.filePath("history");
    QString const system_prompts = dir.filePath("systemprompts/general");
    QByteArray const record = R"({"id":"id-1","name":"Style","text":"old"})";

    // The folder, the file a write of it replaces, and the store's load with
    // the number of entries it lists.
    struct Case
    {
        char const* folder;
        QString path;
        QByteArray bytes;
        std::function<int()> load;
    };
    auto load_prompts = [](QString const& root) {
        return [root] {
            tl::SnippetMultiCollection prompts;
            prompts.loadFromDirectoryLayout(root, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
            return prompts.totalCount();
        };
    };
    std::vector<Case> const cases = {
        {"library category", library + "/Birds/heron.json", prompt("a heron"), load_prompts(library)},
        {"Quick Start category", quick_start + "/Cards/card.json", prompt("a card"), load_prompts(quick_start)},
        {"Quick Start folder", quick_start + "/.quickstart-shipped.json", R"({"formatVersion":"1.0","files":{}})",
         load_prompts(quick_start)},
        {"history", history + "/a fox.json", prompt("a fox"),
         [&] {
             tl::SnippetCollection prompts;
             prompts.setStoragePath(history);
             prompts.loadSnippets(tl::SnippetLoadDepth::IndexMetadata);
             return prompts.size();
         }},
        {"system prompts", system_prompts + "/Style.json", record,
         [&] {
             tl::SystemPromptFileStore store;
             EXPECT_TRUE(store.setStoragePath(system_prompts));
             EXPECT_TRUE(store.load());
             return store.items().size();
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.folder);
        QString const folder = QFileInfo(c.path).absolutePath();
        ASSERT_TRUE(writeBytes(c.path, c.bytes));
        int const listed = c.load();
        // Killed while written: a full copy, newer than the file itself.
        QString const left = folder + "/.0123456789ab.json";
        ASSERT_TRUE(writeBytes(left, c.bytes));
        QString const not_ours = folder + "/.notes.txt";
        ASSERT_TRUE(writeBytes(not_ours, "the user's"));
        tl::new_file held(folder, "json");
        ASSERT_TRUE(held.write("being written"));

        vireo_test::message_recorder warnings;
        EXPECT_EQ(c.load(), listed);
        EXPECT_FALSE(QFileInfo::exists(left));
        EXPECT_TRUE(QFileInfo::exists(held.path())) << "a write going on keeps its file";
        EXPECT_EQ(readBytes(not_ours), "the user's");
        EXPECT_EQ(readBytes(c.path), c.bytes);
        EXPECT_EQ(warnings.messages().filter("0123456789ab"), QStringList());
    }
}

} // namespace leftover_temporary_files_test
