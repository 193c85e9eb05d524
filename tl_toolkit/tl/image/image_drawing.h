#pragma once

#include "tl/image/pixel.h"

namespace tl {

// A vertex of a path or polygon.
struct point_2d
{
    int x = 0;
    int y = 0;
};

// Cohen-Sutherland clip of a segment to [-margin, right + margin] x
// [-margin, bottom + margin], in place. True when the segment lies wholly
// outside (nothing is left to draw).
bool clip_line(int& x0, int& y0, int& x1, int& y1, int right, int bottom, int margin);

// The colour composited over the destination with its alpha scaled by opacity.
pixel_argb blend_over(pixel_argb destination, pixel_argb colour, float opacity);

} // namespace tl
