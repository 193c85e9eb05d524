#pragma once

#include "tl/widgets/layout_property.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

namespace tl {
namespace qt {

class layout;

// A grid position, ordered row-major (row first, then column).
struct cell_position
{
    std::int32_t column = 0;
    std::int32_t row = 0;

    std::int64_t key() const { return std::int64_t(row) * (std::int64_t(1) << 32) + column; }
    bool operator<(cell_position const& o) const { return key() < o.key(); }
    bool operator==(cell_position const& o) const { return column == o.column && row == o.row; }
};

// One cell of the grid: a content widget, its margins, paddings, fixed size,
// spans and offset, and a background widget laid out behind the content.
// Copied by value into the layout. Widgets are guarded: a destroyed widget
// leaves an empty cell behind, never a dangling pointer.
class cell : public QLayoutItem
{
public:
    cell();
    explicit cell(QWidget* widget);
    cell(cell const&) = default;
    cell& operator=(cell const&) = default;
    ~cell() override;

    bool spanned = false;
    QPointer<QWidget> content;    // the content widget
    QPointer<QWidget> background_widget;
    float margins[4] = {-1, -1, -1, -1}; // left, right, top, bottom; below 0: unset
    float paddings[4] = {0, 0, 0, 0};    // left, right, top, bottom
    float width = -1;
    float height = -1;
    std::int32_t row_span = 1;
    std::int32_t column_span = 1;
    std::int32_t column_width = -1;
    std::int32_t row_height = -1;
    std::int32_t cell_column_width = 0;
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    bool newline = false;
    std::int32_t row = 0;
    std::int32_t column = 0;
    qt::layout* owner = nullptr;

    // The background widget, made on first use.
    QWidget* background();
    void margin(float v);
    void padding(float v);

    // Change the width of the cell's column and/or the height of its row in
    // its layout and force a layout pass. The float has no effect.
    void resize_column(int width, float = 0);
    void resize_row(int height, float = 0);
    void resize_row_column(int width, int height, float = 0);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(QRect const&) override;
    QRect geometry() const override;
    bool isEmpty() const override;
    QWidget* widget() override;
};

// A cell held by a layout, found again by its layout and position; it reads
// as null once the layout is gone or the position holds another cell.
struct cell_ref
{
    QPointer<layout> owner;
    cell_position position;
    QWidget* expected_widget = nullptr; // when set, the cell must still hold it

    cell* get() const;
    explicit operator bool() const { return get() != nullptr; }
};

// The toolkit's grid layout: cells on columns and rows of fixed pixels or an
// equal share of what the fixed ones leave, placed by a running cursor or at
// explicit positions. Use add(); Qt's addWidget is refused.
class layout : public QLayout
{
public:
    explicit layout(QWidget* parent, int line_length = 1, bool vertical = false);
    explicit layout(int line_length = 1, bool vertical = false);
    ~layout() override;

    std::map<cell_position, cell> cells;
    std::vector<std::int32_t> row_heights;   // 0: an equal share of the free height
    std::vector<std::int32_t> column_widths; // 0: an equal share of the free width
    std::int32_t last_column = 0;
    std::int32_t last_row = 0;
    std::int32_t cursor_column = 0;
    std::int32_t cursor_row = 0;
    int last_parent_width = -1;
    int last_parent_height = -1;
    int repeat_count = 0;
    bool vertical = false;
    std::int32_t line_length = 1;

    // Content widget -> the cell that holds it. Entries leave with their
    // widget or layout.
    static std::map<QWidget*, cell_ref> widgets_in_cells;
    // The cell of the button clicked last (see the button form of add()).
    static cell_ref current_cell;
    static cell* cell_of(QWidget* widget);

    cell* add_(cell c);
    cell* add_(cell c, unsigned column, unsigned row, bool no_recalc);
    void recalc_spannings();
    cell* cell_at(cell_position position);

    // Adds a widget with property lists (tl::qt::property keys), placed at the cursor.
    template <typename T, typename... Lists, typename = std::enable_if_t<std::is_base_of<QWidget, T>::value && all_property_lists<Lists...>::value>>
    T* add(T* widget, Lists&&... lists)
    {
        cell c(widget);
        apply_properties(c, join_property_lists(std::forward<Lists>(lists)...));
        add_(c);
        return widget;
    }
    // Adds a sub-layout inside a plain container widget.
    template <typename... Lists, typename = std::enable_if_t<all_property_lists<Lists...>::value>>
    QWidget* add(QLayout* sub_layout, Lists&&... lists)
    {
        return add(container_for(sub_layout), std::forward<Lists>(lists)...);
    }
    // Adds a button; a click first sets current_cell to its cell, then runs on_click.
    template <typename T, typename... Lists, typename = std::enable_if_t<std::is_base_of<QAbstractButton, T>::value && all_property_lists<Lists...>::value>>
    T* add(T* button, std::function<void()> const& on_click, Lists&&... lists)
    {
        cell c(button);
        apply_properties(c, join_property_lists(std::forward<Lists>(lists)...));
        cell* placed = add_(c);
        connect_click(button, placed, on_click);
        return button;
    }
    // Explicit placement without properties.
    QWidget* add(QWidget* widget, unsigned column, unsigned row);

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(QRect const& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;

private:
    void advance_cursor();
    bool occupied(cell_position p) const;
    void grow_to(std::int32_t column, std::int32_t row);
    cell* store(cell const& c, cell_position p);
    void adopt(QWidget* widget);
    // Lays out one cell; returns the width of its area.
    float place(cell& c, float x, float y, float column_share, float row_share);
    QWidget* container_for(QLayout* sub_layout);
    void connect_click(QAbstractButton* button, cell* placed, std::function<void()> const& on_click);
    void forget(QWidget* widget);
    void retire_background(cell const& old, cell const& replacement);

    std::set<QWidget*> hooked_;
    std::vector<QPointer<QWidget>> unparented_backgrounds_;
};

} // namespace qt
} // namespace tl
