#pragma once
// Console output plus each run's real seconds per iteration, kept so a
// benchmark's main can print ratios of ours against a reference at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velto_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // Each run's own time; of the aggregates (with repetitions) only
            // the median, under the run's name, so a cv is never read as a time.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            if (r.error_occurred || r.iterations <= 0) continue;
            const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            byName_[r.run_name.str()] = s;
            byFunction_[r.run_name.function_name] = s;
        }
    }
    // By full run name ("BM_X/4/iterations:3/manual_time") or by function
    // name ("BM_X", the last of its runs); none when it did not run.
    std::optional<double> Seconds(const std::string& name) const {
        if (auto it = byName_.find(name); it != byName_.end()) return it->second;
        if (auto it = byFunction_.find(name); it != byFunction_.end()) return it->second;
        return std::nullopt;
    }

private:
    std::map<std::string, double> byName_;
    std::map<std::string, double> byFunction_;
};

}  // namespace velto_bench
