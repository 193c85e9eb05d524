// Area reduction, bilinear enlargement, flips and quarter turns of a 32-bit
// RGBA image against OpenCV; prints the time ratios (ours / OpenCV) with
// each side's thread count at the end. The scaled results are checked against
// a plain per-pixel reference, since ours differ from OpenCV's by design.
#include "bench_threads.h"
#include "ratio_reporter.h"
#include "reused_output.h"
#include "scaling_reference.h"

#include "tl/core/global_storage.h"
#include "tl/image/image_unified.h"

#include <benchmark/benchmark.h>

#ifdef VIREO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

using fi_image = tl::image_unified<tl::image_freeimage>;

// Defined above the BENCHMARK_CAPTURE lines because they pass it to Arg() during static
// initialization, which runs in order of definition within one file. Moved below them, it would
// still read as 0 when they register.
int const all_threads = hardware_threads();

// The fixed seed gives the same pixels on every run, so timings and reference results stay
// comparable. OR-ing 0xff000000 sets the top byte of each pixel to 255: a drawn 0x12345678 becomes
// 0xff345678. Rows are reached through data_row, so nothing depends on how they are spaced in
// memory.
fi_image make_image(int w, int h)
{
    fi_image image(w, h, false);
    std::mt19937 gen(7);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.data_row(y));
        for (int x = 0; x < w; ++x)
            row[x] = std::uint32_t(gen()) | 0xff000000u;
    }
    return image;
}

// Built on the first call and kept, 6000 * 4000 * 4 = 96,000,000 bytes of pixels. The benchmarks
// receive the function rather than the image, so registering them builds nothing.
fi_image const& large() { static fi_image const image = make_image(6000, 4000); return image; }
// A quarter of the large image on each axis, so both scaling directions use a factor of exactly 4.
fi_image const& small() { static fi_image const image = make_image(1500, 1000); return image; }

// The returned row accessor holds a reference to the image, not a copy, so the image must outlive
// it. The callers here pass the static images.
reference::rows rows_of(fi_image const& image)
{
    return {image.width(), image.height(), [&image](int y) -> std::uint8_t const* { return image.data_row(y); }};
}


// Expects tightly packed RGBA rows: at width 1500 a row takes 6000 bytes, so row 3 starts at byte
// 18000. The comparison goes row by row and covers just the pixel bytes, so padding in the image
// cannot cause a mismatch. The vector must hold at least width * height * 4 bytes; its size is not
// compared.
bool same_as(fi_image const& image, std::vector<std::uint8_t> const& expected)
{
    size_t const row = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        if (std::memcmp(image.data_row(y), expected.data() + y * row, row) != 0)
            return false;
    return true;
}

// Scales source to w x h on range(0) threads; the last result must equal the reference.
void ours_scaled(benchmark::State& state, fi_image const& (*source)(), int w, int h, bool area)
{
    use_threads(int(state.range(0)));
    // The first call may have to generate the image, so it is made before the timed loop.
    fi_image const& src = source();
    // An untimed first call, so that one-time costs of scaling stay out of the loop. opencv_resize
    // makes the same kind of call before its own loop.
    fi_image result = src.scaled_bilinear(w, h);
    for (auto _ : state) {
        // Drops the previous result before the next is made, matching the dst = cv::Mat() step in
        // opencv_resize. Without it the old result would still be held while the new one is
        // created.
        result = fi_image();
        result = src.scaled_bilinear(w, h);
    }
    // Both references are computed once, on the first run of either scaling direction, and kept
    // for later runs. They come after the loop, so their cost is not timed. The sizes are fixed
    // here and must match the w and h in the BENCHMARK_CAPTURE lines.
    static std::vector<std::uint8_t> const area_ref = reference::area_4(rows_of(large()), 1500, 1000);
    static std::vector<std::uint8_t> const bilinear_ref = reference::bilinear_4(rows_of(small()), 6000, 4000);
    if (!same_as(result, area ? area_ref : bilinear_ref))
        state.SkipWithError("result differs from the scalar reference");
}

// An in-place operation repeated on one large image.
void ours_in_place(benchmark::State& state, void (tl::image_freeimage::*op)())
{
    use_threads(all_threads);
    // The operation modifies its image, while large() is const and shared with other benchmarks,
    // so it works on an object of its own. The call before the loop is untimed.
    fi_image image = large();
    (image.*op)();
    for (auto _ : state)
        (image.*op)();
}

// The registered name is function/capture/argument, with /real_time added by UseRealTime, for
// example ours_scaled/area/1/real_time. main looks results up by these strings. Wall time is used
// because processor time of the calling thread would leave out work done on other threads.
BENCHMARK_CAPTURE(ours_scaled, area, large, 1500, 1000, true)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_scaled, bilinear, small, 6000, 4000, false)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
// Takes the same arguments as the area capture, so the body does the same work. The separate name
// lets the run and the report tell the two cases apart, and its ending must agree with
// touched_suffix, which main appends to the kind.
BENCHMARK_CAPTURE(ours_scaled, area_touched, large, 1500, 1000, true)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_scaled, bilinear_touched, small, 6000, 4000, false)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
// Without an Arg() the name has no number in it: ours_in_place/flip_horizontal/real_time.
BENCHMARK_CAPTURE(ours_in_place, flip_horizontal, &tl::image_freeimage::flip_horizontal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_in_place, flip_vertical, &tl::image_freeimage::flip_vertical)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Each quarter turn swaps width and height, so successive iterations alternate between 6000x4000
// and 4000x6000.
BENCHMARK_CAPTURE(ours_in_place, rotate_90, &tl::image_freeimage::rotate_90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_in_place, rotate_270, &tl::image_freeimage::rotate_270)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef VIREO_HAVE_OPENCV
// Copies row by row because the two images may space their rows differently. The Mat owns its
// pixels, so OpenCV can change them without touching the source.
cv::Mat as_mat(fi_image const& image)
{
    cv::Mat mat(image.height(), image.width(), CV_8UC4);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(mat.ptr(y), image.data_row(y), std::size_t(image.width()) * 4);
    return mat;
}

// Like ours, a new result image per call; or, fresh false, into the result
// of the call before.
void opencv_resize(benchmark::State& state, fi_image const& (*source)(), int w, int h, int mode, bool fresh)
{
    use_threads(int(state.range(0)));
    cv::Mat const src = as_mat(source());
    cv::Mat dst;
    // Untimed; it also allocates dst, which the runs with fresh false then reuse.
    cv::resize(src, dst, cv::Size(w, h), 0, 0, mode);
    for (auto _ : state) {
        // cv::resize keeps the memory of a dst that already has the right size and type. Releasing
        // dst first forces a new allocation within the timed part.
        if (fresh)
            dst = cv::Mat();
        cv::resize(src, dst, cv::Size(w, h), 0, 0, mode);
        benchmark::DoNotOptimize(dst.data);
    }
}

// In place, as ours.
void opencv_flip(benchmark::State& state, int code)
{
    // as_mat copies, so flipping in place leaves large() unchanged.
    cv::Mat image = as_mat(large());
    cv::flip(image, image, code);
    for (auto _ : state) {
        cv::flip(image, image, code);
        benchmark::DoNotOptimize(image.data);
    }
}

// A quarter turn cannot be done in place for a non-square image: into a
// result kept from call to call.
void opencv_rotate(benchmark::State& state, cv::RotateFlags code)
{
    cv::Mat const src = as_mat(large());
    cv::Mat dst;
    // Allocates the 4000x6000 result before timing; later calls find the right size and type and
    // reuse it.
    cv::rotate(src, dst, code);
    for (auto _ : state) {
        cv::rotate(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
}

BENCHMARK_CAPTURE(opencv_resize, area, large, 1500, 1000, int(cv::INTER_AREA), true)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencv_resize, bilinear, small, 6000, 4000, int(cv::INTER_LINEAR), true)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencv_resize, area_touched, large, 1500, 1000, int(cv::INTER_AREA), false)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencv_resize, bilinear_touched, small, 6000, 4000, int(cv::INTER_LINEAR), false)->Arg(1)->Arg(all_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
// OpenCV's flip code 1 mirrors left to right, and 0 turns the image upside down.
BENCHMARK_CAPTURE(opencv_flip, horizontal, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencv_flip, vertical, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencv_rotate, rotate_90, cv::ROTATE_90_CLOCKWISE)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencv_rotate, rotate_270, cv::ROTATE_90_COUNTERCLOCKWISE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

} // namespace

int main(int argc, char** argv)
{
    initialize_interleaved(argc, argv);
    // Collects the measurements during the run and is asked for ratios afterwards, so it has to
    // live until the last print.
    ratio_reporter reporter;
    run_fresh_then_touched(reporter);
#ifdef VIREO_HAVE_OPENCV
    std::printf("\nRGBA images, time ratio ours / OpenCV, median of the repetitions (below 1.0: ours is faster);\n"
                "scaling: a fresh result each time, as the program makes them, then beside it with both results\n"
                "allocated and touched before timing\n");
    for (int n : {1, all_threads}) {
        // The number is part of the benchmark name as well as of the printed label, so it must be
        // formatted as Arg() formats it.
        std::string const t = std::to_string(n), threads = n == 1 ? " thread" : " threads";
        for (char const* kind : {"area", "bilinear"}) {
            std::string const k = kind, touched = k + touched_suffix;
            std::string const what = k == "area" ? "area reduction 6000x4000 -> 1500x1000, "
                                                 : "bilinear enlargement 1500x1000 -> 6000x4000, ";
            std::string const peer = k == "area" ? "cv::resize INTER_AREA, " : "cv::resize INTER_LINEAR, ";
            // Names must match the registered ones character for character. For n = 1 and area the
            // pair is ours_scaled/area/1/real_time and opencv_resize/area/1/real_time.
            reporter.print(what + t + threads, "ours_scaled/" + k + "/" + t + "/real_time", peer + t + threads,
                           "opencv_resize/" + k + "/" + t + "/real_time");
            reporter.print("  the same, outputs touched before timing", "ours_scaled/" + touched + "/" + t + "/real_time",
                           peer + t + threads + ", into dst", "opencv_resize/" + touched + "/" + t + "/real_time");
        }
    }
    // Flips and turns are registered at one thread count on our side, so they are printed once,
    // outside the loop over n.
    std::string const ours = ", ours " + std::to_string(all_threads) + " threads";
    // Debian's OpenCV runs flip and rotate on the calling thread only.
    reporter.print("horizontal flip 6000x4000 in place" + ours, "ours_in_place/flip_horizontal/real_time",
                   "cv::flip in place, 1 thread", "opencv_flip/horizontal/real_time");
    reporter.print("vertical flip 6000x4000 in place" + ours, "ours_in_place/flip_vertical/real_time",
                   "cv::flip in place, 1 thread", "opencv_flip/vertical/real_time");
    reporter.print("quarter turn clockwise 6000x4000" + ours, "ours_in_place/rotate_90/real_time",
                   "cv::rotate, 1 thread", "opencv_rotate/rotate_90/real_time");
    reporter.print("quarter turn counter-clockwise 6000x4000" + ours, "ours_in_place/rotate_270/real_time",
                   "cv::rotate, 1 thread", "opencv_rotate/rotate_270/real_time");
#else
    std::printf("\nOpenCV not found: no ratios (install libopencv-dev)\n");
#endif
    return 0;
}
