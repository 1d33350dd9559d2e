// The remote-control server's forwarding of measured values: from a data
// block entering the command side (the worker command boundary's channel data
// queue) to the decoded cycle at a client on loopback, through the command
// processor's thread and the server; beside a raw TCP relay of the same bytes
// (a thread that reads them from one loopback connection and writes them to
// another, the least any forwarding can cost). Blocks of 1, 10, 100 and 623
// 6D values at 100 and 1000 blocks a second; ours and the relay alternate
// sample by sample, each going first in every other sample (the first after
// the pause meets cold caches and a waking processor), and each side's 50th
// and 99th percentiles of every repetition are reported in microseconds;
// each repetition's ratio of ours to the relay is taken, and the median over
// the repetitions is held to twice the relay's, of the 50th percentiles and
// of the 99th: on a loaded machine the 99th is the machine's stalls, which
// both sides meet and which hide a path that has become twice as slow.
//
// Both sides place their threads alike on the two first processors of the
// benchmark's set: the client, which pushes the block or writes the relay's
// first byte and reads the frame, on the first; the forwarding threads (the
// command processor's, the relay's hops; the worker's, end to end) on the
// second; the simulated controller's where the client runs. The forwarding
// threads of both sides run alike too: the command processor's thread asks
// for the short time slice that the program's own asks for
// (command/CommandProcessorThread.h), and so does every hop of the relay;
// the server sends its data without delay (TCP_NODELAY), and so does the
// relay on every connection.
//
// And the whole way, from the simulated controller sending a cycle through
// the worker, the command side and the server to the decoded cycle at the
// client, at 100 and 1000 cycles a second, beside a relay of two hops that
// forwards the frame's bytes at the same pace in the same run, each frame
// sent at its time whether the last one arrived or not, as the controller
// sends its cycles (so that a stall delays every frame sent meanwhile on
// both sides, not only the one under way); the targets are three times the
// relay's 99th percentile and twice its 50th, taken as above. The controller
// starts the clock before the cycle's first byte is written, as the relay
// does before its write; the client stops it when the frame is read, as the
// relay's reader does when the last byte is.
//
// Beside them, the heap allocations (every operator new and every malloc) of
// the command processor's thread, through the real VornCommandProcessor and
// VornTCPServer, per block forwarded from the data list to the client's
// socket once the blocks of each size have gone round: the path should reuse
// its buffers. The worst repetition counts.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/ZValue.h"
// Count malloc as well as operator new.
#define VORN_BENCH_COUNT_MALLOC 1
#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "bench/BenchRelay.h"
#include "bench/BenchRemote.h"
#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/VornTCPServer.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "command/remote/VornTCPConnectionServer.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/testsupport/TempFolder.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/RemoteControlClient.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerState.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/WorkerSurroundings.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

namespace {

using vornbench::MeasurementEndToEnd;
using vornbench::Microseconds;
using vornbench::ServedCommandSide;
using vornbench::SteadyTime;
using vornsim::RemoteControlClient;

// Where each side's threads run (see the top).
constexpr int kClientProcessor = 0;
constexpr int kForwardProcessor = 1;

// The server alone, with blocks pushed into the boundary by hand and the
// client subscribed to group 0.
class ServerUnderLoad {
public:
    // The processor's thread counts its allocations with ThreadAllocationCount
    // and runs on the given processor (negative: wherever the system puts it).
    explicit ServerUnderLoad(int processor = -1)
        : m_side(m_boundary, nullptr, &vornbench::ThreadAllocationCount, true, processor)
    {
        m_ready = m_side.IsAdmitted() &&
                  m_side.Replied(m_side.Client().SendSubscribe(0, 1), RemoteControlClient::kServerAcknowledgement);
    }

    bool IsReady() const { return m_ready; }
    ServedCommandSide& CommandSide() { return m_side; }

    // One block of count 6D values, pushed and waited for at the client; the
    // time from the push to the cycle's frame read (checked after the clock
    // stopped), and the cycle's bytes.
    std::optional<SteadyTime::duration> Forward(int count, std::string& bytes)
    {
        VornWorkerDataBlock block;
        block.channelGroup = 0;
        for (int i = 0; i < count; ++i) {
            auto value = std::make_unique<ZValue6D>();
            value->SetStatus(0);
            block.values.push_back(std::move(value));
        }
        const auto pump = [] {};
        const SteadyTime::time_point start = SteadyTime::now();
        if (!m_boundary.GetChannelDataQueue().PushBack(std::move(block))) return std::nullopt;
        for (;;) {
            const auto frame = m_side.Client().ReadData(pump, ServedCommandSide::DeadlineMs());
            // Stopped where the relay's reader stops: the frame read, not yet decoded.
            const SteadyTime::duration took = SteadyTime::now() - start;
            if (!frame) return std::nullopt;
            if (frame->classId != RemoteControlClient::kCycle) continue;
            const auto cycle = RemoteControlClient::CycleOf(*frame);
            if (!cycle || cycle->values.size() != static_cast<size_t>(count)) return std::nullopt;
            bytes = RemoteControlClient::Frame(frame->classId, frame->sequenceNumber, frame->referenceNumber,
                                               frame->payload);
            return took;
        }
    }

private:
    VornWorkerCommandBoundary m_boundary;
    ServedCommandSide m_side;
    bool m_ready = false;
};

void BM_RemoteCyclePercentiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int perSecond = static_cast<int>(state.range(1));
    const int samples = perSecond >= 1000 ? 1000 : 300;
    const auto period = std::chrono::microseconds(1000000 / perSecond);
    const vornbench::PinnedToProcessor placed(kClientProcessor);
    ServerUnderLoad server(kForwardProcessor);
    vornbench::LoopbackRelay relay(1, kForwardProcessor, true, kCommandProcessorTimeSlice);
    if (!server.IsReady() || !relay.IsReady()) return state.SkipWithError("no loopback connections");
    std::vector<double> oursUs;
    std::vector<double> rawUs;
    for (auto _ : state) {
        std::string bytes;
        if (!server.Forward(count, bytes)) return state.SkipWithError("a block did not arrive");   // warm-up
        SteadyTime::time_point next = SteadyTime::now();
        for (int i = 0; i < samples; ++i) {
            next += period;
            std::optional<SteadyTime::duration> ours;
            std::optional<SteadyTime::duration> raw;
            if (i % 2 == 0) {
                ours = server.Forward(count, bytes);
                raw = relay.Forward(bytes);
            } else {
                raw = relay.Forward(bytes);
                ours = server.Forward(count, bytes);
            }
            if (!ours || !raw) return state.SkipWithError("a block did not arrive");
            oursUs.push_back(Microseconds(*ours));
            rawUs.push_back(Microseconds(*raw));
            std::this_thread::sleep_until(next);
        }
    }
    vornbench::AddLatencyRepetition("RemoteCycle/" + std::to_string(count) + "/" + std::to_string(perSecond),
                                    oursUs, rawUs, 2, 0, 2);
}

// The processor's thread's allocations per block forwarded, once as many
// blocks as the data list has prepared slots went round.
void BM_RemoteCycleAllocations(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    constexpr int kWarmUpBlocks = 200;
    constexpr int kCountedBlocks = 1000;
    ServerUnderLoad server;
    if (!server.IsReady()) return state.SkipWithError("no loopback connections");
    std::string bytes;
    for (int i = 0; i < kWarmUpBlocks; ++i) {
        if (!server.Forward(count, bytes)) return state.SkipWithError("a block did not arrive");
    }
    long allocations = 0;
    for (auto _ : state) {
        const long before = server.CommandSide().ProcessorAllocations();
        server.CommandSide().CountAllocations(true);
        for (int i = 0; i < kCountedBlocks; ++i) {
            if (!server.Forward(count, bytes)) return state.SkipWithError("a block did not arrive");
        }
        // The pass that sent the last block ends after the client read it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server.CommandSide().CountAllocations(false);
        allocations = server.CommandSide().ProcessorAllocations() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    vornbench::AddWorstRatio("RemoteCycle/" + std::to_string(count) + "/allocations_per_cycle",
                             static_cast<double>(allocations) / kCountedBlocks, 0);
}

void QuietLine(const std::string&) {}

void BM_RemoteEndToEndPercentiles(benchmark::State& state)
{
    const int perSecond = static_cast<int>(state.range(0));
    const int samples = perSecond >= 1000 ? 2000 : 300;
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    const vornbench::PinnedToProcessor placed(kClientProcessor);
    std::optional<MeasurementEndToEnd> measurement;
    measurement.emplace(perSecond, MeasurementEndToEnd::Client::kMeasuring, kForwardProcessor);
    std::string bytes;
    // The first frames, past the start, and the bytes the relay carries.
    bool running = measurement->IsReady();
    for (int i = 0; running && i < 100; ++i) running = measurement->Next(bytes).has_value();
    if (!running) {
        measurement.reset();
        SetDebugOutput(previous);
        return state.SkipWithError("the measurement did not reach the client");
    }
    // Sending on the clock, as the controller does.
    vornbench::PacedRelay relay(2, bytes, std::chrono::microseconds(1000000 / perSecond), kForwardProcessor,
                                vornbench::PacedRelay::Sending::kOnTheClock, true, kCommandProcessorTimeSlice);
    std::vector<double> oursUs;
    for (auto _ : state) {
        for (int i = 0; running && i < samples; ++i) {
            const auto took = measurement->Next(bytes);
            running = took.has_value();
            if (running) oursUs.push_back(Microseconds(*took));
        }
    }
    const std::vector<double> rawUs = relay.Stop();
    measurement.reset();
    SetDebugOutput(previous);
    if (!running || !relay.IsReady() || rawUs.empty()) return state.SkipWithError("a frame did not arrive");

    vornbench::AddLatencyRepetition("RemoteEndToEnd/" + std::to_string(perSecond), oursUs, rawUs, 3, 0, 2);
}

}  // namespace

BENCHMARK(BM_RemoteCyclePercentiles)
    ->ArgsProduct({{1, 10, 100, 623}, {100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RemoteCycleAllocations)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(623)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RemoteEndToEndPercentiles)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
