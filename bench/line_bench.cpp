// A 64-pixel soft stroke on a short and on a tall image: the ratio tall /
// short shows whether a stroke's cost grows with the image height. OpenCV's
// anti-aliased thick line of the same extent is timed beside it.
#include "ratio_reporter.h"

#include "tl/image/image_unified.h"

#include <benchmark/benchmark.h>

#ifdef VIREO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using cb_image = tl::image_unified<tl::image_crossbreed>;

constexpr int width = 4000;
constexpr float radius = 8.f;

// The pen of the main window: a segment 64 pixels long, soft edge, blended
// linearly, continuing the previous segment.
void ours(benchmark::State& state)
{
    int const height = int(state.range(0));
    cb_image image(width, height, tl::pixel_argb(0u));
    tl::pixel_argb const pen = tl::pixel_argb::from_rgba(255, 40, 40, 255);
    for (auto _ : state) {
        image.draw_line(100, 200, 164, 200, pen, radius, 0.8f, 36, 200, radius, -1.f, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ours)->Arg(400)->Arg(6000)->Unit(benchmark::kMicrosecond);

#ifdef VIREO_HAVE_OPENCV
void opencv(benchmark::State& state)
{
    int const height = int(state.range(0));
    cv::Mat image(height, width, CV_8UC4, cv::Scalar::all(0));
    for (auto _ : state) {
        cv::line(image, cv::Point(100, 200), cv::Point(164, 200), cv::Scalar(40, 40, 255, 255), int(2 * radius),
                 cv::LINE_AA);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(opencv)->Arg(400)->Arg(6000)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

// One thread on a shared machine: processor time per iteration is the
// steadier measure, so the ratios use it.
class cpu_ratio_reporter : public ratio_reporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()].push_back(r.cpu_accumulated_time / double(r.iterations));
    }
};

int main(int argc, char** argv)
{
    initialize_interleaved(argc, argv);
    cpu_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nSoft stroke of 64 pixels, radius %.0f, on %d-pixel-wide images, one thread, median processor time\n",
                double(radius), width);
    std::printf("  %-52s %.2f\n", "ours, 6000-high / 400-high (1.0: height costs nothing)",
                reporter.ratio("ours/6000", "ours/400"));
#ifdef VIREO_HAVE_OPENCV
    {
        // The outputs compared once on a fresh image: the two pens have
        // different edges (a soft falloff over the outer fifth of the radius
        // against a one-pixel anti-aliased rim) and ours leaves the joint to
        // the previous segment, not drawn here: this measures the look, not
        // an error.
        cb_image image(width, 400, tl::pixel_argb(0u));
        cv::Mat mat(400, width, CV_8UC4, cv::Scalar::all(0));
        image.draw_line(100, 200, 164, 200, tl::pixel_argb::from_rgba(255, 40, 40, 255), radius, 0.8f, 36, 200,
                        radius, -1.f, true);
        cv::line(mat, cv::Point(100, 200), cv::Point(164, 200), cv::Scalar(40, 40, 255, 255), int(2 * radius),
                 cv::LINE_AA);
        int largest = 0, differing = 0, painted = 0;
        for (int y = 0; y < 400; ++y) {
            auto const* p = reinterpret_cast<std::uint8_t const*>(image.constScanLine(y));
            std::uint8_t const* q = mat.ptr(y);
            for (int x = 0; x < width; ++x) {
                int d = 0;
                for (int c = 0; c < 4; ++c)
                    d = std::max(d, std::abs(int(p[4 * x + c]) - int(q[4 * x + c])));
                largest = std::max(largest, d);
                differing += d != 0;
                painted += p[4 * x + 3] != 0 || q[4 * x + 3] != 0;
            }
        }
        std::printf("  %-52s %d (%d of %d painted pixels differ)\n",
                    "largest channel difference vs OpenCV, 400-high", largest, differing, painted);
    }
    std::printf("  %-52s %.2f\n", "ours / OpenCV LINE_AA, 400-high",
                reporter.ratio("ours/400", "opencv/400"));
    std::printf("  %-52s %.2f\n", "ours / OpenCV LINE_AA, 6000-high",
                reporter.ratio("ours/6000", "opencv/6000"));
#endif
    return 0;
}
