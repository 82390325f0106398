#pragma once
// A console reporter that also keeps each benchmark's real time, for the comparisons a
// benchmark prints after its runs.

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) real_time[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The real time of a benchmark in its display unit, or 0 when it did not run.
    double time_of(const std::string& name) const {
        const auto found = real_time.find(name);
        return found == real_time.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> real_time;
};
