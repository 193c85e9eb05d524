#pragma once

#include "tl/image/pixel.h"

#include <QColor>
#include <QImage>

// Tinting: every channel of every pixel multiplied by a factor, rounded half
// away from zero and kept in 0..255, on a Format_ARGB32 copy of the image.

// Factors from the colour: channel / 255.
QImage operator*(QImage image, QColor const& colour);
// Factors for red, green, blue and alpha; above 1 brightens.
QImage operator*(QImage image, tl::pixel_argb_float const& factors);
