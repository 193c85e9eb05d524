// An edit that moves or renames a stored prompt, as a crash at any moment of
// its save leaves it, and an edit of a prompt that another program changed
// while it was open.
#include "prompt_library_fixture.h"

#include "atomic_file.h"
#include "snippet_multi_collection.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

// Named, not anonymous: test sources are compiled together in batches.
namespace main_window_prompt_writes_test {

// Copies of a folder tree taken at every atomic write under it, before the
// written file replaces its target: each is what a kill at that moment leaves.
class crash_states
{
public:
    // Installs the hook for atomic writes, which holds a pointer to this object until all() or the
    // destructor clears it. Create it after the set-up, so that the copies show nothing but the
    // save under test.
    explicit crash_states(QString const& root)
        : root_(root)
    {
        tl::setAtomicWriteHookForTests([this](QString const& path) {
            // The added slash keeps a sibling such as "library2" from counting as part of
            // "library".
            if (path.startsWith(root_ + "/"))
                take();
            return true;
        });
    }
    ~crash_states() { tl::setAtomicWriteHookForTests({}); }

    // The copies, then the tree as the finished save left it.
    QStringList all()
    {
        // The hook goes first, so no later write can add a copy after the finished state.
        tl::setAtomicWriteHookForTests({});
        take();
        return copies_;
    }

private:
    // Copies the tree into a folder named by its number, 0 for the first. Hidden files come along,
    // since a kill would leave them behind too.
    void take()
    {
        QString const copy = dir_.filePath(QString::number(copies_.size()));
        QDirIterator it(root_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString const path = it.next();
            QString const target = copy + "/" + QDir(root_).relativeFilePath(path);
            // QFile::copy() does not create folders, so the parent has to exist first.
            QDir().mkpath(QFileInfo(target).absolutePath());
            EXPECT_TRUE(QFile::copy(path, target)) << path.toStdString();
        }
        // An empty tree yields no files, so without this its copy would have no folder to load
        // from.
        QDir().mkpath(copy);
        copies_ << copy;
    }

    QString root_;
    QTemporaryDir dir_;
    QStringList copies_;
};

// The prompts a fresh start lists from root.
QList<tl::Snippet> listed(QString const& root)
{
    // A new collection reads everything from disk, so nothing the window still holds in memory can
    // hide a damaged file.
    tl::SnippetMultiCollection all;
    all.loadFromDirectoryLayout(root, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
    return all.asSnippetList();
}

// Another program's replacing write of a prompt file, with a new text.
void rewrite_elsewhere(QString const& path, QString const& text)
{
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject o = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    o["text"] = text;
    // Variants carry texts of their own, so leaving them would keep the old wording in the file
    // next to the new.
    o.remove("variants");
    // QSaveFile writes to a temporary file and puts it in place on commit, so the prompt file is
    // replaced as a whole and not altered in place.
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(o).toJson());
    ASSERT_TRUE(out.commit());
}

// Adds a way to store Quick Start cards, whose description and picture an edit has to carry over
// along with the prompt.
class PromptWritesTest : public PromptLibraryTest
{
protected:
    // A Quick Start card with its card texts, loaded as the cards are.
    tl::Snippet card(QString const& category, QString const& name, QString const& text)
    {
        tl::PromptSaveRequest request;
        request.category = category;
        request.name = name;
        request.fallbackText = text;
        QString const path =
            tl::savePromptRequest(w->quickStartCollectionForCategory(category), std::move(request)).snippet.filePath;
        EXPECT_TRUE(tl::SnippetCollection::updateTileMetadata(path, "Towers and walls", "data:image/png;base64,AA=="));
        // The card's texts were written straight to the file, past the collection, so the category
        // is loaded again to pick them up.
        w->quick_start_collection.reloadCategoryFromDirectoryLayout(
            w->data_folder_quick_start, category, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
        // An empty category gives a default snippet here, which the caller notices by its empty
        // uuid.
        return w->quick_start_collection[category]->items().value(0);
    }
};

// Replays one edit in three settings: a move with a rename, a rename within the category, and a
// Quick Start move. Each state captured on the way must load as exactly one prompt, either
// entirely old or entirely new.
TEST_F(PromptWritesTest, a_moved_and_renamed_prompt_is_listed_once_and_whole_wherever_a_crash_stops_the_save)
{
    struct
    {
        bool quick_start;
        QString from;
        QString to;
    } const cases[] = {{false, "Birds", "Waders"}, {false, "Birds", "Birds"}, {true, "Starters", "Castles"}};
    for (auto const& c : cases) {
        SCOPED_TRACE((c.quick_start ? "Quick Start " : "library ") + c.from.toStdString() + " to " + c.to.toStdString());
        QString const root = c.quick_start ? w->data_folder_quick_start : library;
        // Emptying the folder and loading both collections again keeps one case's prompts out of
        // the next.
        QDir(root).removeRecursively();
        w->library_collection.loadFromDirectoryLayout(library, tl::SnippetCollectionOptionListZip,
                                                      tl::SnippetLoadDepth::IndexMetadata);
        w->quick_start_collection.loadFromDirectoryLayout(w->data_folder_quick_start,
                                                          tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
        tl::Snippet const stored = c.quick_start ? card(c.from, "Heron", "a grey heron") : save(c.from, "Heron", "a grey heron");
        ASSERT_FALSE(stored.uuid.isEmpty());

        crash_states states(root);
        vireo_test::modal_driver driver;
        driver.then([&](QDialog& d) {
            prompt_dialog(d).promptBox()->setPromptText("a white egret");
            fill(c.to, "Egret")(d);
        });
        w->editSavedPromptFromGui(stored, c.from, c.quick_start);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();

        QStringList const copies = states.all();
        // At least two atomic writes plus the finished tree; with fewer, the edit would not have
        // gone through the steps this test is about.
        ASSERT_GE(copies.size(), 3);
        bool edited = false;
        for (int i = 0; i < copies.size(); ++i) {
            QList<tl::Snippet> const prompts = listed(copies[i]);
            // Two prompts would mean that old and new are both listed, none that the prompt was
            // lost at that moment.
            ASSERT_EQ(prompts.size(), 1) << "state " << i << " of " << copies.size();
            tl::Snippet const& p = prompts.first();
            EXPECT_EQ(p.uuid, stored.uuid);
            if (c.quick_start) {
                EXPECT_EQ(p.titleDescription, "Towers and walls") << "state " << i;
                EXPECT_EQ(p.titlePicture, "data:image/png;base64,AA==") << "state " << i;
            }
            // The text decides which version a state holds; name and category then have to agree
            // with it. States may run old, old, new, new, but old, new, old fails, because edited
            // is already set when the old text returns.
            if (p.text == "a white egret") {
                edited = true;
                EXPECT_EQ(p.name, "Egret");
                EXPECT_EQ(p.category, c.to);
            } else {
                EXPECT_FALSE(edited) << "state " << i << " went back to the old version";
                EXPECT_EQ(p.text, "a grey heron");
            }
        }
        EXPECT_TRUE(edited);
        // Looks at the files themselves: a leftover Heron.json after the rename within "Birds"
        // would show here. The index is not a prompt and is taken out of the list.
        QStringList files = QDir(root + "/" + c.to).entryList({"*.json"}, QDir::Files);
        files.removeAll("snippets.index.json");
        EXPECT_EQ(files, QStringList{"Egret.json"});
        boxes.clear();
    }
}

// Runs once with category and name unchanged and once with both changed, as the check for a
// foreign change has to hold for a save in place and for a move.
TEST_F(PromptWritesTest, an_edit_of_a_prompt_changed_on_disk_while_it_was_open_is_refused_with_a_message)
{
    struct
    {
        QString category;
        QString name;
    } const cases[] = {{"Birds", "Heron"}, {"Waders", "Egret"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.category.toStdString() + "/" + c.name.toStdString());
        QDir(library).removeRecursively();
        w->library_collection.loadFromDirectoryLayout(library, tl::SnippetCollectionOptionListZip,
                                                      tl::SnippetLoadDepth::IndexMetadata);
        boxes.clear();
        tl::Snippet const heron = save("Birds", "Heron", "a grey heron");

        vireo_test::modal_driver driver;
        QString shown_again;
        driver
            .then([&](QDialog& d) {
                // Done from inside the handler, so the file changes after the dialog was opened
                // and before it is saved.
                rewrite_elsewhere(heron.filePath, "changed elsewhere");
                prompt_dialog(d).promptBox()->setPromptText("my heron");
                fill(c.category, c.name)(d);
            })
            .then([&](QDialog& d) {
                // Shown again with the user's edit; the stored file is the other program's.
                shown_again = prompt_dialog(d).promptText();
                EXPECT_TRUE(bytes_of(heron.filePath).contains("changed elsewhere"));
                // Saved again, knowing: the user's version replaces it.
                fill(c.category, c.name)(d);
            });
        // Returns after both dialogs, the refused save and the repeated one, have ended.
        w->editSavedPromptFromGui(heron, "Birds", false);
        EXPECT_EQ(shown_again, "my heron");
        // One box for two saves: the second replaces the other program's version without asking
        // again.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], "My Prompt Library|The prompt file was changed by another program since it was opened, "
                            "so your changes were not saved over it. Save again to replace that version with yours.");
        QList<tl::Snippet> const prompts = listed(library);
        // Read back from disk, the prompt exists once, so the refused first attempt left no second
        // copy under the new name.
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, "my heron");
        EXPECT_EQ(prompts[0].name, c.name);
    }
}

} // namespace main_window_prompt_writes_test
