/*
 * Shows the rows of a QuickStartPromptModel as a scrolling grid of cards under category headers. A
 * model reset or a change of mode or grid size leads to rebuildTiles, which replaces all widgets,
 * lets relayoutTiles assign the cells and updateTileSizes compute the sizes. m_items holds headers
 * and cards in display order, m_tiles only the cards, and both are filled together. A resize keeps
 * the widgets and only works out columns and sizes anew. What the user does on a card leaves as a
 * signal of the grid, usually with the card's seed.
 */
#include "quick_start_grid_widget.h"

#include "quick_start_prompt_model.h"
#include "quick_start_tile_widget.h"

#include "tl/widgets/style_scrollbars.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QVector>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An inline edit that a rebuild must carry over to the new card.
struct OpenEdit
{
    // Finds the card again after the rebuild, as the tile itself is replaced.
    QString seed;
    QuickStartTileWidget::InlineTextField field = QuickStartTileWidget::NoInlineField;
    QString text;
    bool focused = false;
};

} // namespace

QuickStartGridWidget::QuickStartGridWidget(QWidget* parent)
    : QScrollArea(parent)
{
    // updateTileSizes sets the size of the content itself; a resizable widget would be fitted to
    // the viewport instead.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral(
        "QScrollArea { background-color: rgb(40, 40, 40); border: none; }QToolTip{border:1px solid "
        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);font-size:10px;}"));
    tl::style_scrollbars<QuickStartGridWidget>(this);

    m_content = new QWidget;
    m_content->setStyleSheet(QStringLiteral("background-color: transparent;"));
    m_grid = new QGridLayout(m_content);
    m_grid->setSpacing(10);
    m_grid->setContentsMargins(10, 10, 10, 10);
    setWidget(m_content);
}

void QuickStartGridWidget::setModel(QuickStartPromptModel* model)
{
    if (model == m_model)
        return;
    // Without this, a reset of the former model would go on rebuilding the grid.
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::modelReset, this, &QuickStartGridWidget::rebuildTiles);
    m_model = model;
    if (m_model) {
        // Set before the connection is made, so a reset it causes does not build the tiles an
        // extra time.
        m_model->setEditorMode(m_mode == EditorMode);
        connect(m_model, &QAbstractItemModel::modelReset, this, &QuickStartGridWidget::rebuildTiles);
    }
    rebuildTiles();
    updateTileSizes(true);
}

void QuickStartGridWidget::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    // Has to be stored first: setEditorMode can reset the model, which runs rebuildTiles at once,
    // and makeTile reads m_mode.
    m_mode = mode;
    if (m_model)
        m_model->setEditorMode(mode == EditorMode);
    rebuildTiles();
}

// Sets the columns and, with m_countY, the least number of cells. It lasts until
// updateTileSizes(true) next runs, which sets the column count from the viewport width.
void QuickStartGridWidget::setCountX(int count)
{
    count = std::max(1, count);
    if (count == m_countX)
        return;
    m_countX = count;
    rebuildTiles();
}

void QuickStartGridWidget::setCountY(int count)
{
    count = std::max(1, count);
    if (count == m_countY)
        return;
    m_countY = count;
    rebuildTiles();
}

// The number given is a starting point: updateTileSizes(true) keeps it only if
// resolvedColumnCountForViewportWidth agrees.
void QuickStartGridWidget::setVisibleCountX(int count)
{
    count = std::max(1, count);
    if (count == m_visibleCountX)
        return;
    m_visibleCountX = count;
    updateTileSizes(true);
}

void QuickStartGridWidget::setVisibleCountY(int count)
{
    count = std::max(1, count);
    if (count == m_visibleCountY)
        return;
    m_visibleCountY = count;
    updateTileSizes(true);
}

QuickStartTileWidget* QuickStartGridWidget::tileForSeed(const QString& seed) const
{
    // Placeholders carry an empty seed, so an empty one must not match them.
    if (seed.isEmpty())
        return nullptr;
    for (QuickStartTileWidget* tile : m_tiles) {
        if (tile->seed() == seed && tile->visualState() == QuickStartTileWidget::NormalCard)
            return tile;
    }
    return nullptr;
}

QWidget* QuickStartGridWidget::makeHeader(const QString& category)
{
    auto* header = new QWidget(m_content);
    header->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 16, 0, 6);
    layout->setSpacing(10);
    auto* label = new QLabel(category, header);
    label->setTextFormat(Qt::PlainText); // a name from a prompt file, never markup
    label->setStyleSheet(QStringLiteral("QLabel { color: rgb(148, 148, 148); font-size: 16px; font-weight: 700; }"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QFrame(header);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setStyleSheet(QStringLiteral("QFrame { color: rgb(148, 148, 148); background: rgb(148, 148, 148); }"));
    line->setFixedHeight(1);
    layout->addWidget(label);
    layout->addWidget(line);
    return header;
}

// Makes one of three cards: a placeholder for a row past the model's end, the add card, or a
// prompt card. The caller puts it into the lists and the layout.
QuickStartTileWidget* QuickStartGridWidget::makeTile(int row, int rowCount)
{
    auto* tile = new QuickStartTileWidget(m_content);
    if (row >= rowCount) {
        // A placeholder filling the grid up to its minimum number of cells.
        tile->setVisualState(QuickStartTileWidget::NormalCard);
        tile->setEditingEnabled(false);
        tile->setEditorActionButtonsVisible(false);
        tile->setTitle(QString());
        tile->setDescription(QString());
        tile->setImagePath(QString());
        tile->setJsonPath(QString());
        tile->setSeed(QString());
        tile->setEnabled(false);
        return tile;
    }
    const QModelIndex index = m_model->index(row, 0);
    tile->setTitle(index.data(QuickStartPromptModel::TitleRole).toString());
    tile->setDescription(index.data(QuickStartPromptModel::DescriptionRole).toString());
    tile->setImagePath(index.data(QuickStartPromptModel::ThumbnailDataRole).toString());
    tile->setJsonPath(index.data(QuickStartPromptModel::JsonPathRole).toString());
    tile->setSeed(index.data(QuickStartPromptModel::SeedRole).toString());

    if (index.data(QuickStartPromptModel::EntryTypeRole).toInt() == QuickStartPromptModel::AddEntry) {
        tile->setVisualState(QuickStartTileWidget::AddCard);
        tile->setEditorActionButtonsVisible(false);
        // Replaces the title and description just read from the model with fixed texts.
        tile->setTitle(tr("Add Quick Start prompt"));
        tile->setDescription(tr("Choose a JSON file to copy into Quick Start"));
        tile->setImagePath(QString());
        tile->setJsonPath(QString());
        connect(tile, &QuickStartTileWidget::addRequested, this, &QuickStartGridWidget::onAddTileRequested);
        tile->setEditingEnabled(false);
        return tile;
    }

    tile->setVisualState(QuickStartTileWidget::NormalCard);
    connect(tile, &QuickStartTileWidget::loadRequested, this,
            [this, tile] { emit openSnippetRequested(tile->seed()); });
    const bool editor = m_mode == EditorMode;
    // Connected in editor mode only. Nothing has to be disconnected later, as setMode rebuilds
    // every card.
    if (editor) {
        connect(tile, &QuickStartTileWidget::editRequested, this,
                [this, tile] { emit editSnippetRequested(tile->seed()); });
        connect(tile, &QuickStartTileWidget::revealInFileBrowserRequested, this,
                &QuickStartGridWidget::revealQuickStartFileRequested);
        connect(tile, &QuickStartTileWidget::cardTextSaveRequested, this,
                [this, tile](const QString& name, const QString& description) {
                    emit saveQuickStartCardTextRequested(tile->seed(), name, description);
                });
        connect(tile, &QuickStartTileWidget::thumbnailChangeRequested, this,
                [this, tile](const QImage& image) { emit updateQuickStartThumbnailRequested(tile->seed(), image); });
    }
    tile->setEditorActionButtonsVisible(editor);
    tile->setEditingEnabled(editor);
    return tile;
}

void QuickStartGridWidget::rebuildTiles()
{
    // Inline edits in progress survive the rebuild: the library can change
    // underneath them (another card saved, a file imported) and the text typed
    // so far must not be dropped, on any card.
    QVector<OpenEdit> open;
    QWidget* const focus = QApplication::focusWidget();
    for (QuickStartTileWidget* tile : m_tiles) {
        // A card without a seed could not be found again, so its edit is not recorded.
        if (tile->inlineField() != QuickStartTileWidget::NoInlineField && !tile->seed().isEmpty())
            open.append({tile->seed(), tile->inlineField(), tile->inlineEditorText(),
                         focus && tile->isAncestorOf(focus)});
    }

    for (auto& item : m_items) {
        if (!item.first)
            continue;
        m_grid->removeWidget(item.first);
        item.first->hide();
        // The rebuild may have been started by a signal from one of these cards, so they are
        // deleted only once control is back in the event loop. Until then they are hidden, or they
        // would show through the new ones.
        item.first->deleteLater();
    }
    m_items.clear();
    m_tiles.clear();

    if (!m_model) {
        // With no items left, this shrinks the content to an empty area.
        updateTileSizes(false);
        return;
    }

    const int rows = m_model->rowCount();
    // Header rows count as cells too. Five model rows in a grid of 3 by 2 give six cells, the last
    // one a placeholder.
    const int cells = std::max(rows, m_countX * m_countY);
    for (int i = 0; i < cells; ++i) {
        if (i < rows && m_model->index(i, 0).data(QuickStartPromptModel::EntryTypeRole).toInt() ==
                            QuickStartPromptModel::CategoryHeaderEntry) {
            QWidget* header = makeHeader(m_model->index(i, 0).data(QuickStartPromptModel::CategoryRole).toString());
            // The flag marks a header, which takes a full row in relayoutTiles and
            // updateTileSizes.
            m_items.append({header, true});
            continue;
        }
        QuickStartTileWidget* tile = makeTile(i, rows);
        m_tiles.append(tile);
        m_items.append({tile, false});
    }

    relayoutTiles();
    updateTileSizes(false);

    // Comes last, when the new cards have their place and size. An edit whose seed no longer has a
    // card is let go.
    for (const OpenEdit& edit : qAsConst(open)) {
        if (QuickStartTileWidget* tile = tileForSeed(edit.seed))
            tile->restoreInlineEdit(edit.field, edit.text, edit.focused);
    }
}

void QuickStartGridWidget::onAddTileRequested()
{
    if (m_mode == EditorMode)
        emit importNewQuickStartPromptRequested();
}

// Headers span all columns and begin a new row. With three columns, a header, four cards and
// another header land in row 0, row 1, the first cell of row 2, and row 3. An item already in the
// grid is moved to its new cell.
void QuickStartGridWidget::relayoutTiles()
{
    if (!m_grid)
        return;
    const int cols = std::max(1, m_countX);
    int row = 0;
    int column = 0;
    for (const auto& item : m_items) {
        if (!item.first)
            continue;
        if (item.second) {
            // The row before the header is only partly filled; a full one has already moved row
            // on.
            if (column != 0)
                ++row;
            m_grid->addWidget(item.first, row, 0, 1, cols);
            ++row;
            column = 0;
        } else {
            m_grid->addWidget(item.first, row, column);
            if (++column == cols) {
                column = 0;
                ++row;
            }
        }
    }
}

int QuickStartGridWidget::resolvedColumnCountForViewportWidth(int a) const
{
    const int b = std::max(1, m_visibleCountX);
    // With no usable width yet, the present count stays.
    if (a <= 0 || !m_grid)
        return b;
    const int s = m_grid->horizontalSpacing();
    const QMargins margins = m_grid->contentsMargins();
    const int l = margins.left();
    const int r = margins.right();
    // One spacing is added because n cards have only n - 1 gaps, so each card can be counted as
    // its width plus a gap.
    const int W = a + s - l - r;
    if (W < 1)
        return 1;
    // e is the fewest columns that keep cards at 360 pixels or less, f the most that keep them at
    // 200 or more, and g the count nearest to cards of 280. With spacing and margins of 10, a
    // width of 1200 gives W = 1190, e = 4, f = 5, g = 4, so n = 4. Coming from three columns, per
    // is 1160 / 3 = 386, above 292, and the change is made.
    const int e = std::max(1, (W + s + 359) / (s + 360));
    const int f = std::max(1, W / (s + 200));
    const int g = std::max(1, (W + (s + 280) / 2) / (s + 280));
    const int n = std::max(e, std::min(std::max(f, e), g));
    const int per = (a + s * (1 - b) - l - r) / b;
    // Only a card width outside 268..292 in the direction of the change moves
    // the count, so that a width near a boundary does not flip back and forth.
    if (n > b && per > 292)
        return n;
    if (n < b && per < 268)
        return n;
    return b;
}

int QuickStartGridWidget::tileWidth() const
{
    if (!viewport() || !m_grid || m_visibleCountX <= 0)
        return 200;
    const int s = m_grid->horizontalSpacing();
    const QMargins margins = m_grid->contentsMargins();
    // Shares out what margins and gaps leave. A viewport of 1000 with three columns gives 960 / 3
    // = 320. At 500 it would be 153, so the minimum of 200 applies and the content becomes wider
    // than the viewport.
    const int w =
        (viewport()->width() + s * (1 - m_visibleCountX) - margins.left() - margins.right()) / m_visibleCountX;
    return w <= 200 ? 200 : w;
}

int QuickStartGridWidget::tileHeight() const
{
    // This is 9/16 of the width less 16 pixels: a card 320 wide gets 171, and 241 with the 70
    // added below.
    const int t = (tileWidth() * 450 - 7200) / 800;
    return std::max(t, 10) + 70;
}

// Passing true lets the viewport width choose the columns; rebuildTiles passes false to keep the
// present number.
void QuickStartGridWidget::updateTileSizes(bool recomputeColumns)
{
    if (recomputeColumns && viewport()) {
        const int n = resolvedColumnCountForViewportWidth(viewport()->width());
        if (n != m_visibleCountX || n != m_countX) {
            m_visibleCountX = n;
            m_countX = n;
            // The cells depend on the column count, so the items must move before the height is
            // added up below.
            relayoutTiles();
        }
    }
    const int w = tileWidth();
    const int h = tileHeight();
    for (QuickStartTileWidget* tile : m_tiles) {
        if (tile->size() != QSize(w, h))
            tile->setFixedSize(w, h);
    }
    const int cols = std::max(1, m_countX);
    const int hs = m_grid->horizontalSpacing();
    const int vs = m_grid->verticalSpacing();
    const QMargins margins = m_grid->contentsMargins();
    // Uses m_countX, while the card width came from m_visibleCountX. If there are more columns
    // than visible ones, the content outgrows the viewport and scrolls sideways.
    const int contentWidth = cols * w + (cols - 1) * hs;
    const int headerWidth = contentWidth < 2 ? 1 : contentWidth;

    // Must break rows exactly as relayoutTiles does, or the content is too short or too tall. A
    // header of height H and four cards of 241 in three columns need 20 + H + 251 + 251, each
    // later row adding its gap of 10.
    int contentHeight = margins.top() + margins.bottom();
    int visualRows = 0;
    int column = 0;
    for (const auto& item : m_items) {
        if (!item.first)
            continue;
        if (item.second) {
            item.first->setFixedWidth(headerWidth);
            contentHeight += item.first->sizeHint().height() + (visualRows > 0 ? vs : 0);
            ++visualRows;
            column = 0;
            continue;
        }
        if (column == 0) {
            // A row's height is added once, at its first card.
            contentHeight += h + (visualRows > 0 ? vs : 0);
            ++visualRows;
        }
        column = (column + 1) % cols;
    }
    const QSize size(margins.left() + margins.right() + contentWidth, contentHeight);
    // The scroll area does not size the content, so it is resized here; the minimum keeps it from
    // being made smaller.
    m_content->setMinimumSize(size);
    m_content->resize(size);
}

void QuickStartGridWidget::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Scroll areas get this event for their viewport, so a scroll bar that appears or goes also
    // leads here.
    updateTileSizes(true);
}

void QuickStartGridWidget::hideEvent(QHideEvent* event)
{
    // A minimised window hides the page only for a while: the edits stay open.
    if (!event->spontaneous())
        for (QuickStartTileWidget* tile : m_tiles)
            tile->abandonInlineEditingIfAny();
    QScrollArea::hideEvent(event);
}
