#include "display_colour_table.h"

#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <QDebug>
#include <QRect>

#include <lcms2.h>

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
    // Two entries per step.
    for (std::uint32_t i = 0; i < (1u << 24); i += 2)
        entries[i / 2] = std::uint64_t(0xFF000000u + i) | std::uint64_t(0xFF000000u + i + 1) << 32;
}

void update_icc_lut(tl::image_simple<4>& lut, void* transform)
{
    tl::timer t("update_icc_lut", true, 0, tl::timer::hierarchy_mode_default(), true);
    if (lut.count() < (std::int64_t(1) << 24))
        return;
    neutral_icc_lut(lut);
    if (!transform) {
        std::cerr << "apply_icc_profile" << " No icc_profile_transform" << std::endl;
        return;
    }
    auto* rows = lut.data();
    int const width = lut.width();
    cmsUInt32Number const stride = cmsUInt32Number(lut.bytes_per_line());
    tl::threaded_process(
        QRect(0, 0, width, lut.height()),
        [&](QRect band) {
            auto* first = rows + std::int64_t(band.top()) * stride;
            cmsDoTransformLineStride(transform, first, first, cmsUInt32Number(width), cmsUInt32Number(band.height()),
                                     stride, stride, 0, 0);
        },
        false, 0);
}

} // namespace vireo
