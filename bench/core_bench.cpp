// core's hot paths beside their anchors: the trace logger's Log beside its
// floor (one read of the same clock and one atomic increment of the
// thread's own counter) on one thread and on two threads pinned to two processors; raising
// an error with its text beside a map lookup and a string copy; the critical
// section beside std::recursive_mutex, alone and contended; creating an object
// from its class id and asking its kind beside an unordered_map of factories.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "core/CoreRegistration.h"
#include "core/ZAnyObject.h"
#include "core/ZCriticalSection.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "core/ZThread.h"

namespace {

using vornbench::PinnedToProcessor;

// ---- Logger ----

// One counter per thread, each on a cache line of its own, as the logger
// keeps a ring per thread: the two threads of the two-thread run never write
// the same line, so the floor holds no contention that Log avoids.
struct alignas(64) FloorCounter {
    std::atomic<uint32_t> value{0};
};
constexpr int kFloorThreads = 8;
FloorCounter g_floorCounters[kFloorThreads];

bool LogWritesItsRecord()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->Log(kLogTimingPoint, 424242, 35, 7, logger, nullptr);
    const ZLogger::RingImage image = logger->CopyRing();
    const ZLogRecord record = image.records[image.writeCounter & (logger->GetCapacity() - 1)];
    return ZLogger::IsActive() && record.code == 424242 && record.classNumber == 35 && record.point == 7;
}

void LogLoop(benchmark::State& state)
{
    PinnedToProcessor pinned(state.thread_index());
    if (!LogWritesItsRecord()) return state.SkipWithError("Log did not write its record");
    ZLogger* logger = ZLogger::GetInstance();
    int point = 0;
    for (auto _ : state) {
        logger->Log(kLogTimingPoint, 0, 35, ++point, &point, nullptr);
        benchmark::ClobberMemory();
    }
}

void FloorLoop(benchmark::State& state)
{
    PinnedToProcessor pinned(state.thread_index());
    if (state.thread_index() >= kFloorThreads) return state.SkipWithError("more threads than floor counters");
    std::atomic<uint32_t>& counter = g_floorCounters[state.thread_index()].value;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += std::chrono::steady_clock::now().time_since_epoch().count();
        counter.fetch_add(1, std::memory_order_relaxed);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LoggerLog_Ours(benchmark::State& state) { LogLoop(state); }
void BM_LoggerLog_Anchor(benchmark::State& state) { FloorLoop(state); }
void BM_LoggerLogTwoThreads_Ours(benchmark::State& state) { LogLoop(state); }
void BM_LoggerLogTwoThreads_Anchor(benchmark::State& state) { FloorLoop(state); }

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
    vornbench::AddWorstRatio("LoggerLog_AllocationsPerCall", perCall, 0);
}

// ---- Raising an error with its text ----

// Every failure and quiet time-out takes this path: the text from the map into
// the thread's error tree, and a Root_error record.
void BM_RaiseError_Ours(benchmark::State& state)
{
    RegisterCoreLibrary();
    const std::string expected = ZErrorMap::GetInstance().GetErrorText(ZTHREAD_JOIN_UNKNOWN);
    if (SetRootErrorFromMap(ZTHREAD_JOIN_UNKNOWN) != ZTHREAD_JOIN_UNKNOWN ||
        GetThreadErrorHandler()->GetRootErrorText() != expected || expected == "Undocumented error code")
        return state.SkipWithError("the error was not raised with its text");
    for (auto _ : state) benchmark::DoNotOptimize(SetRootErrorFromMap(ZTHREAD_JOIN_UNKNOWN));
}

void BM_RaiseError_Anchor(benchmark::State& state)
{
    RegisterCoreLibrary();
    const std::map<int32_t, std::string> texts = ZErrorMap::GetInstance().GetAllEntries();
    std::string root;
    int code = 0;
    for (auto _ : state) {
        const auto found = texts.find(ZTHREAD_JOIN_UNKNOWN);
        root = found->second;
        code = found->first;
        benchmark::DoNotOptimize(root.data());
        benchmark::DoNotOptimize(code);
    }
}

// ---- Critical section ----

ZCriticalSection g_section;
std::recursive_mutex g_mutex;
int64_t g_guarded = 0;

void BM_CriticalSection_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        ZScopedLock lock(g_section);
        benchmark::DoNotOptimize(++g_guarded);
    }
}

void BM_CriticalSection_Anchor(benchmark::State& state)
{
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        benchmark::DoNotOptimize(++g_guarded);
    }
}

void BM_CriticalSectionContended_Ours(benchmark::State& state)
{
    PinnedToProcessor pinned(state.thread_index());
    for (auto _ : state) {
        ZScopedLock lock(g_section);
        benchmark::DoNotOptimize(++g_guarded);
    }
}

void BM_CriticalSectionContended_Anchor(benchmark::State& state)
{
    PinnedToProcessor pinned(state.thread_index());
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        benchmark::DoNotOptimize(++g_guarded);
    }
}

// ---- Objects from class ids ----

class BenchFrame : public ZAnyObject {
    VORN_DECLARE_CLASS(BenchFrame)
};
class BenchFrameWithTime : public BenchFrame {
    VORN_DECLARE_CLASS(BenchFrameWithTime)
public:
    int64_t m_time = 0;
};

}  // namespace

VORN_DEFINE_CLASS(BenchFrame, ZAnyObject, 14990)
VORN_DEFINE_CLASS(BenchFrameWithTime, BenchFrame, 14991)

namespace {

constexpr int kFrameId = 14990, kFrameWithTimeId = 14991;

// A received frame's path: the object from its class id, then whether it is
// the kind the receiver expects.
void BM_ObjectFromClassId_Ours(benchmark::State& state)
{
    RegisterClass<BenchFrame>();
    RegisterClass<BenchFrameWithTime>();
    const std::unique_ptr<ZAnyObject> probe = ZAnyObject::CreateObject(kFrameWithTimeId);
    if (probe == nullptr || probe->GetClassID() != kFrameWithTimeId ||
        ZAnyObject::IsKindOf(kFrameWithTimeId, kFrameId) != 1 || ZAnyObject::IsKindOf(kFrameId, kFrameWithTimeId) != 0)
        return state.SkipWithError("the registry does not know the classes");
    // The receiver's path: one look-up gives the record for both questions.
    for (auto _ : state) {
        const ZClassInfo* info = ZAnyObject::FindClassInfo(kFrameWithTimeId);
        std::unique_ptr<ZAnyObject> object = info->CreateObject();
        benchmark::DoNotOptimize(object.get());
        benchmark::DoNotOptimize(info->IsKindOf(kFrameId));
    }
}

void BM_ObjectFromClassId_Anchor(benchmark::State& state)
{
    struct Entry {
        std::unique_ptr<ZAnyObject> (*create)();
        int parent;
    };
    const std::unordered_map<int, Entry> classes = {
        {ZAnyObject::kClassId, {nullptr, -1}},
        {kFrameId, {[]() -> std::unique_ptr<ZAnyObject> { return std::make_unique<BenchFrame>(); }, ZAnyObject::kClassId}},
        {kFrameWithTimeId,
         {[]() -> std::unique_ptr<ZAnyObject> { return std::make_unique<BenchFrameWithTime>(); }, kFrameId}},
    };
    const auto isKindOf = [&classes](int id, int base) {
        for (auto found = classes.find(id); found != classes.end(); found = classes.find(found->second.parent))
            if (found->first == base) return 1;
        return 0;
    };
    for (auto _ : state) {
        std::unique_ptr<ZAnyObject> object = classes.find(kFrameWithTimeId)->second.create();
        benchmark::DoNotOptimize(object.get());
        benchmark::DoNotOptimize(isKindOf(kFrameWithTimeId, kFrameId));
    }
}

}  // namespace

BENCHMARK(BM_LoggerLog_Ours);
BENCHMARK(BM_LoggerLog_Anchor);
BENCHMARK(BM_LoggerLogTwoThreads_Ours)->Threads(2);
BENCHMARK(BM_LoggerLogTwoThreads_Anchor)->Threads(2);
BENCHMARK(BM_LoggerLogAllocations)->Iterations(1);
BENCHMARK(BM_RaiseError_Ours);
BENCHMARK(BM_RaiseError_Anchor);
BENCHMARK(BM_CriticalSection_Ours);
BENCHMARK(BM_CriticalSection_Anchor);
BENCHMARK(BM_CriticalSectionContended_Ours)->Threads(2);
BENCHMARK(BM_CriticalSectionContended_Anchor)->Threads(2);
BENCHMARK(BM_ObjectFromClassId_Ours);
BENCHMARK(BM_ObjectFromClassId_Anchor);
VORN_RATIO_TARGET_WALL(LoggerLog, "<=", 1.7);
VORN_RATIO_TARGET_WALL(LoggerLogTwoThreads, "<=", 1.2);
VORN_RATIO_TARGET_WALL(RaiseError, "<=", 14.5);
VORN_RATIO_TARGET_WALL(CriticalSection, "<=", 1.45);
VORN_RATIO_TARGET_WALL(CriticalSectionContended, "<=", 1.75);
VORN_RATIO_TARGET_WALL(ObjectFromClassId, "<=", 3.1);
