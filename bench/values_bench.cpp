// Measured values on their hot paths: the wire encoding of 100-value cycles (1D, 3D
// and 6D mixed), FIFO push and pop, and one output channel group cycle, each beside
// a plain memcpy of the same bytes in the same run. Allocations per value are
// held lines: the FIFO and channel group paths must allocate nothing.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/ZFifo.h"
#include "archive/ZOutputDeviceChannelGroup.h"
#include "archive/ZValue.h"
#include "archive/ZValueBufferFifo.h"
#include "archive/ZValueEncoding.h"
#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"

namespace {

constexpr int kValuesPerCycle = 100;
constexpr int kCountedRounds = 100;

// Allocations per value since `before`, counted over a fixed run outside the timer
// (the benchmark framework allocates between timed batches). Reported once.
void ReportAllocations(const char* path, long before, long values, double target)
{
    const double perValue = double(vornbench::AllocationCount() - before) / double(values);
    static std::vector<std::string> reported;
    if (std::find(reported.begin(), reported.end(), path) != reported.end()) return;
    reported.push_back(path);
    vornbench::AddWorstRatio(std::string(path) + "/allocations_per_value", perValue, target);
}
constexpr uint16_t kMask = kValueFieldPayload | kValueFieldStatus | kValueFieldTimestamp;

// 100 values: a third each of 1D, 3D and 6D, interleaved as a cycle message carries them.
struct Cycle {
    Cycle()
    {
        for (int i = 0; i < kValuesPerCycle; ++i) {
            const int type = i % 3 == 0 ? kValueType1D : (i % 3 == 1 ? kValueType3D : kValueType6D);
            values.push_back(CreateValue(type, i));
            types.push_back(type);
            values.back()->SetStatus(i % 7);
            if (type == kValueType1D) static_cast<ZValue1D&>(*values.back()).SetValue(0.5 * i);
            if (type == kValueType3D) static_cast<ZValue3D&>(*values.back()).SetValue(Vector(i, -i, 2.0 * i, 1.0));
            if (type == kValueType6D) static_cast<ZValue6D&>(*values.back()).GetValue()(0, 3) = i;
            size += GetEncodedSizeOfValue(kMask, *values.back());
        }
        bytes.resize(static_cast<size_t>(size));
        copy.resize(bytes.size());
    }
    void Encode()
    {
        char* cursor = bytes.data();
        for (const auto& value : values) EncodeValue(kMask, value.get(), &cursor);
    }
    // Decodes into the values of a second cycle of the same types, as a receiver that
    // knows its channels' types does; false on any error.
    bool DecodeInto(std::vector<std::unique_ptr<ZValue>>& targets) const
    {
        const char* cursor = bytes.data();
        const char* end = bytes.data() + bytes.size();
        for (size_t i = 0; i < targets.size(); ++i) {
            ZValue& target = *targets[i];
            int status = 0;
            switch (types[i]) {
            case kValueType1D: status = DecodeValueInto(kMask, &cursor, end, static_cast<ZValue1D&>(target)); break;
            case kValueType3D: status = DecodeValueInto(kMask, &cursor, end, static_cast<ZValue3D&>(target)); break;
            default: status = DecodeValueInto(kMask, &cursor, end, static_cast<ZValue6D&>(target)); break;
            }
            if (status != 0) return false;
        }
        return cursor == end;
    }
    std::vector<std::unique_ptr<ZValue>> Blank() const
    {
        std::vector<std::unique_ptr<ZValue>> blank;
        for (const auto& value : values) blank.push_back(CreateValue(value->GetValueType(), 0));
        return blank;
    }

    std::vector<std::unique_ptr<ZValue>> values;
    std::vector<int> types;
    std::vector<char> bytes;
    std::vector<char> copy;
    int size = 0;
};

bool SameCycle(const std::vector<std::unique_ptr<ZValue>>& a, const std::vector<std::unique_ptr<ZValue>>& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->GetScalar() != b[i]->GetScalar() || a[i]->GetStatus() != b[i]->GetStatus() ||
            a[i]->GetTimestamp() != b[i]->GetTimestamp()) {
            return false;
        }
    }
    return true;
}

// Copies the first `count` bytes of the encoded cycle (all of them by default).
void CopyBytes(benchmark::State& state, Cycle& cycle, size_t count = 0)
{
    if (count == 0) count = cycle.bytes.size();
    if (count > cycle.bytes.size()) return state.SkipWithError("the cycle holds fewer bytes");
    for (auto _ : state) {
        std::memcpy(cycle.copy.data(), cycle.bytes.data(), count);
        benchmark::DoNotOptimize(cycle.copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesPerCycle);
}

void BM_ValueEncode_Anchor(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    CopyBytes(state, cycle);
}

void BM_ValueEncode_Ours(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    std::vector<std::unique_ptr<ZValue>> decoded = cycle.Blank();
    if (!cycle.DecodeInto(decoded) || !SameCycle(decoded, cycle.values)) return state.SkipWithError("round trip differs");
    for (auto _ : state) {
        cycle.Encode();
        benchmark::DoNotOptimize(cycle.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesPerCycle);
}

void BM_ValueDecode_Anchor(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    CopyBytes(state, cycle);
}

void BM_ValueDecode_Ours(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    std::vector<std::unique_ptr<ZValue>> decoded = cycle.Blank();
    if (!cycle.DecodeInto(decoded) || !SameCycle(decoded, cycle.values)) return state.SkipWithError("round trip differs");
    const long before = vornbench::AllocationCount();
    for (int i = 0; i < kCountedRounds; ++i) cycle.DecodeInto(decoded);
    ReportAllocations("ValueDecodeInto", before, kCountedRounds * kValuesPerCycle, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cycle.DecodeInto(decoded));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesPerCycle);
}

// A decode that creates each value (as the controller link does) allocates per value.
void BM_ValueDecodeNew(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    auto decodeAll = [&cycle] {
        const char* cursor = cycle.bytes.data();
        const char* end = cursor + cycle.bytes.size();
        std::unique_ptr<ZValue> value;
        for (int i = 0; i < kValuesPerCycle; ++i) {
            if (DecodeValue(kMask, &cursor, end, &value) != 0) return false;
            benchmark::DoNotOptimize(value.get());
        }
        return true;
    };
    const long before = vornbench::AllocationCount();
    if (!decodeAll()) return state.SkipWithError("decode failed");
    ReportAllocations("ValueDecodeNew", before, kValuesPerCycle, 3);
    for (auto _ : state) benchmark::DoNotOptimize(decodeAll());
    state.SetItemsProcessed(state.iterations() * kValuesPerCycle);
}

// Push and pop of 100 3D values through a value FIFO, against copying the bytes
// of 100 3D values (the mixed cycle holds more: its 6D values are three times larger).
void BM_FifoPushPop_Anchor(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    const ZValue3D point;
    CopyBytes(state, cycle, size_t(kValuesPerCycle) * size_t(GetEncodedSizeOfValue(kMask, point)));
}

void BM_FifoPushPop_Ours(benchmark::State& state)
{
    ZValueBufferFifo3D fifo(kValuesPerCycle);
    ZValue3D point;
    point.SetValue(Vector(1.0, 2.0, 3.0, 1.0));
    fifo.PushBack(&point);
    if (fifo.GetCount() != 1 || fifo.GetFront()->GetScalar() != point.GetScalar()) {
        return state.SkipWithError("push lost the value");
    }
    fifo.PopFront();
    auto round = [&fifo, &point] {
        for (int i = 0; i < kValuesPerCycle; ++i) fifo.PushBack(&point);
        for (int i = 0; i < kValuesPerCycle; ++i) fifo.PopFront();
    };
    const long before = vornbench::AllocationCount();
    for (int i = 0; i < kCountedRounds; ++i) round();
    ReportAllocations("FifoPushPop", before, kCountedRounds * kValuesPerCycle, 0);
    for (auto _ : state) {
        round();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesPerCycle);
}

// One cycle of a group of 3D, 3D and 6D channels: three pushes, the cycle read and popped.
void BM_ChannelGroupCycle_Anchor(benchmark::State& state)
{
    Cycle cycle;
    cycle.Encode();
    const size_t cycleBytes = 33 + 33 + 105;
    for (auto _ : state) {
        std::memcpy(cycle.copy.data(), cycle.bytes.data(), cycleBytes);
        benchmark::DoNotOptimize(cycle.copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

void BM_ChannelGroupCycle_Ours(benchmark::State& state)
{
    ZOutputDeviceChannelGroup group({kValueType3D, kValueType3D, kValueType6D}, 10);
    ZValue3D point;
    point.SetValue(Vector(1.0, 2.0, 3.0, 1.0));
    const ZValue6D pose;
    if (group.PushBack(0, &point) != 0 || group.PushBack(1, &point) != 0 || group.PushBack(2, &pose) != 0 ||
        group.GetNumberOfCycles() != 1) {
        return state.SkipWithError("no complete cycle");
    }
    group.PopFront();
    auto oneCycle = [&group, &point, &pose] {
        (void)group.PushBack(0, &point);
        (void)group.PushBack(2, &pose);
        (void)group.PushBack(1, &point);
        while (group.GetNumberOfCycles() > 0) {
            benchmark::DoNotOptimize(group.GetOldestCycle().data());
            group.PopFront();
        }
    };
    const long before = vornbench::AllocationCount();
    for (int i = 0; i < kCountedRounds; ++i) oneCycle();
    ReportAllocations("ChannelGroupCycle", before, kCountedRounds * 3, 0);
    for (auto _ : state) oneCycle();
    state.SetItemsProcessed(state.iterations() * 3);
}

}  // namespace

// Each target is the level measured when it was set (median of four runs: decode 5.9,
// encode 12.4, FIFO 49, group 38) plus 30%, so that a slowdown by half shows. Encoding
// divides every point by its w, and the FIFO and group paths copy whole values (a point is
// a matrix of its own), hence their distance from a bare copy.
VORN_RATIO_TARGET(ValueDecode, "<=", 7.7);
VORN_RATIO_TARGET(ValueEncode, "<=", 16.0);
VORN_RATIO_TARGET(FifoPushPop, "<=", 64.0);
VORN_RATIO_TARGET(ChannelGroupCycle, "<=", 50.0);

BENCHMARK(BM_ValueEncode_Anchor);
BENCHMARK(BM_ValueEncode_Ours);
BENCHMARK(BM_ValueDecode_Anchor);
BENCHMARK(BM_ValueDecode_Ours);
BENCHMARK(BM_ValueDecodeNew);
BENCHMARK(BM_FifoPushPop_Anchor);
BENCHMARK(BM_FifoPushPop_Ours);
BENCHMARK(BM_ChannelGroupCycle_Anchor);
BENCHMARK(BM_ChannelGroupCycle_Ours);
