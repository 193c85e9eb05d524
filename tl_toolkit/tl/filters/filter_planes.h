#pragma once

#include "tl/core/instruction_set.h"
#include "tl/filters/filter_kernels.h"

namespace tl {

// The kernel set the filters use now (see force_filter_instruction_set).
filter_kernel_set const& filter_kernels();

// The filters on pixel planes of 1 or 4 bytes per pixel, in place: a rows
// pass into a temporary and a columns pass back, each cut into bands on the
// worker pool, under a timer of the given name.
void blur_box_plane(pixel_plane const& image, int bytes_per_pixel, int r, bool rows, bool columns, int passes,
                    char const* timer_name, filter_kernel_set const& kernels = filter_kernels());
void blur_transparent_adjacent_plane(pixel_plane const& image, int bytes_per_pixel, int r, char const* timer_name,
                                     filter_kernel_set const& kernels = filter_kernels());
void shrink_from_transparent_plane(pixel_plane const& image, int r, char const* timer_name,
                                   filter_kernel_set const& kernels = filter_kernels());

// The set a kernel named after an instruction set runs: that set where the
// processor has it, else the best one it has.
filter_kernel_set const& filter_kernels_for(filter_instruction_set set);

} // namespace tl
