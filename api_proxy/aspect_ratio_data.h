#pragma once

#include "ai_model_info.h"

namespace tl::api_proxy::internal {

// The ratio and edit-size lists the catalogue records share.
struct aspect_ratio_data_t
{
    aspect_ratio_data_t();

    QVector<aspect_ratio> ratio_list_0, ratio_list_1, ratio_list_2, ratio_list_3, ratio_list_4;
    QVector<QSize> edit_size_list_0, edit_size_list_1, edit_size_list_2, edit_size_list_3, edit_size_list_4,
        edit_size_list_5, edit_size_list_6, edit_size_list_7, edit_size_list_8, edit_size_list_9, edit_size_list_10,
        edit_size_list_11, edit_size_list_12;
};

aspect_ratio_data_t const& aspect_ratio_data();

// Every size of sides that are multiples of step, pixel count and
// width/height ratio within the inclusive bounds and no side above max_side,
// in ascending order of width, then height.
QVector<QSize> sizes_in_bounds(int step, long pixels_min, long pixels_max, aspect_ratio ratio_min,
                               aspect_ratio ratio_max, int max_side);

} // namespace tl::api_proxy::internal
