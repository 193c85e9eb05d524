// Band runner against a plain std::thread split and OpenCV's parallel_for_:
// the same row bands of a 4K RGBA copy, an empty run for the fixed cost of
// one run, and small pictures (a loupe, a tour canvas) on all bands against
// one band.
#include "ratio_reporter.h"

#include "tl/core/threaded_process.h"

#ifdef VIREO_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times the same row-band jobs handed out by tl::threaded_process, by newly started std::threads,
// by a single thread and, where OpenCV is built in, by cv::parallel_for_. The pictures are
// function-local statics, so the copy benchmarks work on the same two buffers. Apart from
// std_thread_empty, each benchmark does its job once untimed before its loop. main then looks the
// collected times up by registered name, so a change to a function name, an Arg or UseRealTime
// needs the matching string in main changed too.
struct picture
{
    int width, height;
    std::vector<unsigned char> src, dst;

    // size_t(w) comes first so that the whole product is computed in size_t. The large picture
    // takes 3840 x 2160 x 4 = 33,177,600 bytes per buffer. Filling both vectors also writes their
    // pages before any timing starts.
    picture(int w, int h) : width(w), height(h), src(size_t(w) * h * 4, 7), dst(size_t(w) * h * 4, 0) {}

    // Inverts rows first..last into dst, a light per-pixel job.
    void invert_rows(int first, int last)
    {
        size_t const stride = size_t(width) * 4;
        // last is inclusive, hence the + 1: rows 0..61 of the 800 pixel wide picture have a stride
        // of 3200 and cover bytes 0 to 198,399.
        for (size_t i = size_t(first) * stride; i < size_t(last + 1) * stride; ++i)
            dst[i] = static_cast<unsigned char>(255 - src[i]);
    }
    void copy_rows(int first, int last)
    {
        size_t const stride = size_t(width) * 4;
        // Both bounds are inclusive. last must be at least first - 1, which copies nothing;
        // anything lower gives a negative count that wraps to a huge size_t.
        std::memcpy(dst.data() + first * stride, src.data() + first * stride, (last - first + 1) * stride);
    }
};

picture& large()
{
    static picture p(3840, 2160);
    return p;
}
picture& loupe()
{
    static picture p(5, 5);
    return p;
}
picture& tour_canvas()
{
    static picture p(800, 500);
    return p;
}

// Both sides of the runner comparisons take their split from this one count, so a ratio compares
// the runners and not different band sizes.
int threads() { return tl::threaded_process_band_count(); }

// The same split as the band runner: equal bands, the remainder to the last.
template <typename Body>
void std_thread_split(int rows, int n, Body body)
{
    std::vector<std::thread> pool;
    int const size = rows / n;
    for (int k = 0; k < n; ++k) {
        // With 2160 rows on 7 threads size is 308: the first six take 308 rows each and the last
        // takes rows 1848..2159, which is 312.
        int const first = k * size, last = k == n - 1 ? rows - 1 : first + size - 1;
        // Each thread gets its own copy of body, but whatever body captured by reference still
        // belongs to the caller. That holds because the joins below come before the return.
        pool.emplace_back([=] {
            // With fewer rows than threads size is 0: for 5 rows on 8 threads the first seven get
            // 0..-1 and do nothing, and the last takes 0..4.
            if (last >= first)
                body(first, last);
        });
    }
    // Destroying a std::thread that is still joinable ends the program, so all are joined before
    // pool goes.
    for (auto& t : pool)
        t.join();
}

void band_runner_copy(benchmark::State& state)
{
    picture& p = large();
    // QRect::bottom() is top + height - 1, which is just the inclusive last row that copy_rows
    // expects.
    auto run = [&] { tl::threaded_process(QRect(0, 0, p.width, p.height), [&](QRect r) { p.copy_rows(r.top(), r.bottom()); }, false, threads()); };
    run();
    for (auto _ : state)
        run();
    // The int64_t factor leads so the product stays 64-bit; in int it would overflow from 65
    // iterations on.
    state.SetBytesProcessed(int64_t(state.iterations()) * p.width * 4 * p.height);
}

void std_thread_copy(benchmark::State& state)
{
    picture& p = large();
    // Starting and joining the threads is inside the timed call, as that is the price of a split
    // without a pool.
    auto run = [&] { std_thread_split(p.height, threads(), [&](int a, int b) { p.copy_rows(a, b); }); };
    run();
    for (auto _ : state)
        run();
    state.SetBytesProcessed(int64_t(state.iterations()) * p.width * 4 * p.height);
}

void single_thread_copy(benchmark::State& state)
{
    picture& p = large();
    p.copy_rows(0, p.height - 1);
    for (auto _ : state)
        p.copy_rows(0, p.height - 1);
    state.SetBytesProcessed(int64_t(state.iterations()) * p.width * 4 * p.height);
}

void band_runner_empty(benchmark::State& state)
{
    // The rectangle has one row per requested band, so almost nothing but handing out the bands
    // and waiting for them is timed.
    auto run = [] { tl::threaded_process(QRect(0, 0, 1, threads()), [](QRect r) { benchmark::DoNotOptimize(r); }, false, threads()); };
    run();
    for (auto _ : state)
        run();
}

void std_thread_empty(benchmark::State& state)
{
    // rows equals n, so size is 1 and each thread calls the body once with its own index.
    for (auto _ : state)
        std_thread_split(threads(), threads(), [](int a, int) { benchmark::DoNotOptimize(a); });
}

// A small picture inverted in bands: range(0) is the band count.
void band_runner_small(benchmark::State& state, picture& (*which)())
{
    // The picture comes through a function pointer, so it is built when the benchmark first runs
    // and not during static registration.
    picture& p = which();
    int const n = int(state.range(0));
    auto run = [&] { tl::threaded_process(QRect(0, 0, p.width, p.height), [&](QRect r) { p.invert_rows(r.top(), r.bottom()); }, false, n); };
    run();
    for (auto _ : state)
        run();
}

// Wall time is what counts here, as the CPU time of the calling thread would miss work done on the
// others. UseRealTime also appends "/real_time" to the name, which the lookups in main include.
BENCHMARK(band_runner_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(std_thread_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(single_thread_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(band_runner_empty)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(std_thread_empty)->Unit(benchmark::kMicrosecond)->UseRealTime();
// The full name is function, capture name, argument and suffix, as in
// band_runner_small/loupe/8/real_time. With 8 bands the loupe has fewer rows (5) than bands.
BENCHMARK_CAPTURE(band_runner_small, loupe, loupe)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(band_runner_small, tour_canvas, tour_canvas)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef VIREO_HAVE_OPENCV
void opencv_empty(benchmark::State& state)
{
    int const n = threads();
    auto run = [n] { cv::parallel_for_(cv::Range(0, n), [](cv::Range const& r) { benchmark::DoNotOptimize(r.start); }, n); };
    run();
    for (auto _ : state)
        run();
}

void opencv_copy(benchmark::State& state)
{
    picture& p = large();
    int const n = threads();
    auto run = [&] {
        cv::parallel_for_(cv::Range(0, n), [&](cv::Range const& r) {
            int const size = p.height / n;
            // The range counts bands, not rows, and OpenCV may pass several bands in one call, so
            // each is turned into its rows here, with the remainder in the last as in
            // std_thread_split.
            for (int k = r.start; k < r.end; ++k)
                p.copy_rows(k * size, k == n - 1 ? p.height - 1 : (k + 1) * size - 1);
        }, n);
    };
    run();
    for (auto _ : state)
        run();
}

BENCHMARK(opencv_empty)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(opencv_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef VIREO_HAVE_OPENCV
    // Gives OpenCV the same thread count as the other runners before anything is timed.
    cv::setNumThreads(threads());
#endif
    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string const n = std::to_string(threads());
    std::printf("\nTime ratios, median of the repetitions (below 1.0: the band runner is faster)\n");
    // A name that matches no finished benchmark yields a ratio of 0.00, not an error.
    reporter.print("4K RGBA copy, " + n + " bands", "band_runner_copy/real_time", "std::thread split, " + n + " threads",
                   "std_thread_copy/real_time");
    reporter.print("4K RGBA copy, " + n + " bands", "band_runner_copy/real_time", "one thread, plain memcpy",
                   "single_thread_copy/real_time");
    reporter.print("empty run, " + n + " bands", "band_runner_empty/real_time", "std::thread split, " + n + " threads",
                   "std_thread_empty/real_time");
#ifdef VIREO_HAVE_OPENCV
    reporter.print("4K RGBA copy, " + n + " bands", "band_runner_copy/real_time", "cv::parallel_for_, " + n + " threads",
                   "opencv_copy/real_time");
    reporter.print("empty run, " + n + " bands", "band_runner_empty/real_time", "cv::parallel_for_, " + n + " threads",
                   "opencv_empty/real_time");
#endif
    // Both sides are the band runner here, so a value above 1.0 means that splitting costs more
    // than it saves.
    reporter.print("5x5 loupe invert, 8 bands", "band_runner_small/loupe/8/real_time", "the same on 1 band",
                   "band_runner_small/loupe/1/real_time");
    reporter.print("800x500 tour canvas invert, 8 bands", "band_runner_small/tour_canvas/8/real_time",
                   "the same on 1 band", "band_runner_small/tour_canvas/1/real_time");
    // The reporter keeps seconds whatever display unit was registered, hence the factor 1e6.
    std::printf("empty run, %s bands: %.1f us (median)\n", n.c_str(), reporter.seconds("band_runner_empty/real_time") * 1e6);
    return 0;
}
