// The 128-bit body of the free rotation: positions of four pixels at a time,
// each pixel sampled by itself.
#include "tl/image/image_rotated_bodies.h"

#include <emmintrin.h>

namespace tl {
namespace rotation {

namespace {

constexpr int tile_width = 128;

template <int BPP>
void rows(setup const& k, int y1, int y2)
{
    int const x1 = 0, x2 = k.dst.width - 1;
    __m128 const c = _mm_set1_ps(k.c), ns = _mm_set1_ps(-k.s), cx = _mm_set1_ps(k.cx), cy = _mm_set1_ps(k.cy);
    __m128i const iota = _mm_setr_epi32(0, 1, 2, 3);
    alignas(16) float sx[4], sy[4];
    int const groups_end = 4 * ((x2 + 1) / 4);
    // Tiles of columns, each over all rows of the band: a turned row reads
    // across many source rows, a tile keeps them in the cache.
    for (int tile = x1; tile < groups_end; tile += tile_width) {
        int const tile_end = std::min(tile + tile_width, groups_end);
        for (int y = y1; y <= y2; ++y) {
            float const dy = float(y) - k.cy;
            __m128 const vsdy = _mm_set1_ps(k.s * dy), vcdy = _mm_set1_ps(k.c * dy);
            std::uint8_t* out = k.dst.at(tile, y);
            for (int x = tile; x + 4 <= tile_end; x += 4, out += 4 * BPP) {
                __m128 const dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), iota)), cx);
                _mm_store_ps(sx, _mm_add_ps(_mm_add_ps(_mm_mul_ps(c, dx), vsdy), cx));
                _mm_store_ps(sy, _mm_add_ps(_mm_add_ps(_mm_mul_ps(ns, dx), vcdy), cy));
                for (int i = 0; i < 4; ++i)
                    sample<BPP>(k, sx[i], sy[i], out + i * BPP);
            }
        }
    }
    if (groups_end <= x2)
        for (int y = y1; y <= y2; ++y) {
            float const dy = float(y) - k.cy;
            row_pixels<BPP>(k, y, groups_end, x2, k.s * dy, k.c * dy);
        }
}

} // namespace

void rows_sse2(setup const& k, int y1, int y2)
{
    switch (k.src.bpp) {
    case 1: rows<1>(k, y1, y2); break;
    case 3: rows<3>(k, y1, y2); break;
    case 4: rows<4>(k, y1, y2); break;
    default: break;
    }
}

} // namespace rotation
} // namespace tl
