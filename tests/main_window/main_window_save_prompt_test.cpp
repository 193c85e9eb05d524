// Saving the current prompt into the library with the "+" button, and
// editing and duplicating saved prompts, name conflicts included.
#include "prompt_library_fixture.h"

#include "atomic_file.h"
#include "tl/files/new_file.h"
#include "ref_image_bar.h"
#include "trash_files.h"
#include "widget_reference.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <cerrno>
#include <optional>

#include <unistd.h>

// Named, not anonymous: test sources are compiled together in batches.
namespace main_window_save_prompt_test {

tl::PromptVariant tab(QString const& label, QString const& text)
{
    tl::PromptVariant v;
    v.label = label;
    v.text = text;
    return v;
}

// A file that is missing or does not hold a JSON object gives an empty object, so its values read
// as empty strings and arrays.
QJsonObject json_of(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Writes into the folder fail while it lives, as in a folder the user may not write.
class refusing_folder
{
public:
    explicit refusing_folder(QString const& folder)
    {
        // False refuses the write. The slash ends the folder name, so refusing Portraits leaves a
        // sibling such as Portraits2 alone. The folder is captured by copy, because the hook is
        // called after this constructor has returned.
        tl::setAtomicWriteHookForTests([folder](QString const& path) { return !path.startsWith(folder + "/"); });
    }
    // Installs an empty hook, not the one from before, so two of these must not overlap.
    ~refusing_folder() { tl::setAtomicWriteHookForTests({}); }
};

// Closing a written file fails while it lives, as where a file system reports
// a failed write only then.
class failing_close
{
public:
    failing_close()
    {
        // The descriptor is really closed, so none leaks, and only then is failure reported the
        // way close() does it: -1 with errno set. The order matters, as ::close may set errno
        // itself.
        tl::set_close_for_tests([](int fd) {
            ::close(fd);
            errno = EIO;
            return -1;
        });
    }
    ~failing_close() { tl::set_close_for_tests({}); }
};


// Drives the save, edit and duplicate dialogs. A test first queues one step for each dialog it
// expects, then calls plus() or edit(), which returns after the last dialog is done, so results
// can be checked on the next line.
class SavePromptTest : public PromptLibraryTest
{
protected:
    void plus() { w->prompt_box->actionButton(tl::PromptBox::AddToLibrary)->click(); }

    void load_slot(int i)
    {
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::yellow);
        tl::image_unified<tl::image_crossbreed> image(picture);
        w->reference_bar->widgetAt(i)->loadImageInternal(image, true);
    }

    tl::Snippet only_prompt(QString const& category)
    {
        // A missing category or any count but one fails the test but returns an empty prompt, so
        // the checks that follow still run. The prompt is a copy and stays usable when the
        // collection changes.
        tl::SnippetCollection* c = w->library_collection[category];
        EXPECT_TRUE(c && c->size() == 1) << category.toStdString();
        return c && c->size() == 1 ? c->items().first() : tl::Snippet();
    }

    // Opens the edit of a stored prompt with the steps given.
    void edit(tl::Snippet const& stored, QString const& category) { w->editSavedPromptFromGui(stored, category, false); }
};

TEST_F(SavePromptTest, plus_files_the_prompt_in_a_new_category_and_shows_the_stored_tabs)
{
    // Spaces around the text, to see them trimmed in the stored prompt and in the prompt box
    // afterwards.
    w->prompt_box->setVariants({tab("A", "  a red fox  "), tab("B", "a blue fox")});
    // Starts as true, so the false expected below has to come from the dialog.
    bool include_at_start = true;
    vireo_test::modal_driver driver;
    driver.then([&](QDialog& d) {
        DialogEditPrompt& dialog = prompt_dialog(d);
        EXPECT_EQ(dialog.windowTitle(), "Add Prompt to Library");
        include_at_start = dialog.isIncludeReferenceImages();
        EXPECT_EQ(dialog.getAllVariants().size(), 2);
        fill("Animals", "Fox")(d);
    });
    plus();
    EXPECT_FALSE(include_at_start) << "no pictures in the side bar";
    tl::Snippet const fox = only_prompt("Animals");
    EXPECT_EQ(fox.name, "Fox");
    EXPECT_EQ(fox.text, "a red fox");
    EXPECT_EQ(w->last_manually_selected_category, "Animals");
    EXPECT_TRUE(QFileInfo(library + "/Animals").isDir());
    EXPECT_EQ(w->prompt_box->variants().size(), 2);
    EXPECT_EQ(w->prompt_box->activeVariantIndex(), 0);
    EXPECT_EQ(w->prompt_box->promptText(), "a red fox");
    EXPECT_EVENTUALLY(rows(w->library_category_select) == QStringList{"Animals"}, 2000);

    // With a picture the box starts checked and the picture is stored; the
    // last category is preselected.
    load_slot(0);
    QString preselected;
    driver.then([&](QDialog& d) {
        DialogEditPrompt& dialog = prompt_dialog(d);
        include_at_start = dialog.isIncludeReferenceImages();
        // Read before fill(), which enters a category itself and closes the dialog.
        preselected = dialog.categoryName();
        fill("Animals", "Fox with picture")(d);
    });
    plus();
    EXPECT_TRUE(include_at_start);
    EXPECT_EQ(preselected, "Animals");
    tl::Snippet with_picture;
    for (tl::Snippet const& s : w->library_collection["Animals"]->items())
        if (s.name == "Fox with picture")
            with_picture = s;
    // The stored file is asked, not the snippet in memory, to be sure the picture was written.
    EXPECT_EQ(json_of(with_picture.filePath).value("images").toArray().size(), 1);

    // Unchecked: stored without.
    driver.then([&](QDialog& d) {
        prompt_dialog(d).includeCheckBox()->setChecked(false);
        fill("Animals", "Fox without picture")(d);
    });
    plus();
    for (tl::Snippet const& s : w->library_collection["Animals"]->items())
        if (s.name == "Fox without picture") {
            EXPECT_TRUE(json_of(s.filePath).value("images").toArray().isEmpty());
        }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

TEST_F(SavePromptTest, a_name_conflict_asks_and_replace_removes_the_old_prompts_only_after_the_write)
{
    // Both clash with Portrait, because names are compared without regard to case and outer
    // spaces. They are two separate prompts here, so one Replace has to remove both.
    save("Portraits", "portrait ", "an old portrait");
    save("Portraits", "PORTRAIT", "another old portrait");
    save("Other", "Portrait", "no conflict in another category");
    w->prompt_box->setPromptText("a new portrait");

    vireo_test::modal_driver driver;
    QString name_when_reopened;
    // Five dialogs: add, question, add again with the entries kept, question, and add once more
    // after the refused write, which is then dismissed.
    driver.then(fill("Portraits", "Portrait"))
        .then(answer("Cancel"))
        .then([&](QDialog& d) {
            // Cancel shows the add dialog again with everything entered.
            name_when_reopened = prompt_dialog(d).promptName();
            d.accept();
        })
        .then(answer("Replace"))
        .then([](QDialog& d) { d.reject(); });
    {
        refusing_folder refuse(library + "/Portraits");
        plus();
    }
    EXPECT_EQ(name_when_reopened, "Portrait");
    EXPECT_EQ(boxes, QStringList{"My Prompt Library|Could not save prompt \"Portrait\" in category \"Portraits\"."});
    // Removing the old prompts before writing the new one would have lost both of them at this
    // point.
    EXPECT_EQ(names_in("Portraits"), (QStringList{"PORTRAIT", "portrait "})) << "a failed save removes nothing";
    EXPECT_EQ(files_in("Portraits").size(), 2);

    QStringList const trashed_before = vireo_test::trashed_files();
    driver.then(fill("Portraits", "Portrait")).then(answer("Replace"));
    plus();
    EXPECT_EQ(names_in("Portraits"), QStringList{"Portrait"});
    EXPECT_EQ(only_prompt("Portraits").text, "a new portrait");
    EXPECT_EQ(files_in("Portraits").size(), 1);
    QStringList replaced;
    for (QString const& path : vireo_test::trashed_since(trashed_before))
        replaced << json_of(path).value("text").toString();
    replaced.sort();
    EXPECT_EQ(replaced, (QStringList{"an old portrait", "another old portrait"})) << "replaced prompts go to the trash";
    EXPECT_EQ(names_in("Other"), QStringList{"Portrait"});
    // Two questions in the refused attempt and one in the successful one.
    EXPECT_EQ(driver.titles.count("Prompt already exists"), 3);

    // The shared pieces on their own.
    MainWindow::PromptNameConflictResolution record;
    // Without a record to fill in, a clash is answered with false. A free name gives true and
    // leaves the record's collection null, which means nothing to remove.
    EXPECT_FALSE(w->preparePromptNameReplacement(w->library_collection["Other"], "Portrait", "", nullptr));
    EXPECT_TRUE(w->preparePromptNameReplacement(w->library_collection["Other"], "Nobody", "", &record));
    EXPECT_EQ(record.collection, nullptr);
    tl::Snippet const kept = only_prompt("Other");
    record.collection = w->library_collection["Other"];
    // An empty seed and the seed that is to be kept are both passed over, so the prompt survives
    // being on the list of those to remove.
    record.seeds = QStringList{"", kept.seed};
    w->applyPromptNameReplacement(record, kept.seed);
    EXPECT_EQ(names_in("Other"), QStringList{"Portrait"});
}

// A moved prompt whose old file cannot be deleted would come back at the next
// load: the user is told. (A replaced prompt goes to the trash instead.)
TEST_F(SavePromptTest, an_old_prompt_file_replaced_by_something_undeletable_is_reported_and_listed_once)
{
    auto undeletable = [](QString const& path) {
        // A folder with something in it takes the file's path: QFile::remove cannot delete it, and
        // a file cannot be written over it.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    };
    tl::Snippet const stored = save("Portraits", "portrait", "a face");
    vireo_test::modal_driver driver;
    driver
        .then([&](QDialog& d) {
            // Done while the dialog is open, after the prompt was read, so the save meets
            // something other than what was opened.
            undeletable(stored.filePath);
            fill("Landscapes", "portrait")(d);
        })
        .then([](QDialog& d) { d.reject(); });
    edit(stored, "Portraits");
    // A move writes the stored file first: what is there now is not what was opened.
    EXPECT_EQ(names_in("Landscapes"), QStringList{});
    EXPECT_EQ(names_in("Portraits"), QStringList{"portrait"}) << "still on the disk, still listed";
    EXPECT_EQ(boxes, QStringList{"My Prompt Library|The prompt file was changed by another program since it was "
                                 "opened, so your changes were not saved over it. Save again to replace that version "
                                 "with yours."});
    EXPECT_TRUE(QFileInfo(stored.filePath).isDir());
}

TEST_F(SavePromptTest, an_edit_keeps_uuid_date_and_file_and_a_case_change_stays_in_place)
{
    // A date in the past, so a save that wrote the current time would show.
    QDateTime const made(QDate(2025, 3, 4), QTime(5, 6, 7));
    tl::Snippet const stored = save("Portraits", "portrait", "a face", made);
    // The list has to show the category before it can be selected, and the row clicked below
    // belongs to the panel of the selected category.
    EXPECT_EVENTUALLY(!rows(w->library_category_select).isEmpty(), 2000);
    w->onLibraryCategorySelectedFromUi("Portraits");
    QString const uuid = json_of(stored.filePath).value("uuid").toString();

    vireo_test::modal_driver driver;
    driver.then([](QDialog& d) {
        DialogEditPrompt& dialog = prompt_dialog(d);
        EXPECT_EQ(dialog.windowTitle(), "Edit Prompt");
        EXPECT_EQ(dialog.promptName(), "portrait");
        EXPECT_EQ(dialog.categoryName(), "Portraits");
        dialog.promptBox()->setPromptText("a smiling face");
        dialog.setPromptName("Portrait");
        dialog.onOkClicked();
    });
    row_button(w->library_prompt_select, "portrait", 1)->click();
    QCoreApplication::processEvents(); // the edit runs after the click
    // Portrait and portrait count as the same name, so the prompt has to leave itself out when
    // looking for clashes.
    EXPECT_EQ(driver.titles, QStringList{"Edit Prompt"}) << "no question for the prompt's own name";
    tl::Snippet const edited = only_prompt("Portraits");
    EXPECT_EQ(edited.filePath, stored.filePath);
    EXPECT_EQ(edited.seed, stored.seed);
    EXPECT_EQ(edited.name, "Portrait");
    EXPECT_EQ(edited.text, "a smiling face");
    QJsonObject const file = json_of(stored.filePath);
    EXPECT_EQ(file.value("uuid").toString(), uuid);
    EXPECT_EQ(QDateTime::fromString(file.value("datetime").toString(), Qt::ISODate), made);
    EXPECT_EQ(file.value("name").toString(), "Portrait");
    EXPECT_EQ(files_in("Portraits").size(), 1);
    EXPECT_EQ(rows(w->library_prompt_select), QStringList{"Portrait"}) << "the panel is rebuilt";
    EXPECT_TRUE(boxes.isEmpty());
}

// Refused as the disk fills up, or when closing the written file fails (where
// a file system reports a failed write): what the message says holds.
TEST_F(SavePromptTest, an_edit_that_cannot_be_written_leaves_the_stored_prompt_byte_for_byte)
{
    // Each round has its own category, so the prompt left over from the first round does not clash
    // with the second or add to its counts.
    for (bool const close_fails : {false, true}) {
        SCOPED_TRACE(close_fails ? "the close failing" : "the write refused");
        QString const category = close_fails ? "Landscapes" : "Portraits";
        tl::Snippet const stored = save(category, "portrait", "a face");
        QByteArray const before = bytes_of(stored.filePath);
        boxes.clear();
        vireo_test::modal_driver driver;
        driver
            .then([](QDialog& d) {
                prompt_dialog(d).promptBox()->setPromptText("lost?");
                prompt_dialog(d).onOkClicked();
            })
            .then([](QDialog& d) {
                EXPECT_EQ(prompt_dialog(d).promptText(), "lost?") << "the edit dialog comes back with the entries";
                d.reject();
            });
        {
            // Optional, because the two are different types and only one may act per round. Both
            // end with this block, before the files are read.
            std::optional<refusing_folder> refuse;
            std::optional<failing_close> fail;
            if (close_fails)
                fail.emplace();
            else
                refuse.emplace(library + "/" + category);
            edit(stored, category);
        }
        EXPECT_EQ(boxes, QStringList{"My Prompt Library|Saving edited prompt failed. Original prompt was kept."});
        EXPECT_EQ(bytes_of(stored.filePath), before);
        // Besides the unchanged bytes, no half-written or temporary file may stay in the folder.
        EXPECT_EQ(files_in(category), QStringList{QFileInfo(stored.filePath).fileName()});
        EXPECT_EQ(only_prompt(category).text, "a face");
    }
}

// Saving the edit would rewrite the file without pictures it could not read.
TEST_F(SavePromptTest, no_edit_of_a_prompt_whose_pictures_cannot_be_read)
{
    // edit() is given the prompt as it was saved, before the file is overwritten; the refusal has
    // to come from reading the file again.
    tl::Snippet const stored = save("Portraits", "portrait", "a face");
    QByteArray const cut = R"({"text":"a face","images":[{"ref":"ref1","base64image":"QQ=="}])";
    QFile file(stored.filePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(cut) == cut.size());
    file.close();
    vireo_test::modal_driver driver;
    // No step is queued, as the check on the titles expects that no dialog opens.
    edit(stored, "Portraits");
    EXPECT_TRUE(driver.titles.isEmpty()) << driver.titles.join(", ").toStdString();
    EXPECT_EQ(boxes, QStringList{"My Prompt Library|Could not load the full prompt for editing."});
    EXPECT_EQ(bytes_of(stored.filePath), cut);
}

TEST_F(SavePromptTest, a_moved_or_renamed_prompt_leaves_its_old_place_after_the_write)
{
    tl::Snippet const stored = save("Portraits", "portrait", "a face");
    // Differs from the new name Landscape only in case, which is enough for a clash.
    tl::Snippet const other = save("Portraits", "landscape", "hills");
    QString const uuid = json_of(stored.filePath).value("uuid").toString();

    // Renamed onto another prompt: asked; Cancel brings the typed name back, Replace writes then removes both.
    vireo_test::modal_driver driver;
    QString typed_again;
    driver.then(fill("Portraits", "Landscape"))
        .then(answer("Cancel"))
        .then([&](QDialog& d) {
            typed_again = prompt_dialog(d).promptName();
            prompt_dialog(d).onOkClicked();
        })
        .then(answer("Replace"));
    edit(stored, "Portraits");
    EXPECT_EQ(typed_again, "Landscape");
    // One prompt is left of two: it has the new name with the text and uuid of the edited prompt,
    // not those of the one it replaced.
    tl::Snippet const renamed = only_prompt("Portraits");
    EXPECT_EQ(renamed.name, "Landscape");
    EXPECT_EQ(renamed.text, "a face");
    EXPECT_EQ(json_of(renamed.filePath).value("uuid").toString(), uuid);
    // A real change of name gives a new file path, so both former files are gone. A change of case
    // alone keeps the file.
    EXPECT_FALSE(QFileInfo::exists(stored.filePath));
    EXPECT_FALSE(QFileInfo::exists(other.filePath));

    // Moved to a new category: written there, gone from the old one, which stays.
    driver.then(fill("Landscapes", "Landscape"));
    edit(renamed, "Portraits");
    EXPECT_TRUE(names_in("Portraits").isEmpty());
    // Moving the last prompt out leaves the category listed, though empty.
    EXPECT_TRUE(w->library_collection.contains("Portraits"));
    tl::Snippet const moved = only_prompt("Landscapes");
    EXPECT_EQ(json_of(moved.filePath).value("uuid").toString(), uuid);
    EXPECT_EQ(json_of(moved.filePath).value("category").toString(), "Landscapes");
    EXPECT_EQ(files_in("Portraits").size(), 0);
    EXPECT_EQ(w->last_manually_selected_category, "") << "edits leave the preselected category alone";

    // A prompt whose file went away since the library was listed: a warning, no dialog.
    tl::SnippetCollection* landscapes = w->library_collection["Landscapes"];
    // Reloading only the index data leaves the prompt listed without its full content, so the edit
    // has to go to the file. The assertion below makes sure of that starting point.
    ASSERT_TRUE(landscapes->loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    tl::Snippet const listed = landscapes->items().value(0);
    ASSERT_FALSE(landscapes->isSnippetFullyLoaded(listed.seed));
    QFile::remove(listed.filePath);
    edit(listed, "Landscapes");
    EXPECT_EQ(boxes, QStringList{"My Prompt Library|Could not load the full prompt for editing."});
}

TEST_F(SavePromptTest, a_duplicate_under_the_stored_name_asks_to_replace_the_stored_prompt)
{
    tl::Snippet const stored = save("Portraits", "portrait", "a face");
    QString const uuid = json_of(stored.filePath).value("uuid").toString();
    vireo_test::modal_driver driver;
    driver
        .then([](QDialog& d) {
            QPushButton* duplicate = nullptr;
            // The button is found by its caption, so a changed caption fails at the assertion
            // below. A failed ASSERT leaves only this lambda, not the test.
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "Duplicate instead of Edit")
                    duplicate = b;
            ASSERT_NE(duplicate, nullptr);
            // Typed before the click, to see that the add dialog takes over the changed text and
            // not the stored one.
            prompt_dialog(d).promptBox()->setPromptText("a copied face");
            duplicate->click();
        })
        .then([](QDialog& d) {
            // As a copy the prompt has no claim to its stored name, so the same name asks, unlike
            // in an edit.
            EXPECT_EQ(d.windowTitle(), "Add Prompt to Library");
            EXPECT_EQ(prompt_dialog(d).promptText(), "a copied face");
            fill("Portraits", "portrait")(d);
        })
        .then(answer("Replace"));
    edit(stored, "Portraits");
    tl::Snippet const copy = only_prompt("Portraits");
    EXPECT_EQ(copy.text, "a copied face");
    EXPECT_NE(json_of(copy.filePath).value("uuid").toString(), uuid) << "a copy gets a fresh uuid";
    EXPECT_EQ(w->last_manually_selected_category, "Portraits");

    // Into another category the stored prompt stays.
    driver.then([](QDialog& d) {
              for (QPushButton* b : d.findChildren<QPushButton*>())
                  if (b->text() == "Duplicate instead of Edit")
                      b->click();
          })
        .then(fill("Archive", "portrait"));
    // Two steps are queued and no answer, as the same name in another category is no clash.
    edit(copy, "Portraits");
    EXPECT_EQ(names_in("Portraits"), QStringList{"portrait"});
    EXPECT_EQ(names_in("Archive"), QStringList{"portrait"});
    EXPECT_EQ(w->last_manually_selected_category, "Archive");
}

TEST_F(SavePromptTest, a_quick_start_edit_keeps_its_card_texts_and_offers_no_duplicate)
{
    tl::SnippetCollection* cards = w->quickStartCollectionForCategory("Starters");
    // Saves straight through the collection, without the window's dialogs, to have a prompt on
    // disk to start from.
    tl::PromptSaveRequest request;
    request.category = "Starters";
    request.name = "Castle";
    request.fallbackText = "a castle";
    QString const path = tl::savePromptRequest(cards, std::move(request)).snippet.filePath;
    // Patches the description and picture in the file alone; the collection in memory learns of
    // them by the reload that follows.
    ASSERT_TRUE(tl::SnippetCollection::updateTileMetadata(path, "Towers and walls", "data:image/png;base64,AA=="));
    // As the cards are loaded: every file parsed.
    w->quick_start_collection.reloadCategoryFromDirectoryLayout(w->data_folder_quick_start, "Starters",
                                                                tl::SnippetCollectionOptionListZip,
                                                                tl::SnippetLoadDepth::Full);
    tl::Snippet const stored = w->quick_start_collection["Starters"]->items().value(0);
    ASSERT_EQ(stored.titleDescription, "Towers and walls");
    vireo_test::modal_driver driver;
    // Starts as true and is set to false only inside the step, so the test also fails if no dialog
    // opens.
    bool duplicate_offered = true;
    driver.then([&](QDialog& d) {
        duplicate_offered = false;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            duplicate_offered |= b->text() == "Duplicate instead of Edit";
        prompt_dialog(d).promptBox()->setPromptText("a castle at night");
        fill("Starters", "Night castle")(d);
    });
    w->editSavedPromptFromGui(stored, "Starters", true);
    EXPECT_FALSE(duplicate_offered);
    ASSERT_TRUE(w->quick_start_collection.contains("Starters"));
    // The pattern also matches the index file, which is taken out next; one prompt left means that
    // the renamed one did not leave its old file behind.
    QStringList const files = QDir(w->data_folder_quick_start + "/Starters").entryList({"*.json"}, QDir::Files);
    QStringList prompts = files;
    prompts.removeAll("snippets.index.json");
    ASSERT_EQ(prompts.size(), 1);
    QJsonObject const file = json_of(w->data_folder_quick_start + "/Starters/" + prompts.first());
    EXPECT_EQ(file.value("name").toString(), "Night castle");
    // Neither value was entered in the dialog, so both had to be carried over from the stored
    // prompt into the renamed one.
    EXPECT_EQ(file.value("titleDescription").toString(), "Towers and walls");
    EXPECT_EQ(file.value("titlePicture").toString(), "data:image/png;base64,AA==");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

} // namespace main_window_save_prompt_test
