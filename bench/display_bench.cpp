// The main window's display: building the 2^24-entry colour table on the
// worker pool against one Little CMS call over the same colours on one thread,
// and one display pass of a 1920x1080 view of a 6000x4000 image on the pool
// against the same per-pixel work on one thread.
#include "ratio_reporter.h"

#include "display_colour_table.h"
#include "display_composition.h"

#include "tl/colour/image_icc.h"
#include "tl/core/threaded_process.h"

#include <lcms2.h>

#include <cstdio>
#include <vector>

namespace {

struct fixture
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE wide = tl::load_adobe_rgb_profile();
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_BGRA_8, wide, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    tl::image_simple<4> lut;
    std::vector<std::uint32_t> colours = std::vector<std::uint32_t>(1u << 24);
    std::vector<tl::pixel_argb> image = std::vector<tl::pixel_argb>(std::size_t(6000) * 4000);
    std::vector<tl::pixel_argb> view = std::vector<tl::pixel_argb>(std::size_t(1920) * 1080);
    vireo::display_pass pass;

    fixture()
    {
        vireo::allocate_icc_lut(lut);
        vireo::update_icc_lut(lut, transform);
        // A photograph-like picture: smooth gradients with a little noise.
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x) {
                int const noise = int((std::uint32_t(y * 6000 + x) * 2654435761u) >> 29);
                image[std::size_t(y) * 6000 + x] =
                    tl::pixel_argb::from_rgba(x * 255 / 5999 ^ noise, y * 255 / 3999 ^ noise, (x + y) * 255 / 9998);
            }
        pass.visible = QRect(0, 0, 6000, 4000);
        pass.scale = 6000.f / 1920.f;
        pass.table = vireo::icc_lut_entries(lut);
        pass.hatching = true;
        pass.adjust = vireo::display_adjustments::from_faders(200, -100, 500, false, false, false, true);
    }
};

fixture& f()
{
    static fixture x;
    return x;
}

void table_on_pool(benchmark::State& state)
{
    for (auto _ : state)
        vireo::update_icc_lut(f().lut, f().transform);
}

void table_one_lcms_call(benchmark::State& state)
{
    auto& c = f().colours;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < c.size(); ++i)
            c[i] = 0xff000000u + i;
        cmsDoTransform(f().transform, c.data(), c.data(), cmsUInt32Number(c.size()));
        benchmark::DoNotOptimize(c.data());
    }
}

void compose(bool pool)
{
    auto& x = f();
    tl::image_access<const tl::pixel_argb> in{x.image.data(), 6000, 4000, 0};
    tl::image_access<tl::pixel_argb> out{x.view.data(), 1920, 1080, 0};
    QRect all(0, 0, 1920, 1080);
    if (pool)
        tl::threaded_process(all, [&](QRect band) { vireo::compose_display_band(in, out, band, x.pass); }, false,
                             vireo::display_band_count());
    else
        vireo::compose_display_band(in, out, all, x.pass);
}

void display_pass_on_pool(benchmark::State& state)
{
    for (auto _ : state)
        compose(true);
}

void display_pass_one_thread(benchmark::State& state)
{
    for (auto _ : state)
        compose(false);
}

BENCHMARK(table_on_pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(table_one_lcms_call)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(display_pass_on_pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(display_pass_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    f();
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int const n = tl::threaded_process_band_count();
    std::printf("display colour table, %d workers / Little CMS on 1 thread: time ratio = %.2f\n", n,
                reporter.ratio("table_on_pool/real_time", "table_one_lcms_call/real_time"));
    std::printf("display pass 1920x1080 of 6000x4000, %d workers / same work on 1 thread: time ratio = %.2f "
                "(%.1f ms a frame; one 60 Hz frame is 16.7 ms)\n",
                n, reporter.ratio("display_pass_on_pool/real_time", "display_pass_one_thread/real_time"),
                reporter.seconds["display_pass_on_pool/real_time"]);
    return 0;
}
