// Names the user can type (or paste) become file names by one rule, and the
// files are listed under the same names at the next load.
#include "prompt_test_util.h"
#include "snippet_collection.h"
#include "storage_paths.h"
#include "system_prompt_file_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace names_to_file_names_test {

QString fileNameOf(const tl::Snippet& s)
{
    return QFileInfo(s.filePath).fileName();
}

QStringList jsonFiles(const QString& folder)
{
    QStringList names = QDir(folder).entryList({"*.json"}, QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll("snippets.index.json");
    return names;
}

struct Case
{
    const char* label;
    QString name;
    QString stem;
};

QList<Case> cases()
{
    const QString e(QChar(0x00e9)); // two bytes of UTF-8
    return {
        {"nul", QString::fromUtf8("Faces/Portrait\0x", 16), "Faces_Portrait_x"},
        {"c0 and del", QString::fromUtf8("a\tb\nc\x7f" "d\x1b"), "a_b_c_d_"},
        {"c1", "x" + QString(QChar(0x85)) + "y" + QChar(0x9f), "x_y_"},
        {"reserved", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"lone high surrogate", QString(QChar(0xd800)) + "x", "_x"},
        {"lone low surrogate", "x" + QString(QChar(0xdc00)), "x_"},
        {"pair", QString::fromUtf8("cat \xf0\x9f\x90\x88"), QString::fromUtf8("cat \xf0\x9f\x90\x88")},
        {"leading dot", ".notes", "_notes"},
        {"dot", ".", "_"},
        {"dots", "..", "_."},
        {"inner dots", "photo.v2", "photo.v2"},
        {"long", e.repeated(150), e.repeated(100)},
    };
}

} // namespace names_to_file_names_test

TEST(NamesToFileNames, OneRuleForLibrarySystemPromptsAndCategoryFolders)
{
    namespace t = names_to_file_names_test;
    tl::SnippetCollection library;
    for (const t::Case& c : t::cases()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tl::fileNameForName(c.name), c.stem);
        EXPECT_EQ(library.sanitizeFileName(c.name), c.stem);
        tl::Snippet s;
        s.name = c.name;
        EXPECT_EQ(library.getBaseFileName(s), c.stem);
        EXPECT_EQ(tl::SystemPromptFileStore::sanitizeNameForFile(c.name), c.stem);
        // A folder name is not cut to leave room for a number; ".." never names the parent.
        if (c.name.toUtf8().size() <= 200 && c.name != "..") {
            EXPECT_EQ(tl::folderNameForCategory(c.name), c.stem);
        }
    }
    EXPECT_EQ(tl::folderNameForCategory(".."), "__");
}

// Each name is saved under a file name the next load lists, as often as the
// store is loaded again: a prompt named with a pasted NUL, a history entry
// named after its text, a system prompt named ".notes".
TEST(NamesToFileNames, SavedNamesAreListedAfterARestartUnderStableFileNames)
{
    namespace t = names_to_file_names_test;
    QTemporaryDir dir;
    const QString library = dir.filePath("library/Faces");
    const QString history = dir.filePath("history");
    const QString systemPrompts = dir.filePath("systemprompts");
    QStringList expectedLibrary;
    QStringList expectedHistory;
    {
        tl::SnippetCollection prompts;
        prompts.setStoragePath(library);
        tl::SnippetCollection entries;
        entries.setStoragePath(history);
        tl::SystemPromptFileStore store;
        ASSERT_TRUE(store.setStoragePath(systemPrompts));
        ASSERT_TRUE(store.load());
        int id = 0;
        for (const t::Case& c : t::cases()) {
            SCOPED_TRACE(c.label);
            const tl::Snippet named = prompts.addSnippet("a face", c.name, "Faces", QDateTime(), "0");
            EXPECT_EQ(t::fileNameOf(named), c.stem + ".json");
            expectedLibrary << c.name;
            // History entries are named after their text.
            const tl::Snippet entry = entries.addSnippet(c.name + " text", "", "", QDateTime(), "0");
            EXPECT_TRUE(t::fileNameOf(entry).endsWith(".json"));
            expectedHistory << c.name + " text";
            ASSERT_TRUE(store.upsert({QString::number(++id), c.name, "text"}));
        }
    }
    const QStringList libraryFiles = t::jsonFiles(library);
    const QStringList systemFiles = t::jsonFiles(systemPrompts);
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        tl::SnippetCollection prompts;
        prompts.setStoragePath(library);
        ASSERT_TRUE(prompts.loadSnippets(tl::SnippetLoadDepth::Full));
        QStringList names;
        for (const tl::Snippet& s : prompts.items())
            names << s.name;
        EXPECT_EQ(names.size(), expectedLibrary.size());
        for (const QString& name : qAsConst(expectedLibrary))
            EXPECT_TRUE(names.contains(name)) << name.toStdString();

        tl::SnippetCollection entries;
        entries.setStoragePath(history);
        ASSERT_TRUE(entries.loadSnippets(tl::SnippetLoadDepth::Full));
        const QStringList texts = prompt_test::textsOf(entries.items());
        EXPECT_EQ(texts.size(), expectedHistory.size());
        for (const QString& text : qAsConst(expectedHistory))
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();

        tl::SystemPromptFileStore store;
        ASSERT_TRUE(store.setStoragePath(systemPrompts));
        ASSERT_TRUE(store.load());
        ASSERT_EQ(store.items().size(), t::cases().size());
        for (int i = 0; i < t::cases().size(); ++i)
            EXPECT_EQ(store.itemById(QString::number(i + 1)).name, t::cases().at(i).name) << t::cases().at(i).label;
        // Nothing renamed at a load.
        EXPECT_EQ(t::jsonFiles(library), libraryFiles);
        EXPECT_EQ(t::jsonFiles(systemPrompts), systemFiles);
    }
    for (const QString& name : systemFiles)
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// An earlier version saved a system prompt named ".notes" as a hidden file:
// the next load lists it again, under a name that stays listed.
TEST(NamesToFileNames, HiddenSystemPromptFilesOfEarlierVersionsAreListedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(prompt_test::writeBytes(dir.filePath(".notes.json"),
                                        R"({"type":"systemprompt","id":"n1","name":".notes","text":"remember"})"));
    tl::SystemPromptFileStore store;
    ASSERT_TRUE(store.setStoragePath(dir.path()));
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.itemById("n1").text, "remember");
    EXPECT_EQ(names_to_file_names_test::jsonFiles(dir.path()), QStringList{"_notes.json"});
}

// Loading passes over a JSON prompt whose base name (up to its first dot) is
// a zip's: a dotted name beside such a zip is numbered before the dot, saves
// at once and is listed; other names keep the number after the whole stem.
TEST(NamesToFileNames, DottedNamesBesideAZipTwinGetAFreeNameThatIsListed)
{
    namespace t = names_to_file_names_test;
    QTemporaryDir dir;
    for (const char* zip : {"photo.zip", "photo_2.zip"}) {
        tl::Snippet zipped;
        zipped.name = zip;
        zipped.text = "zipped";
        ASSERT_TRUE(tl::SnippetCollection().serializeSnippetWithRefPicturesToZip(zipped, {}, dir.filePath(zip)));
    }
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    c.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
    EXPECT_EQ(t::fileNameOf(c.addSnippet("t", "photo.v2", "", QDateTime(), "0")), "photo_3.v2.json");
    EXPECT_EQ(t::fileNameOf(c.addSnippet("t", "photo.v2", "", QDateTime(), "0")), "photo_4.v2.json");
    EXPECT_EQ(t::fileNameOf(c.addSnippet("t", "notes.v2", "", QDateTime(), "0")), "notes.v2.json");
    EXPECT_EQ(t::fileNameOf(c.addSnippet("t", "notes.v2", "", QDateTime(), "0")), "notes.v2_2.json");
    // A new zip beside a JSON prompt of the base name, as the Quick Start import and the category merge ask.
    EXPECT_EQ(QFileInfo(tl::SnippetCollection::freePromptFilePath(dir.path(), "notes.v3", ".zip")).fileName(),
              "notes_2.v3.zip");
    EXPECT_EQ(QFileInfo(tl::SnippetCollection::freePromptFilePath(dir.path(), "notes.v3", ".zip", 999999, 1)).fileName(),
              "notes_1.v3.zip");

    tl::SnippetCollection reread;
    reread.setStoragePath(dir.path());
    reread.setSnippetCollectionOptions(tl::SnippetCollectionOptionListZip);
    ASSERT_TRUE(reread.loadSnippets(tl::SnippetLoadDepth::Full));
    EXPECT_EQ(reread.size(), 6);
}

// A name with a lone surrogate was saved as "?x.json" and renamed to
// "?x_2.json" and back at every later load: it now settles on one name.
TEST(NamesToFileNames, LoneSurrogateNamesSettleOnOneFileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(prompt_test::writeBytes(dir.filePath("?x.json"),
                                        R"({"type":"systemprompt","id":"s1","name":"\ud800x","text":"t"})"));
    for (int load = 0; load < 3; ++load) {
        tl::SystemPromptFileStore store;
        ASSERT_TRUE(store.setStoragePath(dir.path()));
        ASSERT_TRUE(store.load());
        ASSERT_EQ(store.items().size(), 1);
        EXPECT_EQ(store.itemById("s1").name, QString(QChar(0xd800)) + "x");
        EXPECT_EQ(names_to_file_names_test::jsonFiles(dir.path()), QStringList{"_x.json"}) << load;
    }
}
