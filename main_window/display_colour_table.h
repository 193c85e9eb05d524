#pragma once

#include "tl/image/image_simple.h"

#include <cstdint>

namespace vireo {

// The display colour table: every 8-bit RGB colour of the current image mapped
// to the display's colours, so that the display pass needs one look-up per
// pixel instead of a colour transform. 4096 x 4097 entries of 32 bits (B, G,
// R, A); the entry of (R, G, B) is at R * 65536 + G * 256 + B; the last row
// is spare.
constexpr int icc_lut_width = 4096;
constexpr int icc_lut_height = 4097;

// Allocates the table; false (with one warning) when memory ran out, and the
// window then runs without display colour management.
bool allocate_icc_lut(tl::image_simple<4>& lut);

// Entry i becomes 0xFF000000 + i for every colour.
void neutral_icc_lut(tl::image_simple<4>& lut);

// Identity, then the image-to-display transform (a cmsHTRANSFORM of BGRA 8-bit
// on both sides) applied to the whole table in row bands on the worker pool.
// Without storage nothing happens; without a transform the table stays the
// identity and the error stream gets "apply_icc_profile No icc_profile_transform".
void update_icc_lut(tl::image_simple<4>& lut, void* transform);

// The table's entries as 0xAARRGGBB words, or null when it has no storage.
inline std::uint32_t const* icc_lut_entries(tl::image_simple<4> const& lut)
{
    return lut.count() >= std::int64_t(1) << 24 ? reinterpret_cast<std::uint32_t const*>(lut.data()) : nullptr;
}

} // namespace vireo
