#pragma once

#include <vector>

namespace tl {

// The mean of the middle half of the values (sorted; indices n/4 to 3n/4 - 1);
// 0 when fewer than four values leave no middle half.
float median_average(std::vector<float> values);

// What a sample outside the source reads when an image is turned.
enum class wrap_mode : int
{
    clamp = 0,      // the nearest edge pixel
    zero = 1,       // every byte 0 (transparent black for 4-byte pixels)
    white = 2,      // every byte 255 (opaque white for 4-byte pixels)
    fill_black = zero,
    fill_white = white,
};

// The vector bodies of the free rotation: automatic picks AVX2 where the
// processor and OS allow it; tests force each set to compare them.
enum class rotation_instruction_set
{
    automatic,
    sse2,
    avx2,
};
void force_rotation_instruction_set(rotation_instruction_set set);
bool rotation_uses_avx2();

} // namespace tl
