#pragma once
// Pairs each benchmark BM_<Path>_Ours with its anchor BM_<Path>_Anchor (same
// arguments, same run) and prints one line per pair after the run:
//   ratio <Path>[/args] <value> target <= <number>
// For a "<=" target the value is ours/anchor in time per iteration; for a ">="
// target (a throughput share) it is anchor time / our time.
//
//   VORN_RATIO_TARGET(Codec, "<=", 1.05);   // at namespace scope in a *_bench.cpp
//
// The binary's main() lives in BenchRatio.cpp: it runs ours and the anchors
// interleaved over several repetitions and compares medians.

#include <string>

namespace vornbench {

struct RatioTargetRegistration {
    RatioTargetRegistration(const char* path, const char* op, double target);
};

// Reports a figure that has no anchor pair, e.g. allocations per call.
void ReportFigure(const std::string& name, double value, const char* op, double target);

}  // namespace vornbench

#define VORN_RATIO_CONCAT2(a, b) a##b
#define VORN_RATIO_CONCAT(a, b) VORN_RATIO_CONCAT2(a, b)
#define VORN_RATIO_TARGET(path, op, target) \
    static ::vornbench::RatioTargetRegistration VORN_RATIO_CONCAT(s_ratioTarget_, __LINE__)(#path, op, target)
