#pragma once

#include "tl/image/pixel.h"

#include <QRect>

#include <cstdint>

namespace vireo {

// One fader of the colour panel: its integer value and its "x8" toggle.
struct display_fader
{
    int value = 0;
    bool x8 = false;
};

// The colour panel's preview adjustments as factors, worked out once per pass.
struct display_adjustments
{
    bool on = false;
    float chroma = 1.f;     // k: distance from the mean grey is multiplied by it
    float luminance = 0.f;  // o: added to the mean grey
    float contrast = 1.f;   // F: distance from 0.5 is multiplied by it

    // From the faders' integer values and their "x8" toggles; `eye` switches
    // the adjustments on. Negative chroma values are never multiplied.
    static display_adjustments from_faders(display_fader contrast, display_fader chroma, display_fader luminance,
                                           bool eye);
};

// Everything one pass over a display buffer reads besides the input image.
struct display_pass
{
    QRect visible;                // image pixels covered, inclusive bounds
    float scale = 1.f;            // image pixels per buffer pixel
    float offset_x = 0.f;         // image position of buffer pixel (0, 0)
    float offset_y = 0.f;
    tl::pixel_argb background = tl::pixel_argb::from_rgba(32, 32, 32);
    tl::image_access<const tl::pixel_argb> markings; // composited when pixels is set
    std::uint32_t const* table = nullptr;            // 2^24 entries, 0xAARRGGBB; none: colours as they are
    bool hatching = false;
    int hatch_period = 3;          // buffer pixels per stripe
    display_adjustments adjust;
};

// Computes the buffer pixels of band (inclusive buffer coordinates) from the
// input: resampling, markings, colour adjustments, hatching of clipped
// colours and the display colour table. Pixels outside the image are the
// opaque background. Bands may run on any thread; they write only their rows.
// Bands per display or table pass: four per worker, so a worker that the
// system holds up leaves only a small band for the others to wait on.
int display_band_count();

void compose_display_band(tl::image_access<const tl::pixel_argb> input, tl::image_access<tl::pixel_argb> out,
                          QRect band, display_pass const& pass);

// The per-pixel code runs as built for processors with AVX2 where there is
// AVX2 (the same results); on: the plain build everywhere (tests).
void display_rows_baseline_only(bool on);

} // namespace vireo
