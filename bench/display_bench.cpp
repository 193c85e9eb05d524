// The main window's display: building the 2^24-entry colour table on the
// worker pool against one Little CMS call over the same colours on one thread,
// and one display pass of a 1920x1080 view of a 6000x4000 image on the pool
// against the same per-pixel work on one thread; then the pass as the view
// runs it while the user pans or zooms (colour table, adjustments, hatching
// and a markings layer with strokes) at 1920x1080 and 3840x2160.
#include "ratio_reporter.h"

#include "display_colour_table.h"
#include "display_composition.h"
// The plain per-pixel pass the tests hold the fast one to.
#include "../tests/main_window/display_composition_reference.h"

#include "tl/colour/image_icc.h"
#include "tl/core/threaded_process.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// State that the benchmarks share: the colour transform and its table, the 6000x4000 source image
// with its markings layer, and the output buffers. It is large and slow to build, so f() makes it
// once. The members depend on their order of declaration: transform reads srgb and wide in its
// initialiser, so both must stand above it.
struct fixture
{
    tl::cms_profile srgb{cmsCreate_sRGBProfile()};
    tl::cms_profile wide = tl::load_adobe_rgb_profile();
    tl::cms_transform transform{
        cmsCreateTransform(srgb.get(), TYPE_BGRA_8, wide.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0)};
    tl::image_simple<4> lut;
    // One entry for each 24-bit colour: 2^24 values of 4 bytes, 64 MiB.
    std::vector<std::uint32_t> colours = std::vector<std::uint32_t>(1u << 24);
    std::vector<tl::pixel_argb> image = std::vector<tl::pixel_argb>(std::size_t(6000) * 4000);
    std::vector<tl::pixel_argb> view = std::vector<tl::pixel_argb>(std::size_t(1920) * 1080);
    std::vector<tl::pixel_argb> markings = std::vector<tl::pixel_argb>(std::size_t(6000) * 4000);
    std::vector<tl::pixel_argb> view_4k = std::vector<tl::pixel_argb>(std::size_t(3840) * 2160);
    // The single-thread result has a buffer of its own, so that main can compare it with the
    // pooled one pixel by pixel.
    std::vector<tl::pixel_argb> view_4k_one = std::vector<tl::pixel_argb>(std::size_t(3840) * 2160);
    vireo::display_pass pass;

    fixture()
    {
        vireo::allocate_icc_lut(lut);
        // Filled here as well as in table_on_pool, because a display pass reads the table whether
        // or not the table benchmark ran first.
        vireo::update_icc_lut(lut, transform.get());
        // A photograph-like picture: smooth gradients with a little noise.
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x) {
                // The product wraps at 32 bits and its top three bits are kept, giving 0 to 7.
                // Pixel x=1, y=0 gives 2654435761 >> 29 = 4. There is no random state, so the
                // picture is the same in every run.
                int const noise = int((std::uint32_t(y * 6000 + x) * 2654435761u) >> 29);
                // Arithmetic binds tighter than ^, so the noise flips only the low three bits of
                // the finished gradient value: 5999 * 255 / 5999 = 255, and 255 ^ 7 = 248. Every
                // channel thus stays within 0 to 255.
                image[std::size_t(y) * 6000 + x] =
                    tl::pixel_argb::from_rgba(x * 255 / 5999 ^ noise, y * 255 / 3999 ^ noise, (x + y) * 255 / 9998);
            }
        // Annotations: a few pen strokes, opaque in the middle with soft
        // edges, over an otherwise transparent layer.
        for (int k = 0; k < 12; ++k)
            for (int x = 200; x < 5800; ++x) {
                // The centre lies between 300 - 200 = 100 and 3600 + 200 = 3800. With 24 rows on
                // either side the strokes stay within rows 76 to 3824, which is why the writes
                // below need no bounds check.
                int const centre = 300 + k * 300 + int(200 * std::sin(x / (300.0 + 40 * k)));
                for (int d = -24; d <= 24; ++d) {
                    // Up to 16 rows from the centre the product is at least 256 and is cut to 255.
                    // From there it falls in steps of 32: 224 at 17 rows, 0 at 24.
                    int const alpha = std::min(255, (24 - std::abs(d)) * 32);
                    // The strokes take turns in red, green and blue, and the one lit channel
                    // equals alpha, as in premultiplied colour. Where strokes meet, the later one
                    // replaces the earlier, soft edge included.
                    markings[std::size_t(centre + d) * 6000 + std::size_t(x)] =
                        tl::pixel_argb::from_rgba(alpha * (k % 3 == 0), alpha * (k % 3 == 1), alpha * (k % 3 == 2), alpha);
                }
            }
        pass.visible = QRect(0, 0, 6000, 4000);
        // Image width over view width, 3.125 here. compose_view sets its own value for each view
        // size.
        pass.scale = 6000.f / 1920.f;
        pass.table = vireo::icc_lut_entries(lut);
        pass.hatching = true;
        pass.adjust = vireo::display_adjustments::from_faders({200}, {-100}, {500}, true);
    }
};

// The one fixture, built by the first call. main makes that call before the runs, so that no
// benchmark's time includes the building.
fixture& f()
{
    static fixture x;
    return x;
}

// Rewrites the table that the display passes read. The transform is the same as in the
// constructor, so the passes see the same colours whichever benchmark runs first.
void table_on_pool(benchmark::State& state)
{
    for (auto _ : state)
        vireo::update_icc_lut(f().lut, f().transform.get());
}

// The peer for the table: the colours are listed and converted in one buffer. Since the call
// overwrites its input, the list has to be written again in each iteration, and that loop is part
// of the measured time.
void table_one_lcms_call(benchmark::State& state)
{
    auto& c = f().colours;
    for (auto _ : state) {
        // Opaque alpha on top and the index as the colour below: entry 0 is 0xff000000, the last
        // one 0xffffffff.
        for (std::uint32_t i = 0; i < c.size(); ++i)
            c[i] = 0xff000000u + i;
        cmsDoTransform(f().transform.get(), c.data(), c.data(), cmsUInt32Number(c.size()));
        benchmark::DoNotOptimize(c.data());
    }
}

// One 1920x1080 pass with the fixture's settings and no markings layer. Both branches call the
// same band function, once per band or once for the whole view, so the ratio shows what the
// threads bring and not a different algorithm.
void compose(bool pool)
{
    auto& x = f();
    tl::image_access<const tl::pixel_argb> in{x.image.data(), 6000, 4000, 0};
    tl::image_access<tl::pixel_argb> out{x.view.data(), 1920, 1080, 0};
    QRect all(0, 0, 1920, 1080);
    // The lambda holds references to this function's locals, so it relies on threaded_process
    // returning only when the bands are done.
    if (pool)
        tl::threaded_process(all, [&](QRect band) { vireo::compose_display_band(in, out, band, x.pass); }, false,
                             vireo::display_band_count());
    else
        vireo::compose_display_band(in, out, all, x.pass);
}

// The view's pass while panning or zooming: everything the view composes,
// the whole buffer at the zoom that fits the image.
void compose_view(bool pool, int w, int h, tl::pixel_argb* buffer)
{
    auto& x = f();
    // Changed on a copy: compose uses the shared pass and must go on seeing it without markings
    // and at its own scale.
    vireo::display_pass pass = x.pass;
    pass.markings = {x.markings.data(), 6000, 4000, 0};
    // 3.125 for a view 1920 wide, 1.5625 for one 3840 wide, so the full image width fits either
    // view.
    pass.scale = 6000.f / float(w);
    tl::image_access<const tl::pixel_argb> in{x.image.data(), 6000, 4000, 0};
    tl::image_access<tl::pixel_argb> out{buffer, w, h, 0};
    QRect all(0, 0, w, h);
    if (pool)
        tl::threaded_process(all, [&](QRect band) { vireo::compose_display_band(in, out, band, pass); }, false,
                             vireo::display_band_count());
    else
        vireo::compose_display_band(in, out, all, pass);
}

// Both 1080 benchmarks write to the same buffer. That does no harm, as its pixels are not compared
// afterwards.
void view_1080_on_pool(benchmark::State& state)
{
    for (auto _ : state)
        compose_view(true, 1920, 1080, f().view.data());
}

void view_1080_one_thread(benchmark::State& state)
{
    for (auto _ : state)
        compose_view(false, 1920, 1080, f().view.data());
}

// Writes view_4k while its single-thread peer writes view_4k_one. main needs both results after
// the runs, so the two must not share a buffer.
void view_2160_on_pool(benchmark::State& state)
{
    for (auto _ : state)
        compose_view(true, 3840, 2160, f().view_4k.data());
}

void view_2160_one_thread(benchmark::State& state)
{
    for (auto _ : state)
        compose_view(false, 3840, 2160, f().view_4k_one.data());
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

// Wall time, because the processor time of the calling thread would leave out the workers' share.
// UseRealTime also puts "/real_time" at the end of the benchmark's name, and main looks the
// results up by that full name.
BENCHMARK(table_on_pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(table_one_lcms_call)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(display_pass_on_pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(display_pass_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(view_1080_on_pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(view_1080_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(view_2160_on_pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(view_2160_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    f();
    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Used for the printed labels only; the passes themselves are split into display_band_count()
    // bands.
    int const n = tl::threaded_process_band_count();
    std::printf("\nMain window display, median time ratio ours / peer (below 1.0: ours is faster)\n");
    reporter.print("display colour table, " + std::to_string(n) + " workers", "table_on_pool/real_time",
                   "one Little CMS call, 1 thread", "table_one_lcms_call/real_time");
    reporter.print("display pass 1920x1080 of 6000x4000, " + std::to_string(n) + " workers",
                   "display_pass_on_pool/real_time", "the same work, 1 thread", "display_pass_one_thread/real_time");
    std::printf("  display pass: %.1f ms a frame (one 60 Hz frame is 16.7 ms)\n",
                reporter.seconds("display_pass_on_pool/real_time") * 1e3);

    // The 4K buffers of both sides, filled by the last runs, must agree, and
    // agree with the plain per-pixel pass.
    std::vector<tl::pixel_argb> plain(f().view_4k.size());
    {
        // Repeats the settings of compose_view for a width of 3840. A change there has to be made
        // here too, or the comparison below reports differences that come from the settings.
        vireo::display_pass pass = f().pass;
        pass.markings = {f().markings.data(), 6000, 4000, 0};
        pass.scale = 6000.f / 3840.f;
        display_reference::compose_display_band_plain({f().image.data(), 6000, 4000, 0}, {plain.data(), 3840, 2160, 0},
                                                      QRect(0, 0, 3840, 2160), pass);
    }
    // Counts mismatches over two comparisons, so a pooled pixel that differs from both the
    // single-thread and the plain result counts twice. Both 2160 benchmarks must have run, or
    // their buffers hold no composed picture.
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < f().view_4k.size(); ++i)
        for (std::uint32_t const b : {f().view_4k_one[i].value(), plain[i].value()}) {
            std::uint32_t const a = f().view_4k[i].value();
            differing += a != b;
            // Takes the four 8-bit channels one at a time. For 0xff102030 against 0xff102233 the
            // differences are 3, 2, 0 and 0, so largest becomes at least 3 while differing grows
            // by one.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int(a >> shift & 255u) - int(b >> shift & 255u)));
        }
    std::printf("\nThe view's pass with colour table, adjustments, hatching and markings (6000x4000 image)\n");
    reporter.print("view pass 1920x1080, " + std::to_string(n) + " workers", "view_1080_on_pool/real_time",
                   "the same work, 1 thread", "view_1080_one_thread/real_time");
    reporter.print("view pass 3840x2160, " + std::to_string(n) + " workers", "view_2160_on_pool/real_time",
                   "the same work, 1 thread", "view_2160_one_thread/real_time");
    double const ms_1080 = reporter.seconds("view_1080_on_pool/real_time") * 1e3;
    double const ms_2160 = reporter.seconds("view_2160_on_pool/real_time") * 1e3;
    // The goals are frame times, 1000 / 120 = 8.3 ms and 1000 / 60 = 16.7 ms.
    std::printf("  view pass 1920x1080: %.1f ms a frame, goal <= 8.3 ms (120 Hz): %s\n", ms_1080,
                ms_1080 <= 8.3 ? "met" : "not met");
    std::printf("  view pass 3840x2160: %.1f ms a frame, goal <= 16.7 ms (60 Hz): %s\n", ms_2160,
                ms_2160 <= 16.7 ? "met" : "not met");
    std::printf("  3840x2160 output, %d workers vs 1 thread and vs the plain per-pixel pass: %zu pixels differ, "
                "largest channel difference %d\n",
                n, differing, largest);
    // A missed goal or a differing pixel is only printed; the exit code does not show it.
    return 0;
}
