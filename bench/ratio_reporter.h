#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console reporter that also keeps each benchmark's time per iteration, so a
// program can print its ratios after the run.
class ratio_reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& r : runs)
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    double ratio(std::string const& ours, std::string const& theirs)
    {
        double const a = seconds[ours], b = seconds[theirs];
        return a > 0 && b > 0 ? a / b : 0.0;
    }

    std::map<std::string, double> seconds;
};
