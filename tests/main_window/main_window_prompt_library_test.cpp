// The "My Prompt Library" panel: categories and prompts from the library
// folder, the refresh, removing and renaming, the folder button and the
// placement of pop-ups under the prompt box.
#include "prompt_library_fixture.h"

#include "dialog_edit_category.h"
#include "panel.h"
#include "ref_image_bar.h"
#include "widget_reference.h"

#include "tl/widgets/button_dark.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// Covers the state before any prompt is saved: both selectors show their placeholder, have no
// rows, and the library folder exists.
TEST_F(PromptLibraryTest, an_empty_library_shows_the_placeholders)
{
    w->load_prompt_library();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->library_category_select->text, "Select Category");
    EXPECT_EQ(w->library_prompt_select->text, "Select Prompt");
    EXPECT_TRUE(rows(w->library_category_select).isEmpty());
    EXPECT_TRUE(rows(w->library_prompt_select).isEmpty());
    EXPECT_TRUE(QFileInfo(library).isDir());
}

// A category keeps the name it was given as its key, while its folder gets a name fit for the file
// system.
TEST_F(PromptLibraryTest, categories_are_listed_without_regard_to_case_and_keep_their_names)
{
    struct case_
    {
        QString category;
        QString folder;
    };
    // A slash and a colon each turn into an underscore, so "a/b:c" is stored in a_b_c and "/" in
    // _. An empty name cannot be a folder, so it gets the folder "category".
    for (case_ const& c : {case_{"banana", "banana"}, case_{"Apple", "Apple"}, case_{"Zeta", "Zeta"},
                           case_{"a/b:c", "a_b_c"}, case_{"/", "_"}, case_{"", "category"}}) {
        bool created = false;
        tl::SnippetCollection* collection = w->collectionForLibraryCategory(c.category, &created);
        EXPECT_TRUE(created) << c.category.toStdString();
        EXPECT_EQ(collection->getStoragePath(), library + "/" + c.folder);
        EXPECT_TRUE(QFileInfo(library + "/" + c.folder).isDir()) << c.folder.toStdString();
        EXPECT_TRUE(w->library_collection.contains(c.category));
        // Asking again must return the same collection and set the flag back to false; it was true
        // after the first call.
        EXPECT_EQ(w->collectionForLibraryCategory(c.category, &created), collection);
        EXPECT_FALSE(created);
    }
    EXPECT_EVENTUALLY(rows(w->library_category_select).size() == 6, 2000);
    // Sorting by character code would put "Apple" and "Zeta" ahead of "a/b:c". Ignoring case,
    // "a/b:c" precedes "Apple" because the slash sorts before p.
    EXPECT_EQ(rows(w->library_category_select), (QStringList{"", "/", "a/b:c", "Apple", "banana", "Zeta"}));
}

// Names that mean "this folder" or "the parent" as a path must not lead out of the library or give
// a hidden folder.
TEST_F(PromptLibraryTest, a_category_of_dots_or_separators_stays_one_folder_inside_the_library)
{
    for (QString const& category : QStringList{"..", ".", "../x", "a/../.."}) {
        tl::SnippetCollection* collection = w->collectionForLibraryCategory(category);
        QFileInfo const folder(collection->getStoragePath());
        // Comparing the canonical path of the parent resolves dots and links, so a folder that
        // merely looks as if it were inside would not pass.
        EXPECT_EQ(QFileInfo(folder.absolutePath()).canonicalFilePath(), QFileInfo(library).canonicalFilePath())
            << category.toStdString();
        EXPECT_FALSE(folder.fileName().startsWith('.')) << category.toStdString();
    }
    // The listing leaves out hidden folders, so a count of 4 also means that the four names did
    // not collapse into fewer folders.
    EXPECT_EQ(QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 4);
}

// The window has to be really shown, as the pop-up gets its final size only once it is laid out on
// a screen.
TEST_F(PromptLibraryTest, the_category_popup_fits_its_rows_without_scrolling)
{
    save("Animals", "zebra", "a zebra");
    save("Plants", "fern", "a fern");
    save("Rocks", "granite", "granite");
    w->resize(1100, 900);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    tl::native_button_combobox* select = w->library_category_select;
    EXPECT_EVENTUALLY(rows(select).size() == 3, 2000);
    QCoreApplication::processEvents();

    select->showPopup();
    QWidget* popup = select->view->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QCoreApplication::processEvents();
    // Two sides of one rule: the visible area is at least as tall as the rows want, and the scroll
    // bar has no range left.
    EXPECT_GE(select->view->viewport()->height(), select->container_layout->sizeHint().height());
    EXPECT_EQ(select->view->verticalScrollBar()->maximum(), 0);
    // Qt's scroll arrows of a combo pop-up show only for content that does not fit.
    for (QWidget* child : popup->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()) == "QComboBoxPrivateScroller") {
            EXPECT_FALSE(child->isVisible());
        }
    select->hidePopup();
}

// Follows a user's path: choose a category, see its prompts, click one and find its text in the
// prompt box.
TEST_F(PromptLibraryTest, prompts_of_the_chosen_category_by_name_and_a_row_opens_its_prompt)
{
    save("Animals", "zebra", "a zebra");
    save("Animals", "Ant", "an ant");
    save("Animals", "ant", "another ant");
    save("Plants", "fern", "a fern");
    EXPECT_EVENTUALLY(rows(w->library_category_select) == QStringList({"Animals", "Plants"}), 2000);
    EXPECT_TRUE(rows(w->library_prompt_select).isEmpty());

    // The last argument is the button within the row: in these tests 0 chooses the row, 1 opens
    // the edit dialog and 2 removes the prompt.
    row_button(w->library_category_select, "Animals", 0)->click();
    EXPECT_EQ(w->library_category_select->text, "Animals");
    EXPECT_EQ(w->library_prompt_select->text, "Select Prompt");
    // "Ant" and "ant" are separate prompts, and both come before "zebra" although "zebra" was
    // saved first.
    EXPECT_EQ(rows(w->library_prompt_select), (QStringList{"Ant", "ant", "zebra"}));

    row_button(w->library_prompt_select, "zebra", 0)->click();
    EXPECT_EQ(w->prompt_box->promptText(), "a zebra");

    // The chosen category survives a refresh while it exists.
    save("Animals", "bee", "a bee");
    EXPECT_EVENTUALLY(rows(w->library_prompt_select).size() == 4, 2000);
    EXPECT_EQ(w->library_category_select->text, "Animals");
    // Once the chosen category is gone from the collections, the refresh falls back to the
    // placeholder and empties the prompt list instead of showing prompts of a category that no
    // longer exists.
    w->library_collection.remove("Animals");
    EXPECT_EVENTUALLY(w->library_category_select->text == "Select Category", 2000);
    EXPECT_TRUE(rows(w->library_prompt_select).isEmpty());
}

// The refresh flag is raised by hand to stand for a refresh in progress, which makes the nested
// request repeatable.
TEST_F(PromptLibraryTest, a_refresh_asked_for_during_one_runs_after_it_once)
{
    // Keeps the save from asking for a refresh through the collection's signals, so that the two
    // direct calls below are the requests under test.
    w->library_collection.blockSignals(true);
    save("Animals", "ant", "an ant");
    w->refreshing_prompt_library = true;
    w->refreshPromptLibraryUiFromCollections();
    w->refreshPromptLibraryUiFromCollections();
    EXPECT_TRUE(rows(w->library_category_select).isEmpty()) << "nothing rebuilt inside the running refresh";
    // Must be lowered before events are processed: the postponed refresh runs from the event loop
    // and would otherwise find another one still running.
    w->refreshing_prompt_library = false;
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(w->library_category_select), QStringList{"Animals"});
    EXPECT_FALSE(w->refreshing_prompt_library);
    w->library_collection.blockSignals(false);
}

// Removal has an immediate part, file and row, and a later refresh, which must not bring the row
// back or drop the category.
TEST_F(PromptLibraryTest, removing_a_prompt_moves_its_file_to_the_trash_and_takes_its_row)
{
    tl::Snippet const ant = save("Animals", "ant", "an ant");
    save("Animals", "bee", "a bee");
    EXPECT_EVENTUALLY(!rows(w->library_category_select).isEmpty(), 2000);
    w->onLibraryCategorySelectedFromUi("Animals");
    ASSERT_EQ(rows(w->library_prompt_select), (QStringList{"ant", "bee"}));

    // The home trash keeps the file's own name unless that name is already taken there, which is
    // why the test deletes the trashed file at its end.
    QString const trash = QDir::homePath() + "/.local/share/Trash/files/" + QFileInfo(ant.filePath).fileName();
    row_button(w->library_prompt_select, "ant", 2)->click();
    EXPECT_FALSE(QFileInfo::exists(ant.filePath));
    EXPECT_TRUE(QFileInfo::exists(trash)) << "the user can get it back";
    // Checked before events are processed, so the row cannot owe its disappearance to a queued
    // refresh.
    EXPECT_EQ(rows(w->library_prompt_select), QStringList{"bee"}) << "the row goes at once";
    EXPECT_EQ(names_in("Animals"), QStringList{"bee"});
    EXPECT_TRUE(boxes.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(w->library_prompt_select), QStringList{"bee"});
    EXPECT_EQ(rows(w->library_category_select), QStringList{"Animals"}) << "the category stays";

    // A history entry (no category) never touches the library.
    tl::Snippet const entry = tl::appendPromptToHistoryCollection(w->history_collection, "old", {}, {});
    // The empty category marks the snippet as a history entry: it leaves the history collection,
    // and the library's "Animals" keeps its prompt.
    w->removeSavedPromptFromGui(entry, QString(), false, nullptr);
    EXPECT_EQ(w->history_collection->findSnippetWithSeed(entry.seed), nullptr);
    EXPECT_EQ(names_in("Animals"), QStringList{"bee"});
    QFile::remove(trash);
}

// The selection and the remembered category follow a rename when they name the renamed category,
// and stay as they are otherwise.
TEST_F(PromptLibraryTest, renaming_the_chosen_category_follows_it)
{
    save("Animals", "ant", "an ant");
    save("Plants", "fern", "a fern");
    EXPECT_EVENTUALLY(rows(w->library_category_select).size() == 2, 2000);
    w->onLibraryCategorySelectedFromUi("Animals");
    auto rename_to = [](QString const& name) {
        return [name](QDialog& d) {
            // The cast to a reference throws if another kind of dialog opens, so a wrong dialog
            // cannot pass unnoticed.
            auto& dialog = dynamic_cast<DialogEditCategory&>(d);
            dialog.nameEdit()->setText(name);
            dialog.onOkClicked();
        };
    };
    vireo_test::modal_driver driver;
    // Handlers are used in the order the dialogs open: the first edit, of "Animals", gets "Beasts"
    // and the second, of "Plants", gets "Trees".
    driver.then(rename_to("Beasts")).then(rename_to("Trees"));

    row_button(w->library_category_select, "Animals", 1)->click();
    QCoreApplication::processEvents(); // the edit runs after the click
    EXPECT_EQ(w->library_category_select->text, "Beasts");
    EXPECT_EQ(w->last_manually_selected_category, "Beasts");
    EXPECT_EQ(rows(w->library_prompt_select), QStringList{"ant"});
    EXPECT_TRUE(QFileInfo(library + "/Beasts").isDir());

    // A value that matches neither the chosen nor the renamed category shows that the second
    // rename leaves both alone.
    w->last_manually_selected_category = "Elsewhere";
    row_button(w->library_category_select, "Plants", 1)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->library_category_select->text, "Beasts");
    EXPECT_EQ(w->last_manually_selected_category, "Elsewhere");
    EXPECT_EVENTUALLY(rows(w->library_category_select) == QStringList({"Beasts", "Trees"}), 2000);
}

// "Faces: close-up" and "Faces_ close-up" have one folder: one collection lists it.
TEST_F(PromptLibraryTest, categories_of_one_folder_save_into_one_collection_and_a_refused_rename_is_reported)
{
    save("Faces: close-up", "colon", "a face");
    // Starts as true so that the false below has to come from the call.
    bool created = true;
    tl::SnippetCollection* shared = w->collectionForLibraryCategory("Faces_ close-up", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(shared, w->library_collection["Faces: close-up"]);
    save("Faces_ close-up", "underscore", "another face");
    // The second save went to the existing collection: still one key, under the name that came
    // first, but two prompts in total.
    EXPECT_EQ(w->library_collection.keys(), QStringList{"Faces: close-up"});
    EXPECT_EQ(w->library_collection.totalCount(), 2);

    // A rename the library refuses (the folder is another category's) is said.
    save("Animals", "ant", "an ant");
    EXPECT_EVENTUALLY(rows(w->library_category_select).size() == 2, 2000);
    vireo_test::modal_driver driver;
    driver.then([](QDialog& d) {
        auto& dialog = dynamic_cast<DialogEditCategory&>(d);
        dialog.nameEdit()->setText("Faces_ close-up");
        dialog.onOkClicked();
        // The dialog itself has to accept the name; the refusal is the library's and comes as a
        // message box. Rejecting a dialog that is still open lets its modal loop end, so the test
        // fails instead of hanging.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog refused the name";
            dialog.reject();
        }
    });
    row_button(w->library_category_select, "Animals", 1)->click();
    QCoreApplication::processEvents(); // the edit runs after the click
    EXPECT_EQ(boxes, QStringList{"My Prompt Library|Could not rename the category \"Animals\" to \"Faces_ close-up\"."});
    // A refused rename leaves the category and its prompt where they were.
    EXPECT_EQ(names_in("Animals"), QStringList{"ant"});
}

TEST_F(PromptLibraryTest, the_folder_button_creates_and_opens_the_library_folder)
{
    // With the folder gone, the click has to create it before revealing it.
    QDir(library).removeRecursively();
    tl::button_dark* folder = nullptr;
    for (auto* b : w->prompt_library_panel->findChildren<tl::button_dark*>())
        if (b->toolTip() == "Open prompt library folder")
            folder = b;
    // The button is found by its tooltip, so a changed tooltip text fails here.
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->size(), QSize(14, 14));
    folder->click();
    EXPECT_TRUE(QFileInfo(library).isDir());
    EXPECT_EQ(revealed, QStringList{QFileInfo(library).absoluteFilePath()});
}

// Three rules of placement are checked in turn: below the prompt box with a gap of 10 pixels,
// above it when the room below is too small, and at least 10 pixels inside the screen's edges.
TEST_F(PromptLibraryTest, popups_go_under_the_prompt_box_else_above_it_and_stay_on_the_screen)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QRect const screen = w->screen()->geometry();
    // Coordinates of the last pixel, hence the minus 1: a screen 1080 high starting at 0 has its
    // bottom at 1079.
    int const bottom = screen.top() + screen.height() - 1, right = screen.left() + screen.width() - 1;
    auto placed = [this](QSize size) {
        QDialog dialog(w.get());
        // Equal minimum and maximum sizes fix the dialog's size, so the expected positions can be
        // computed exactly.
        dialog.setMinimumSize(size);
        dialog.setMaximumSize(size);
        w->positionDialogUnderPromptBox(&dialog);
        return dialog.pos();
    };
    QPoint const at = w->prompt_box->mapToGlobal(QPoint(0, 0));
    int const h = w->prompt_box->height();

    EXPECT_EQ(placed({100, 40}), QPoint(at.x(), at.y() + h + 10));

    // The prompt box's bottom edge 200 pixels above the screen's bottom: above it.
    w->move(w->pos() + QPoint(0, bottom - 200 - (at.y() + h)));
    QTest::qWait(0);
    QPoint const moved = w->prompt_box->mapToGlobal(QPoint(0, 0));
    // The numbers below rely on the window having really moved, so the test stops here if it did
    // not.
    ASSERT_EQ(moved.y() + h, bottom - 200);
    // 250 pixels do not fit into the 200 below, so the dialog's lower edge ends 10 pixels above
    // the box.
    EXPECT_EQ(placed({100, 250}).y(), moved.y() - 250 - 10);
    // Five pixels taller than the box's own y: placed above, it would start at -15 on a screen
    // whose top is 0, so it is held at 10.
    EXPECT_EQ(placed({100, moved.y() + 5}).y(), screen.top() + 10) << "never over the screen's top";

    // Too wide for the room right of the box: shifted left, but not off the screen.
    EXPECT_EQ(placed({right - moved.x() + 20, 40}).x(), right - (right - moved.x() + 20) - 10);
    // As wide as the screen, it would be shifted to a negative x (1919 - 1920 - 10 = -11), so the
    // left margin wins.
    EXPECT_EQ(placed({screen.width(), 40}).x(), screen.left() + 10);
}
