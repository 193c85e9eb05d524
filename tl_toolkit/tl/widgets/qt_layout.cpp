/*
 * Implements a grid QLayout that keeps its cells by position and does its own geometry. Adding a
 * widget stores its cell, and recalc_spannings() puts placeholders under spans and empty fillers
 * in free positions. Column and row sizes live in two vectors, where 0 means an equal share of the
 * leftover space; setGeometry() works out the shares and place() positions each cell's content and
 * background. Changing a size through a cell updates the vectors and nudges the window into a new
 * pass.
 */
#include "tl/widgets/qt_layout.h"

#include <QWidget>

#include <algorithm>

namespace tl {
namespace qt {

// Keyed by raw widget pointers across layouts, so an entry must go when its widget or layout dies;
// forget() and the destructor do that.
std::map<QWidget*, cell_ref> layout::widgets_in_cells;
cell_ref layout::current_cell;

// ---- cell ----

cell::cell() = default;

cell::cell(QWidget* widget) : content(widget) {}

cell::~cell() = default;

QWidget* cell::background()
{
    if (!background_widget) {
        QWidget* parent = owner ? owner->parentWidget() : nullptr;
        // Without a parent yet it is adopted by the next layout pass.
        background_widget = new QWidget(parent);
    }
    return background_widget;
}

// place() reads entries 0 and 1 as the two sides of the horizontal axis and 2 and 3 as those of
// the vertical one. Negative margins act as alignment for contents of fixed size.
void cell::margin(float v)
{
    std::fill(std::begin(margins), std::end(margins), v);
}

void cell::padding(float v)
{
    std::fill(std::begin(paddings), std::end(paddings), v);
}

namespace {

// Makes Qt run a new layout pass over the whole window.
void nudge(layout* owner)
{
    QWidget* parent = owner ? owner->parentWidget() : nullptr;
    if (!parent)
        return;
    QWidget* top = parent->window();
    QSize const s = top->size();
    // Resizing to the same size would be no change for Qt, so the height goes up by one pixel and
    // back.
    top->resize(s.width(), s.height() + 1);
    top->resize(s);
}

std::int32_t& entry(std::vector<std::int32_t>& v, int index, std::int32_t last)
{
    // A negative index means the column or row of the last added cell. New entries are 0, an equal
    // share.
    int i = index < 0 ? last : index;
    if (int(v.size()) < i + 1)
        v.resize(size_t(i) + 1, 0);
    return v[size_t(i)];
}

} // namespace

void cell::resize_column(int w, float)
{
    if (!owner)
        return;
    auto& value = entry(owner->column_widths, column, owner->last_column);
    // An unchanged width skips the nudge. A new one is stored before it, because the nudge can run
    // the layout at once.
    if (value == w)
        return;
    value = w;
    nudge(owner);
}

void cell::resize_row(int h, float)
{
    if (!owner)
        return;
    auto& value = entry(owner->row_heights, row, owner->last_row);
    if (value == h)
        return;
    value = h;
    nudge(owner);
    if (QWidget* parent = owner->parentWidget())
        parent->window()->repaint();
}

void cell::resize_row_column(int w, int h, float)
{
    if (!owner)
        return;
    auto& cw = entry(owner->column_widths, column, owner->last_column);
    auto& rh = entry(owner->row_heights, row, owner->last_row);
    if (cw == w && rh == h)
        return;
    cw = w;
    rh = h;
    nudge(owner);
}

// Qt's questions to an item get constant answers, because sizes come from the layout's vectors;
// setGeometry() ignores its rectangle since place() moves the content.
QSize cell::sizeHint() const { return {100, 100}; }
QSize cell::minimumSize() const { return {100, 100}; }
QSize cell::maximumSize() const { return {100, 100}; }
Qt::Orientations cell::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }
void cell::setGeometry(QRect const&) {}
QRect cell::geometry() const { return {0, 0, 100, 100}; }
bool cell::isEmpty() const { return spanned ? false : content.isNull(); }
QWidget* cell::widget() { return content; }

cell* cell_ref::get() const
{
    if (!owner)
        return nullptr;
    // The cell is looked up at each call rather than kept as a pointer, and a cell that now holds
    // another widget gives null.
    cell* c = owner->cell_at(position);
    if (c && expected_widget && c->content != expected_widget)
        return nullptr;
    return c;
}

// ---- layout ----

layout::layout(QWidget* parent, int length, bool vert) : QLayout(parent), vertical(vert), line_length(length)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

layout::layout(int length, bool vert) : layout(nullptr, length, vert) {}

layout::~layout()
{
    for (auto it = widgets_in_cells.begin(); it != widgets_in_cells.end();)
        it = (it->second.owner == this) ? widgets_in_cells.erase(it) : std::next(it);
    if (current_cell.owner == this)
        current_cell = {};
    // Backgrounds that never got a parent have no Qt owner and would leak; adopted ones belong to
    // their parent.
    for (auto& b : unparented_backgrounds_)
        if (b && !b->parent())
            delete b.data();
}

cell* layout::cell_of(QWidget* widget)
{
    auto it = widgets_in_cells.find(widget);
    return it == widgets_in_cells.end() ? nullptr : it->second.get();
}

cell* layout::cell_at(cell_position position)
{
    auto it = cells.find(position);
    return it == cells.end() ? nullptr : &it->second;
}

void layout::advance_cursor()
{
    // With a line_length of 3, column 2 of row 0 is followed by column 0 of row 1. A line_length
    // of 0 never wraps.
    if (!vertical) {
        cursor_column += 1;
        if (line_length != 0 && cursor_column >= line_length) {
            cursor_row += 1;
            cursor_column = 0;
        }
    } else {
        cursor_row += 1;
        if (line_length != 0 && cursor_row >= line_length) {
            cursor_column += 1;
            cursor_row = 0;
        }
    }
}

bool layout::occupied(cell_position p) const
{
    auto it = cells.find(p);
    // Fillers do not count as occupied, so later cells can replace them, and neither does a cell
    // whose widget has been deleted.
    return it != cells.end() && (it->second.spanned || it->second.content);
}

void layout::grow_to(std::int32_t column, std::int32_t row)
{
    if (int(column_widths.size()) < column + 1)
        column_widths.resize(size_t(column) + 1, 0);
    if (int(row_heights.size()) < row + 1)
        row_heights.resize(size_t(row) + 1, 0);
}

void layout::adopt(QWidget* widget)
{
    QWidget* parent = parentWidget();
    if (!widget || !parent || widget->parentWidget() == parent)
        return;
    // Read before setParent(), which hides the widget. Only a widget hidden on purpose stays
    // hidden; one merely not shown yet is shown.
    bool const hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    widget->setParent(parent);
    if (!hidden)
        widget->show();
}

void layout::retire_background(cell const& old, cell const& replacement)
{
    // A replaced cell's background is not shown any more; placeholders share none.
    if (old.background_widget && old.background_widget != replacement.background_widget)
        old.background_widget->deleteLater();
}

void layout::forget(QWidget* widget)
{
    auto it = widgets_in_cells.find(widget);
    // The widget may have moved to another layout, whose entry must stay.
    if (it != widgets_in_cells.end() && it->second.owner == this)
        widgets_in_cells.erase(it);
    hooked_.erase(widget);
}

cell* layout::store(cell const& c, cell_position p)
{
    auto it = cells.find(p);
    if (it != cells.end()) {
        retire_background(it->second, c);
        if (it->second.content && it->second.content != c.content)
            forget(it->second.content);
        it->second = c;
    } else {
        it = cells.emplace(p, c).first;
    }
    cell& stored = it->second;
    stored.owner = this;
    stored.column = p.column;
    stored.row = p.row;
    if (stored.background_widget && !stored.background_widget->parent()) {
        if (parentWidget())
            stored.background_widget->setParent(parentWidget());
        else
            unparented_backgrounds_.push_back(stored.background_widget);
    }
    if (QWidget* w = stored.content) {
        widgets_in_cells[w] = cell_ref{this, p, w};
        // Connects once per widget. When destroyed arrives, the widget part is already gone, so
        // forget() uses w only as a key.
        if (hooked_.insert(w).second)
            connect(w, &QObject::destroyed, this, [this, w] { forget(w); });
    }
    return &stored;
}

cell* layout::add_(cell c)
{
    adopt(c.content);
    c.owner = this;
    while (occupied({cursor_column, cursor_row}))
        advance_cursor();
    cell_position const at{cursor_column, cursor_row};
    store(c, at);
    recalc_spannings();
    last_column = at.column;
    last_row = at.row;
    grow_to(last_column, last_row);
    if (c.column_width > 0)
        column_widths[size_t(last_column)] = c.column_width;
    if (c.row_height > 0)
        row_heights[size_t(last_row)] = c.row_height;
    if (c.newline) {
        if (!vertical) {
            cursor_row += 1;
            cursor_column = 0;
        } else {
            cursor_column += 1;
            cursor_row = 0;
        }
    } else {
        advance_cursor();
    }
    while (occupied({cursor_column, cursor_row}))
        advance_cursor();
    return cell_at(at);
}

// Leaves the cursor alone and does not read the cell's column_width, row_height or newline. With
// no_recalc set, the caller must run recalc_spannings() once its cells are in.
cell* layout::add_(cell c, unsigned column, unsigned row, bool no_recalc)
{
    adopt(c.content);
    cell_position const at{std::int32_t(column), std::int32_t(row)};
    store(c, at);
    if (!no_recalc)
        recalc_spannings();
    grow_to(at.column, at.row);
    last_column = at.column;
    last_row = at.row;
    return cell_at(at);
}

void layout::recalc_spannings()
{
    // Runs until nothing changes: placeholders under every span, then an
    // empty filler at every free position of the grid. Existing placeholders
    // and fillers are kept, so their background widgets are reused.
    for (bool changed = true; changed;) {
        changed = false;
        // Collected first, since store() inserts into the map being walked. A 2 by 2 span at
        // column 1, row 0 covers (2,0), (1,1) and (2,1).
        std::vector<cell_position> covered;
        for (auto const& [p, c] : cells) {
            if (c.spanned || c.column_span < 1 || c.row_span < 1)
                continue;
            for (int dc = 0; dc < c.column_span; ++dc)
                for (int dr = 0; dr < c.row_span; ++dr)
                    if (dc || dr)
                        covered.push_back({p.column + dc, p.row + dr});
        }
        for (auto const& p : covered) {
            cell* there = cell_at(p);
            if (there && there->spanned)
                continue;
            cell placeholder;
            placeholder.spanned = true;
            // A cell with content under a span is replaced too, which takes its widget out of the
            // registry. grow_to() then widens the grid for the filler step below.
            store(placeholder, p);
            grow_to(p.column, p.row);
            changed = true;
        }
        for (std::int32_t col = 0; col < std::int32_t(column_widths.size()); ++col)
            for (std::int32_t r = 0; r < std::int32_t(row_heights.size()); ++r)
                if (!cell_at({col, r})) {
                    store(cell(), {col, r});
                    changed = true;
                }
    }
}

QWidget* layout::add(QWidget* widget, unsigned column, unsigned row)
{
    add_(cell(widget), column, row, false);
    return widget;
}

QWidget* layout::container_for(QLayout* sub_layout)
{
    auto* container = new QWidget;
    container->setLayout(sub_layout);
    return container;
}

void layout::connect_click(QAbstractButton* button, cell* placed, std::function<void()> const& on_click)
{
    if (!on_click || !placed)
        return;
    // Position and button are captured instead of the cell pointer, so current_cell resolves to
    // null once the cell holds another widget. It is set before on_click runs, so the callback can
    // ask which cell was clicked.
    cell_position const at{placed->column, placed->row};
    connect(button, &QAbstractButton::clicked, this, [this, at, button, on_click] {
        current_cell = cell_ref{this, at, button};
        on_click();
    });
}

void layout::addItem(QLayoutItem* item)
{
    // Qt's addWidget ends here; an exception must not cross Qt's frames.
    qWarning("tl::qt::layout: This layout works different. Use add() instead.");
    delete item;
}

Qt::Orientations layout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

// Shared columns and rows count 0 here but 20 in sizeHint(): widths {100, 0, 0} give 100 and 140.
QSize layout::minimumSize() const
{
    int w = 0, h = 0;
    for (auto v : column_widths)
        w += v;
    for (auto v : row_heights)
        h += v;
    return {w, h};
}

QSize layout::sizeHint() const
{
    int w = 0, h = 0;
    for (auto v : column_widths)
        w += v ? v : 20;
    for (auto v : row_heights)
        h += v ? v : 20;
    return {w, h};
}

// Must count the same cells as itemAt() walks, as Qt iterates by index; fillers are left out of
// both.
int layout::count() const
{
    return int(std::count_if(cells.begin(), cells.end(), [](auto const& e) { return e.second.spanned || e.second.content; }));
}

QLayoutItem* layout::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (auto const& e : cells) {
        if (!(e.second.spanned || e.second.content))
            continue;
        if (index-- == 0)
            return const_cast<cell*>(&e.second);
    }
    return nullptr;
}

QLayoutItem* layout::takeAt(int)
{
    return nullptr;
}

float layout::place(cell& c, float x, float y, float column_share, float row_share)
{
    QWidget* parent = parentWidget();
    auto col_w = [&](size_t i) { return column_widths[i] == 0 ? column_share : float(column_widths[i]); };
    auto row_h = [&](size_t i) { return row_heights[i] == 0 ? row_share : float(row_heights[i]); };
    float aw = 0, ah = 0;
    if (c.column_span >= 1) {
        // cell_column_width replaces the width of the cell's own column only; further spanned
        // columns add theirs, cut off at the grid's edge.
        aw = c.cell_column_width > 0 ? float(c.cell_column_width) : col_w(size_t(c.column));
        for (int k = 1; k < c.column_span && size_t(c.column + k) < column_widths.size(); ++k)
            aw += col_w(size_t(c.column + k));
    }
    if (c.row_span >= 1)
        for (int k = 0; k < c.row_span && size_t(c.row + k) < row_heights.size(); ++k)
            ah += row_h(size_t(c.row + k));

    // One axis: position and size of the content from margins, paddings and a fixed size.
    auto axis = [](float start, float area, float m1, float m2, float p1, float p2, float fixed, float& pos, float& len) {
        // A negative margin frees its side. In an area of 200 a length of 50 sits at 75 with both
        // negative, and at 140 with m1 negative and m2 10; with neither negative it sits at the
        // start and the margins are ignored.
        if (fixed > 0) {
            len = fixed;
            if (m1 < 0 && m2 < 0)
                pos = start + area / 2 - fixed / 2;
            else if (m1 < 0)
                pos = start + area - fixed - m2;
            else if (m2 < 0)
                pos = start + m1;
            else
                pos = start;
        } else {
            // An area of 200 with margins 10 and paddings 5 gives position 15 and length 170; the
            // background adds the paddings back and gets 10 and 180.
            pos = start + std::max(m1, 0.f) + p1;
            len = area - std::max(m1, 0.f) - std::max(m2, 0.f) - p1 - p2;
        }
    };
    float wx, ww, wy, wh;
    axis(x, aw, c.margins[0], c.margins[1], c.paddings[0], c.paddings[1], c.width, wx, ww);
    axis(y, ah, c.margins[2], c.margins[3], c.paddings[2], c.paddings[3], c.height, wy, wh);
    float const pl = c.paddings[0], pr = c.paddings[1], pt = c.paddings[2], pb = c.paddings[3];

    if (QWidget* w = c.content) {
        w->move(int(wx + c.offset_x), int(wy + c.offset_y));
        w->setFixedSize(std::max(0, int(ww)), std::max(0, int(wh)));
    }
    QWidget* bg = c.background_widget;
    if (!bg) {
        bg = new QWidget(parent);
        c.background_widget = bg;
    } else if (bg->parentWidget() != parent) {
        bg->setParent(parent);
    }
    bg->move(int(wx - pl), int(wy - pt));
    bg->setFixedSize(std::max(0, int(ww + pl + pr)), std::max(0, int(wh + pt + pb)));
    if (!bg->isVisible() && parent && parent->isVisible())
        bg->show();
    if (QWidget* w = c.content) {
        adopt(w);
        // The background may be newer than the content and would then cover it.
        w->raise();
    }
    return aw;
}

void layout::setGeometry(QRect const& rect)
{
    QLayout::setGeometry(rect);
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    int const W = parent->width(), H = parent->height();
    // Fixing child sizes can make Qt ask for another pass. After the pass for a new size, four
    // more at the same size run and later ones are dropped, which ends the cycle.
    if (W == last_parent_width && H == last_parent_height) {
        if (repeat_count > 3)
            return;
        ++repeat_count;
    } else {
        repeat_count = 0;
    }
    last_parent_width = W;
    last_parent_height = H;

    // Splits what fixed sizes leave among the zero entries: 500 with {100, 0, 0} gives 200 each.
    auto share = [](int total, std::vector<std::int32_t> const& sizes) {
        float free = float(total);
        int equal = 0;
        for (auto v : sizes) {
            free -= float(v);
            equal += v == 0;
        }
        return equal ? free / float(equal) : 0.f;
    };
    float const column_share = share(W, column_widths);
    float const row_share = share(H, row_heights);
    if (row_heights.empty())
        return;

    float y = 0;
    for (std::int32_t r = 0; r < std::int32_t(row_heights.size()); ++r) {
        float x = 0;
        for (std::int32_t col = 0; col < std::int32_t(column_widths.size()); ++col) {
            cell* c = cell_at({col, r});
            // The grid can have grown since the last recalc_spannings(), leaving positions without
            // a cell.
            if (!c)
                continue;
            bool const has_widget = c->content;
            // The width covers the whole span, so x is already past the placeholders that follow.
            float const aw = place(*c, x, y, column_share, row_share);
            // Fillers and placeholders take no room of their own.
            if (has_widget)
                x += aw;
        }
        y += row_heights[size_t(r)] == 0 ? row_share : float(row_heights[size_t(r)]);
    }
}

} // namespace qt
} // namespace tl
