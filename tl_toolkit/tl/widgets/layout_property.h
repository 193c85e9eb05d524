#pragma once

#include "tl/core/property.h"

#include <QString>

#include <type_traits>
#include <utility>
#include <vector>

namespace tl {
namespace qt {

class cell;

// The keys that set up a new cell of tl::qt::layout::add(). Value keys are
// called with their values (`margin(10, 5)`), flags stand alone (`hide`).
// The values live in the key objects and are read when add() applies them.
namespace property {
extern ::tl::property_type<int, 4> margin; // top, right, bottom, left
extern ::tl::property_type<int, 1> margin_top;
extern ::tl::property_type<int, 1> margin_bottom;
extern ::tl::property_type<int, 1> margin_left;
extern ::tl::property_type<int, 1> margin_right;
extern ::tl::property_type<int, 4> padding; // top, right, bottom, left
extern ::tl::property_type<int, 1> padding_top;
extern ::tl::property_type<int, 1> padding_bottom;
extern ::tl::property_type<int, 1> padding_left;
extern ::tl::property_type<int, 1> padding_right;
extern ::tl::property_type<int, 1> width;
extern ::tl::property_type<int, 1> height;
extern ::tl::property_type<int, 2> size;
extern ::tl::property_type<QString, 1> style_sheet;
extern ::tl::property_type<QString, 1> background_style_sheet;
extern ::tl::property_type<void, 1> background_disable;
extern ::tl::property_type<int, 1> row_height;
extern ::tl::property_type<int, 1> row_span;
extern ::tl::property_type<int, 1> column_span;
extern ::tl::property_type<int, 1> column_width;
extern ::tl::property_type<void, 1> hide;
extern ::tl::property_type<void, 1> disable;
extern ::tl::property_type<int, 1> cell_column_width;
extern ::tl::property_type<void, 1> newline;
extern ::tl::property_type<int, 1> offset_x;
extern ::tl::property_type<int, 1> offset_y;
extern ::tl::property_type<int, 2> offset;
extern ::tl::property_type<void, 1> widget_size;
extern ::tl::property_type<void, 1> widget_size_as_cell_column_width;
} // namespace property

// Applies the entries in order; unknown entries are ignored, keys whose
// target widget is missing do nothing.
void apply_properties(cell& c, std::vector<::tl::property*> const& list);

template <typename L>
struct is_property_list
    : std::integral_constant<bool, std::is_same<std::decay_t<L>, std::vector<::tl::property*>>::value ||
                                       std::is_base_of<::tl::property_type<void, 1>, std::decay_t<L>>::value>
{
};
template <typename... L>
struct all_property_lists : std::conjunction<is_property_list<L>...>
{
};

inline std::vector<::tl::property*> join_property_lists()
{
    return ::tl::make_property_vector();
}
template <typename L, typename... Rest>
std::vector<::tl::property*> join_property_lists(L&& first, Rest&&... rest)
{
    std::vector<::tl::property*> out = ::tl::_convert_to_property_vector(std::forward<L>(first));
    auto tail = join_property_lists(std::forward<Rest>(rest)...);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

} // namespace qt
} // namespace tl
