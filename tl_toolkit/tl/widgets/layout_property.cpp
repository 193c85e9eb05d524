/*
 * Defines the global key objects and turns a list of them into the settings of one cell. A list
 * entry only says which key was given; its value is read back from the key object itself, so the
 * list must be applied before a key is given its next value. Entries are handled front to back, so
 * a later one overwrites what an earlier one set, and some also act at once on the cell's content
 * or background widget.
 */
#include "tl/widgets/layout_property.h"

#include "tl/widgets/qt_layout.h"
#include "tl/widgets/style_sheet.h"

#include <QWidget>

namespace tl {
namespace qt {
namespace property {
// Constructed in this order, so their ids follow it.
::tl::property_type<int, 4> margin;
::tl::property_type<int, 1> margin_top;
::tl::property_type<int, 1> margin_bottom;
::tl::property_type<int, 1> margin_left;
::tl::property_type<int, 1> margin_right;
::tl::property_type<int, 4> padding;
::tl::property_type<int, 1> padding_top;
::tl::property_type<int, 1> padding_bottom;
::tl::property_type<int, 1> padding_left;
::tl::property_type<int, 1> padding_right;
::tl::property_type<int, 1> width;
::tl::property_type<int, 1> height;
::tl::property_type<int, 2> size;
::tl::property_type<QString, 1> style_sheet;
::tl::property_type<QString, 1> background_style_sheet;
::tl::property_type<void, 1> background_disable;
::tl::property_type<int, 1> row_height;
::tl::property_type<int, 1> row_span;
::tl::property_type<int, 1> column_span;
::tl::property_type<int, 1> column_width;
::tl::property_type<void, 1> hide;
::tl::property_type<void, 1> disable;
::tl::property_type<int, 1> cell_column_width;
::tl::property_type<void, 1> newline;
::tl::property_type<int, 1> offset_x;
::tl::property_type<int, 1> offset_y;
::tl::property_type<int, 2> offset;
::tl::property_type<void, 1> widget_size;
::tl::property_type<void, 1> widget_size_as_cell_column_width;
} // namespace property

namespace {

// Slot numbers in the cell's margins and paddings: left is 0, right 1, top 2 and bottom 3, a
// different order from the one the four-value keys use.
enum side { left, right, top, bottom };

// Turns the key's order into slot order: values 1, 2, 3, 4 are stored as 4, 2, 1, 3.
void set_four(float (&into)[4], ::tl::property_type<int, 4> const& key)
{
    // The key's values are top, right, bottom, left.
    into[top] = float(key.default_value(0));
    into[right] = float(key.default_value(1));
    into[bottom] = float(key.default_value(2));
    into[left] = float(key.default_value(3));
}

} // namespace

// Order matters: margin(1, 2, 3, 4) followed by margin_left(9) leaves the left margin at 9, while
// the other way round margin overwrites it with 4.
void apply_properties(cell& c, std::vector<::tl::property*> const& list)
{
    namespace k = property;
    // A cell may have no content widget, so the branches that touch w check it first. The cell's
    // own fields are set regardless, except by the widget_size keys, which need a widget to
    // measure.
    QWidget* w = c.content;
    for (::tl::property* p : list) {
        if (p == k::margin)
            set_four(c.margins, k::margin);
        else if (p == k::margin_top)
            c.margins[top] = float(k::margin_top.default_value());
        else if (p == k::margin_bottom)
            c.margins[bottom] = float(k::margin_bottom.default_value());
        else if (p == k::margin_left)
            c.margins[left] = float(k::margin_left.default_value());
        else if (p == k::margin_right)
            c.margins[right] = float(k::margin_right.default_value());
        else if (p == k::padding)
            set_four(c.paddings, k::padding);
        else if (p == k::padding_top)
            c.paddings[top] = float(k::padding_top.default_value());
        else if (p == k::padding_bottom)
            c.paddings[bottom] = float(k::padding_bottom.default_value());
        else if (p == k::padding_left)
            c.paddings[left] = float(k::padding_left.default_value());
        else if (p == k::padding_right)
            c.paddings[right] = float(k::padding_right.default_value());
        else if (p == k::width)
            c.width = float(k::width.default_value());
        else if (p == k::height)
            c.height = float(k::height.default_value());
        else if (p == k::size) {
            c.width = float(k::size.default_value(0));
            c.height = float(k::size.default_value(1));
            // Unlike width and height, which change only the cell, size also pins the widget, so
            // it cannot grow or shrink with the layout.
            if (w)
                w->setFixedSize(k::size.default_value(0), k::size.default_value(1));
        } else if (p == k::style_sheet) {
            // Appended to the widget's present sheet as plain text, so earlier rules stay and the
            // joined text must still parse as one sheet.
            if (w)
                qt::stylesheet((w->styleSheet() + k::style_sheet.default_value()).toStdString()).apply(w);
        } else if (p == k::background_style_sheet) {
            // Goes to the cell's background widget, not to w, so it applies to a cell without
            // content too.
            QWidget* bg = c.background();
            bg->setStyleSheet(bg->styleSheet() + k::background_style_sheet.default_value());
        } else if (p == k::background_disable) {
            QWidget* bg = c.background();
            bg->setStyleSheet(bg->styleSheet() + QStringLiteral("background-color:none;background-image:none;"));
        } else if (p == k::row_height)
            c.row_height = k::row_height.default_value();
        else if (p == k::row_span)
            c.row_span = k::row_span.default_value();
        else if (p == k::column_span)
            c.column_span = k::column_span.default_value();
        else if (p == k::column_width)
            c.column_width = k::column_width.default_value();
        else if (p == k::hide) {
            if (w)
                w->hide();
        } else if (p == k::disable) {
            if (w)
                w->setEnabled(false);
        } else if (p == k::cell_column_width)
            c.cell_column_width = k::cell_column_width.default_value();
        else if (p == k::newline)
            c.newline = true;
        else if (p == k::offset_x)
            c.offset_x = k::offset_x.default_value();
        else if (p == k::offset_y)
            c.offset_y = k::offset_y.default_value();
        else if (p == k::offset) {
            c.offset_x = k::offset.default_value(0);
            c.offset_y = k::offset.default_value(1);
        } else if (p == k::widget_size || p == k::widget_size_as_cell_column_width) {
            if (w) {
                // Reads the widget's present size rather than its size hint, so a size key earlier
                // in the same list is already reflected here.
                c.width = float(w->width());
                c.height = float(w->height());
                if (p == k::widget_size_as_cell_column_width)
                    c.cell_column_width = w->width();
            }
        }
    }
}

} // namespace qt
} // namespace tl
