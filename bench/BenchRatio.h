#pragma once
// Pairs each benchmark BM_<Path>_Ours with its anchor BM_<Path>_Anchor (same
// arguments, same run) and prints one line per pair after the run:
//   ratio <Path>[/args] <value> target <= <number>
// For a "<=" target the value is ours/anchor in time per iteration; for a ">="
// target (a throughput share) it is anchor time / our time. The time is the
// processor time of the benchmark's threads, which the waits of a loaded
// machine leave out; a pair whose work happens on other threads asks for the
// real time (->UseRealTime() on both sides). A pair timed by the processor
// whose ours could wait (a lock, a poll, a handover: time the processor does
// not count) is held on the wall clock as well, in a second line
//   ratio <Path>[/args]/wall <value> target <op> <number>
// from the same repetitions, against the same target.
//
//   VORN_RATIO_TARGET(Codec, "<=", 1.05);        // at namespace scope in a *_bench.cpp
//   VORN_RATIO_TARGET_WALL(Codec, "<=", 1.05);   // held on both clocks
//
// The binary's main() lives in BenchRatio.cpp: it runs each pair in rounds,
// one repetition of ours straight after one of its anchor (or the anchor
// first, turn about: each order in half the rounds), and the ratio is the
// geometric mean of two medians of the rounds' own ratios, one over the
// rounds where ours went first and one over those where the anchor did, so
// that a side running faster for going second favours neither. A slow
// phase of the machine (another process on the core, a slow clock, a cold
// cache) that spans a round slows both of its repetitions alike and leaves
// its ratio alone; one that catches a single side moves that round's ratio,
// up as often as down, and the medians stay until it has moved half the
// rounds. Every repetition is printed as it runs; after the run a
// "spread <Path>[/args] ours ... anchor ... rounds ..." line beside each ratio gives each side's repetitions (ns) and the rounds'
// ratios: fastest, 25th percentile, median, 75th percentile and worst, and
// the median of each order's rounds.

#include <memory>
#include <string>
#include <vector>

namespace vornbench {

struct RatioTargetRegistration {
    RatioTargetRegistration(const char* path, const char* op, double target, bool onTheWall = false);
};

// Reports a figure that no target judges, alone or beside what it is
// compared with:
//   figure <name> <value>
//   figure <name> <value> (<beside> <number>)
// A figure never prints a target: what is held prints a ratio line.
void ReportFigure(const std::string& name, double value);
void ReportFigure(const std::string& name, double value, const std::string& beside, double number);

// Adds one repetition's processor time per cycle (µs, from the threads' own
// clocks), a value for each chunk of cycles, of a path and of its relay
// forwarding the same cycles' bytes at the same pace, a call a repetition.
// After the run, each side's median over every chunk of every repetition
// gives
//   figure <name>/ours_cpu_us_per_cycle <value> (relay <value>)
//   ratio <name>/cpu_per_cycle <ours/relay> target <= <factor>
// and a spread line. A thread's processor clock counts none of the time it
// waits for its processor, so a machine's load, which lengthens every
// wall-clock latency, leaves it nearly alone, while a path that does more
// work per cycle moves it by as much; what the clock counts beyond the
// thread's own work falls on some chunks, not on all. With a reason, the
// ratio is a figure that no target judges:
//   figure <name>/cpu_per_cycle <value> (not held: <reason>)
void AddProcessorRepetition(const std::string& name, const std::vector<double>& oursUsPerCycle,
                            const std::vector<double>& relayUsPerCycle, double factor,
                            const std::string& notHeld = {});
// Holds the geometric mean of the named pairs' ratios (as AddProcessorRepetition
// takes them), after them:
//   ratio <name>/cpu_per_cycle <mean> target <= <factor>
// or, where a member was not read, "unread" for the value. What moves one
// pair's ratio in one run (the placement of its threads, a phase of the
// machine) falls on its members one at a time, while a slower path moves
// them all. With a reason, the mean is a figure that no target judges:
//   figure <name>/cpu_per_cycle <mean> (not held: <reason>)
void HoldProcessorMean(const std::string& name, const std::vector<std::string>& members, double factor,
                       const std::string& notHeld = {});

// Adds the latency samples (µs) of one repetition of a path and of its relay
// under the path's name, a call a repetition, with enough samples of each
// side (a hundred and more), taken in turns or side by side over the same
// time. After the run, each repetition's ratio of ours to the relay (of the
// 50th and of the 99th percentiles) is taken, and the figures and ratio
// lines give the repetition whose ratio is the median over the repetitions,
// as a pair's rounds do: ours' 50th and 99th percentiles as figures beside
// the relay's, the relay's percentiles, the worst sample of each side over
// every repetition (ours beside the relay's), and a ratio line of the 99th
// percentiles held to factor times the relay's plus the allowance. A slow phase of the machine (builds on the
// same processors) that a repetition meets lengthens both of its sides
// alike; one that meets a single side moves that repetition's ratio, up as
// often as down.
// With a medianFactor, a ratio line of the 50th percentiles follows, held
// to medianFactor times the relay's, without the allowance: the 99th percentile of a
// loaded machine is its stalls, and an allowance for the waits of the tail
// (a pause whose end a path missed) dwarfs a median; either hides a path
// that has become twice as slow.
// Every repetition's percentiles are printed, and a spread line and the
// percentiles over every sample of every repetition follow the ratio.
// A pair given a LatencyHolding takes its 50th percentiles over every sample
// of every repetition, pooled per side (the figures too), and prints their
// ratio held to medianFactor or, with a reason, as a figure that no target
// judges:
//   figure <name>/p50 <value> (not held: <reason>)
// the 99th percentiles' ratio held or, with a reason, likewise, and with a
// reason the ratio of the worst samples as such a figure.
struct LatencyHolding {
    std::string medianNotHeld;   // empty: the pooled 50th percentiles' ratio is held
    std::string tailNotHeld;     // why the 99th percentiles' ratio is not held
    std::string worstNotHeld;    // why the worst samples' ratio is not held; empty: no line
};
void AddLatencyRepetition(const std::string& name, const std::vector<double>& oursUs,
                          const std::vector<double>& relayUs, double factor, double allowanceUs = 0,
                          double medianFactor = 0);
void AddLatencyRepetition(const std::string& name, const std::vector<double>& oursUs,
                          const std::vector<double>& relayUs, double factor, double allowanceUs,
                          double medianFactor, const LatencyHolding& holding);

// Reports a value without an anchor that several repetitions measure as one
// ratio line after the run ("ratio <name> <value> target <= <target>"), with
// the largest value any repetition gave: the worst repetition counts, not
// the first (allocations per cycle).
void AddWorstRatio(const std::string& name, double value, double target);
// A held line that could not be taken, with the reason on a line of its
// own; it prints "ratio <name> unread target <= <target>", which never reads
// as met.
void AddUnreadRatio(const std::string& name, double target, const std::string& reason);

// The resident set of this process in MB, from /proc/self/statm; 0 when unread.
double ResidentMb();
// Sets the peak of the resident set to the resident set now (writes "5" to
// /proc/self/clear_refs); false when the system does not allow it.
bool ResetPeakResident();
// The peak of the resident set since the process began or the last reset, in
// MB, from VmHWM in /proc/self/status; 0 when unread.
double PeakResidentMb();

// Pins the calling thread to the n-th processor (counted modulo their number)
// of those the process may use when the benchmark starts, and puts the
// thread's old set back when it goes. The two sides of a pair that uses
// threads place them alike with it: a thread a pinned thread starts runs
// where its maker runs. Where pinning is not allowed the thread stays where
// the system puts it.
class PinnedToProcessor {
public:
    explicit PinnedToProcessor(int n);
    ~PinnedToProcessor();
    PinnedToProcessor(const PinnedToProcessor&) = delete;
    PinnedToProcessor& operator=(const PinnedToProcessor&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;   // the old set; null when nothing was changed
};

// The value below which the share (0.5, 0.99) of the values lie: the
// nearest-rank percentile; 0 for none.
double Percentile(std::vector<double> values, double share);

}  // namespace vornbench

#define VORN_RATIO_CONCAT2(a, b) a##b
#define VORN_RATIO_CONCAT(a, b) VORN_RATIO_CONCAT2(a, b)
#define VORN_RATIO_TARGET(path, op, target) \
    static ::vornbench::RatioTargetRegistration VORN_RATIO_CONCAT(s_ratioTarget_, __LINE__)(#path, op, target)
#define VORN_RATIO_TARGET_WALL(path, op, target) \
    static ::vornbench::RatioTargetRegistration VORN_RATIO_CONCAT(s_ratioTarget_, __LINE__)(#path, op, target, true)
