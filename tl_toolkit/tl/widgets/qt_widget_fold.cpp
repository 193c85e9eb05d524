/*
 * Builds a section as a two-column grid, button and title in row 0 and content across row 1, and
 * folds it by resizing a row in a layout. The open height is the shared state: changed_cell() and
 * each fold record it, and toggle() switches between it and the folded height. The cell to resize
 * is looked up on every use, so one that has gone reads as null and is skipped.
 */
#include "tl/widgets/qt_widget_fold.h"

#include <QLabel>
#include <QTimer>

namespace tl {
namespace qt {

// A stored height of 0 is valid (an equal share), so callers test for h >= 0 and must not take 0
// as missing.
int row_height_of(cell const* c)
{
    if (!c || !c->owner)
        return -1;
    int const r = c->row < 0 ? c->owner->last_row : c->row;
    if (r < 0 || r >= int(c->owner->row_heights.size()))
        return -1;
    return c->owner->row_heights[size_t(r)];
}

widget_fold::widget_fold(QString title, QPushButton* fold_button, double speed_, int folded)
    : button(fold_button), folded_height(folded), speed(speed_)
{
    // Installed at once so every widget added below has its parent from the start.
    grid = new qt::layout(this, 2, false);
    if (!button) {
        button = new QPushButton(QStringLiteral("fold"));
        owns_button = true;
    }
    grid->add(button, [this] { toggle(); }, property::row_height(folded_height));
    int const hint = button->sizeHint().width();
    grid->column_widths[0] = hint == 0 ? folded_height : hint - 20;

    header = new qt::layout(1, false);
    auto* header_box = new QWidget;
    header_box->setLayout(header);
    grid->add(header_box, 1, 0);
    if (!title.isEmpty())
        header->add(new QLabel(title));

    content = new qt::layout(1, false);
    grid->add(content, property::column_span(2), property::height(400), property::margin_top(0));

    for (int i = 0; i < 2; ++i)
        QTimer::singleShot(0, this, [this] { match_content_height(); });

    QWidget* top = window();
    QSize const s = top->size();
    // Growing by one pixel and going back gives the window real size changes, which a resize to
    // its present size would not.
    top->resize(s.width(), s.height() + 1);
    top->resize(s);
    top->repaint();
}

void widget_fold::changed_cell(cell* c)
{
    tracking = c && c->owner;
    tracked_cell = tracking ? cell_ref{c->owner, {c->column, c->row}, nullptr} : cell_ref{};
    int const h = row_height_of(c);
    if (h >= 0)
        open_height = h;
}

cell* widget_fold::folding_cell() const
{
    // Once tracking is on, a cell that has gone gives null; there is no fallback to the clicked
    // cell.
    if (tracking)
        return tracked_cell.get();
    cell* clicked = qt::layout::current_cell.get();
    return clicked ? qt::layout::cell_of(clicked->content) : nullptr;
}

void widget_fold::match_content_height()
{
    cell* c = folding_cell();
    cell* area = grid->cell_at({0, 1});
    int const h = row_height_of(c);
    if (!area || h < 0)
        return; // nothing to follow yet
    area->height = float(h);
}

void widget_fold::toggle()
{
    closed = !closed;
    cell* c = folding_cell();
    int new_height = open_height;
    if (closed) {
        int const h = row_height_of(c);
        // Read before the resize below, so a row of 300 folded to 25 opens at 300 again.
        if (h >= 0)
            open_height = h;
        new_height = folded_height;
        if (owns_button)
            button->setText(QStringLiteral("unfold"));
    } else if (owns_button) {
        button->setText(QStringLiteral("fold"));
    }
    if (c)
        c->resize_row(new_height);
    emit folded(!closed);
}

} // namespace qt
} // namespace tl
