// The console report of a benchmark run, then the ratios of chosen pairs
// of benchmarks (with repetitions, of their medians), side by side with
// their anchor.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gardalis::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs (measured, anchor) of benchmark names.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median") continue;
                name = r.run_name.function_name;
            }
            m_time[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [a, b] : m_pairs)
            if (m_time.count(a) && m_time.count(b) && m_time[b] > 0)
                std::printf("ratio %-24s / %-24s = %.2f\n", a.c_str(), b.c_str(), m_time[a] / m_time[b]);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::map<std::string, double> m_time;
};

}  // namespace gardalis::bench
