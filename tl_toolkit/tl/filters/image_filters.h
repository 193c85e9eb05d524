/*
 * Declares filters that change an image in place, in one form for one byte per pixel and one for
 * four. Callers use the templates, which take any image_unified container and pass the work to one
 * of the plain functions below. Those functions are named after the filter, pixel size,
 * instruction set and, mostly, the container, since each takes one concrete image type. A new
 * container or instruction set therefore needs its own kernel declarations as well as a template
 * that can reach them.
 */
#pragma once

#include "tl/image/image_unified.h"

namespace tl {

// Per pixel size: assert the size, then run the AVX2 kernel where the
// processor allows it, else the SSE2 one.
template <typename Impl>
void blur_box_bpp1(image_unified<Impl>& img, int r, bool rows, bool columns, int passes);
// rows and columns switch the two directions separately, and passes repeats the blur. The
// artificial shadow, for instance, widens its cut-out with rows alone and one pass, then softens
// it with both directions and three.
template <typename Impl>
void blur_box_bpp4(image_unified<Impl>& img, int r, bool rows, bool columns, int passes);
// Unlike the box blur, this filter and the next take only a radius, so a caller cannot limit them
// to one direction or ask for more passes.
template <typename Impl>
void blur_transparent_adjacent_bpp1(image_unified<Impl>& img, int r);
template <typename Impl>
void blur_transparent_adjacent_bpp4(image_unified<Impl>& img, int r);
template <typename Impl>
void shrink_from_transparent_bpp1(image_unified<Impl>& img, int r);
template <typename Impl>
void shrink_from_transparent_bpp4(image_unified<Impl>& img, int r);

using image_unified_simple1 = image_unified<image_simple<1, unsigned char>>;
using image_unified_simple4 = image_unified<image_simple<4, unsigned char>>;
using image_unified_crossbreed = image_unified<image_crossbreed>;
using image_unified_freeimage = image_unified<image_freeimage>;

// The kernels by instruction set and image kind.
void blur_box_bpp1_sse2(image_unified_simple1& img, int r, bool rows, bool columns, int passes);
// The one-byte box blur has kernels for image_simple planes alone, which is why these two names
// carry no container suffix.
void blur_box_bpp1_avx2(image_unified_simple1& img, int r, bool rows, bool columns, int passes);
void blur_box_bpp4_sse2_simple4(image_unified_simple4& img, int r, bool rows, bool columns, int passes);
void blur_box_bpp4_avx2_simple4(image_unified_simple4& img, int r, bool rows, bool columns, int passes);
void blur_box_bpp4_sse2_crossbreed(image_unified_crossbreed& img, int r, bool rows, bool columns, int passes);
void blur_box_bpp4_avx2_crossbreed(image_unified_crossbreed& img, int r, bool rows, bool columns, int passes);
void blur_box_bpp4_sse2_freeimage(image_unified_freeimage& img, int r, bool rows, bool columns, int passes);
void blur_box_bpp4_avx2_freeimage(image_unified_freeimage& img, int r, bool rows, bool columns, int passes);

// One-byte kernels exist here for image_simple and image_freeimage; image_crossbreed appears only
// among the four-byte ones.
void blur_transparent_adjacent_bpp1_sse2_simple1(image_unified_simple1& img, int r);
void blur_transparent_adjacent_bpp1_avx2_simple1(image_unified_simple1& img, int r);
void blur_transparent_adjacent_bpp1_sse2_freeimage(image_unified_freeimage& img, int r);
void blur_transparent_adjacent_bpp1_avx2_freeimage(image_unified_freeimage& img, int r);
void blur_transparent_adjacent_bpp4_sse2_simple4(image_unified_simple4& img, int r);
void blur_transparent_adjacent_bpp4_avx2_simple4(image_unified_simple4& img, int r);
void blur_transparent_adjacent_bpp4_sse2_crossbreed(image_unified_crossbreed& img, int r);
void blur_transparent_adjacent_bpp4_avx2_crossbreed(image_unified_crossbreed& img, int r);
void blur_transparent_adjacent_bpp4_sse2_freeimage(image_unified_freeimage& img, int r);
void blur_transparent_adjacent_bpp4_avx2_freeimage(image_unified_freeimage& img, int r);

// The same container and pixel size combinations as for the blur of transparent neighbours above.
void shrink_from_transparent_bpp1_sse2_simple1(image_unified_simple1& img, int r);
void shrink_from_transparent_bpp1_avx2_simple1(image_unified_simple1& img, int r);
void shrink_from_transparent_bpp1_sse2_freeimage(image_unified_freeimage& img, int r);
void shrink_from_transparent_bpp1_avx2_freeimage(image_unified_freeimage& img, int r);
void shrink_from_transparent_bpp4_sse2_simple4(image_unified_simple4& img, int r);
void shrink_from_transparent_bpp4_avx2_simple4(image_unified_simple4& img, int r);
void shrink_from_transparent_bpp4_sse2_crossbreed(image_unified_crossbreed& img, int r);
void shrink_from_transparent_bpp4_avx2_crossbreed(image_unified_crossbreed& img, int r);
void shrink_from_transparent_bpp4_sse2_freeimage(image_unified_freeimage& img, int r);
void shrink_from_transparent_bpp4_avx2_freeimage(image_unified_freeimage& img, int r);

} // namespace tl
