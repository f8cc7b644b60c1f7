#pragma once
// A console reporter that also keeps the real time per iteration of every
// run by name, for the summaries the benchmarks print after their runs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Times are kept in seconds times `scale` (1e9: nanoseconds).
    explicit SummaryReporter(double scale) : scale_(scale) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
            times[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * scale_;
        }
    }
    std::map<std::string, double> times;

private:
    double scale_;
};
