/*
 * Tests the Quick Start grid on a real model and a library of JSON files written for each test.
 * Data goes from the files through the library's load into the model, and the grid builds headers,
 * cards and placeholders from the model's rows. User actions go the other way: a click or drop on
 * a card comes out as a signal of the grid carrying the card's seed. The grid rebuilds its cards
 * when the model resets, so a test has to look a card up again after such a change.
 */
#include "quick_start_grid_widget.h"
#include "quick_start_prompt_model.h"
#include "quick_start_test_support.h"
#include "quick_start_tile_widget.h"
#include "wait_until.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace quick_start_grid_widget_test {
using namespace quick_start_test;

// A shown grid of a given viewport width on a model of the library.
struct Grid
{
    // The vertical scroll bar is off so that it can't take width from the viewport, on which the
    // column count depends. The window must be shown, because the tests read laid-out sizes and
    // send mouse clicks.
    explicit Grid(int width = 800)
    {
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.resize(width, 1500);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Call this after the prompts have been added: it reads the files once. Files added later show
    // up only after another load or a category reload.
    void attach()
    {
        lib.load();
        model.setCollection(&lib.multi);
        grid.setModel(&model);
    }
    // Gives the layout position as x = column and y = row, or (-1, -1) for a widget that is not
    // itself an item of the layout.
    QPoint cell(QWidget* w) const
    {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const int index = grid.gridLayout()->indexOf(w);
        if (index >= 0)
            grid.gridLayout()->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return QPoint(column, row);
    }
    // Returns the first card with the title, or null if there is none. Placeholders have an empty
    // title, so an empty string would find one of them. The pointer is good only until the next
    // rebuild.
    QuickStartTileWidget* tile(const QString& title) const
    {
        for (QuickStartTileWidget* t : grid.tiles())
            if (t->title() == title)
                return t;
        return nullptr;
    }

    // The order of these members matters: they are destroyed from last to first, so the grid goes
    // before the model it shows, and the model before the library it reads.
    Library lib;
    QuickStartPromptModel model;
    QuickStartGridWidget grid;
};

// The expected widths fit 20 px of margins and 10 px between columns, rounded down: at 800 px,
// (800 - 20 - 2 * 10) / 3 = 253, and at 1200 px, (1200 - 20 - 3 * 10) / 4 = 287. Each expected
// height is 9/16 of the width, rounded down, plus 61: 253 gives 142 + 61 = 203.
TEST(QuickStartGrid, ColumnsFollowTheViewportWithHysteresis)
{
    Grid g(600);
    struct Step
    {
        int width, columns, cardWidth, cardHeight;
    };
    // Resized step by step from 2 visible columns.
    for (const Step& s : {Step{600, 2, 285, 221}, Step{800, 3, 253, 203}, Step{1000, 3, 320, 241},
                          Step{1200, 4, 287, 222}, Step{1400, 5, 268, 211}}) {
        g.grid.resize(s.width, 1500);
        // The table's numbers hold for the viewport, not the widget, so a frame or scroll bar that
        // took width would make them meaningless.
        ASSERT_EQ(g.grid.viewport()->width(), s.width);
        EXPECT_EQ(g.grid.visibleCountX(), s.columns) << s.width;
        EXPECT_EQ(g.grid.countX(), s.columns) << s.width;
        EXPECT_EQ(g.grid.tileWidth(), s.cardWidth) << s.width;
        EXPECT_EQ(g.grid.tileHeight(), s.cardHeight) << s.width;
    }
    // Without a width the count stays; shrinking goes back down the table.
    EXPECT_EQ(g.grid.resolvedColumnCountForViewportWidth(0), 5);
    // The count depends on the columns already there as well as on the width, so the way down is
    // checked on its own: from 5 columns, 1000 px gives 3 again.
    g.grid.resize(1000, 1500);
    EXPECT_EQ(g.grid.visibleCountX(), 3);
    g.grid.resize(600, 1500);
    EXPECT_EQ(g.grid.visibleCountX(), 2);

    // Narrow viewports: one column, never narrower than 200 px.
    g.grid.resize(300, 1500);
    EXPECT_EQ(g.grid.visibleCountX(), 1);
    EXPECT_EQ(QSize(g.grid.tileWidth(), g.grid.tileHeight()), QSize(280, 218));
    // At 200 px the margins would leave 180 px for the card. The lower limit holds it at 200, so
    // the content becomes wider than the viewport.
    g.grid.resize(200, 1500);
    EXPECT_EQ(g.grid.visibleCountX(), 1);
    EXPECT_EQ(QSize(g.grid.tileWidth(), g.grid.tileHeight()), QSize(200, 173));
    EXPECT_GT(g.grid.contentWidget()->width(), g.grid.viewport()->width());
}

TEST(QuickStartGrid, HeadersSpanTheRowAndPlaceholdersFillTheCells)
{
    Grid g(800); // three columns
    g.lib.add({"Cats", "a.json", "a", "Cats", "about a", ""});
    g.lib.add({"Cats", "b.json", "b", "Cats", "", ""});
    g.lib.add({"Cats", "c.json", "c", "Cats", "", ""});
    g.attach();
    ASSERT_EQ(g.grid.countX(), 3);
    ASSERT_EQ(g.grid.countY(), 2);

    // One header and three prompts: six cells, so two placeholders follow.
    const QList<QuickStartTileWidget*> tiles = g.grid.tiles();
    ASSERT_EQ(tiles.size(), 5);
    // The label sits inside a header widget, and that parent is the layout's item. Asking for the
    // cell of the label itself would give (-1, -1).
    QLabel* header = g.grid.contentWidget()->findChild<QLabel*>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), "Cats");
    EXPECT_EQ(g.cell(header->parentWidget()), QPoint(0, 0));
    int row, column, rowSpan, columnSpan;
    g.grid.gridLayout()->getItemPosition(g.grid.gridLayout()->indexOf(header->parentWidget()), &row, &column, &rowSpan,
                                         &columnSpan);
    EXPECT_EQ(columnSpan, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.cell(tiles[i]), QPoint(i, 1));
        EXPECT_TRUE(tiles[i]->isEnabled());
        EXPECT_EQ(tiles[i]->size(), QSize(253, 203));
    }
    EXPECT_EQ(tiles[0]->title(), "a");
    EXPECT_EQ(tiles[0]->description(), "about a");
    // A header counts as one entry although it spans the row: 1 header + 3 prompts + 2
    // placeholders = 6, which is 3 columns times 2 rows. The card row is full, so the placeholders
    // start at column 0 of row 2.
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(g.cell(tiles[i]), QPoint(i - 3, 2));
        EXPECT_FALSE(tiles[i]->isEnabled());
        EXPECT_TRUE(tiles[i]->title().isEmpty());
        EXPECT_TRUE(tiles[i]->seed().isEmpty());
        EXPECT_FALSE(tiles[i]->editingEnabled());
    }

    // A second category closes the unfinished card row.
    g.lib.add({"Dogs", "d.json", "d", "Dogs <b>&amp;</b> co", "", ""}); // markup is shown as written
    // With b and c gone the entries are two headers, two prompts and two placeholders, six again.
    // Cats takes row 0 and a takes row 1, whose other two cells stay empty. Dogs then starts on
    // row 2, and d shares row 3 with both placeholders.
    QDir(g.lib.root()).remove("Cats/b.json");
    QDir(g.lib.root()).remove("Cats/c.json");
    g.lib.load();
    // This finds every QLabel under the content, not just the headers, so the check for literal
    // markup covers all of them.
    QList<QLabel*> headers = g.grid.contentWidget()->findChildren<QLabel*>();
    ASSERT_EQ(g.grid.tiles().size(), 4);
    for (QLabel* label : headers)
        EXPECT_EQ(shownText(label), label->text());
    EXPECT_EQ(g.cell(g.tile("a")), QPoint(0, 1));
    EXPECT_EQ(g.cell(g.tile("d")), QPoint(0, 3));
    EXPECT_EQ(g.cell(g.grid.tiles()[2]), QPoint(1, 3));
    EXPECT_EQ(g.cell(g.grid.tiles()[3]), QPoint(2, 3));
}

// Follows one card through viewing, editor and viewing mode again. The seed is read once at the
// start, and each signal is compared with it, which also shows that the seed survives the mode
// change.
TEST(QuickStartGrid, ViewingAndEditorModesRouteTheCardsRequestsWithTheSeed)
{
    Grid g(800);
    const QString path = g.lib.add({"Cats", "a.json", "a", "Cats", "", ""});
    g.attach();
    QuickStartTileWidget* card = g.tile("a");
    ASSERT_TRUE(card);
    const QString seed = card->seed();
    ASSERT_FALSE(seed.isEmpty());
    EXPECT_FALSE(card->editingEnabled());
    EXPECT_FALSE(card->editButton()->isVisibleTo(card));

    QSignalSpy open(&g.grid, &QuickStartGridWidget::openSnippetRequested);
    QTest::mouseClick(card->thumbnailLabel(), Qt::LeftButton);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), seed);

    // Outside editor mode the add request is ignored.
    QSignalSpy import(&g.grid, &QuickStartGridWidget::importNewQuickStartPromptRequested);
    // The slot is called directly because viewing mode has no add card to click.
    g.grid.onAddTileRequested();
    EXPECT_EQ(import.count(), 0);

    g.grid.setMode(QuickStartGridWidget::EditorMode);
    EXPECT_TRUE(g.model.editorMode());
    // tiles() leaves headers out, so index 0 is the prompt a and index 1 the add card that follows
    // it.
    QuickStartTileWidget* add = g.grid.tiles()[1];
    EXPECT_EQ(add->visualState(), QuickStartTileWidget::AddCard);
    EXPECT_EQ(add->title(), "Add Quick Start prompt");
    EXPECT_EQ(add->description(), "Choose a JSON file to copy into Quick Start");
    QTest::mouseClick(add->thumbnailLabel(), Qt::LeftButton);
    EXPECT_EQ(import.count(), 1);

    // The mode change resets the model and with it the cards, so the pointer from before must not
    // be used any more.
    card = g.tile("a");
    EXPECT_TRUE(card->editingEnabled());
    EXPECT_TRUE(card->editButton()->isVisibleTo(card));
    QSignalSpy edit(&g.grid, &QuickStartGridWidget::editSnippetRequested);
    QSignalSpy reveal(&g.grid, &QuickStartGridWidget::revealQuickStartFileRequested);
    QSignalSpy save(&g.grid, &QuickStartGridWidget::saveQuickStartCardTextRequested);
    QSignalSpy thumb(&g.grid, &QuickStartGridWidget::updateQuickStartThumbnailRequested);
    card->editButton()->click();
    card->revealButton()->click();
    card->switchToInlineEdit(QuickStartTileWidget::TitleField);
    card->titleEditor()->setText("renamed");
    card->saveNameButton()->click();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QMimeData mime;
    mime.setImageData(picture);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Qt hands a drop to the widget that accepted the drag enter, so the enter event has to come
    // first. Both events point to the same mime data, which must outlive them.
    QApplication::sendEvent(card, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &drop);

    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).toString(), seed);
    ASSERT_EQ(reveal.count(), 1);
    // Canonical paths are compared because the same file may be spelled differently, for example
    // when the temporary folder is reached through a symbolic link.
    EXPECT_EQ(QFileInfo(reveal.at(0).at(0).toString()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    ASSERT_EQ(save.count(), 1);
    // The signal carries seed, title and description together: only the title was edited, and the
    // empty description goes along unchanged.
    EXPECT_EQ(save.at(0), (QList<QVariant>{seed, "renamed", ""}));
    ASSERT_EQ(thumb.count(), 1);
    EXPECT_EQ(thumb.at(0).at(0).toString(), seed);

    // Back to viewing: no add card, no editing.
    g.grid.setMode(QuickStartGridWidget::ViewingMode);
    EXPECT_FALSE(g.model.editorMode());
    // The cell of the add card now holds a placeholder, which looks like a normal card but is
    // disabled.
    EXPECT_EQ(g.grid.tiles()[1]->visualState(), QuickStartTileWidget::NormalCard);
    EXPECT_FALSE(g.grid.tiles()[1]->isEnabled());
}

// Open edits are matched to rebuilt cards by seed. Only explicit hiding gives them up, and then
// the editors go back to the texts in the library.
TEST(QuickStartGrid, HidingAbandonsEditsButALibraryChangeOrMinimisingKeepsThem)
{
    Grid g(800);
    g.lib.add({"Cats", "a.json", "a", "Cats", "", ""});
    g.lib.add({"Cats", "c.json", "c", "Cats", "old words", ""});
    g.attach();
    g.grid.setMode(QuickStartGridWidget::EditorMode);

    // The library changes underneath edits open on two cards: each rebuilt
    // card has its own edit back.
    QuickStartTileWidget* card = g.tile("a");
    QuickStartTileWidget* other = g.tile("c");
    const QString seed = card->seed();
    const QString otherSeed = other->seed();
    card->switchToInlineEdit(QuickStartTileWidget::TitleField);
    card->titleEditor()->setText("half typ");
    other->switchToInlineEdit(QuickStartTileWidget::DescriptionField);
    other->descriptionEditor()->setText("new wor");
    g.lib.add({"Cats", "b.json", "b", "Cats", "", ""});
    // The reload delivers its result through the event loop. The spy's wait() counts only a reset
    // that arrives while it waits, so it fails if none comes within 5 seconds.
    QSignalSpy reset(&g.model, &QAbstractItemModel::modelReset);
    g.lib.multi.reloadCategoryFromDirectoryLayout(g.lib.root(), "Cats", 1, tl::SnippetLoadDepth::Full);
    ASSERT_TRUE(reset.wait(5000));
    ASSERT_TRUE(g.tile("b"));
    QuickStartTileWidget* rebuilt = g.grid.tileForSeed(seed);
    QuickStartTileWidget* otherRebuilt = g.grid.tileForSeed(otherSeed);
    ASSERT_TRUE(rebuilt);
    ASSERT_TRUE(otherRebuilt);
    // Only the addresses are compared. The old card may already be deleted, so nothing may be read
    // through card or other from here on, which is why their seeds were saved earlier.
    EXPECT_NE(rebuilt, card);
    EXPECT_EQ(rebuilt->inlineField(), QuickStartTileWidget::TitleField);
    EXPECT_EQ(rebuilt->titleEditor()->text(), "half typ");
    EXPECT_TRUE(rebuilt->titleEditor()->isVisibleTo(rebuilt));
    // The card's own title is still the stored one: the typed text lives only in the editor until
    // it is saved.
    EXPECT_EQ(rebuilt->title(), "a");
    EXPECT_EQ(otherRebuilt->inlineField(), QuickStartTileWidget::DescriptionField);
    EXPECT_EQ(otherRebuilt->descriptionEditor()->text(), "new wor");

    // Minimising the window hides the page only for a while.
    g.grid.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(rebuilt->inlineField(), QuickStartTileWidget::TitleField);
    EXPECT_EQ(rebuilt->titleEditor()->text(), "half typ");
    EXPECT_EQ(otherRebuilt->descriptionEditor()->text(), "new wor");
    g.grid.setWindowState(Qt::WindowNoState);

    // Hiding the grid closes the edits and restores the stored texts.
    g.grid.hide();
    EXPECT_EQ(rebuilt->inlineField(), QuickStartTileWidget::NoInlineField);
    EXPECT_EQ(rebuilt->titleEditor()->text(), "a");
    // isVisibleTo() tells whether the editor would show if its card did. Plain isVisible() would
    // be false for everything here, as the whole grid is hidden.
    EXPECT_FALSE(rebuilt->titleEditor()->isVisibleTo(rebuilt));
    EXPECT_EQ(otherRebuilt->inlineField(), QuickStartTileWidget::NoInlineField);
    EXPECT_EQ(otherRebuilt->descriptionEditor()->text(), "old words");
}

TEST(QuickStartGrid, WithoutModelTheContentIsTheMarginsAlone)
{
    Grid g(800);
    // This model has no collection and so no rows, and the grid fills up with placeholders. It is
    // destroyed before g, so the grid must have let go of it by the end of the test.
    QuickStartPromptModel model;
    g.grid.setModel(&model);
    EXPECT_EQ(g.grid.tiles().size(), 6); // 3 x 2 placeholders
    g.grid.setModel(nullptr);
    EXPECT_TRUE(g.grid.tiles().isEmpty());
    EXPECT_EQ(g.grid.contentWidget()->height(), 20);
    // Counts below 2 become 1.
    g.grid.setCountY(-4);
    EXPECT_EQ(g.grid.countY(), 1);
}

} // namespace quick_start_grid_widget_test
