/*
 * Checks how prompts get into the main window's Quick Start folder and are changed there,
 * comparing the files on disk with the collections held in memory. The import tests put a path
 * into the fixture's chosen, which the replaced file chooser hands to the window, and then call
 * the import. Message boxes shown on the way arrive in boxes, so an empty list means that nothing
 * was refused. The other tests patch a card by its seed, or show the window to have bundled
 * prompts copied in and loaded.
 */
#include "prompt_library_fixture.h"

#include "prompt_ui/quick_start_test_support.h"
#include "quick_start_grid_widget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace main_window_quick_start_files_test {

// Leaves the dialog out of an import: chosen is the answer and source() makes the file it names.
// quick_start mirrors the window's own folder, so a test that moves one has to move the other too.
struct QuickStartFiles : PromptLibraryTest
{
    QuickStartFiles()
    {
        quick_start = w->data_folder_quick_start;
        w->choose_open_file = [this](QWidget*, QString const& title, QString const&, QString const& filter) {
            EXPECT_EQ(title, "Add Quick Start prompt");
            EXPECT_EQ(filter, "JSON prompts (*.json);;All files (*)");
            return chosen;
        };
    }

    // A prompt file outside the Quick Start folder, to import.
    QString source(QString const& file, QString const& category)
    {
        QJsonObject o;
        o["formatVersion"] = "2.8";
        o["name"] = "imported";
        o["text"] = "a prompt";
        o["category"] = category;
        QString const path = QDir(sources.path()).filePath(file);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(o).toJson());
        return path;
    }

    QStringList files(QString const& folder) const
    {
        // Sorted by name, so the lists can be compared in order. A folder that does not exist
        // gives an empty list, and hidden names are left out because QDir::Hidden is not asked
        // for.
        QStringList names = QDir(quick_start + "/" + folder).entryList(QDir::Files, QDir::Name);
        names.removeAll("snippets.index.json");
        return names;
    }

    QTemporaryDir sources;
    QString chosen;
    QString quick_start;
};

TEST_F(QuickStartFiles, imports_get_free_names_in_their_category_folder_and_reach_the_collection)
{
    chosen = source("a.json", "Portraits");
    for (int i = 0; i < 3; ++i)
        w->importQuickStartPromptFromGui();
    // The first copy keeps the name; each later one takes the next free number before the suffix:
    // a.json, a_1.json, a_2.json.
    EXPECT_EQ(files("Portraits"), (QStringList{"a.json", "a_1.json", "a_2.json"}));
    EXPECT_EQ(bytes_of(quick_start + "/Portraits/a_2.json"), bytes_of(chosen)) << "copied unchanged";
    ASSERT_TRUE(w->quick_start_collection.contains("Portraits"));
    EXPECT_EQ(w->quick_start_collection["Portraits"]->size(), 3);

    // A zip prompt of the base name would hide the import at the next load.
    tl::Snippet zipped;
    zipped.text = "zipped";
    ASSERT_TRUE(tl::SnippetCollection().serializeSnippetWithRefPicturesToZip(zipped, {}, quick_start + "/Portraits/b.zip"));
    chosen = source("b.json", "Portraits");
    w->importQuickStartPromptFromGui();
    // b.json itself is free, but b.zip already takes the base name b, so the import moves on to
    // b_1.json.
    EXPECT_EQ(files("Portraits"), (QStringList{"a.json", "a_1.json", "a_2.json", "b.zip", "b_1.json"}));
    EXPECT_EQ(w->quick_start_collection["Portraits"]->size(), 5);

    // A category of blanks falls back to Uncategorized, and without a suffix the number goes to
    // the end of the name.
    chosen = source("plain", "   ");
    w->importQuickStartPromptFromGui();
    w->importQuickStartPromptFromGui();
    EXPECT_EQ(files("Uncategorized"), (QStringList{"plain", "plain_1"}));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));

    // The library's rule for names: a hidden name would never be listed.
    chosen = source(".dotted.json", "Portraits");
    w->importQuickStartPromptFromGui();
    EXPECT_TRUE(files("Portraits").contains("_dotted.json")) << qPrintable(files("Portraits").join(" "));
    EXPECT_EQ(w->quick_start_collection["Portraits"]->size(), 6);

    chosen.clear(); // cancelled
    w->importQuickStartPromptFromGui();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(QuickStartFiles, an_imported_category_never_leads_outside_the_quick_start_folder)
{
    // Joined to the folder as they stand, the first three would lead to ../x, the parent folder
    // and ../b. The last looks like a Windows drive path.
    for (QString const& category : QStringList{"../x", "..", "a/../../b", "c:\\d"}) {
        chosen = source("escape.json", category);
        w->importQuickStartPromptFromGui();
    }
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    // These are the targets of ../x and .. taken literally. A b folder beside them would show as
    // one folder too few in the count below.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(quick_start).absolutePath() + "/x/escape.json"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(quick_start).absolutePath() + "/escape.json"));
    QStringList folders = QDir(quick_start).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Four categories have to give four separate folders. Two sharing one would also break the
    // check below, because the second file would become escape_1.json.
    EXPECT_EQ(folders.size(), 4) << qPrintable(folders.join(" "));
    for (QString const& folder : folders)
        EXPECT_EQ(files(folder), QStringList{"escape.json"}) << folder.toStdString();
    // The collection of each category is the folder written to.
    int held = 0;
    for (QString const& key : w->quick_start_collection.keys())
        held += w->quick_start_collection[key]->size();
    EXPECT_EQ(held, 4);
}

// With the page loaded, an import reloads its category under the key the
// page lists it by, also when the folder has another name.
TEST_F(QuickStartFiles, an_import_into_a_loaded_category_lists_each_card_once)
{
    // The first three are awkward as folder names: a slash splits the path, a colon is reserved on
    // Windows and a leading dot hides the folder. Portraits is the plain case.
    for (QString const& category : QStringList{"Before/After", "a:b", ".hidden", "Portraits"}) {
        SCOPED_TRACE(category.toStdString());
        QTemporaryDir root;
        // Each round starts in a new empty folder, for the window and the fixture alike. The load
        // that follows drops the previous round's category from the collection.
        quick_start = w->data_folder_quick_start = root.path();
        w->quick_start_collection.loadFromDirectoryLayout(quick_start, tl::SnippetCollectionOptionListZip,
                                                          tl::SnippetLoadDepth::Full);
        chosen = source("first.json", category);
        w->importQuickStartPromptFromGui();
        EXPECT_EQ(w->quick_start_collection.keys(), QStringList{category}) << "a new category";
        w->quick_start_collection.loadFromDirectoryLayout(quick_start, tl::SnippetCollectionOptionListZip,
                                                          tl::SnippetLoadDepth::Full);
        ASSERT_EQ(w->quick_start_collection.keys(), QStringList{category});
        chosen = source("second.json", category);
        w->importQuickStartPromptFromGui();
        EXPECT_EQ(w->quick_start_collection.keys(), QStringList{category});
        // A second key for the same folder would count its prompts twice and push the total above
        // 2.
        EXPECT_EQ(w->quick_start_collection.totalCount(), 2);
    }
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
}

TEST_F(QuickStartFiles, unreadable_or_invalid_files_are_refused_with_a_box)
{
    chosen = QDir(sources.path()).filePath("missing.json");
    w->importQuickStartPromptFromGui();
    chosen = QDir(sources.path()).filePath("broken.json");
    QFile broken(chosen);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    w->importQuickStartPromptFromGui();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], "Quick Start|Could not read source file:\n" + QDir(sources.path()).filePath("missing.json"));
    EXPECT_TRUE(boxes[1].startsWith("Quick Start|")) << qPrintable(boxes[1]);
    EXPECT_TRUE(boxes[1].endsWith("\n" + chosen)) << qPrintable(boxes[1]);
    // A refusal comes before any category folder is made.
    EXPECT_TRUE(QDir(quick_start).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(QuickStartFiles, card_texts_and_thumbnails_are_patched_or_refused_leaving_the_file)
{
    QString const path = quick_start_test::writePrompt(quick_start, {"Cats", "cat.json", "Cat", "Cats", "Old", ""});
    w->ensureQuickStartLoaded();
    // The pointer is used again after the saves, so the reload has to refill this collection
    // object and not put another in its place.
    tl::SnippetCollection* cats = w->quick_start_collection["Cats"];
    ASSERT_TRUE(cats && cats->size() == 1);
    QString const seed = cats->items().first().seed;
    QByteArray const before = bytes_of(path);

    w->saveQuickStartCardTextFromGui(seed, "   ", "new");
    EXPECT_EQ(boxes, QStringList{"Quick Start|Prompt name must not be empty."});
    w->updateQuickStartThumbnailFromGui(seed, QImage());
    EXPECT_EQ(boxes.value(1), "Quick Start|Could not encode thumbnail for:\n" + path);
    EXPECT_EQ(bytes_of(path), before);
    // An unknown seed is passed over without a box: the count stays at the two refusals above.
    w->saveQuickStartCardTextFromGui("no such seed", "Name", "text");
    EXPECT_EQ(boxes.size(), 2);

    // The name is trimmed before it is stored, and a name of blanks is refused above; the
    // description may be blank.
    w->saveQuickStartCardTextFromGui(seed, "  Tabby  ", "  ");
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    w->updateQuickStartThumbnailFromGui(seed, picture);
    EXPECT_EQ(boxes.size(), 2);
    QJsonObject const stored = QJsonDocument::fromJson(bytes_of(path)).object();
    EXPECT_EQ(stored["name"].toString(), "Tabby");
    EXPECT_EQ(stored["titleDescription"].toString(), "  ") << "kept as typed";
    EXPECT_TRUE(stored["titlePicture"].toString().startsWith("data:image/"));
    EXPECT_EQ(cats->items().first().name, "Tabby") << "reloaded";
}

TEST_F(QuickStartFiles, the_shipped_prompts_are_copied_in_at_the_first_show_and_loaded_once)
{
    QTemporaryDir shipped;
    quick_start_test::writePrompt(shipped.path(), {"Starters", "hello.json", "Hello", "Starters", "", ""});
    // Set before show(), because the copying starts with the first show.
    w->quick_start_bundled_path = shipped.path();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_EVENTUALLY(w->quick_start_loaded, 5000);
    EXPECT_TRUE(QFileInfo::exists(quick_start + "/Starters/hello.json"));
    ASSERT_EVENTUALLY(w->quick_start_collection.contains("Starters"), 5000);
    EXPECT_EQ(w->quick_start_collection["Starters"]->size(), 1);

    // No shipped folder is no failure.
    w->quick_start_bundled_path = shipped.path() + "/none";
    EXPECT_TRUE(w->extractBundledQuickStartPrompts());
}

} // namespace main_window_quick_start_files_test
