#pragma once

// Band bodies of the tone operations gamma and adjust_black_white: each
// works on the pixels of its range [begin, end) and keeps no state.

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace tl {
namespace tone {

constexpr int histogram_limit_16 = 196604;  // 3 x 65535 - 1

// One-byte pixels: every byte through the table.
inline void gamma_body_1(std::uint8_t* begin, std::uint8_t* end, const std::uint8_t* table)
{
    for (std::uint8_t* p = begin; p < end; ++p)
        *p = table[*p];
}

// B, G, R, A bytes: colour through the table, alpha kept.
inline void gamma_body_4(std::uint8_t* begin, std::uint8_t* end, const std::uint8_t* table)
{
    for (std::uint8_t* p = begin; p + 4 <= end; p += 4)
    {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    }
}

// R, G, B, A 16-bit words: colour through the low 16 bits of the table.
inline void gamma_body_16(std::uint8_t* begin, std::uint8_t* end, const std::int32_t* table)
{
    for (std::uint8_t* p = begin; p + 8 <= end; p += 8)
    {
        std::uint16_t w[3];
        std::memcpy(w, p, 6);
        for (std::uint16_t& v : w)
            v = static_cast<std::uint16_t>(table[v] & 0xFFFF);
        std::memcpy(p, w, 6);
    }
}

// One channel value mapped to [0, max]; any scale (infinite, negative or not
// a number when white is not above black) stays inside the range.
inline int level(float v, float black, float scale, int max)
{
    const float p = (v - black) * scale;
    if (!(p > 0.f))
        return 0;
    if (p >= static_cast<float>(max))
        return max;
    return static_cast<int>(p);
}

inline void level_body_8(std::uint8_t* begin, std::uint8_t* end, float black, float scale)
{
    for (std::uint8_t* p = begin; p + 4 <= end; p += 4)
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(level(p[c], black, scale, 255));
}

inline void level_body_16(std::uint8_t* begin, std::uint8_t* end, float black, float scale)
{
    for (std::uint8_t* p = begin; p + 8 <= end; p += 8)
    {
        std::uint16_t w[3];
        std::memcpy(w, p, 6);
        for (std::uint16_t& v : w)
            v = static_cast<std::uint16_t>(level(v, black, scale, 65535));
        std::memcpy(p, w, 6);
    }
}

// Counts R + G + B of the range privately, then adds it to the shared
// histogram under the lock, once per band.
inline void histogram_body_16(std::uint8_t* begin, std::uint8_t* end, int limit, std::mutex& lock,
                              std::vector<std::uint32_t>& shared)
{
    std::vector<std::uint32_t> local(static_cast<size_t>(limit) + 1, 0);
    for (std::uint8_t* p = begin; p + 8 <= end; p += 8)
    {
        std::uint16_t w[3];
        std::memcpy(w, p, 6);
        const int s = int(w[0]) + int(w[1]) + int(w[2]);
        local[s < limit ? s : limit]++;
    }
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < local.size(); ++i)
        shared[i] += local[i];
}

// Black and white point from a brightness histogram (bins of summed
// channels): percent of the pixels end at or below black and at or above
// white. Returns black and the scale to the channel maximum.
void black_white_levels(const std::vector<std::uint32_t>& histogram, float percent, int pixel_count, int max,
                        float& black, float& scale);

} // namespace tone
} // namespace tl
