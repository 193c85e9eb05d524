#pragma once

// The container-independent drawing routines behind the draw_* members,
// working on a raster of 1, 3 or 4 bytes per pixel.

#include "tl/image/image_drawing.h"
#include "tl/image/image_raster.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tl {
namespace drawing {

// How a soft stroke meets the pixels of a 4-byte image; 1- and 3-byte images
// always mix linearly.
enum class soft_blend
{
    linear, // every byte toward the colour's byte
    over,   // composited over (a colour of alpha 0 lowers only the alpha)
};

struct stroke
{
    int x0, y0, x1, y1;
    float radius;
    float hardness;
    int previous_x, previous_y;
    float previous_radius;
    float previous_hardness;
};

// The pixels of a one-pixel line, both end points included, in drawing order.
void line_pixels(int x0, int y0, int x1, int y1, std::function<void(int, int)> const& put);

// A soft stroke; colour holds the pixel's bytes in memory order.
void soft_stroke(raster const& image, std::uint8_t const* colour, soft_blend blend, stroke const& s);

// Even-odd scan-line fill: span gets the first pixel and the length of every
// run to write. Returns the number of pixels in all runs.
int fill_polygon(raster const& image, std::vector<point_2d> const& points,
                 std::function<void(std::uint8_t* first, int count)> const& span);

} // namespace drawing
} // namespace tl
