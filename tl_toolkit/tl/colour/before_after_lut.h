#pragma once

// Colour look-up tables that carry a list of colour changes (a before and an
// after colour with a weight) over to every colour.

#include "tl/colour/lut_rgba_variable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tl {

// Before blue, green, red (0..255), one unused value, after blue, green, red,
// the weight (counted only above 0) and one unused value.
struct changed_color
{
    std::array<float, 9> values{};

    float& operator[](int i) { return values[std::size_t(i)]; }
    float operator[](int i) const { return values[std::size_t(i)]; }
};

// What before_after_lut does besides placing the changes.
struct before_after_options
{
    // Off: every node is (0, 0, 0, 1).
    bool colour_matching = true;
    // The curved before colours go through mapping first.
    bool use_mapping = false;
    // Black and white, or every grey, are held where they are: no difference.
    bool anchor_black_white = false;
    bool anchor_greys = false;
};

// A 32-point difference table (after minus before, 0..255 scale): each change
// at the cell of its (curved, optionally mapped) before colour, every other
// node the box mean of the nearest changes, the box growing with the
// distance. Curves shorter than 256 entries act as the identity; a longer one
// fails the toolkit assertion. Without colour matching or changes every node
// is (0, 0, 0, 1). Each call keeps its own working tables.
lut_rgba_variable before_after_lut(std::vector<changed_color> changes,
                                   std::vector<std::uint8_t> grey_adjust_red_before,
                                   std::vector<std::uint8_t> grey_adjust_green_before,
                                   std::vector<std::uint8_t> grey_adjust_blue_before, lut_rgba_variable const& mapping,
                                   before_after_options options);

// The difference table blurred (fast: the separable blur) and added to the
// identity grid: an absolute 32-point table of levels 0..255.
lut_rgba_variable update_lut_before_after_blurred(lut_rgba_variable const& difference, float radius, bool fast);

} // namespace tl
