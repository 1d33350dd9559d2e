// The trace logger's Log beside its floor: one read of the same clock and one
// atomic increment of a shared counter, on one and two threads.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "core/ZLogger.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of the binary, to show that Log makes none. (GCC
// takes the malloc/free pair of a replaced operator new for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

std::atomic<uint32_t> g_floorCounter{0};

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
        g_floorCounter.fetch_add(1, std::memory_order_relaxed);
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
        const long before = g_allocations.load();
        for (int i = 0; i < kCalls; ++i) logger->Log(kLogTimingPoint, i, 35, 1, nullptr, nullptr);
        perCall = static_cast<double>(g_allocations.load() - before) / kCalls;
    }
    vornbench::ReportFigure("LoggerLog_AllocationsPerCall", perCall, "<=", 0);
}

}  // namespace

BENCHMARK(BM_LoggerLog_Ours)->Threads(1)->Threads(2);
BENCHMARK(BM_LoggerLog_Anchor)->Threads(1)->Threads(2);
BENCHMARK(BM_LoggerLogAllocations)->Iterations(1);
VORN_RATIO_TARGET(LoggerLog, "<=", 2.0);
