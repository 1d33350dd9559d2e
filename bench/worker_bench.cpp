// The measurement worker's cycle path: from the simulated controller sending a
// cycle to its channel record being in the command side's data list, with the
// worker on a thread of its own that cycles as the worker thread does (a pass,
// then a pause that the controller's next message ends) and a command side that
// waits for the worker's wake signal. One value per cycle is the probe's frame;
// 9 and 40 are the points of as many image-mode LEDs. At 100 and 1000 cycles a
// second, beside a raw TCP relay on loopback that forwards the bytes of such a
// cycle at the same pace in the same run. The 50th and 99th percentiles in
// microseconds. At 1000 cycles a second a ratio line of the 50th percentiles
// over every sample of the ten repetitions, pooled per side, is held to
// MedianFactor times the relay's for the probe alone, and for 40 LEDs from
// START (see there for what separates unchanged code from a worker pass twice
// as long, and why the others do not). The rest are figures, not held: the 50th
// percentiles at 100 cycles a second, where each side's median sits on one of
// two levels (ours about 45 or 105-140 µs, the relay's 22 or 80-125 µs) and
// which one each meets decides the ratio, and every 99th percentile (of the
// repetition with the median ratio, printed beside twice the relay's plus one
// worker period: a cycle whose wake the worker missed waits out its pause),
// since the tail of a loaded machine is its stalls: at 1000 cycles a second the
// median repetition's ratio of unchanged code reached 2.2-35.0 by line in 21
// runs, while a pass twice as long read from 2.6 in the running measurement and
// from 16.9 in its first cycles (only the probe alone's first cycles, up to 2.2
// unchanged, would separate; the median is held there). Both sides send on the
// clock, each cycle at its time whether the last one arrived or not, so that a
// stall on the way delays every cycle sent meanwhile on either side, and
// without send delay (TCP_NODELAY), as the controller sends its cycles. Both
// sides start the clock before their first byte's write (the controller as it
// sends the cycle, the relay's writer as it sends the frame) and stop it when
// the record, or the relay's last byte, is taken off. Each repetition is a
// worker and a relay of their own, running together (of the relay's samples,
// its last forwards, as many as our measured cycles); pooled over the ten, a
// slow phase of the machine that one side met alone moves a tenth of its
// samples, not its median. The threads of both sides go wherever the system
// puts them among the processors the run may use: a thread held to one
// processor waits whenever another program takes that one, and that wait would
// be the measure.
//
// And the same pairs over the first 1,000 cycles of a measurement from its
// start, without a warm-up: a worker that has just reached IDLE, the START
// queued to its thread as the command side queues it, and a relay started
// at the same moment, each repetition a new worker; what a measurement
// prepares must not make its first cycles wait.
//
// And what START costs: the time from START queued to the worker's thread to
// its answer, the processor time the worker's thread spends on it, and the
// resident memory it adds, for the probe alone and for 40 and 200
// image-mode LEDs, each repetition a new worker, the three alternating. The
// protocol thread's frame buffer, which the program's first measurement makes
// whatever it measures, is made before each START's clock. A
// measurement prepares for its cycles before the first one; what START adds
// over the probe alone (the medians) must stay within 20 ms and 16 MB. The
// worst repetitions are printed beside.
//
// Beside them, the heap allocations (every operator new and every malloc) the
// worker's and the command side's threads make per cycle once the
// measurement runs (the simulated controller's and the relay's are not
// counted): the path should reuse its buffers. The worst repetition counts.
// And the same count while the command side stalls until the data list
// holds 95 % of the depth the measurement prepared it to, then catches up:
// no backlog up to that depth may make a cycle allocate. The depth is the
// whole list for the probe's frames and fewer slots for larger blocks (for
// 40 LEDs about 200 of the 4,096), so that a measurement's memory follows
// what its cycles carry; a backlog to 95 % of the whole list makes the
// storage it needs as it comes, at most a copy of each value of a cycle.

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// Count malloc as well as operator new.
#define VORN_BENCH_COUNT_MALLOC 1
#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "bench/BenchRelay.h"
#include "bench/BenchWorker.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceMessages.h"
#include "worker/DataBlockSender.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerState.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

using vornbench::Microseconds;
using vornbench::SteadyTime;

// The worker thread pauses at most this long between its passes.
constexpr auto kWorkerPeriod = std::chrono::milliseconds(2);
constexpr auto kDeadline = std::chrono::seconds(20);
// The held latency lines' factor: the 50th percentiles over every sample of
// the ten repetitions at 1000 cycles a second, pooled per side, against the
// relay's, by the pair (the first cycles from START or the running
// measurement's) and the values of a cycle. On two processors shared with two
// busy loops unchanged code read, over 31 runs, 1.12-1.71 for the probe alone
// and 1.95-2.73 for 40 LEDs from START; each pass twice as long
// (VORN_BENCH_WORKER_PASS_FACTOR=2) read, over 10 runs, 2.02-2.79 and
// 3.15-4.26. Each factor lies between. The other lines are figures: unchanged
// code read 1.68-2.52 for 9 LEDs (21 runs) and 1.77-2.81 for 40 LEDs running
// (31), and a pass twice as long 2.31-3.57 (7) and 2.90-3.70 (10); no factor
// separates them with room (their figures take the factor of 40 LEDs).
double MedianFactor(bool fromStart, int values)
{
    if (values == 1) return 1.8;
    return fromStart ? 2.9 : 2.65;
}
// Which latency lines are held (see MedianFactor), and why the others are not.
vornbench::LatencyHolding WorkerHolding(bool fromStart, int values, int perSecond)
{
    vornbench::LatencyHolding holding;
    if (perSecond < 1000) {
        holding.medianNotHeld = "at 100 cycles a second each side's median sits on one of two levels, "
                                "and which one each meets decides the ratio";
    } else if (values == 9 || (values == 40 && !fromStart)) {
        holding.medianNotHeld = "unchanged code reads as high as a worker pass twice as long";
    }
    holding.tailNotHeld = "the 99th percentile of a loaded machine is its stalls";
    return holding;
}
// Cycles let go by before anything is measured or counted.
constexpr uint64_t kWarmUpCycles = 100;
// The cycles measured from a measurement's start.
constexpr size_t kStartCycles = 1000;
// The record groups of the command side's data list: the probe's own frames
// and the points of image-mode LEDs.
constexpr int kProbeFrameRecords = 2;
constexpr int kPointRecords = 1;
// Cycle group and value type (3: 6D, 2: 3D) of those records at the controller.
constexpr uint32_t kProbeFrameCycleGroup = 1;
constexpr uint32_t kPointCycleGroup = 2;

void QuietLine(const std::string&) {}

// The processor time the calling thread has used so far, in µs; -1 when it
// cannot be read.
double ThisThreadCpuUs()
{
    timespec used{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0) return -1;
    return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

// VORN_BENCH_WORKER_PASS_FACTOR: how many times its own processor time each
// worker pass takes (1 when unset; 2: a pass twice as slow), for seeing what
// the latency lines catch. Before each pass the worker's thread spins on its
// own processor clock for (factor - 1) times the processor time of its
// previous pass, so that the added work delays the cycle the pass takes as
// slower code would. 0 when the value is not a number from 1 to 100.
double WorkerPassFactor()
{
    const char* text = std::getenv("VORN_BENCH_WORKER_PASS_FACTOR");
    if (text == nullptr) return 1;
    const char* end = text + std::strlen(text);
    double factor = 0;
    const auto [stop, error] = std::from_chars(text, end, factor);
    if (error != std::errc() || stop != end || !(factor >= 1 && factor <= 100)) return 0;
    return factor;
}

// Spins until the calling thread has used usCpu more of its processor time.
void SpinProcessorTime(double usCpu)
{
    const double start = ThisThreadCpuUs();
    if (start < 0) return;
    while (ThisThreadCpuUs() - start < usCpu) {
    }
}

// The bytes of a cycle of count values of the type as the controller sends it.
std::string CycleFrameBytes(uint32_t group, int type, int count)
{
    std::vector<std::unique_ptr<ZValue>> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(type == 3 ? std::unique_ptr<ZValue>(std::make_unique<ZValue6D>())
                                   : std::unique_ptr<ZValue>(std::make_unique<ZValue3D>()));
    }
    const auto cycle = vornsim::MakeCycle(1, group, 13, std::move(values));
    return std::string(cycle->GetEncodedSize() + 8, '\x5a');
}

// The worker against the simulated controller, measuring; its thread and a
// command side that takes every record the worker hands over.
class MeasuringWorker : public WorkerSurroundings {
public:
    enum class From {
        kRunning,   // the worker measures before its threads start; the counts start after a warm-up
        kIdle,      // the threads start at IDLE; Measure queues START and counts from the first cycle
    };

    // stallBlocks > 0: once the counts start, the command side takes nothing
    // until the data list holds that many blocks, then catches up.
    MeasuringWorker(int values, int perSecond, size_t stallBlocks = 0, From from = From::kRunning)
        : m_records(values == 1 ? kProbeFrameRecords : kPointRecords),
          m_values(static_cast<size_t>(values)),
          m_stallBlocks(stallBlocks),
          m_fromStart(from == From::kIdle),
          m_warmUpCycles(m_fromStart ? 0 : kWarmUpCycles)
    {
        if (m_passFactor == 0) {
            m_failure = "VORN_BENCH_WORKER_PASS_FACTOR is not a number from 1 to 100";
            return;
        }
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        if (!vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error)) return;
        scenario.cyclePeriodUs = 1000000 / perSecond;
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        RegisterWorkerLibrary();
        settings.onCycleSending = [this](uint64_t cycle, uint64_t) {
            if (cycle < kMaxCycles) m_sent[cycle].store(SteadyTime::now().time_since_epoch().count());
        };
        m_service = std::make_unique<vornsim::ControllerService>(scenario, settings);
        if (!m_service->Start(error)) return;

        measurement_test::WriteMeasurementFiles(m_folder.Path(), appSettings);
        VornSettings chosen;
        measurement_test::SelectCameraAndProbe(chosen);
        if (values > 1) {
            // The LEDs on input 2 as image-mode LEDs, beside the probe.
            ZImageModeSettings& imageMode = *chosen.GetImageMode();
            imageMode.SetImageModeActive(true);
            imageMode.SetAllowProbeInImagemode(true);
            imageMode.GetMarkerList()->Clear();
            if (!imageMode.GetMarkerList()->Add(2, values)) return;
            // So many LEDs take longer than a 100 Hz cycle to strobe: the set-up
            // asks for a slower one, which the simulated controller ignores.
            chosen.SetMeasurementFrequency(values > 40 ? 5 : 20);
        }
        boundary.SetSettings(chosen);

        // START is timed: it does not wait for a camera-jump thread that never comes.
        m_worker = vornbench::MakeWorker(*this, *m_service, m_folder.Path(), 0);
        if (!vornbench::CycleUntilIdle(*m_worker)) {
            m_failure = "the worker did not reach IDLE";
            return;
        }
        if (!m_fromStart && !Start()) return;
        m_workerThread = std::thread([this] { RunWorker(); });
        m_commandThread = std::thread([this] { RunCommandSide(); });
        m_ready = true;
    }
    ~MeasuringWorker()
    {
        m_running = false;
        boundary.GetCommandSideWakeSignal().Raise();
        if (m_workerThread.joinable()) m_workerThread.join();
        if (m_commandThread.joinable()) m_commandThread.join();
        m_worker.reset();
        m_service.reset();
        VornThreadInterface::ClearProbeFrames();
    }

    bool IsReady() const { return m_ready; }
    // Why it is not ready.
    const std::string& Failure() const { return m_failure; }

    // Runs until count records after the warm-up came (from a worker at
    // IDLE: queues START to its thread and counts from the measurement's
    // first cycle); false when they did not come in time or one did not
    // hold the cycle's values.
    bool Measure(size_t count)
    {
        const double workerCpuBefore = ThreadCpuMs(m_workerThread);
        const double commandCpuBefore = ThreadCpuMs(m_commandThread);
        const bool measured = MeasureRecords(count);
        const size_t records = m_measured.load();
        if (records > 0 && workerCpuBefore >= 0 && commandCpuBefore >= 0) {
            m_workerCpuUsPerCycle = (ThreadCpuMs(m_workerThread) - workerCpuBefore) * 1000.0 / static_cast<double>(records);
            m_commandCpuUsPerCycle =
                (ThreadCpuMs(m_commandThread) - commandCpuBefore) * 1000.0 / static_cast<double>(records);
        }
        return measured;
    }

    // The processor time of the worker's and the command side's threads
    // over the last Measure, in µs per measured record (with the cycles
    // before the first measured one; 0: not read).
    double WorkerCpuUsPerCycle() const { return m_workerCpuUsPerCycle; }
    double CommandCpuUsPerCycle() const { return m_commandCpuUsPerCycle; }

    // Our latencies of the measured records in µs.
    std::vector<double> OurLatencies() const
    {
        std::vector<double> latencies;
        for (uint64_t cycle = m_firstMeasured.load(); cycle <= m_lastMeasured.load() && cycle < kMaxCycles; ++cycle) {
            const int64_t received = m_received[cycle].load();
            const int64_t sent = m_sent[cycle].load();
            if (received == 0 || sent == 0) continue;
            latencies.push_back(Microseconds(SteadyTime::duration(received - sent)));
        }
        return latencies;
    }

    // Cycles the controller sent among the measured ones whose record never came.
    size_t MissingRecords() const
    {
        size_t missing = 0;
        for (uint64_t cycle = m_firstMeasured.load(); cycle <= m_lastMeasured.load() && cycle < kMaxCycles; ++cycle) {
            if (m_sent[cycle].load() != 0 && m_received[cycle].load() == 0) ++missing;
        }
        return missing;
    }

    // Queues START to the worker's thread as Measure does and waits only for
    // its answer; false when it failed or did not come.
    bool StartAnswered() { return Start(true); }
    // The processor time the worker's thread has used so far, in ms; -1
    // when it cannot be read.
    double WorkerThreadCpuMs() { return ThreadCpuMs(m_workerThread); }

    // The data list's depth when the command side's stall ended.
    size_t DeepestBacklog() const { return m_deepestBacklog; }
    uint64_t DroppedBlocks() { return boundary.GetChannelDataQueue().GetOverflowCount(); }

    // The data list's depth at the command side's deepest wake while counting.
    size_t DeepestWake() const { return m_deepestWake.load(); }
    // Allocations of the worker's and the command side's threads while counting.
    long WorkerAllocations() const { return m_workerAllocations.load(); }
    long CommandAllocations() const { return m_commandAllocations.load(); }

    // Allocations of the worker's and the command side's threads per measured record.
    double AllocationsPerCycle() const
    {
        const size_t records = m_measured.load();
        if (records == 0) return 0;
        return static_cast<double>(m_workerAllocations.load() + m_commandAllocations.load()) /
               static_cast<double>(records);
    }

private:
    static constexpr size_t kMaxCycles = 200000;

    // The processor time the thread has used so far, in ms; -1 when it
    // cannot be read.
    static double ThreadCpuMs(std::thread& thread)
    {
        clockid_t clock{};
        timespec used{};
        if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
            return -1;
        }
        return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
    }

    // Measure without the processor times.
    bool MeasureRecords(size_t count)
    {
        m_wanted = count;
        if (m_fromStart) {
            m_firstMeasured = 0;
            m_counting = true;
            if (!Start(true)) return false;
        } else {
            m_startCounting = true;
        }
        const auto until = SteadyTime::now() + kDeadline;
        while (!m_done.load() && SteadyTime::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_done.load() && !m_wrongRecord;
    }

    // START, queued as the command side queues it and answered without an
    // error: carried out here (before the threads start) or, onWorkerThread,
    // by the worker's thread.
    bool Start(bool onWorkerThread = false)
    {
        if (!boundary.GetCommandQueue().PushBack({1, kWorkerCommandStart})) return false;
        if (!onWorkerThread) BestEffort(m_worker->Go());
        const auto until = SteadyTime::now() + (onWorkerThread ? kDeadline : SteadyTime::duration::zero());
        VornWorkerResultItem result;
        for (;;) {
            if (!boundary.GetResultQueue().PopFront(result)) {
                if (SteadyTime::now() >= until) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (result.commandId != 1) continue;
            if (result.text.empty()) return true;
            ZErrorHandler tree;
            tree.DecodeFromString(result.text);
            m_failure = "START failed: " + tree.GetErrorCodeList();
            return false;
        }
        m_failure = "START was not answered";
        return false;
    }

    void RunWorker()
    {
        double previousPassUs = 0;
        while (m_running) {
            const bool counting = m_counting.load();
            const long before = vornbench::ThreadAllocationCount();
            if (m_passFactor > 1) SpinProcessorTime((m_passFactor - 1) * previousPassUs);
            const double passStart = ThisThreadCpuUs();
            BestEffort(m_worker->Go());
            previousPassUs = std::max(0.0, ThisThreadCpuUs() - passStart);
            m_worker->PauseBetweenCycles(static_cast<uint32_t>(kWorkerPeriod.count()));
            if (counting && m_counting.load()) m_workerAllocations += vornbench::ThreadAllocationCount() - before;
        }
    }

    // Takes every record the worker hands over, as the command processor
    // does, and notes when each measured one came.
    void RunCommandSide()
    {
        VornWorkerDataBlock block;
        uint64_t lastCycle = 0;
        while (m_running) {
            BestEffort(boundary.GetCommandSideWakeSignal().WaitFor(kWorkerPeriod));
            const bool counting = m_counting.load();
            const long before = vornbench::ThreadAllocationCount();
            if (counting) m_deepestWake = std::max(m_deepestWake.load(), boundary.GetChannelDataQueue().GetCount());
            if (counting && !m_stallEnded) {
                // The command side stops reading until the backlog is as deep as asked.
                if (boundary.GetChannelDataQueue().GetCount() < m_stallBlocks) continue;
                m_deepestBacklog = boundary.GetChannelDataQueue().GetCount();
                m_stallEnded = true;
            }
            while (boundary.GetChannelDataQueue().PopFront(block)) {
                const auto now = SteadyTime::now().time_since_epoch().count();
                if (block.channelGroup != m_records || block.values.empty()) continue;
                if (block.values.size() != m_values) m_wrongRecord = true;
                const auto cycle = static_cast<uint64_t>(block.values.front()->GetTimestamp());
                if (cycle >= kMaxCycles || cycle < m_warmUpCycles) continue;
                if (m_received[cycle].load() == 0) m_received[cycle].store(now);
                lastCycle = cycle;
                if (counting && cycle >= m_firstMeasured.load() && m_measured.load() < m_wanted.load()) {
                    m_lastMeasured = cycle;
                    ++m_measured;
                }
            }
            if (counting) m_commandAllocations += vornbench::ThreadAllocationCount() - before;
            if (counting && m_measured.load() >= m_wanted.load()) {
                m_counting = false;
                m_done = true;
            }
            if (lastCycle >= m_warmUpCycles && m_startCounting.exchange(false)) {
                // From the next record on, once the warm-up is over, the counts start.
                m_firstMeasured = lastCycle + 1;
                m_counting = true;
            }
        }
    }

    const int m_records;
    const size_t m_values;   // in each measured record
    const size_t m_stallBlocks;   // 0: no stall
    const bool m_fromStart;       // Measure starts the measurement
    const uint64_t m_warmUpCycles;
    const double m_passFactor = WorkerPassFactor();   // 0: not valid
    bool m_stallEnded = false;    // the command side's thread's
    size_t m_deepestBacklog = 0;  // the command side's thread's until it is joined
    TempFolder m_folder;
    std::unique_ptr<vornsim::ControllerService> m_service;
    std::unique_ptr<VornWorker> m_worker;
    // Per cycle number: when the controller sent it, when its record came (steady clock ticks; 0: not yet).
    std::vector<std::atomic<int64_t>> m_sent = std::vector<std::atomic<int64_t>>(kMaxCycles);
    std::vector<std::atomic<int64_t>> m_received = std::vector<std::atomic<int64_t>>(kMaxCycles);
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_startCounting{false};
    std::atomic<bool> m_counting{false};
    std::atomic<bool> m_done{false};
    std::atomic<size_t> m_measured{0};
    std::atomic<size_t> m_wanted{0};
    std::atomic<uint64_t> m_firstMeasured{0};
    std::atomic<uint64_t> m_lastMeasured{0};
    std::atomic<long> m_workerAllocations{0};
    std::atomic<long> m_commandAllocations{0};
    std::atomic<bool> m_wrongRecord{false};   // a measured record without the cycle's values
    std::atomic<size_t> m_deepestWake{0};
    double m_workerCpuUsPerCycle = 0;
    double m_commandCpuUsPerCycle = 0;
    std::thread m_workerThread;
    std::thread m_commandThread;
    bool m_ready = false;
    std::string m_failure = "the scenario, the service or the settings failed";
};

void BM_WorkerCyclePercentiles(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    const int perSecond = static_cast<int>(state.range(1));
    const size_t samples = perSecond >= 1000 ? 2000 : 300;
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    std::optional<MeasuringWorker> worker;
    worker.emplace(values, perSecond);
    if (!worker->IsReady()) {
        SetDebugOutput(previous);
        return state.SkipWithError(worker->Failure().c_str());
    }
    vornbench::PacedRelay relay(1,
                                values == 1 ? CycleFrameBytes(kProbeFrameCycleGroup, 3, 1)
                                            : CycleFrameBytes(kPointCycleGroup, 2, values),
                                std::chrono::microseconds(1000000 / perSecond), -1,
                                vornbench::PacedRelay::Sending::kOnTheClock, true);
    bool measured = false;
    for (auto _ : state) measured = relay.IsReady() && worker->Measure(samples);
    std::vector<double> rawUs = relay.Stop();
    const std::vector<double> oursUs = worker->OurLatencies();
    const double allocations = worker->AllocationsPerCycle();
    state.counters["worker_cpu_us_per_cycle"] = worker->WorkerCpuUsPerCycle();
    state.counters["command_cpu_us_per_cycle"] = worker->CommandCpuUsPerCycle();
    // Where the allocations came from: beyond the depth the measurement
    // prepared the data list to, a backlog makes its storage as it comes.
    state.counters["deepest_backlog_blocks"] = static_cast<double>(worker->DeepestWake());
    state.counters["worker_allocations"] = static_cast<double>(worker->WorkerAllocations());
    state.counters["command_allocations"] = static_cast<double>(worker->CommandAllocations());
    worker.reset();
    SetDebugOutput(previous);
    if (!measured || oursUs.empty() || rawUs.empty()) return state.SkipWithError("the records did not arrive whole");
    // The relay's last forwards, as many as our measured cycles: both sides
    // pool as many samples over the same time.
    if (rawUs.size() > oursUs.size()) rawUs.erase(rawUs.begin(), rawUs.end() - static_cast<std::ptrdiff_t>(oursUs.size()));

    const std::string name = "WorkerCycle/" + std::to_string(values) + "/" + std::to_string(perSecond);
    // Twice the relay's plus one worker period; the median MedianFactor times the relay's.
    vornbench::AddLatencyRepetition(name, oursUs, rawUs, 2, Microseconds(kWorkerPeriod), MedianFactor(false, values),
                                    WorkerHolding(false, values, perSecond));
    vornbench::AddWorstRatio(name + "/allocations_per_cycle", allocations, 0);
}

// The first cycles of a measurement from its START, each repetition a new
// worker and a new relay started together; every cycle of every repetition
// counts.
void BM_WorkerStartPercentiles(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    const int perSecond = static_cast<int>(state.range(1));
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    std::optional<MeasuringWorker> worker;
    worker.emplace(values, perSecond, 0, MeasuringWorker::From::kIdle);
    if (!worker->IsReady()) {
        SetDebugOutput(previous);
        return state.SkipWithError(worker->Failure().c_str());
    }
    std::optional<vornbench::PacedRelay> relay;
    bool measured = false;
    for (auto _ : state) {
        relay.emplace(1,
                      values == 1 ? CycleFrameBytes(kProbeFrameCycleGroup, 3, 1)
                                  : CycleFrameBytes(kPointCycleGroup, 2, values),
                      std::chrono::microseconds(1000000 / perSecond), -1,
                      vornbench::PacedRelay::Sending::kOnTheClock, true);
        measured = relay->IsReady() && worker->Measure(kStartCycles);
        // The relay's first forwards count, as many as our first cycles: where
        // the machine held its thread back longer, it goes on until it has
        // made them.
        if (measured) static_cast<void>(relay->WaitForForwards(kStartCycles, kDeadline));
    }
    std::vector<double> rawUs = relay->Stop();
    const std::vector<double> oursUs = worker->OurLatencies();
    const size_t missing = worker->MissingRecords();
    const std::string failure = worker->Failure();
    worker.reset();
    SetDebugOutput(previous);
    if (!measured) return state.SkipWithError(failure.c_str());
    if (oursUs.size() < kStartCycles || rawUs.size() < kStartCycles || missing != 0) {
        const std::string why = "the records did not arrive whole: " + std::to_string(oursUs.size()) + " of " +
                                std::to_string(kStartCycles) + ", " + std::to_string(missing) + " missing, " +
                                std::to_string(rawUs.size()) + " forwards of the relay";
        return state.SkipWithError(why.c_str());
    }
    // The relay's first forwards, as many as our first cycles.
    rawUs.resize(kStartCycles);
    state.counters["samples"] = static_cast<double>(oursUs.size());
    const std::string name = "WorkerStart/" + std::to_string(values) + "/" + std::to_string(perSecond);
    vornbench::AddLatencyRepetition(name, oursUs, rawUs, 2, Microseconds(kWorkerPeriod), MedianFactor(true, values),
                                    WorkerHolding(true, values, perSecond));
}

// The command side stalls until the data list holds 95 % of the depth the
// measurement prepared (deep: of its capacity; no block dropped), then
// catches up; the allocations per cycle over the stall and the records
// after it.
void BM_WorkerBacklogAllocations(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    const bool deep = state.range(1) != 0;
    constexpr int kPerSecond = 1000;
    constexpr double kStallShare = 0.95;
    // A block holds the probe's pose, or a point per LED beside the pose.
    const size_t valuesPerBlock = values == 1 ? 1 : static_cast<size_t>(values) + 1;
    const size_t capacity = kWorkerBoundaryListCapacity;
    const size_t depth = deep ? capacity : DataBlockSender::PreparedDepth(valuesPerBlock, capacity);
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    std::optional<MeasuringWorker> worker;
    worker.emplace(values, kPerSecond, static_cast<size_t>(kStallShare * static_cast<double>(depth)));
    if (!worker->IsReady()) {
        SetDebugOutput(previous);
        return state.SkipWithError(worker->Failure().c_str());
    }
    bool measured = false;
    for (auto _ : state) measured = worker->Measure(4000);
    const double allocations = worker->AllocationsPerCycle();
    const size_t backlog = worker->DeepestBacklog();
    const uint64_t dropped = worker->DroppedBlocks();
    worker.reset();
    SetDebugOutput(previous);
    if (!measured || backlog == 0) return state.SkipWithError("the records did not arrive whole");
    if (dropped != 0) return state.SkipWithError("the backlog overflowed the list");
    state.counters["backlog_blocks"] = static_cast<double>(backlog);
    const std::string name = "WorkerBacklog/" + std::to_string(values) + (deep ? "/deep" : "");
    // Beyond the prepared depth a cycle may copy each of its values once.
    vornbench::AddWorstRatio(name + "/allocations_per_cycle", allocations, deep ? static_cast<double>(valuesPerBlock) : 0);
}

// The image-mode LEDs of the START cost's cases (1: the probe alone), and
// what START may add over the probe alone.
constexpr int kStartCostLeds[] = {1, 40, 200};
constexpr int kStartCostRounds = 5;
constexpr double kStartCostAddedMs = 20;
constexpr double kStartCostAddedMb = 16;

void BM_WorkerStartCost(benchmark::State& state)
{
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    // By LED count: START's time to its answer, the processor time the
    // worker's thread spent on it, and the resident memory it added.
    std::map<int, std::vector<double>> startMs;
    std::map<int, std::vector<double>> workerCpuMs;
    std::map<int, std::vector<double>> residentMb;
    std::string failure;
    for (auto _ : state) {
        for (int round = 0; round < kStartCostRounds && failure.empty(); ++round) {
            for (const int leds : kStartCostLeds) {
                std::optional<MeasuringWorker> worker;
                worker.emplace(leds, 1000, 0, MeasuringWorker::From::kIdle);
                if (!worker->IsReady()) {
                    failure = worker->Failure();
                    break;
                }
                // The protocol thread's frame buffer is the program's, made by its
                // first measurement and the same at every LED count: made before
                // the clock, so that whether its 11 MB take pages here does not
                // hang on what the allocator kept of the worker before.
                VornThreadInterface::PrepareProbeFrames();
                // What the worker before this one gave back leaves the resident set.
                ::malloc_trim(0);
                const double residentBefore = vornbench::ResidentMb();
                const double cpuBefore = worker->WorkerThreadCpuMs();
                const auto started = SteadyTime::now();
                if (!worker->StartAnswered()) {
                    failure = worker->Failure();
                    break;
                }
                startMs[leds].push_back(Microseconds(SteadyTime::now() - started) / 1000.0);
                workerCpuMs[leds].push_back(worker->WorkerThreadCpuMs() - cpuBefore);
                residentMb[leds].push_back(vornbench::ResidentMb() - residentBefore);
            }
        }
    }
    SetDebugOutput(previous);
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    const struct {
        const char* what;
        std::map<int, std::vector<double>>& samples;
        double allowance;   // over the probe alone
        bool ratio;         // a ratio line with the target, else a figure
    } kMeasures[] = {
        {"start_ms", startMs, kStartCostAddedMs, true},
        {"worker_cpu_ms", workerCpuMs, kStartCostAddedMs, false},
        {"resident_mb", residentMb, kStartCostAddedMb, true},
    };
    for (const auto& measure : kMeasures) {
        const double base = vornbench::Percentile(measure.samples[1], 0.5);
        for (const int leds : kStartCostLeds) {
            const std::vector<double>& samples = measure.samples[leds];
            const double p50 = vornbench::Percentile(samples, 0.5);
            const double worst = *std::max_element(samples.begin(), samples.end());
            const std::string name = "WorkerStartCost/" + std::to_string(leds) + "/" + measure.what;
            // The probe alone is the base: its own figures are their own targets.
            const double limit = leds == 1 ? 0 : base + measure.allowance;
            vornbench::ReportFigure(name + "_p50", p50, "<=", leds == 1 ? p50 : limit);
            vornbench::ReportFigure(name + "_worst", worst, "<=", leds == 1 ? worst : limit);
            if (leds == 1) continue;
            const std::string added = "WorkerStartCost/" + std::to_string(leds) + "/added_" + measure.what;
            if (measure.ratio) {
                vornbench::AddWorstRatio(added, p50 - base, measure.allowance);
            } else {
                vornbench::ReportFigure(added, p50 - base, "<=", measure.allowance);
            }
        }
    }
}

}  // namespace

BENCHMARK(BM_WorkerCyclePercentiles)
    ->ArgsProduct({{1, 9, 40}, {100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorkerStartPercentiles)
    ->ArgsProduct({{1, 9, 40}, {100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorkerStartCost)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorkerBacklogAllocations)
    ->Args({1, 0})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
