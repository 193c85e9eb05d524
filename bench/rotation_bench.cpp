// Free rotation of a 32-bit RGBA image against cv::warpAffine with the same
// sampling and edge rule, both with the same number of threads (all, then
// one); prints the time ratios (ours / OpenCV) at the end.
#include "bench_threads.h"
#include "ratio_reporter.h"
#include "reused_output.h"

#include "tl/core/global_storage.h"
#include "tl/image/image_unified.h"

#include <benchmark/benchmark.h>

#ifdef VIREO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

using fi_image = tl::image_unified<tl::image_freeimage>;

// Turns one fixed random image by this angle through image_unified::rotated and through
// cv::warpAffine, and compares both speed and pixels. source() builds the image once; the OpenCV
// side works on a cv::Mat copy made before timing. Each benchmark sets its thread count from its
// argument. Names ending in "_touched" wait for the second pass of run_fresh_then_touched, and
// main puts the same names together again to look up the ratios, so registrations and lookups must
// change together.
constexpr float angle = 17.3f;

fi_image const& source()
{
    static fi_image const image = [] {
        fi_image image(4000, 3000, false);
        // The fixed seed gives the same pixels in each run. Neighbouring pixels are unrelated
        // noise, so even a small shift in the sampling position shows up in print_difference.
        std::mt19937 gen(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.data_row(y));
            // One 32-bit draw fills all four channels of a pixel, alpha included.
            for (int x = 0; x < image.width(); ++x)
                row[x] = std::uint32_t(gen());
        }
        return image;
    }();
    return image;
}

// Every case on all hardware threads and on one, in real milliseconds.
void at_both_thread_counts(benchmark::internal::Benchmark* b)
{
    // The argument becomes part of the name, as in ours/nearest_zero/1/real_time, which main
    // relies on.
    b->Arg(hardware_threads())->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void ours(benchmark::State& state, bool interpolate, tl::wrap_mode mode)
{
    // The source is made before timing, as on OpenCV's side.
    fi_image const& src = source();
    // Set on each entry, because random interleaving mixes the runs of both thread counts.
    use_threads(int(state.range(0)));
    // The returned image is a temporary, so its allocation and release are timed along with the
    // rotation. In the touched pass that release is what leaves memory for the next result.
    for (auto _ : state)
        benchmark::DoNotOptimize(src.rotated(angle, interpolate, mode));
}

BENCHMARK_CAPTURE(ours, bilinear_clamp, true, tl::wrap_mode::clamp)->Apply(at_both_thread_counts);
BENCHMARK_CAPTURE(ours, nearest_zero, false, tl::wrap_mode::zero)->Apply(at_both_thread_counts);
// The body is the same as for the fresh cases; only the suffix in the name moves these into the
// second pass, after the heap settings have changed.
BENCHMARK_CAPTURE(ours, bilinear_clamp_touched, true, tl::wrap_mode::clamp)->Apply(at_both_thread_counts);
BENCHMARK_CAPTURE(ours, nearest_zero_touched, false, tl::wrap_mode::zero)->Apply(at_both_thread_counts);

#ifdef VIREO_HAVE_OPENCV
cv::Mat as_mat(fi_image const& image)
{
    cv::Mat mat(image.height(), image.width(), CV_8UC4);
    // Copied row by row, as the two images need not have the same distance between rows.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(mat.ptr(y), image.data_row(y), std::size_t(image.width()) * 4);
    return mat;
}

// The same mapping as ours: result (x, y) reads the source at
// (c dx + s dy + cx, -s dx + c dy + cy) about the centre (w / 2, h / 2).
// Into dst: a new result when dst is empty, else into its pixels.
void opencv_rotate_into(cv::Mat const& src, cv::Mat& dst, int interpolation, int border)
{
    // The steps and their rounding matter for comparing pixels: the division is done in float, the
    // product in double, and the result is rounded to float. 17.3 degrees gives about 0.3019
    // radians.
    float const radians = float(double(angle / 180.f) * 3.141592653589793);
    double const s = std::sin(radians), c = std::cos(radians);
    double const cx = src.cols * 0.5, cy = src.rows * 0.5;
    // The last column makes the centre map to itself: c * cx + s * cy + (cx - c * cx - s * cy) =
    // cx. For 4000x3000 the centre is (2000, 1500), and result pixel (0, 0) reads the source near
    // (-356, 663), outside the picture, so the border rule decides its colour.
    cv::Mat const m = (cv::Mat_<double>(2, 3) << c, s, cx - c * cx - s * cy, -s, c, cy + s * cx - c * cy);
    // WARP_INVERSE_MAP says that m already leads from result to source; without it OpenCV would
    // invert m and turn the picture the other way. A dst of the right size and type keeps its
    // memory. The zero scalar matters only for BORDER_CONSTANT.
    cv::warpAffine(src, dst, m, src.size(), interpolation | cv::WARP_INVERSE_MAP, border, cv::Scalar::all(0));
}

cv::Mat opencv_rotated(cv::Mat const& src, int interpolation, int border)
{
    // Starting empty forces a new allocation on each call, which is what the fresh figures need.
    cv::Mat dst;
    opencv_rotate_into(src, dst, interpolation, border);
    return dst;
}

void opencv(benchmark::State& state, int interpolation, int border)
{
    cv::Mat const src = as_mat(source());
    use_threads(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(opencv_rotated(src, interpolation, border).data);
}

// The result of the call before is written again.
void opencv_into_dst(benchmark::State& state, int interpolation, int border)
{
    cv::Mat const src = as_mat(source());
    use_threads(int(state.range(0)));
    // This untimed rotation allocates dst and writes its pages, so the loop pays for neither.
    cv::Mat dst = opencv_rotated(src, interpolation, border);
    for (auto _ : state) {
        opencv_rotate_into(src, dst, interpolation, border);
        benchmark::DoNotOptimize(dst.data);
    }
}

// The outputs compared once: the largest channel difference and the share of
// channels that differ at all.
void print_difference(char const* what, bool interpolate, tl::wrap_mode mode, int interpolation, int border)
{
    use_threads(hardware_threads());
    fi_image const a = source().rotated(angle, interpolate, mode);
    cv::Mat const b = opencv_rotated(as_mat(source()), interpolation, border);
    int largest = 0;
    std::int64_t differing = 0;
    // The bounds come from a while b has the size of the source, so rotated() has to return an
    // image no larger than its source.
    for (int y = 0; y < a.height(); ++y) {
        std::uint8_t const* p = a.data_row(y);
        std::uint8_t const* q = b.ptr(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            int const d = std::abs(int(p[i]) - int(q[i]));
            largest = std::max(largest, d);
            differing += d != 0;
        }
    }
    // A 4000x3000 result has 48,000,000 channels, so 480,000 differing ones print as 1.00%.
    std::printf("  %-44s largest channel difference vs OpenCV %3d (%.2f%% of channels differ)\n", what, largest,
                100.0 * double(differing) / (double(a.width()) * a.height() * 4));
}

// Each border rule is paired with the wrap mode of the same case above: replicate with clamp,
// constant zero with zero. The capture names must equal those of ours, as main builds both names
// from one string.
BENCHMARK_CAPTURE(opencv, bilinear_clamp, cv::INTER_LINEAR, cv::BORDER_REPLICATE)->Apply(at_both_thread_counts);
BENCHMARK_CAPTURE(opencv, nearest_zero, cv::INTER_NEAREST, cv::BORDER_CONSTANT)->Apply(at_both_thread_counts);
BENCHMARK_CAPTURE(opencv_into_dst, bilinear_clamp_touched, cv::INTER_LINEAR, cv::BORDER_REPLICATE)
    ->Apply(at_both_thread_counts);
BENCHMARK_CAPTURE(opencv_into_dst, nearest_zero_touched, cv::INTER_NEAREST, cv::BORDER_CONSTANT)
    ->Apply(at_both_thread_counts);
#endif

} // namespace

int main(int argc, char** argv)
{
    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    // The fresh pass has to come first, since the heap settings made for the touched pass stay in
    // force afterwards.
    run_fresh_then_touched(reporter);
#ifdef VIREO_HAVE_OPENCV
    std::printf("\nRGBA 4000x3000 turned by %.1f degrees, median time ratio ours / OpenCV at the same thread count "
                "(below 1.0: ours is faster): a fresh result each time, as the program makes them; and with both "
                "results allocated and touched before timing (OpenCV into a kept dst)\n",
                double(angle));
    std::printf("  %-44s %11s  %5s  %7s\n", "", "", "fresh", "touched");
    for (int threads : {hardware_threads(), 1}) {
        std::string const n = "/" + std::to_string(threads) + "/real_time";
        for (auto [what, kind] : {std::pair{"bilinear, edge pixels repeated", "bilinear_clamp"},
                                  std::pair{"nearest, transparent black outside", "nearest_zero"}}) {
            std::string const k = kind, t = k + touched_suffix;
            // Both columns divide ours by OpenCV at the same thread count; a case left out by a
            // command line filter shows as 0.00.
            std::printf("  %-44s %2d threads  %5.2f  %7.2f\n", what, threads,
                        reporter.ratio("ours/" + k + n, "opencv/" + k + n),
                        reporter.ratio("ours/" + t + n, "opencv_into_dst/" + t + n));
        }
    }
    // The pixel comparison runs after all timing and is not part of any figure above.
    print_difference("bilinear, edge pixels repeated", true, tl::wrap_mode::clamp, cv::INTER_LINEAR,
                     cv::BORDER_REPLICATE);
    print_difference("nearest, transparent black outside", false, tl::wrap_mode::zero, cv::INTER_NEAREST,
                     cv::BORDER_CONSTANT);
#else
    std::printf("\nOpenCV not found: no ratios (install libopencv-dev)\n");
#endif
    return 0;
}
