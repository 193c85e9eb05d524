// Box blur and shrink of a 4K image against OpenCV's cv::blur and cv::erode,
// with the same number of threads.
#include "ratio_reporter.h"

#include "tl/filters/image_filters.h"
#include "tl/core/threaded_process.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef VIREO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

int const width = 3840, height = 2160;
// The same radii stand in the Arg lists of the blur benchmarks, and those of the next line in the
// shrink and erode ones. main builds result names from these arrays, so a radius added here needs
// its Arg too.
int const radii[] = {1, 8, 50};
int const shrink_radii[] = {1, 8};

using rgba = tl::image_unified<tl::image_simple<4, unsigned char>>;
using mask = tl::image_unified<tl::image_simple<1, unsigned char>>;

// The blur's input, made once and handed out as const: the benchmarks and the comparison all start
// from the same bytes. The fixed seed makes it the same in every run.
rgba const& picture()
{
    static rgba const image = [] {
        rgba p(width, height, false);
        std::mt19937 gen(7);
        // One pointer walks through the whole image, which relies on the rows following each other
        // without padding. The memcpy and memcmp calls further down rely on it too.
        std::uint8_t* d = p.data_row(0);
        // Smooth gradients with noise, like a photograph more than pure noise.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, d += 4) {
                // One draw serves all four channels, each taking bits of its own.
                unsigned const n = gen();
                // The cast keeps the low eight bits: at the right edge 3839 / 15 + 15 = 270 is
                // stored as 14, so a few hard steps appear there among the smooth gradients.
                d[0] = std::uint8_t(x / 15 + (n & 15));
                d[1] = std::uint8_t(y / 9 + ((n >> 4) & 15));
                d[2] = std::uint8_t((x + y) / 24 + ((n >> 8) & 15));
                // Alpha varies between 224 and 255, so the fourth channel gives the blur work as
                // well.
                d[3] = std::uint8_t(255 - ((n >> 12) & 31));
            }
        return p;
    }();
    return image;
}

// The shrink's input: a mask that is 255 everywhere except for 4000 square holes of 0, also made
// once from a fixed seed.
mask const& coverage()
{
    static mask const m = [] {
        mask p(width, height, false);
        std::mt19937 gen(11);
        std::uint8_t* d = p.data_row(0);
        std::memset(d, 255, size_t(width) * height);
        for (int i = 0; i < 4000; ++i) { // transparent holes of random size
            // s runs from 1 to 12, so a hole is 2 to 24 pixels wide before it is clipped at the
            // borders. With cx = 5 and s = 12 a row starts at column 0 and is 17 long.
            int const cx = int(gen() % width), cy = int(gen() % height), s = 1 + int(gen() % 12);
            for (int y = std::max(0, cy - s); y < std::min(height, cy + s); ++y)
                std::memset(d + size_t(y) * width + std::max(0, cx - s), 0, size_t(std::min(width, cx + s) - std::max(0, cx - s)));
        }
        return p;
    }();
    return m;
}

// Times the blur alone. It works in place, so the picture is copied back before each iteration
// with the timer paused; without that, later iterations would blur an already blurred picture.
void vireo_blur(benchmark::State& state)
{
    int const r = int(state.range(0));
    rgba image = picture();
    image.blur_box(r, true, true, 1); // the first call allocates the temporary
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image.data_row(0), picture().data_row(0), size_t(width) * height * 4);
        state.ResumeTiming();
        image.blur_box(r, true, true, 1);
    }
}

// Built like vireo_blur. Restoring the mask matters here too: the holes would otherwise grow from
// one iteration to the next, and the input would no longer be the one the peer gets.
void vireo_shrink(benchmark::State& state)
{
    int const r = int(state.range(0));
    mask image = coverage();
    image.shrink_from_transparent(r);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image.data_row(0), coverage().data_row(0), size_t(width) * height);
        state.ResumeTiming();
        image.shrink_from_transparent(r);
    }
}

BENCHMARK(vireo_blur)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(vireo_shrink)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VIREO_HAVE_OPENCV
// A cv::Mat header over the image's own memory, with no copy. The image must outlive it, and
// because the const is cast away the result may only be used as a source.
cv::Mat wrap(rgba const& p) { return cv::Mat(height, width, CV_8UC4, const_cast<std::uint8_t*>(p.data_row(0))); }
cv::Mat wrap(mask const& p) { return cv::Mat(height, width, CV_8UC1, const_cast<std::uint8_t*>(p.data_row(0))); }

// Debian's cv::blur runs on the calling thread only.
void opencv_blur(benchmark::State& state)
{
    // OpenCV takes the full width of the window, not the radius: r = 8 becomes 17.
    int const k = 2 * int(state.range(0)) + 1;
    cv::Mat const src = wrap(picture());
    cv::Mat dst(height, width, CV_8UC4);
    // A first run outside the loop, as for ours. dst already has the right size and type, so
    // cv::blur writes into it without allocating; src stays unchanged and needs no restoring.
    cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    for (auto _ : state)
        cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
}

// The fair threaded peer: cv::blur on as many horizontal strips as we have
// bands, in parallel. A strip is a view into the whole picture, so the
// filter reads the rows above and below it that it needs.
void blur_strips(cv::Mat const& src, cv::Mat& dst, int k)
{
    int const n = tl::threaded_process_band_count();
    cv::parallel_for_(cv::Range(0, n), [&](cv::Range const& range) {
        for (int s = range.start; s < range.end; ++s) {
            // Each strip ends where the next begins and the last ends at height, so no row is
            // missed or done twice even when n does not divide 2160. With n = 7 the first strips
            // are rows 0 to 308 and 308 to 617, the end excluded.
            int const y0 = s * height / n, y1 = (s + 1) * height / n;
            // A header on rows of dst. cv::blur writes through it only because size and type
            // already match, so the caller must pass dst allocated at full size with the type of
            // src.
            cv::Mat strip = dst.rowRange(y0, y1);
            cv::blur(src.rowRange(y0, y1), strip, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        }
    }, n);
}

void opencv_blur_strips(benchmark::State& state)
{
    int const k = 2 * int(state.range(0)) + 1;
    cv::Mat const src = wrap(picture());
    cv::Mat dst(height, width, CV_8UC4);
    blur_strips(src, dst, k);
    for (auto _ : state)
        blur_strips(src, dst, k);
}

void opencv_erode(benchmark::State& state)
{
    int const k = 2 * int(state.range(0)) + 1;
    cv::Mat const src = wrap(coverage());
    cv::Mat dst(height, width, CV_8UC1);
    // With a square of ones the erosion takes the smallest value within r pixels in each
    // direction, so a hole grows by r on every side.
    cv::Mat const kernel = cv::Mat::ones(k, k, CV_8U);
    cv::erode(src, dst, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    for (auto _ : state)
        cv::erode(src, dst, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
}

BENCHMARK(opencv_blur)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opencv_blur_strips)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opencv_erode)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whether both libraries give the same bytes, and the largest difference.
void compare_outputs()
{
    // Runs outside the timing and looks at the results themselves, as a time ratio means little if
    // the two sides compute different things.
    for (int r : radii) {
        rgba ours = picture();
        ours.blur_box(r, true, true, 1);
        cv::Mat theirs;
        cv::blur(wrap(picture()), theirs, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::Mat strips(height, width, CV_8UC4);
        blur_strips(wrap(picture()), strips, 2 * r + 1);
        if (std::memcmp(strips.data, theirs.data, size_t(width) * height * 4) != 0)
            std::printf("box blur r=%d: cv::blur on strips differs from cv::blur on the whole picture\n", r);
        int largest = 0;
        size_t differing = 0;
        std::uint8_t const* a = ours.data_row(0);
        for (size_t i = 0; i < size_t(width) * height * 4; ++i) {
            int const d = std::abs(int(a[i]) - int(theirs.data[i]));
            // Counts bytes, not pixels: a pixel with three differing channels adds 3.
            differing += d != 0;
            largest = std::max(largest, d);
        }
        std::printf("box blur r=%d: outputs %s (%zu bytes differ, largest difference %d)\n", r,
                    differing ? "differ" : "byte-identical", differing, largest);
    }
    for (int r : shrink_radii) {
        mask ours = coverage();
        ours.shrink_from_transparent(r);
        cv::Mat theirs;
        cv::erode(wrap(coverage()), theirs, cv::Mat::ones(2 * r + 1, 2 * r + 1, CV_8U), cv::Point(-1, -1), 1,
                  cv::BORDER_REPLICATE);
        bool const same = std::memcmp(ours.data_row(0), theirs.data, size_t(width) * height) == 0;
        std::printf("shrink r=%d vs erode: outputs %s\n", r, same ? "byte-identical" : "differ");
    }
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef VIREO_HAVE_OPENCV
    // The peers are allowed as many threads as ours use.
    int const threads = tl::threaded_process_band_count();
    cv::setNumThreads(threads);
#endif
    initialize_interleaved(argc, argv);
    // Both inputs are built before the runs, so that no benchmark has to do it.
    picture();
    coverage();
    // The 4-byte blur reports its timer on standard output: keep it out of the table.
    std::ostream table(std::cout.rdbuf());
    std::ostringstream timer_reports;
    // Swapped only after table has taken the original buffer: the results still reach standard
    // output through table, while whatever is written to std::cout lands in timer_reports.
    std::streambuf* const saved = std::cout.rdbuf(timer_reports.rdbuf());
    ratio_reporter reporter;
    reporter.SetOutputStream(&table);
    reporter.SetErrorStream(&table);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // timer_reports ends with main, so std::cout must not be left pointing at its buffer.
    std::cout.rdbuf(saved);

#ifdef VIREO_HAVE_OPENCV
    std::string const n = std::to_string(threads);
    std::printf("\nTime ratio Vireo (%d threads) / peer, median of the repetitions (below 1.0: ours is faster)\n", threads);
    for (int r : radii) {
        // Has to match the names the registrations produce, such as "vireo_blur/8/real_time".
        std::string const arg = "/" + std::to_string(r) + "/real_time";
        std::string const what = "box blur 3840x2160 RGBA r=" + std::to_string(r);
        reporter.print(what, "vireo_blur" + arg, "cv::blur on " + n + " strips, " + n + " threads", "opencv_blur_strips" + arg);
        reporter.print(what, "vireo_blur" + arg, "cv::blur, 1 thread (Debian's build)", "opencv_blur" + arg);
    }
    for (int r : shrink_radii) {
        std::string const arg = "/" + std::to_string(r) + "/real_time";
        reporter.print("shrink 3840x2160 mask r=" + std::to_string(r), "vireo_shrink" + arg,
                       "cv::erode, " + n + " threads allowed", "opencv_erode" + arg);
    }
    // Redirected again because compare_outputs calls the same blur. Its own lines still appear:
    // they go through printf, which does not use the buffer of std::cout.
    std::cout.rdbuf(timer_reports.rdbuf());
    compare_outputs();
    std::cout.rdbuf(saved);
#else
    std::printf("OpenCV not found: no ratios\n");
#endif
    return 0;
}
