#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The median of the values; 0 for none.
inline double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Console reporter that also keeps each run's time per iteration, so a
// program can print its ratios after the run: the median over repetitions.
class ratio_reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()].push_back(r.real_accumulated_time / double(r.iterations));
        ConsoleReporter::ReportRuns(runs);
    }

    // Median seconds per iteration; 0 when the benchmark did not run.
    double seconds(std::string const& name) { return median_of(times[name]); }

    double ratio(std::string const& ours, std::string const& theirs)
    {
        double const a = seconds(ours), b = seconds(theirs);
        return a > 0 && b > 0 ? a / b : 0.0;
    }

    // One line: what, the peer with its thread count, ours / peer.
    void print(std::string const& what, std::string const& ours, std::string const& peer, std::string const& theirs)
    {
        std::printf("  %-58s vs %-34s %6.2f\n", what.c_str(), peer.c_str(), ratio(ours, theirs));
    }

    std::map<std::string, std::vector<double>> times;
};

// benchmark::Initialize with three repetitions in random order, so that load
// swings on a shared machine hit both sides of a ratio alike; the command
// line can override both.
inline void initialize_interleaved(int& argc, char**& argv)
{
    static std::vector<char*> args;
    static char repetitions[] = "--benchmark_repetitions=3";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions, interleave});
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
}
