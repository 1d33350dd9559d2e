// The trace logger's Log beside its floor: one read of the same clock and one
// atomic increment of a shared counter, on one and two threads.

#include <atomic>
#include <chrono>

#include <benchmark/benchmark.h>

#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "core/ZLogger.h"

namespace {

// On a cache line of its own, as the logger's write counter is: both threads
// of the two-thread run share it, and nothing else rides on the line.
struct alignas(64) FloorCounter {
    std::atomic<uint32_t> value{0};
};
FloorCounter g_floorCounter;

bool LogWritesItsRecord()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->Log(kLogTimingPoint, 424242, 35, 7, logger, nullptr);
    const ZLogRecord record = logger->GetRecord(logger->GetWriteCounter() & (logger->GetCapacity() - 1));
    return ZLogger::IsActive() && record.code == 424242 && record.classNumber == 35 && record.point == 7;
}

void BM_LoggerLog_Ours(benchmark::State& state)
{
    if (!LogWritesItsRecord()) return state.SkipWithError("Log did not write its record");
    ZLogger* logger = ZLogger::GetInstance();
    int point = 0;
    for (auto _ : state) {
        logger->Log(kLogTimingPoint, 0, 35, ++point, &point, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_LoggerLog_Anchor(benchmark::State& state)
{
    int64_t sum = 0;
    for (auto _ : state) {
        sum += std::chrono::steady_clock::now().time_since_epoch().count();
        g_floorCounter.value.fetch_add(1, std::memory_order_relaxed);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LoggerLogAllocations(benchmark::State& state)
{
    constexpr int kCalls = 100000;
    ZLogger* logger = ZLogger::GetInstance();
    if (!LogWritesItsRecord()) return state.SkipWithError("Log did not write its record");
    double perCall = 0;
    for (auto _ : state) {
        const long before = vornbench::AllocationCount();
        for (int i = 0; i < kCalls; ++i) logger->Log(kLogTimingPoint, i, 35, 1, nullptr, nullptr);
        perCall = static_cast<double>(vornbench::AllocationCount() - before) / kCalls;
    }
    vornbench::ReportFigure("LoggerLog_AllocationsPerCall", perCall, "<=", 0);
}

}  // namespace

BENCHMARK(BM_LoggerLog_Ours)->Threads(1)->Threads(2);
BENCHMARK(BM_LoggerLog_Anchor)->Threads(1)->Threads(2);
BENCHMARK(BM_LoggerLogAllocations)->Iterations(1);
VORN_RATIO_TARGET(LoggerLog, "<=", 2.0);
