#pragma once

// The artificial shadow's kernels (the owners are members of the image
// containers). Both kernels run the same steps; their row bodies differ only
// in vector width and give the same bytes: every rounding truncates.

#include "tl/image/image_unified.h"

#include <cstdint>

namespace tl {

// Row bodies over n pixels or bytes.
struct shadow_bodies
{
    // dst[i] = alpha of src[i]
    void (*alpha)(pixel_argb const* src, std::uint8_t* dst, int n);
    // v = min(trunc(v x strength), 255)
    void (*strength)(std::uint8_t* v, int n, float strength);
    // m = max(m - cut, 0)
    void (*combine)(std::uint8_t* m, std::uint8_t const* cut, int n);
    // B, G, R = byte x A / 255 (truncated), A = min(A + m, 255)
    void (*apply)(pixel_argb* p, std::uint8_t const* m, int n);
};

shadow_bodies const& shadow_bodies_sse2();
shadow_bodies const& shadow_bodies_avx2();

void shadow_artificial_sse2(image_access<pixel_argb> image, float strength, float shadow_blur, float cutout_blur,
                            float cutout_offset, float cutout_spread,
                            image_unified<image_simple<1, unsigned char>>& mask);
void shadow_artificial_avx2(image_access<pixel_argb> image, float strength, float shadow_blur, float cutout_blur,
                            float cutout_offset, float cutout_spread,
                            image_unified<image_simple<1, unsigned char>>& mask);

} // namespace tl
