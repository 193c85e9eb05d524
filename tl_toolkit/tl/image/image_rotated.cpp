// Free rotation of the image containers: the owner makes the result and runs
// one of the two band bodies over its rows on the worker pool.

#include "tl/image/image_rotated_bodies.h"
#include "tl/image/image_unified.h"
#include "tl/core/exception.h"
#include "tl/core/simd_availability.h"
#include "tl/core/threaded_process.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tl {

namespace {

std::atomic<int> forced_set{int(rotation_instruction_set::automatic)};

template <typename Impl>
int source_bytes_per_pixel(image_unified<Impl> const& image)
{
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        return image.isNull() ? 0 : image.depth() / 8;
    else if constexpr (std::is_same<Impl, image_freeimage>::value)
        return image.bitmap ? image.bytes_per_pixel() : 0;
    else
        return Impl::bytes_per_pixel();
}

// The bodies read the source's memory directly: a 4-byte kind holding other
// pixels fails here, before any body runs.
template <typename Impl>
void check_source(image_unified<Impl> const& image)
{
    int const bpp_ = source_bytes_per_pixel(image);
    if constexpr (std::is_same<Impl, image_freeimage>::value)
        check_assertion(bpp_ == 4, __FILE__, __LINE__, "pixel_argb &tl::image_freeimage::get(int, int) const",
                        "bpp_==4");
    else if constexpr (std::is_same<Impl, image_crossbreed>::value)
        TL_ASSERT(bpp_==4);
}

} // namespace

void force_rotation_instruction_set(rotation_instruction_set set) { forced_set = int(set); }

#ifdef TL_NO_X86_KERNELS
namespace rotation {
// Without the x86 kernel files (other processors) the plain kernels serve.
void rows_sse2(setup const& k, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        float const dy = float(y) - k.cy;
        switch (k.src.bpp) {
        case 1: row_pixels<1>(k, y, 0, k.dst.width - 1, k.s * dy, k.c * dy); break;
        case 3: row_pixels<3>(k, y, 0, k.dst.width - 1, k.s * dy, k.c * dy); break;
        case 4: row_pixels<4>(k, y, 0, k.dst.width - 1, k.s * dy, k.c * dy); break;
        default: break;
        }
    }
}
void rows_avx2(setup const& k, int y1, int y2) { rows_sse2(k, y1, y2); }
} // namespace rotation
#endif

bool rotation_uses_avx2()
{
    bool const avx2 = simd_availability::instance().avx2;
    switch (rotation_instruction_set(forced_set.load())) {
    case rotation_instruction_set::sse2: return false;
    case rotation_instruction_set::avx2:
    case rotation_instruction_set::automatic: return avx2;
    }
    return avx2;
}

template <typename Impl>
image_unified<Impl> image_unified<Impl>::rotated(float angle, bool interpolate, wrap_mode mode) const
{
    if (angle == 0.f || !std::isfinite(angle))
        return image_unified(*this);
    int const w = this->width(), h = this->height();
    if (w <= 0 || h <= 0)
        return image_unified(*this);
    check_source(*this);

    // Every pixel of the result is written by the bodies: no clearing.
    image_unified result;
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        static_cast<image_freeimage&>(result) = image_freeimage::uncleared(w, h);
        result.copy_attributes_from(this);
    } else {
        result = image_unified(w, h, false);
        result.copy_flags_and_tags_from(*this);
    }

    rotation::setup k;
    k.src = raster_of(static_cast<Impl const&>(*this));
    k.dst = writable_raster_of(static_cast<Impl&>(result));
    if (k.dst.empty())
        return result;
    auto const radians = float(double(angle / 180.f) * 3.141592653589793);
    k.s = std::sin(radians);
    k.c = std::cos(radians);
    k.cx = float(w) * 0.5f;
    k.cy = float(h) * 0.5f;
    k.interpolate = interpolate;
    k.clamp = mode == wrap_mode::clamp;
    std::memset(k.fill, mode == wrap_mode::white ? 255 : 0, sizeof(k.fill));

    auto const body = rotation_uses_avx2() ? rotation::rows_avx2 : rotation::rows_sse2;
    // Each band takes chunks of rows from a shared counter rather than its own
    // fixed rows: a worker that starts late or shares its core (more threads
    // than free cores) no longer holds up the whole turn.
    constexpr int chunk_rows = 32;
    std::atomic<int> next_row{0};
    image_threaded_process<Impl, 0>(
        result, QRect(0, 0, w, h),
        std::function<void(image_unified&, QRect)>([&k, body, &next_row, h](image_unified&, QRect) {
            for (int y = next_row.fetch_add(chunk_rows); y < h; y = next_row.fetch_add(chunk_rows))
                body(k, y, std::min(y + chunk_rows, h) - 1);
        }),
        false);
    return result;
}

template image_unified<image_freeimage> image_unified<image_freeimage>::rotated(float, bool, wrap_mode) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::rotated(float, bool, wrap_mode) const;
template image_simple_1 image_simple_1::rotated(float, bool, wrap_mode) const;
template image_simple_3 image_simple_3::rotated(float, bool, wrap_mode) const;
template image_simple_4 image_simple_4::rotated(float, bool, wrap_mode) const;

} // namespace tl
