#pragma once
// The benchmarks' summaries. SummaryReporter is a console reporter that also
// keeps the real time per iteration (the median of a run's repetitions, when
// it has several) and the counters of every run by name;
// summaryRow() adds one figure to the project's summary table: with
// TAV_BENCH_SUMMARY naming a file, it appends the row there as one
// tab-separated line (bench, figure, value, reference, unit, ratio, goal,
// verdict), and `make bench` prints the collected table after the last
// benchmark (scripts/bench-summary).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Times are kept in seconds times `scale` (1e9: nanoseconds).
    explicit SummaryReporter(double scale) : scale_(scale) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
            const std::string name = r.benchmark_name();
            std::vector<double>& all = repetitions_[name];
            if (all.empty()) order.push_back(name);
            all.push_back(r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * scale_);
            times[name] = median(all);
            for (const auto& [key, counter] : r.counters) counters[name][key] = counter.value;
        }
    }
    // The unit of `times`.
    const char* unit() const { return scale_ >= 1e9 ? "ns" : scale_ >= 1e6 ? "us" : scale_ >= 1e3 ? "ms" : "s"; }
    // A counter of a run; `fallback` when the run or the counter is missing.
    double counter(const std::string& run, const std::string& name, double fallback = 0) const {
        const auto r = counters.find(run);
        if (r == counters.end()) return fallback;
        const auto c = r->second.find(name);
        return c == r->second.end() ? fallback : c->second;
    }
    std::map<std::string, double> times;
    std::map<std::string, std::map<std::string, double>> counters;
    std::vector<std::string> order;   // the runs' names in the order they first ran

private:
    static double median(std::vector<double> t) {
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    double scale_;
    std::map<std::string, std::vector<double>> repetitions_;
};

// One figure of the summary table. `reference` 0: a figure without a
// yardstick (no ratio). `met`: 1 the goal is met, 0 not, -1 no verdict.
inline void summaryRow(const std::string& bench, const std::string& what, double value, const std::string& unit,
                       double reference = 0, const std::string& goal = "", int met = -1) {
    const char* path = std::getenv("TAV_BENCH_SUMMARY");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::fprintf(f, "%s\t%s\t%.4g\t", bench.c_str(), what.c_str(), value);
    if (reference > 0) std::fprintf(f, "%.4g\t%s\t%.3f\t", reference, unit.c_str(), value / reference);
    else std::fprintf(f, "\t%s\t\t", unit.c_str());
    std::fprintf(f, "%s\t%s\n", goal.c_str(), met < 0 ? "" : met ? "met" : "NOT met");
    std::fclose(f);
}

// The time of each run whose name starts with a figure's run name, as that
// figure (without a yardstick).
inline void summaryFigures(const std::string& bench, const SummaryReporter& reporter,
                           std::initializer_list<std::pair<const char*, const char*>> figures) {
    for (const auto& [run, what] : figures)
        for (const std::string& name : reporter.order)
            if (name.rfind(run, 0) == 0) summaryRow(bench, what, reporter.times.at(name), reporter.unit());
}

// Every run's time as a figure without a yardstick.
inline void summaryRuns(const std::string& bench, const SummaryReporter& reporter) {
    for (const std::string& run : reporter.order) summaryRow(bench, run, reporter.times.at(run), reporter.unit());
}
