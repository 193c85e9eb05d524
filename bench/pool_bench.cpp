// Band runner against a plain std::thread split: the same row bands of a
// 4K RGBA copy, and an empty run for the fixed cost of one run.
#include "ratio_reporter.h"

#include "tl/core/threaded_process.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

int const width = 3840, height = 2160, stride = width * 4;

struct images
{
    std::vector<unsigned char> src = std::vector<unsigned char>(size_t(stride) * height, 7);
    std::vector<unsigned char> dst = std::vector<unsigned char>(size_t(stride) * height, 0);
};

images& pictures()
{
    static images i;
    return i;
}

int threads() { return tl::threaded_process_band_count(); }

void copy_rows(int first, int last)
{
    auto& p = pictures();
    std::memcpy(p.dst.data() + size_t(first) * stride, p.src.data() + size_t(first) * stride,
                size_t(last - first + 1) * stride);
}

// The same split as the band runner: equal bands, the remainder to the last.
template <typename Body>
void std_thread_split(int rows, int n, Body body)
{
    std::vector<std::thread> pool;
    int const size = rows / n;
    for (int k = 0; k < n; ++k) {
        int const first = k * size, last = k == n - 1 ? rows - 1 : first + size - 1;
        pool.emplace_back([=] {
            if (last >= first)
                body(first, last);
        });
    }
    for (auto& t : pool)
        t.join();
}

void band_runner_copy(benchmark::State& state)
{
    for (auto _ : state)
        tl::threaded_process(QRect(0, 0, width, height), [](QRect r) { copy_rows(r.top(), r.bottom()); }, false, threads());
    state.SetBytesProcessed(int64_t(state.iterations()) * stride * height);
}

void std_thread_copy(benchmark::State& state)
{
    for (auto _ : state)
        std_thread_split(height, threads(), copy_rows);
    state.SetBytesProcessed(int64_t(state.iterations()) * stride * height);
}

void single_thread_copy(benchmark::State& state)
{
    for (auto _ : state)
        copy_rows(0, height - 1);
    state.SetBytesProcessed(int64_t(state.iterations()) * stride * height);
}

void band_runner_empty(benchmark::State& state)
{
    for (auto _ : state)
        tl::threaded_process(QRect(0, 0, 1, threads()), [](QRect r) { benchmark::DoNotOptimize(r); }, false, threads());
}

void std_thread_empty(benchmark::State& state)
{
    for (auto _ : state)
        std_thread_split(threads(), threads(), [](int a, int) { benchmark::DoNotOptimize(a); });
}

BENCHMARK(band_runner_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(std_thread_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(single_thread_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(band_runner_empty)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(std_thread_empty)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("4K RGBA copy, %d bands: band runner / std::thread split time ratio = %.2f\n", threads(),
                reporter.ratio("band_runner_copy/real_time", "std_thread_copy/real_time"));
    std::printf("4K RGBA copy: band runner scaling over one thread = %.2fx\n",
                1.0 / reporter.ratio("band_runner_copy/real_time", "single_thread_copy/real_time"));
    std::printf("empty run, %d bands: band runner / std::thread split time ratio = %.2f\n", threads(),
                reporter.ratio("band_runner_empty/real_time", "std_thread_empty/real_time"));
    return 0;
}
