#include "bench/BenchRatio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace vornbench {
namespace {

struct Target {
    std::string op;
    double value = 0;
    bool onTheWall = false;   // held on the wall clock as well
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

// One repetition's percentiles of both sides of a latency pair (µs).
struct RepetitionPercentiles {
    double oursP50 = 0;
    double oursP99 = 0;
    double relayP50 = 0;
    double relayP99 = 0;
};

// Every repetition's samples of a latency pair, by name.
struct LatencySamples {
    std::vector<double> ours;
    std::vector<double> relay;
    // Each repetition's percentiles, in the order they ran.
    std::vector<RepetitionPercentiles> repetitions;
    double factor = 1;
    double allowanceUs = 0;
    double medianFactor = 0;   // the 50th percentiles' own factor; 0: no ratio line of them
    std::optional<LatencyHolding> holding;   // none: both ratios by the repetition with the median ratio
};

std::map<std::string, LatencySamples>& Latencies()
{
    static std::map<std::string, LatencySamples> latencies;
    return latencies;
}

struct WorstRatio {
    double value = 0;
    double target = 0;
    std::string unread;   // why the line could not be taken; empty: value holds it
};

std::map<std::string, WorstRatio>& WorstRatios()
{
    static std::map<std::string, WorstRatio> ratios;
    return ratios;
}

// A held line. The target is printed as the value is, to the same three
// decimals: rounded alike, a value at or within its target never reads
// beyond it (a value equal to its target prints equal).
void PrintRatio(const std::string& name, double value, const char* op, double target)
{
    std::printf("ratio %s %.3f target %s %.3f\n", name.c_str(), value, op, target);
}

// A figure that no target judges: alone, or with what it is compared with in
// brackets, e.g. "(relay 38.648)". It never prints a target, so that it
// cannot read as a held line.
std::string FigureLine(const std::string& name, double value, const std::string& beside = {}, double number = 0)
{
    char line[320];
    if (beside.empty()) {
        std::snprintf(line, sizeof line, "figure %s %.3f", name.c_str(), value);
    } else {
        std::snprintf(line, sizeof line, "figure %s %.3f (%s %.3f)", name.c_str(), value, beside.c_str(), number);
    }
    return line;
}

// A ratio that no target judges, with the reason.
void PrintNotHeld(const std::string& name, double value, const std::string& reason)
{
    std::printf("figure %s %.3f (not held: %s)\n", name.c_str(), value, reason.c_str());
}

// One field of every repetition's percentiles.
std::vector<double> RepetitionValues(const LatencySamples& samples, double RepetitionPercentiles::*field)
{
    std::vector<double> values;
    values.reserve(samples.repetitions.size());
    for (const RepetitionPercentiles& repetition : samples.repetitions) values.push_back(repetition.*field);
    return values;
}

// The fastest, 25th percentile, median, 75th percentile and worst of a
// side's repetitions (or of the rounds' ratios) and their number.
std::string Spread(const std::vector<double>& values)
{
    char text[200];
    std::snprintf(text, sizeof text, "min %.4g p25 %.4g p50 %.4g p75 %.4g worst %.4g n %zu", Percentile(values, 0),
                  Percentile(values, 0.25), Percentile(values, 0.5), Percentile(values, 0.75), Percentile(values, 1),
                  values.size());
    return text;
}

// Both sides' percentile (share) of a latency pair.
struct SidePercentiles {
    double ours = 0;
    double relay = 0;
};

// The repetition whose ours / relay (oursField, relayField) is the median of
// the repetitions' ratios: each repetition's two sides ran in turns or side
// by side, so a slow phase of the machine lengthens both alike, and its
// ratio is compared.
SidePercentiles Estimate(const LatencySamples& samples, double RepetitionPercentiles::*oursField,
                         double RepetitionPercentiles::*relayField)
{
    std::vector<std::pair<double, size_t>> ratios;
    for (size_t i = 0; i < samples.repetitions.size(); ++i) {
        const RepetitionPercentiles& repetition = samples.repetitions[i];
        if (repetition.*relayField > 0) ratios.emplace_back(repetition.*oursField / repetition.*relayField, i);
    }
    if (ratios.empty()) return {};
    std::sort(ratios.begin(), ratios.end());
    // The nearest-rank median, as Percentile takes it.
    const size_t median = static_cast<size_t>(std::ceil(0.5 * static_cast<double>(ratios.size()))) - 1;
    const RepetitionPercentiles& repetition = samples.repetitions[ratios[median].second];
    return {repetition.*oursField, repetition.*relayField};
}

// A pair taken by repetitions: every repetition's percentiles, then the
// spread of each side's 99th percentiles and of the repetitions' ratios of
// them, and the percentiles over every sample, which no target judges.
void PrintRepetitions(const std::string& name, const LatencySamples& samples)
{
    for (size_t i = 0; i < samples.repetitions.size(); ++i) {
        const RepetitionPercentiles& r = samples.repetitions[i];
        std::printf("repetition %s %zu ours p50 %.1f p99 %.1f relay p50 %.1f p99 %.1f\n", name.c_str(), i, r.oursP50,
                    r.oursP99, r.relayP50, r.relayP99);
    }
    std::vector<double> ratios;
    for (const RepetitionPercentiles& r : samples.repetitions) {
        if (r.relayP99 > 0) ratios.push_back(r.oursP99 / r.relayP99);
    }
    std::printf("spread %s/p99 ours %s relay %s repetitions %s\n", name.c_str(),
                Spread(RepetitionValues(samples, &RepetitionPercentiles::oursP99)).c_str(),
                Spread(RepetitionValues(samples, &RepetitionPercentiles::relayP99)).c_str(), Spread(ratios).c_str());
    std::printf("pooled %s ours p50 %.1f p99 %.1f relay p50 %.1f p99 %.1f\n", name.c_str(),
                Percentile(samples.ours, 0.50), Percentile(samples.ours, 0.99), Percentile(samples.relay, 0.50),
                Percentile(samples.relay, 0.99));
}

// The percentiles of each pair, after the run: those of the repetition with
// the median ratio.
void PrintLatencies()
{
    for (const auto& [name, samples] : Latencies()) {
        if (samples.ours.empty() || samples.relay.empty()) continue;
        const SidePercentiles p50 =
            samples.holding ? SidePercentiles{Percentile(samples.ours, 0.50), Percentile(samples.relay, 0.50)}
                            : Estimate(samples, &RepetitionPercentiles::oursP50, &RepetitionPercentiles::relayP50);
        const SidePercentiles p99 =
            Estimate(samples, &RepetitionPercentiles::oursP99, &RepetitionPercentiles::relayP99);
        const double oursP50 = p50.ours;
        const double oursP99 = p99.ours;
        const double relayP50 = p50.relay;
        const double relayP99 = p99.relay;
        // A median held by its own factor takes no allowance: the allowance
        // is for the tail's waits, and a median it covered would not see a
        // path twice as slow.
        const double targetP50 = samples.medianFactor > 0 ? samples.medianFactor * relayP50
                                                          : samples.factor * relayP50 + samples.allowanceUs;
        const double targetP99 = samples.factor * relayP99 + samples.allowanceUs;
        std::printf("%s\n", FigureLine(name + "/ours_p50_us", oursP50, "relay", relayP50).c_str());
        std::printf("%s\n", FigureLine(name + "/ours_p99_us", oursP99, "relay", relayP99).c_str());
        std::printf("%s\n", FigureLine(name + "/relay_p50_us", relayP50).c_str());
        std::printf("%s\n", FigureLine(name + "/relay_p99_us", relayP99).c_str());
        // The worst sample of each side over every repetition.
        const double oursWorst = *std::max_element(samples.ours.begin(), samples.ours.end());
        const double relayWorst = *std::max_element(samples.relay.begin(), samples.relay.end());
        std::printf("%s\n", FigureLine(name + "/ours_worst_us", oursWorst, "relay", relayWorst).c_str());
        std::printf("%s\n", FigureLine(name + "/relay_worst_us", relayWorst).c_str());
        // VORN_BENCH_TAILS=1 shows how the tail runs out, for finding what waits.
        if (std::getenv("VORN_BENCH_TAILS") != nullptr) {
            for (const double share : {0.9, 0.95, 0.98, 0.99, 0.995, 0.999}) {
                std::printf("tail %s %.3f ours %.1f relay %.1f\n", name.c_str(), share,
                            Percentile(samples.ours, share), Percentile(samples.relay, share));
            }
        }
        // How many samples, over every repetition, the percentiles were taken from.
        std::printf("%s\n", FigureLine(name + "/ours_samples", static_cast<double>(samples.ours.size())).c_str());
        std::printf("%s\n", FigureLine(name + "/relay_samples", static_cast<double>(samples.relay.size())).c_str());
        if (relayP50 > 0) {
            if (samples.holding && !samples.holding->medianNotHeld.empty()) {
                PrintNotHeld(name + "/p50", oursP50 / relayP50, samples.holding->medianNotHeld);
            } else if (samples.medianFactor > 0) {
                PrintRatio(name + "/p50", oursP50 / relayP50, "<=", targetP50 / relayP50);
            }
        }
        if (relayP99 > 0) {
            if (samples.holding && !samples.holding->tailNotHeld.empty()) {
                PrintNotHeld(name + "/p99", oursP99 / relayP99, samples.holding->tailNotHeld);
            } else {
                PrintRatio(name + "/p99", oursP99 / relayP99, "<=", targetP99 / relayP99);
            }
        }
        if (relayWorst > 0 && samples.holding && !samples.holding->worstNotHeld.empty()) {
            PrintNotHeld(name + "/worst", oursWorst / relayWorst, samples.holding->worstNotHeld);
        }
        PrintRepetitions(name, samples);
    }
    for (const auto& [name, ratio] : WorstRatios()) {
        if (!ratio.unread.empty()) {
            std::printf("unread %s: %s\n", name.c_str(), ratio.unread.c_str());
            std::printf("ratio %s unread target <= %.3f\n", name.c_str(), ratio.target);
            continue;
        }
        PrintRatio(name, ratio.value, "<=", ratio.target);
    }
}

// The processor time per cycle of a path and of its relay by chunks of
// cycles, over every repetition, by name.
struct ProcessorSamples {
    std::vector<double> oursUs;
    std::vector<double> relayUs;
    double factor = 0;
    std::string notHeld;   // why the ratio is a figure; empty: held to factor
};

std::map<std::string, ProcessorSamples>& ProcessorTimes()
{
    static std::map<std::string, ProcessorSamples> times;
    return times;
}

// The means of processor time pairs' ratios, by name.
struct ProcessorMean {
    std::vector<std::string> members;
    double factor = 0;
    std::string notHeld;   // why the mean is a figure; empty: held to factor
};

std::map<std::string, ProcessorMean>& ProcessorMeans()
{
    static std::map<std::string, ProcessorMean> means;
    return means;
}

// Each side's estimate over its chunks: their median, which what a thread's
// processor clock counts beyond its own work (a host that takes the
// processor away from the machine, an interrupt, a cache another program
// emptied) moves only where it falls on half of them.
constexpr double kProcessorShare = 0.5;

// A pair's ratio of its sides' estimates; 0 when a side was not read.
double ProcessorRatio(const ProcessorSamples& samples)
{
    const double ours = Percentile(samples.oursUs, kProcessorShare);
    const double relay = Percentile(samples.relayUs, kProcessorShare);
    return ours > 0 && relay > 0 ? ours / relay : 0;
}

// The processor time pairs, after the run: the ratio of each side's
// estimate over every chunk of every repetition, held, with both sides'
// figures and a spread line.
void PrintProcessorTimes()
{
    for (const auto& [name, samples] : ProcessorTimes()) {
        const double ours = Percentile(samples.oursUs, kProcessorShare);
        const double relay = Percentile(samples.relayUs, kProcessorShare);
        if (!(ours > 0) || !(relay > 0)) {
            // A held line that could not be taken says so, and does not read as met.
            if (samples.notHeld.empty()) {
                std::printf("ratio %s/cpu_per_cycle unread target <= %.3f\n", name.c_str(), samples.factor);
            }
            continue;
        }
        std::printf("%s\n", FigureLine(name + "/ours_cpu_us_per_cycle", ours, "relay", relay).c_str());
        if (samples.notHeld.empty()) {
            PrintRatio(name + "/cpu_per_cycle", ours / relay, "<=", samples.factor);
        } else {
            PrintNotHeld(name + "/cpu_per_cycle", ours / relay, samples.notHeld);
        }
        std::printf("spread %s/cpu_per_cycle ours %s relay %s\n", name.c_str(), Spread(samples.oursUs).c_str(),
                    Spread(samples.relayUs).c_str());
    }
    for (const auto& [name, mean] : ProcessorMeans()) {
        double logSum = 0;
        bool read = !mean.members.empty();
        for (const std::string& member : mean.members) {
            const auto samples = ProcessorTimes().find(member);
            const double ratio = samples == ProcessorTimes().end() ? 0 : ProcessorRatio(samples->second);
            read = read && ratio > 0;
            if (ratio > 0) logSum += std::log(ratio);
        }
        if (!read) {
            // A held line that could not be taken says so, and does not read as met.
            if (mean.notHeld.empty()) {
                std::printf("ratio %s/cpu_per_cycle unread target <= %.3f\n", name.c_str(), mean.factor);
            }
            continue;
        }
        const double value = std::exp(logSum / static_cast<double>(mean.members.size()));
        if (mean.notHeld.empty()) {
            PrintRatio(name + "/cpu_per_cycle", value, "<=", mean.factor);
        } else {
            PrintNotHeld(name + "/cpu_per_cycle", value, mean.notHeld);
        }
    }
}

// The rounds of each pair (see main), unless --benchmark_repetitions asks
// for another number: ours and its anchor one repetition each a round, each
// going first in half of them.
constexpr int kPairRounds = 22;
// The repetitions of every other benchmark, unless asked for likewise.
constexpr int kOtherRepetitions = 10;

// One pair of a run: our benchmark and its anchor as the library names them
// (with their arguments), the path and arguments of the ratio line, and the
// target.
struct Pair {
    std::string ours;
    std::string anchor;
    std::string line;
    Target target;
    size_t index = 0;   // its place among the pairs of a round
};

// Whether ours runs before its anchor in the round: turn about from round to
// round, and from pair to pair within a round.
bool OursFirst(size_t round, size_t pairIndex) { return (round + pairIndex) % 2 == 0; }

// A pair's ratio and the rounds' ratios from each side's repetitions, round
// by round.
struct PairRatio {
    double value = 0;
    double oursFirst = 0;     // the median of the rounds where ours went first
    double anchorFirst = 0;   // and of those where the anchor did
    std::vector<double> rounds;
};

// The median of each running order's rounds, the two combined by their
// geometric mean: a repetition that runs faster for going second (a warm
// cache, a woken processor) shifts the two orders' medians apart by the same
// factor, which the mean cancels whichever order has more rounds. A pair
// that only ran in one order has that order's median.
PairRatio BalancedRatio(const Pair& pair, const std::vector<double>& ours, const std::vector<double>& anchor)
{
    PairRatio ratio;
    std::vector<double> byOrder[2];
    for (size_t round = 0; round < std::min(ours.size(), anchor.size()); ++round) {
        if (ours[round] <= 0 || anchor[round] <= 0) continue;
        const double value = pair.target.op == ">=" ? anchor[round] / ours[round] : ours[round] / anchor[round];
        ratio.rounds.push_back(value);
        byOrder[OursFirst(round, pair.index) ? 0 : 1].push_back(value);
    }
    ratio.oursFirst = Percentile(byOrder[0], 0.5);
    ratio.anchorFirst = Percentile(byOrder[1], 0.5);
    if (byOrder[0].empty() || byOrder[1].empty()) {
        ratio.value = byOrder[0].empty() ? ratio.anchorFirst : ratio.oursFirst;
    } else {
        ratio.value = std::sqrt(ratio.oursFirst * ratio.anchorFirst);
    }
    return ratio;
}

// Collects the time per iteration of every repetition while the console
// reporter prints as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // A reporter handed to the library keeps its own options: no colour codes.
    // The names are widest wide.
    explicit CollectingReporter(size_t widest) : ConsoleReporter(OO_Tabular), m_widest(widest) {}

    // Each of the run's many calls into the library begins a context; the
    // machine's description and the header are printed once.
    bool ReportContext(const Context& context) override
    {
        if (m_contextPrinted) return true;
        m_contextPrinted = ConsoleReporter::ReportContext(context);
        name_field_width_ = std::max(name_field_width_, m_widest);
        return m_contextPrinted;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            m_times[run.run_name.str()].push_back(TimePerIteration(run));
            m_wall[run.run_name.str()].push_back(run.GetAdjustedRealTime());
            if (!run.run_name.time_type.empty()) m_realTimed.insert(run.run_name.str());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<Pair>& pairs) const
    {
        for (const Pair& pair : pairs) {
            PrintPair(pair, pair.line, m_times);
            // A pair that is timed by the processor and could wait (a lock, a
            // poll, a handover) is held on the wall clock too: a wait spends
            // no processor time.
            if (pair.target.onTheWall && !m_realTimed.count(pair.ours)) PrintPair(pair, pair.line + "/wall", m_wall);
        }
        for (const std::string& line : Figures()) std::printf("%s\n", line.c_str());
        PrintLatencies();
        PrintProcessorTimes();
        std::fflush(stdout);
    }

private:
    using Times = std::map<std::string, std::vector<double>>;

    // The ratio line of a pair and its spread line, from the times given.
    static void PrintPair(const Pair& pair, const std::string& line, const Times& times)
    {
        const auto ours = times.find(pair.ours);
        const auto anchor = times.find(pair.anchor);
        if (ours == times.end() || anchor == times.end()) return;
        const PairRatio ratio = BalancedRatio(pair, ours->second, anchor->second);
        if (ratio.rounds.empty()) return;
        PrintRatio(line, ratio.value, pair.target.op.c_str(), pair.target.value);
        std::printf("spread %s ours %s anchor %s rounds %s ours_first %.4g anchor_first %.4g\n", line.c_str(),
                    Spread(ours->second).c_str(), Spread(anchor->second).c_str(), Spread(ratio.rounds).c_str(),
                    ratio.oursFirst, ratio.anchorFirst);
    }

    // The processor time of the benchmark's threads per iteration: on a
    // loaded machine a thread waits for its processor for as long again as it
    // runs, and that wait, the system's and not the code's, is in the real
    // time alone. A pair whose work happens on other threads (UseRealTime)
    // is timed by the clock on the wall.
    static double TimePerIteration(const Run& run)
    {
        return run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    }

    const size_t m_widest;
    bool m_contextPrinted = false;
    Times m_times;   // by benchmark, in the order they ran
    Times m_wall;    // the same repetitions on the wall clock
    std::set<std::string> m_realTimed;   // the benchmarks whose own time is the wall clock's
};

// Hands the flags to the library as if given on the command line; a flag
// not named keeps its value.
void SetFlags(char* program, std::vector<std::string> flags)
{
    std::vector<char*> args{program};
    for (std::string& flag : flags) args.push_back(flag.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

// A filter that matches exactly the names.
std::string ExactFilter(const std::vector<std::string>& names)
{
    std::string filter = "^(";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) filter += '|';
        for (const char c : names[i]) {
            if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) filter += '\\';
            filter += c;
        }
    }
    return filter + ")$";
}

// The names of the benchmarks the filter selects, as the library lists them.
std::vector<std::string> BenchmarkNames(char* program, const std::string& filter)
{
    SetFlags(program, {"--benchmark_list_tests=true"});
    std::ostringstream listed;
    benchmark::ConsoleReporter lister(benchmark::ConsoleReporter::OO_None);
    lister.SetOutputStream(&listed);
    benchmark::RunSpecifiedBenchmarks(&lister, filter);
    SetFlags(program, {"--benchmark_list_tests=false"});
    std::vector<std::string> names;
    std::istringstream lines(listed.str());
    for (std::string name; std::getline(lines, name);) {
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The pairs among the names (BM_<Path>_Ours<args> beside BM_<Path>_Anchor<args>,
// with a target for <Path>); the rest are left in others.
std::vector<Pair> FindPairs(const std::vector<std::string>& names, std::vector<std::string>& others)
{
    std::vector<Pair> pairs;
    for (const std::string& name : names) {
        const auto oursAt = name.find("_Ours");
        if (oursAt == std::string::npos || name.rfind("BM_", 0) != 0) continue;
        std::string anchor = name;
        anchor.replace(oursAt, 5, "_Anchor");
        const std::string path = name.substr(3, oursAt - 3);
        const auto target = Targets().find(path);
        if (target == Targets().end() || std::find(names.begin(), names.end(), anchor) == names.end()) continue;
        pairs.push_back(Pair{name, anchor, path + name.substr(oursAt + 5), target->second, pairs.size()});
    }
    for (const std::string& name : names) {
        const bool paired = std::any_of(pairs.begin(), pairs.end(),
                                        [&](const Pair& pair) { return pair.ours == name || pair.anchor == name; });
        if (!paired) others.push_back(name);
    }
    return pairs;
}

// The number a --benchmark_repetitions=N among the arguments gives (the
// last one counts), else fallback.
int RepetitionsAsked(const std::vector<char*>& args, int fallback)
{
    constexpr std::string_view kFlag = "--benchmark_repetitions=";
    int repetitions = fallback;
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (text.substr(0, kFlag.size()) != kFlag) continue;
        const std::string number(text.substr(kFlag.size()));
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        if (end != number.c_str() && *end == '\0' && value > 0 && value < 10000) repetitions = static_cast<int>(value);
    }
    return repetitions;
}

}  // namespace

RatioTargetRegistration::RatioTargetRegistration(const char* path, const char* op, double target, bool onTheWall)
{
    Targets()[path] = Target{op, target, onTheWall};
}

void ReportFigure(const std::string& name, double value) { ReportFigure(name, value, {}, 0); }

void ReportFigure(const std::string& name, double value, const std::string& beside, double number)
{
    const std::string text = FigureLine(name, value, beside, number);
    if (std::find(Figures().begin(), Figures().end(), text) == Figures().end())
        Figures().push_back(text);
}

void HoldProcessorMean(const std::string& name, const std::vector<std::string>& members, double factor,
                       const std::string& notHeld)
{
    ProcessorMeans()[name] = {members, factor, notHeld};
}

void AddProcessorRepetition(const std::string& name, const std::vector<double>& oursUsPerCycle,
                            const std::vector<double>& relayUsPerCycle, double factor, const std::string& notHeld)
{
    ProcessorSamples& samples = ProcessorTimes()[name];
    samples.factor = factor;
    samples.notHeld = notHeld;
    samples.oursUs.insert(samples.oursUs.end(), oursUsPerCycle.begin(), oursUsPerCycle.end());
    samples.relayUs.insert(samples.relayUs.end(), relayUsPerCycle.begin(), relayUsPerCycle.end());
}

void AddLatencyRepetition(const std::string& name, const std::vector<double>& oursUs,
                          const std::vector<double>& relayUs, double factor, double allowanceUs, double medianFactor)
{
    if (oursUs.empty() || relayUs.empty()) return;
    LatencySamples& samples = Latencies()[name];
    samples.ours.insert(samples.ours.end(), oursUs.begin(), oursUs.end());
    samples.relay.insert(samples.relay.end(), relayUs.begin(), relayUs.end());
    samples.factor = factor;
    samples.allowanceUs = allowanceUs;
    samples.medianFactor = medianFactor;
    samples.repetitions.push_back(RepetitionPercentiles{Percentile(oursUs, 0.50), Percentile(oursUs, 0.99),
                                                        Percentile(relayUs, 0.50), Percentile(relayUs, 0.99)});
}

void AddLatencyRepetition(const std::string& name, const std::vector<double>& oursUs,
                          const std::vector<double>& relayUs, double factor, double allowanceUs, double medianFactor,
                          const LatencyHolding& holding)
{
    if (oursUs.empty() || relayUs.empty()) return;
    AddLatencyRepetition(name, oursUs, relayUs, factor, allowanceUs, medianFactor);
    Latencies()[name].holding = holding;
}

void AddWorstRatio(const std::string& name, double value, double target)
{
    const auto [entry, added] = WorstRatios().try_emplace(name, WorstRatio{value, target, {}});
    if (!added) entry->second.value = std::max(entry->second.value, value);
}

void AddUnreadRatio(const std::string& name, double target, const std::string& reason)
{
    WorstRatios()[name] = WorstRatio{0, target, reason.empty() ? std::string("not read") : reason};
}

namespace {

// The processors the process may use, read before any benchmark pins a thread.
const cpu_set_t* ProcessProcessors()
{
    static const cpu_set_t* const processors = [] {
        static cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof set, &set) == 0 ? &set : nullptr;
    }();
    return processors;
}

}  // namespace

struct PinnedToProcessor::Saved {
    cpu_set_t old;
};

PinnedToProcessor::PinnedToProcessor(int n)
{
    const cpu_set_t* processors = ProcessProcessors();
    if (processors == nullptr || n < 0) return;
    const int count = CPU_COUNT(processors);
    if (count == 0) return;
    auto saved = std::make_unique<Saved>();
    if (pthread_getaffinity_np(pthread_self(), sizeof saved->old, &saved->old) != 0) return;
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, processors) || seen++ != n % count) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0) m_saved = std::move(saved);
        return;
    }
}

PinnedToProcessor::~PinnedToProcessor()
{
    if (m_saved) pthread_setaffinity_np(pthread_self(), sizeof m_saved->old, &m_saved->old);
}

double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool ResetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

double PeakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        const double kilobytes = std::strtod(line.c_str() + 6, nullptr);
        return kilobytes / 1024.0;
    }
    return 0;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least share of all at or below it.
    const double rank = std::ceil(share * static_cast<double>(values.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(values.size() - 1, index)];
}

}  // namespace vornbench

int main(int argc, char** argv)
{
    static_cast<void>(vornbench::ProcessProcessors());
    std::vector<char*> args(argv, argv + argc);
    // Plain output, so that a script finds every "ratio" line at a line start.
    std::string noColor = "--benchmark_color=false";
    std::string minTime = "--benchmark_min_time=0.05";
    args.insert(args.begin() + 1, {noColor.data(), minTime.data()});
    const bool listOnly = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::string_view(arg).rfind("--benchmark_list_tests", 0) == 0;
    });
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (listOnly) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    std::vector<std::string> others;
    const std::vector<std::string> names = vornbench::BenchmarkNames(argv[0], benchmark::GetBenchmarkFilter());
    const std::vector<vornbench::Pair> pairs = vornbench::FindPairs(names, others);
    size_t widest = 0;
    for (const std::string& name : names) widest = std::max(widest, name.size() + 12);
    vornbench::CollectingReporter reporter(widest);

    // A pair runs in rounds: one repetition of ours straight after one of
    // its anchor, or the other way round, turn about, the pairs one after
    // the other within a round. The ratio combines the median of each
    // running order's rounds' ours / anchor (BalancedRatio), so that going
    // second, warm, favours neither side. A slow phase of the machine (another
    // process on the core, a slow clock, a cold cache) that lasts a round
    // slows both sides of that round alike and leaves its ratio; one that
    // falls on a single side moves that round's ratio, up or down as the
    // side is ours or the anchor, and the median does not follow it until
    // it has moved half the rounds. Each repetition of a round begins with
    // the library's own runs that find its iteration count, which warm it up.
    const int rounds = vornbench::RepetitionsAsked(args, vornbench::kPairRounds);
    vornbench::SetFlags(argv[0], {"--benchmark_repetitions=1", "--benchmark_enable_random_interleaving=false"});
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            const bool oursFirst = vornbench::OursFirst(static_cast<size_t>(round), i);
            const vornbench::Pair& pair = pairs[i];
            benchmark::RunSpecifiedBenchmarks(&reporter, vornbench::ExactFilter({oursFirst ? pair.ours : pair.anchor}));
            benchmark::RunSpecifiedBenchmarks(&reporter, vornbench::ExactFilter({oursFirst ? pair.anchor : pair.ours}));
        }
    }
    // The rest (latency pairs, which time both sides inside each repetition,
    // and figures without an anchor) repeat in a shuffled order.
    if (!others.empty()) {
        const int repetitions = vornbench::RepetitionsAsked(args, vornbench::kOtherRepetitions);
        vornbench::SetFlags(argv[0], {"--benchmark_repetitions=" + std::to_string(repetitions),
                                      "--benchmark_enable_random_interleaving=true"});
        benchmark::RunSpecifiedBenchmarks(&reporter, vornbench::ExactFilter(others));
    }
    reporter.PrintRatios(pairs);
    benchmark::Shutdown();
    return 0;
}
