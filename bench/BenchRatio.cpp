#include "bench/BenchRatio.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace vornbench {
namespace {

struct Target {
    std::string op;
    double value = 0;
};

std::map<std::string, Target>& Targets()
{
    static std::map<std::string, Target> targets;
    return targets;
}

std::vector<std::string>& Figures()
{
    static std::vector<std::string> figures;
    return figures;
}

// Collects the time per iteration of every repetition while the console
// reporter prints as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // A reporter handed to the library keeps its own options: no colour codes.
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            m_times[run.run_name.str()].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        for (const auto& [name, times] : m_times) {
            const auto oursAt = name.find("_Ours");
            if (oursAt == std::string::npos || name.rfind("BM_", 0) != 0) continue;
            std::string anchorName = name;
            anchorName.replace(oursAt, 5, "_Anchor");
            const auto anchor = m_times.find(anchorName);
            if (anchor == m_times.end()) continue;
            const std::string path = name.substr(3, oursAt - 3);
            const std::string suffix = name.substr(oursAt + 5);
            const auto target = Targets().find(path);
            if (target == Targets().end()) continue;
            const double ours = Median(times);
            const double anchorTime = Median(anchor->second);
            if (ours <= 0 || anchorTime <= 0) continue;
            const bool higherIsBetter = target->second.op == ">=";
            const double ratio = higherIsBetter ? anchorTime / ours : ours / anchorTime;
            std::printf("ratio %s%s %.3f target %s %g\n", path.c_str(), suffix.c_str(), ratio,
                        target->second.op.c_str(), target->second.value);
        }
        for (const std::string& line : Figures()) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    static double Median(std::vector<double> values)
    {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::map<std::string, std::vector<double>> m_times;
};

}  // namespace

RatioTargetRegistration::RatioTargetRegistration(const char* path, const char* op, double target)
{
    Targets()[path] = Target{op, target};
}

void ReportFigure(const std::string& name, double value, const char* op, double target)
{
    char line[256];
    std::snprintf(line, sizeof line, "figure %s %.3f target %s %g", name.c_str(), value, op, target);
    const std::string text(line);
    if (std::find(Figures().begin(), Figures().end(), text) == Figures().end())
        Figures().push_back(text);
}

}  // namespace vornbench

int main(int argc, char** argv)
{
    // Ours and the anchors alternate over repetitions so that a change in the
    // machine's load hits both alike; the medians are compared.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string minTime = "--benchmark_min_time=0.05";
    // Plain output, so that a script finds every "ratio" line at a line start.
    std::string noColor = "--benchmark_color=false";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), minTime.data(), noColor.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    vornbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
