#include "display_colour_table.h"

#include "display_composition.h"

#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <QDebug>
#include <QRect>

#include <lcms2.h>

#include <algorithm>
#include <iostream>
#include <new>

namespace vireo {

bool allocate_icc_lut(tl::image_simple<4>& lut)
{
    try {
        lut = tl::image_simple<4>(icc_lut_width, icc_lut_height);
        return true;
    } catch (std::bad_alloc const&) {
        lut = tl::image_simple<4>();
        qWarning() << "No memory for the display colour table: colours are shown without display colour management.";
        return false;
    }
}

void neutral_icc_lut(tl::image_simple<4>& lut)
{
    if (lut.count() < (std::int64_t(1) << 24))
        return;
    auto* entries = reinterpret_cast<std::uint64_t*>(lut.data());
    // 64 MB, filled on the window's thread at start: in bands of rows on
    // every worker, first touches (page faults) included.
    int const width = lut.width();
    tl::threaded_process(
        QRect(0, 0, width, (1 << 24) / width),
        [&](QRect band) {
            std::uint32_t const end = std::uint32_t(band.bottom() + 1) * std::uint32_t(width);
            // Two entries per step.
            for (std::uint32_t i = std::uint32_t(band.top()) * std::uint32_t(width); i < end; i += 2)
                entries[i / 2] = std::uint64_t(0xFF000000u + i) | std::uint64_t(0xFF000000u + i + 1) << 32;
        },
        false, display_band_count());
}

void update_icc_lut(tl::image_simple<4>& lut, void* transform)
{
    tl::timer t("update_icc_lut", tl::timer_options::printed());
    if (lut.count() < (std::int64_t(1) << 24))
        return;
    if (!transform) {
        neutral_icc_lut(lut);
        std::cerr << "apply_icc_profile" << " No icc_profile_transform" << std::endl;
        return;
    }
    auto* rows = lut.data();
    int const width = lut.width();
    cmsUInt32Number const stride = cmsUInt32Number(lut.bytes_per_line());
    // Each band writes the identity of its rows and converts them in runs of
    // a few rows, while they are still in the cache: the same table as an
    // identity fill followed by one conversion, with half the memory traffic.
    constexpr int run = 8;
    tl::threaded_process(
        QRect(0, 0, width, lut.height()),
        [&](QRect band) {
            for (int top = band.top(); top <= band.bottom(); top += run) {
                int const count = std::min(run, band.bottom() + 1 - top);
                for (int y = top; y < top + count && y < icc_lut_height - 1; ++y) {
                    auto* row = reinterpret_cast<std::uint32_t*>(rows + std::int64_t(y) * stride);
                    std::uint32_t const base = 0xFF000000u + std::uint32_t(y) * std::uint32_t(width);
                    for (int x = 0; x < width; ++x)
                        row[x] = base + std::uint32_t(x);
                }
                auto* first = rows + std::int64_t(top) * stride;
                cmsDoTransformLineStride(transform, first, first, cmsUInt32Number(width), cmsUInt32Number(count),
                                         stride, stride, 0, 0);
            }
        },
        false, display_band_count());
}

} // namespace vireo
