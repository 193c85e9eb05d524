// Area reduction, bilinear enlargement, flips and quarter turns of a 32-bit
// RGBA image against OpenCV, both with the same number of threads; prints
// the time ratios (ours / OpenCV) at the end.
#include "ratio_reporter.h"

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
#include <thread>

namespace {

using fi_image = tl::image_unified<tl::image_freeimage>;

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

fi_image const& large() { static fi_image const image = make_image(6000, 4000); return image; }
fi_image const& small() { static fi_image const image = make_image(1500, 1000); return image; }

void ours_area(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(large().scaled_bilinear(1500, 1000));
}

void ours_bilinear(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(small().scaled_bilinear(6000, 4000));
}

// An in-place operation repeated on one large image.
void ours_in_place(benchmark::State& state, void (tl::image_freeimage::*op)())
{
    fi_image image = large();
    for (auto _ : state)
        (image.*op)();
}

BENCHMARK(ours_area)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ours_bilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_in_place, flip_horizontal, &tl::image_freeimage::flip_horizontal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_in_place, flip_vertical, &tl::image_freeimage::flip_vertical)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_in_place, rotate_90, &tl::image_freeimage::rotate_90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_in_place, rotate_270, &tl::image_freeimage::rotate_270)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef VIREO_HAVE_OPENCV
cv::Mat as_mat(fi_image const& image)
{
    cv::Mat mat(image.height(), image.width(), CV_8UC4);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(mat.ptr(y), image.data_row(y), std::size_t(image.width()) * 4);
    return mat;
}

void opencv_area(benchmark::State& state)
{
    cv::Mat const src = as_mat(large());
    for (auto _ : state) {
        cv::Mat dst;
        cv::resize(src, dst, cv::Size(1500, 1000), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
}

void opencv_bilinear(benchmark::State& state)
{
    cv::Mat const src = as_mat(small());
    for (auto _ : state) {
        cv::Mat dst;
        cv::resize(src, dst, cv::Size(6000, 4000), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}

void opencv_flip(benchmark::State& state, int code)
{
    cv::Mat const src = as_mat(large());
    for (auto _ : state) {
        cv::Mat dst;
        cv::flip(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
}

void opencv_rotate(benchmark::State& state, cv::RotateFlags code)
{
    cv::Mat const src = as_mat(large());
    for (auto _ : state) {
        cv::Mat dst;
        cv::rotate(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
}

BENCHMARK(opencv_area)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opencv_bilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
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
    int const threads = int(std::max(1u, std::thread::hardware_concurrency()));
    tl::global_ints::erase("custom_core_count");
    tl::global_ints::insert("custom_core_count", threads);
#ifdef VIREO_HAVE_OPENCV
    cv::setNumThreads(threads);
#endif
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef VIREO_HAVE_OPENCV
    std::printf("\nRGBA images, %d threads each, time ratio ours / OpenCV (below 1.0: ours is faster)\n", threads);
    struct pair
    {
        char const* what;
        char const* ours;
        char const* theirs;
    };
    pair const pairs[] = {
        {"area reduction 6000x4000 -> 1500x1000 (INTER_AREA)", "ours_area/real_time", "opencv_area/real_time"},
        {"bilinear enlargement 1500x1000 -> 6000x4000 (INTER_LINEAR)", "ours_bilinear/real_time",
         "opencv_bilinear/real_time"},
        {"horizontal flip 6000x4000", "ours_in_place/flip_horizontal/real_time", "opencv_flip/horizontal/real_time"},
        {"vertical flip 6000x4000", "ours_in_place/flip_vertical/real_time", "opencv_flip/vertical/real_time"},
        {"quarter turn clockwise 6000x4000", "ours_in_place/rotate_90/real_time", "opencv_rotate/rotate_90/real_time"},
        {"quarter turn counter-clockwise 6000x4000", "ours_in_place/rotate_270/real_time",
         "opencv_rotate/rotate_270/real_time"},
    };
    for (pair const& p : pairs)
        std::printf("  %-62s %.2f\n", p.what, reporter.ratio(p.ours, p.theirs));
#else
    std::printf("\nOpenCV not found: no ratios (install libopencv-dev)\n");
#endif
    return 0;
}
