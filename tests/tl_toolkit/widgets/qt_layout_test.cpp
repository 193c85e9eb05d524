/*
 * Checks how the cell layout assigns positions, divides space, applies properties and cleans up
 * after itself. Most tests add labels to the grid fixture, run a pass by hand and compare widget
 * geometry with numbers worked out from the host size. The layout keeps static state, a map from
 * widgets to cells and a current cell, which outlives any single layout. The later tests therefore
 * delete layouts and widgets and check that no entry is left behind.
 */
#include "tl/widgets/qt_layout.h"
#include "wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace p = tl::qt::property;
using tl::qt::cell_position;

// Named, not anonymous: test sources are compiled together in batches.
namespace qt_layout_test {

// A host widget of a fixed size with a layout installed; pass() runs one
// layout pass at the host's size.
struct grid
{
    explicit grid(int line_length = 1, bool vertical = false, QSize size = {300, 100})
    {
        host.resize(size);
        l = new tl::qt::layout(line_length, vertical);
        host.setLayout(l);
    }
    // The label has no parent until add() hands it to the host, which then deletes it.
    QLabel* label() { return new QLabel("x"); }
    // Calling setGeometry() directly needs neither a shown window nor an event loop.
    void pass() { l->setGeometry(host.rect()); }
    // Yields {-1, -1} for a widget that has no cell, which no placed widget can match.
    cell_position at(QWidget* w) const
    {
        auto* c = tl::qt::layout::cell_of(w);
        return c ? cell_position{c->column, c->row} : cell_position{-1, -1};
    }

    QWidget host;
    tl::qt::layout* l = nullptr;
};


TEST(qt_layout, automatic_placement)
{
    struct
    {
        // Cells in a line before the next one starts; 0 never wraps.
        int line_length;
        // When set, a line is a column: with length 2 the third widget goes to column 1, row 0.
        bool vertical;
        std::vector<cell_position> expected;
    } const cases[] = {
        {3, false, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
        {0, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {2, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (auto const& c : cases) {
        grid g(c.line_length, c.vertical);
        for (auto const& e : c.expected) {
            QLabel* w = g.l->add(g.label());
            EXPECT_EQ(g.at(w), e) << c.line_length << " " << c.vertical;
            EXPECT_EQ(w->parentWidget(), &g.host);
        }
    }

    grid g(0);
    // newline ends the line after its own widget, so the next one starts row 1 even though length
    // 0 would never wrap.
    g.l->add(g.label(), p::newline);
    EXPECT_EQ(g.at(g.l->add(g.label())), (cell_position{0, 1}));
}

TEST(qt_layout, spans_make_placeholders)
{
    grid g(0);
    g.l->add(g.label(), p::column_span(2));
    // The spanning widget sits in column 0 and a placeholder holds column 1. The placeholder has
    // its own index and is counted, so two labels give a count of 3, and the next label lands in
    // column 2.
    ASSERT_TRUE(g.l->cells.count({1, 0}));
    EXPECT_TRUE(g.l->cells.at({1, 0}).spanned);
    QLabel* next = g.l->add(g.label());
    EXPECT_EQ(g.at(next), (cell_position{2, 0}));
    EXPECT_EQ(g.l->count(), 3);
    EXPECT_EQ(g.l->itemAt(1), &g.l->cells.at({1, 0}));
    EXPECT_EQ(g.l->itemAt(3), nullptr);
    EXPECT_EQ(g.l->itemAt(-1), nullptr);

    // The span covers both columns: 300 wide, three equal columns of 100.
    g.pass();
    EXPECT_EQ(g.l->cells.at({0, 0}).content->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(next->geometry(), QRect(200, 0, 100, 100));
}

TEST(qt_layout, column_shares_and_fillers)
{
    grid g(0);
    QLabel* a = g.l->add(g.label(), p::column_width(100));
    QLabel* b = g.l->add(g.label());
    QLabel* c = g.l->add(g.label());
    // The columns without a width share what the sized one leaves: (300 - 100) / 2 = 100 each.
    g.pass();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(b->geometry(), QRect(100, 0, 100, 100));
    EXPECT_EQ(c->geometry(), QRect(200, 0, 100, 100));

    // A filler takes no room: column 2 starts where column 0 ends.
    grid f(0);
    QLabel* first = f.l->add(f.label());
    QLabel* third = static_cast<QLabel*>(f.l->add(f.label(), 2, 0));
    // Placing a widget at column 2 leaves a hole at column 1, and this call fills it with an empty
    // cell. The filler still counts when the width is divided, so the first column gets 300 / 3 =
    // 100 and not 150.
    f.l->recalc_spannings();
    ASSERT_TRUE(f.l->cells.count({1, 0}));
    EXPECT_TRUE(f.l->cells.at({1, 0}).isEmpty());
    f.pass();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(third->geometry().left(), 100);
}

TEST(qt_layout, fixed_width_alignment_and_paddings)
{
    struct
    {
        int margin_left, margin_right; // -1: unset
        // The host is 100 wide and the widget 50, which leaves 50 free. With both margins unset it
        // is centred at 25; a right margin alone gives 100 - 50 - 10 = 40, and a left margin alone
        // gives 10.
        int expected_x;
    } const cases[] = {{-1, -1, 25}, {-1, 10, 40}, {10, -1, 10}, {10, 10, 0}};
    for (auto const& c : cases) {
        grid g(1, false, {100, 40});
        auto* w = new QLabel("x");
        tl::qt::cell cl(w);
        cl.width = 50;
        cl.margins[0] = float(c.margin_left);
        cl.margins[1] = float(c.margin_right);
        g.l->add_(cl);
        g.pass();
        EXPECT_EQ(w->geometry(), QRect(c.expected_x, 0, 50, 40)) << c.margin_left << " " << c.margin_right;
    }

    // Stretch: unset margins act as 0; paddings shrink the widget, not the background.
    grid g(1, false, {100, 40});
    QLabel* w = g.l->add(g.label(), p::padding(5), p::offset(3, 4));
    g.pass();
    // The padding takes 5 from each side, so 100 x 40 becomes 90 x 30. The offset then moves the
    // widget without changing its size.
    EXPECT_EQ(w->geometry(), QRect(5 + 3, 5 + 4, 90, 30));
    QWidget* bg = g.l->cells.at({0, 0}).background_widget;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->geometry(), QRect(0, 0, 100, 40));
    EXPECT_EQ(bg->parentWidget(), &g.host);
}

TEST(qt_layout, margins_from_properties)
{
    grid g(0);
    auto margins_of = [&](std::vector<tl::property*> list) {
        auto* w = g.l->add(g.label(), list);
        auto* c = tl::qt::layout::cell_of(w);
        return std::vector<float>(c->margins, c->margins + 4); // left, right, top, bottom
    };
    // The cell stores left, right, top, bottom, which is not the argument order. Two arguments
    // mean vertical, then horizontal; of four, the third is the bottom.
    EXPECT_EQ(margins_of(p::margin(10)), (std::vector<float>{10, 10, 10, 10}));
    EXPECT_EQ(margins_of(p::margin(10, 5)), (std::vector<float>{5, 5, 10, 5}));
    EXPECT_EQ(margins_of(p::margin(10, 10, 15, 10)), (std::vector<float>{10, 10, 10, 15}));

    // Both entries read the key's one value, the one stored last.
    auto first = p::margin_top(3);
    auto second = p::margin_top(8);
    auto* w = g.l->add(g.label(), first, second);
    EXPECT_EQ(tl::qt::layout::cell_of(w)->margins[2], 8);

    auto* sized = g.l->add(g.label(), p::size(40, 30));
    // No pass has run here: the size property resizes the widget itself and also records both
    // sides in the cell.
    EXPECT_EQ(sized->size(), QSize(40, 30));
    EXPECT_EQ(tl::qt::layout::cell_of(sized)->width, 40);
    EXPECT_EQ(tl::qt::layout::cell_of(sized)->height, 30);

    auto* styled = g.l->add(g.label(), p::style_sheet("font-size:14px;"), p::hide, p::disable);
    EXPECT_EQ(styled->styleSheet(), "font-size:14px;");
    EXPECT_TRUE(styled->isHidden());
    EXPECT_FALSE(styled->isEnabled());
    auto* spaced = g.l->add(g.label(), p::style_sheet("color : red;"));
    EXPECT_EQ(spaced->styleSheet(), "color : red;");
}

TEST(qt_layout, repeat_guard_and_size_hints)
{
    grid g(2, false, {100, 40});
    QLabel* w = g.l->add(g.label());
    g.l->add(g.label(), p::column_width(50));
    int passes = 0;
    for (int i = 0; i < 8; ++i) {
        // Moving the label away makes a pass visible, since a pass that does its work puts it back
        // at (0, 0). Of eight calls at an unchanged size five do so, and the rest leave the label
        // where it is.
        w->move(77, 77);
        g.pass();
        passes += w->pos() != QPoint(77, 77);
    }
    EXPECT_EQ(passes, 5);
    g.host.resize(120, 40);
    w->move(77, 77);
    g.pass();
    EXPECT_EQ(w->pos(), QPoint(0, 0)) << "a new size re-arms the pass";

    // The column with a set width adds 50 to both sizes. The other column adds 20 to the hint and
    // nothing to the minimum, so the widths are 70 and 50.
    EXPECT_EQ(g.l->sizeHint(), QSize(70, 20));
    EXPECT_EQ(g.l->minimumSize(), QSize(50, 0));
}

TEST(qt_layout, resize_row_and_qt_integration)
{
    grid g(1, false, {100, 100});
    g.host.show();
    QLabel* top = g.l->add(g.label());
    QLabel* bottom = g.l->add(g.label());
    // There is no pass() in this test: the new row height has to reach the widgets through Qt's
    // event loop, hence the polling. The lower row takes the remaining 100 - 30 = 70.
    tl::qt::layout::cell_of(top)->resize_row(30);
    EXPECT_EVENTUALLY((bottom->geometry()) == (QRect(0, 30, 100, 70)), 5000);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 100, 30));
}

TEST(qt_layout, refuses_qt_add_widget_without_throwing)
{
    grid g;
    auto* w = new QLabel("x");
    // QLayout::addWidget() gives the widget its parent before it offers the item to the layout.
    // The layout takes no cell, yet the host already owns the label and will delete it.
    g.l->addWidget(w);
    EXPECT_EQ(g.l->count(), 0);
    EXPECT_EQ(w->parentWidget(), &g.host);
}

TEST(qt_layout, deleting_the_layout_keeps_widgets_and_forgets_its_cells)
{
    auto host = std::make_unique<QWidget>();
    auto* l = new tl::qt::layout(1, false);
    host->setLayout(l);
    auto* button = new QPushButton("b");
    int clicks = 0;
    l->add(button, [&] { ++clicks; });
    // The layout does not give up its cells through takeAt(), so the button must still have its
    // cell and its click handler afterwards.
    EXPECT_EQ(l->takeAt(0), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tl::qt::layout::current_cell.get(), tl::qt::layout::cell_of(button));
    ASSERT_NE(tl::qt::layout::cell_of(button), nullptr);
    // Only the layout goes; the host and button live on. The static map and current_cell would
    // otherwise keep pointing into freed cells.
    delete l;
    EXPECT_EQ(tl::qt::layout::cell_of(button), nullptr);
    EXPECT_EQ(tl::qt::layout::widgets_in_cells.count(button), 0u);
    EXPECT_FALSE(tl::qt::layout::current_cell);
    EXPECT_EQ(button->parentWidget(), host.get());
}

TEST(qt_layout, destroyed_widget_leaves_no_entry)
{
    grid g;
    QLabel* w = g.l->add(g.label());
    delete w;
    // The deleted pointer serves only as a key to look up and is not dereferenced.
    EXPECT_EQ(tl::qt::layout::widgets_in_cells.count(w), 0u);
    g.pass(); // the empty cell is skipped
    EXPECT_EQ(g.l->count(), 0);
}

TEST(qt_layout, backgrounds_are_reused_across_recalculations)
{
    grid g(3, false, {300, 100});
    g.l->add(g.label(), p::column_span(2));
    g.l->add(g.label());
    g.l->add(g.label(), p::row_span(2));
    g.pass();
    // Taken after the first pass, so the count includes the background widgets which that pass
    // made.
    int const children = g.host.findChildren<QWidget*>().size();
    for (int i = 0; i < 5; ++i) {
        g.l->recalc_spannings();
        // The changing width keeps the repeat guard from swallowing the passes.
        g.host.resize(300 + i, 100);
        g.pass();
    }
    // A widget given to deleteLater() stays a child until its event is delivered. No event loop
    // runs here, so the events are sent by hand before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g.host.findChildren<QWidget*>().size(), children);
}

} // namespace qt_layout_test
