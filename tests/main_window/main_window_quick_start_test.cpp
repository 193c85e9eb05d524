/*
 * Runs a main window over a Quick Start folder with two known prompts and checks the grid page
 * from loading to clicking. The fixture writes the prompts before the window exists, so the load
 * after the first show finds them and turns them into cards. The tests switch view_stack between
 * index 0, the image, and index 1, the grid, and check which modifier keys put the grid into which
 * mode. Revealing a file goes to a test function that records the path.
 */
#include "project_window_fixture.h"
#include "wait_until.h"

#include "file_browser.h"
#include "prompt_ui/quick_start_test_support.h"
#include "quick_start_grid_widget.h"
#include "quick_start_prompt_model.h"
#include "quick_start_tile_widget.h"
#include "storage_paths.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>

namespace main_window_quick_start_test {

// A main window whose Quick Start folder holds two prompts before it starts.
struct QuickStartWindowTest : ProjectWindowTest
{
    // The base SetUp comes last, so that the prompts are on disk when the window starts. The
    // folder is emptied first, since prompts left by an earlier run would add cards.
    void SetUp() override
    {
        QString const root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";
        quick_start_folder = tl::storage_paths::pathUnder(root, tl::storage_paths::kQuickstart);
        QDir(quick_start_folder).removeRecursively();
        light = quick_start_test::writePrompt(quick_start_folder,
                                              {"Portraits", "light.json", "Window light", "Portraits", "Soft", ""});
        quick_start_test::writePrompt(quick_start_folder,
                                      {"Editing", "sky.json", "Replace the sky", "Editing", "", ""});
        ProjectWindowTest::SetUp();
    }
    void TearDown() override
    {
        // The revealer set by a test captures a local of the finished test body, so it is dropped
        // before anything else. The folder goes last, once the window no longer uses it.
        platform::set_file_browser_revealer({});
        ProjectWindowTest::TearDown();
        QDir(quick_start_folder).removeRecursively();
    }

    QuickStartTileWidget* card(QString const& title) const
    {
        // Returns null until an enabled card with the title exists, so tests can poll it while the
        // grid fills.
        for (QuickStartTileWidget* tile : window->quick_start_grid->tiles())
            if (tile->title() == title && tile->isEnabled())
                return tile;
        return nullptr;
    }

    QString quick_start_folder;
    QString light;
};

TEST_F(QuickStartWindowTest, the_grid_is_built_on_the_quick_start_page_and_fills_after_the_first_show)
{
    QuickStartGridWidget* grid = window->quick_start_grid;
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->parentWidget(), window->quick_start_page);
    EXPECT_EQ(window->view_stack->widget(1), window->quick_start_page);
    EXPECT_EQ(window->view_stack->currentIndex(), 1); // no image yet
    EXPECT_EQ(grid->mode(), QuickStartGridWidget::ViewingMode);
    ASSERT_TRUE(grid->model());
    EXPECT_EQ(grid->model()->collection(), &window->quick_start_collection);

    EXPECT_EVENTUALLY(window->quick_start_loaded, 5000);
    EXPECT_EVENTUALLY(card("Window light") && card("Replace the sky"), 5000);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_GT(grid->height(), 200);
}

TEST_F(QuickStartWindowTest, close_and_home_switch_between_the_grid_and_the_image_and_load_once)
{
    ASSERT_EVENTUALLY(window->quick_start_loaded, 5000);
    // Connected after the first load has finished, so a count above 0 would be a second load.
    QSignalSpy loads(&window->quick_start_collection, &tl::SnippetMultiCollection::collectionChanged);

    window->button_close_quick_start->click();
    EXPECT_EQ(window->view_stack->currentIndex(), 0);

    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        QuickStartGridWidget::Mode mode;
    };
    // Control or Meta opens the editor, no key or Shift the viewing mode. The modes alternate, so
    // one left over from the step before would fail.
    for (Case const& c : {Case{Qt::NoModifier, QuickStartGridWidget::ViewingMode},
                          Case{Qt::ControlModifier, QuickStartGridWidget::EditorMode},
                          Case{Qt::NoModifier, QuickStartGridWidget::ViewingMode},
                          Case{Qt::MetaModifier, QuickStartGridWidget::EditorMode},
                          Case{Qt::ShiftModifier, QuickStartGridWidget::ViewingMode}}) {
        window->view_stack->setCurrentIndex(0);
        window->show_quick_start(c.modifiers);
        EXPECT_EQ(window->view_stack->currentIndex(), 1);
        EXPECT_EQ(window->quick_start_grid->mode(), c.mode) << int(c.modifiers);
        EXPECT_EQ(window->quick_start_grid->model()->editorMode(), c.mode == QuickStartGridWidget::EditorMode);
    }
    // Delivers what is still queued, so a delayed reload would be counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads.count(), 0);
}

TEST_F(QuickStartWindowTest, an_empty_project_folder_shows_the_grid_in_viewing_mode)
{
    // Editor mode is set first, so that ending in viewing mode shows a real change.
    window->show_quick_start(Qt::ControlModifier);
    ASSERT_EQ(window->quick_start_grid->mode(), QuickStartGridWidget::EditorMode);
    window->do_load_image(picture("only.png"));
    ASSERT_EQ(window->view_stack->currentIndex(), 0);

    QTemporaryDir empty;
    window->do_load_image(empty.path());
    EXPECT_EQ(window->view_stack->currentIndex(), 1);
    EXPECT_EQ(window->quick_start_grid->mode(), QuickStartGridWidget::ViewingMode);
    EXPECT_TRUE(window->quick_start_loaded);
}

TEST_F(QuickStartWindowTest, show_in_file_manager_reveals_the_cards_file_through_the_platform_layer)
{
    QStringList revealed;
    platform::set_file_browser_revealer([&](QString const& path) {
        revealed << path;
        return true;
    });
    window->show_quick_start(Qt::ControlModifier);
    ASSERT_EVENTUALLY(card("Window light"), 5000);
    QuickStartTileWidget* tile = card("Window light");
    EXPECT_EQ(tile->revealButton()->toolTip(), "Show in File Manager");
    tile->revealButton()->click();
    ASSERT_EQ(revealed.size(), 1);
    // Canonical paths compare equal even if one of them goes through a symbolic link.
    EXPECT_EQ(QFileInfo(revealed[0]).canonicalFilePath(), QFileInfo(light).canonicalFilePath());

    // A file that is no Quick Start prompt: a warning, nothing revealed.
    QStringList shown;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        shown << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    // No card stands for such a file, so the signal is emitted directly with its path.
    emit window->quick_start_grid->revealQuickStartFileRequested(picture("stranger.png"));
    EXPECT_EQ(shown, QStringList{"Quick Start|Could not find this prompt in Quick Start."});
    EXPECT_EQ(revealed.size(), 1);
}

} // namespace main_window_quick_start_test
