// The measurement worker's cycle path: from the simulated controller sending a
// cycle to its channel record being in the command side's data list, with the
// worker on a thread of its own that cycles as the worker thread does (a pass,
// then a pause that the controller's next message ends) and a command side that
// waits for the worker's wake signal. One value per cycle is the probe's frame;
// 9 and 40 are the points of as many image-mode LEDs. At 100 and 1000 cycles a
// second, beside a raw TCP relay on loopback that forwards the bytes of such a
// cycle at the same pace in the same run. The 50th and 99th percentiles in
// microseconds, and the processor time per cycle of the worker's thread
// beside that of the relay's forwarding thread. What is held is the
// instructions the worker's pass executes per cycle at 1, 9 and 40 values,
// running and from START, counted by valgrind's callgrind (see
// BM_WorkerInstructions): a count that neither the machine's speed nor its
// load moves, while a pass that does more work moves it by as much; and the
// allocations per cycle. The processor time's ratio to the relay's is a
// figure: the relay's processor time per cycle falls as the machine's load
// rises (it forwards several cycles a wake-up), so that the ratio of
// unchanged code moved 2.5 times from quiet processors to busy ones, more
// than a pass twice as long moves it. The wall-clock latencies are figures,
// each ratio with its reason: on a shared machine the scheduler treats
// the worker's threads and the relay's differently from one load to the next,
// so that their 50th percentiles' ratio of unchanged code read as high as a
// pass twice as long (the probe alone's up to 2.374 unchanged and from 2.02
// doubled, 40 LEDs' from START up to 3.275 and from 3.15); at 100 cycles a
// second each side's median sits on one of two levels (ours about 45 or
// 105-140 µs, the relay's 22 or 80-125 µs) and which one each meets decides
// the ratio; and the 99th percentile and the worst sample of a loaded machine
// are its stalls (a cycle whose wake the worker missed waits out its pause).
// Both sides send on the clock, each cycle at its time whether the last one
// arrived or not, so that a stall on the way delays every cycle sent
// meanwhile on either side, and without send delay (TCP_NODELAY), as the
// controller sends its cycles. Both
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
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VORN_BENCH_HAS_CALLGRIND 1
#endif

// Count malloc as well as operator new.
#define VORN_BENCH_COUNT_MALLOC 1
#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "bench/BenchRelay.h"
#include "bench/BenchWorker.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/SpawnProgram.h"
#include "core/testsupport/TempFolder.h"
#include "link/ZPyloConnection.h"
#include "link/ZPyloConnectionClient.h"
#include "link/ZSynchronousPyloConnection.h"
#include "net/ZNetObject.h"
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
// The processor time of the worker thread per cycle against that of the
// relay's forwarding for the same cycles, at 1000 cycles a second, a figure
// for each line and for the geometric mean over 1, 9 and 40 values (running
// and from START): the relay's processor time per cycle falls as the
// machine's load rises (it forwards several cycles a wake-up), so that the
// ratio of unchanged code moved 2.5 times from quiet processors to busy
// ones, and a pass twice as long on quiet processors read below unchanged
// code on a busy machine. The instructions per cycle are held instead.
constexpr const char* kProcessorLineNotHeld =
    "the relay's processor time per cycle falls with the machine's load, which moves the ratio more than a pass "
    "twice as long; the instructions per cycle are held";
// The mean of the three pairs at 1000 cycles a second of the kind
// (WorkerCycle, WorkerStart), a figure.
void ReportWorkerProcessorMean(const std::string& kind)
{
    vornbench::HoldProcessorMean(kind + "/1000", {kind + "/1/1000", kind + "/9/1000", kind + "/40/1000"}, 0,
                                 kProcessorLineNotHeld);
}
// Why the wall-clock latency lines are figures, not held: on a shared
// machine the scheduler treats the worker's threads and the relay's alike in
// no way that holds from one load to the next, so that unchanged code read
// as slow as a pass twice as long; the instructions per cycle are held.
vornbench::LatencyHolding WorkerHolding(int perSecond)
{
    vornbench::LatencyHolding holding;
    if (perSecond < 1000) {
        holding.medianNotHeld = "at 100 cycles a second each side's median sits on one of two levels, "
                                "and which one each meets decides the ratio";
    } else {
        holding.medianNotHeld = "a wall-clock latency moves with the machine's load, which unchanged code "
                                "met as high as a pass twice as long; the instructions per cycle are held";
    }
    holding.tailNotHeld = "the 99th percentile of a loaded machine is its stalls";
    holding.worstNotHeld = "the worst sample of a loaded machine is its longest stall";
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

// Switches valgrind's callgrind count of this thread's instructions on or
// off; nothing outside callgrind.
void ToggleInstructionCount()
{
#ifdef VORN_BENCH_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

// Whether this process runs under valgrind.
bool UnderValgrind()
{
#ifdef VORN_BENCH_HAS_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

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
// Between two readings of the clock (a system call, which executes few of
// the thread's own instructions) it does some arithmetic, so that the added
// work executes instructions at least at the rate of a pass: the held
// instruction count sees a longer pass as the processor clock does.
void SpinProcessorTime(double usCpu)
{
    const double start = ThisThreadCpuUs();
    if (start < 0) return;
    volatile uint64_t sink = 1;
    while (ThisThreadCpuUs() - start < usCpu) {
        uint64_t value = sink;
        for (int i = 0; i < 256; ++i) value = value * 6364136223846793005ULL + 1442695040888963407ULL;
        sink = value;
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
    enum class Driven {
        kThreads,   // the worker's thread and the command side's run as in the program
        kByCycle,   // no threads: CountCycles lets the controller send one cycle at a time
    };

    // stallBlocks > 0: once the counts start, the command side takes nothing
    // until the data list holds that many blocks, then catches up.
    MeasuringWorker(int values, int perSecond, size_t stallBlocks = 0, From from = From::kRunning,
                    Driven driven = Driven::kThreads)
        : m_records(values == 1 ? kProbeFrameRecords : kPointRecords),
          m_values(static_cast<size_t>(values)),
          m_stallBlocks(stallBlocks),
          m_fromStart(from == From::kIdle),
          m_warmUpCycles(m_fromStart ? 0 : kWarmUpCycles),
          m_byCycle(driven == Driven::kByCycle)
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
            if (m_byCycle) AwaitCycleGranted();
            if (cycle < kMaxCycles) m_sent[cycle].store(SteadyTime::now().time_since_epoch().count());
            const uint64_t sent = ++m_cyclesSent;
            if (m_chunking.load() && sent - m_chunkFromSent >= vornbench::PacedRelay::kChunkFrames) NoteChunk(sent);
        };
        settings.onCycleSent = [this](uint64_t) {
            if (m_byCycle) NoteCycleWritten();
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

        // Driven by cycle, the worker's clock moves a cycle's period with each
        // cycle granted, so that what the worker does by its clock (a
        // connection check a second, a state that changes after some
        // seconds) falls on the same cycles however long a pass takes; its
        // sleeps are the thread's.
        Clock clock;
        if (m_byCycle) {
            const auto base = SteadyTime::now();
            const auto period = std::chrono::microseconds(scenario.cyclePeriodUs);
            clock.now = [this, base, period] { return base + period * static_cast<int64_t>(m_handCycles.load()); };
            clock.sleepMs = [](uint32_t milliseconds) {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            };
        }
        // START is timed: it does not wait for a camera-jump thread that never comes.
        m_worker = vornbench::MakeWorker(*this, *m_service, m_folder.Path(), 0, std::move(clock));
        if (!vornbench::CycleUntilIdle(*m_worker)) {
            m_failure = "the worker did not reach IDLE";
            return;
        }
        if (!m_fromStart && !Start()) return;
        if (m_byCycle) {
            m_ready = true;
            return;
        }
        m_workerThread = std::thread([this] { RunWorker(); });
        m_commandThread = std::thread([this] { RunCommandSide(); });
        if (::pthread_getcpuclockid(m_workerThread.native_handle(), &m_workerClock) != 0) {
            m_failure = "the worker thread's processor clock cannot be read";
            return;
        }
        m_ready = true;
    }
    ~MeasuringWorker()
    {
        m_running = false;
        {
            // The controller's thread, held before a cycle, goes on to its end.
            const std::lock_guard<std::mutex> lock(m_gateMutex);
            m_gateReleased = true;
        }
        m_gateChanged.notify_all();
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

    // Driven by cycle: passes of the worker on the calling thread, each after
    // the controller has sent one cycle (and, from IDLE, first the pass that
    // carries out START), of which the last `counted` passes run with the
    // instruction count of valgrind's callgrind switched on for this thread
    // (CALLGRIND_TOGGLE_COLLECT), each the cycle's whole pass and nothing
    // else: no wait, no poll and no other thread. Each pass must hand over
    // exactly its cycle's record. False, with Failure(), when a cycle did not
    // come or a pass took other than its record.
    bool CountCycles(size_t warmUp, size_t counted)
    {
        if (m_fromStart) {
            if (!boundary.GetCommandQueue().PushBack({1, kWorkerCommandStart})) return Fail("START could not be queued");
            Pass(true);
            if (!StartAnsweredNow()) return false;
        }
        for (size_t cycle = 0; cycle < warmUp + counted; ++cycle) {
            if (!SendOneCycle()) return Fail("the controller did not send cycle " + std::to_string(cycle));
            Pass(cycle >= warmUp);
            size_t records = 0;
            VornWorkerDataBlock block;
            while (boundary.GetChannelDataQueue().PopFront(block)) {
                if (block.channelGroup != m_records || block.values.empty()) continue;
                if (block.values.size() != m_values) return Fail("a record did not hold the cycle's values");
                ++records;
            }
            if (records != 1) {
                return Fail("the pass after cycle " + std::to_string(cycle) + " handed over " +
                            std::to_string(records) + " records");
            }
        }
        return true;
    }

    // Runs until count records after the warm-up came (from a worker at
    // IDLE: queues START to its thread and counts from the measurement's
    // first cycle); false when they did not come in time or one did not
    // hold the cycle's values.
    bool Measure(size_t count)
    {
        const double workerCpuBefore = ThreadCpuMs(m_workerThread);
        const double commandCpuBefore = ThreadCpuMs(m_commandThread);
        const uint64_t sentBefore = m_cyclesSent.load();
        {
            const std::lock_guard<std::mutex> lock(m_chunksMutex);
            m_chunksUs.clear();
            m_chunkFromSent = sentBefore;
            m_chunkFromUs = WorkerProcessorUs();
        }
        m_chunking = true;
        const bool measured = MeasureRecords(count);
        m_chunking = false;
        const double workerCpuAfter = ThreadCpuMs(m_workerThread);
        const double commandCpuAfter = ThreadCpuMs(m_commandThread);
        const uint64_t cycles = m_cyclesSent.load() - sentBefore;
        m_workerCpuUsPerCycle = 0;
        m_commandCpuUsPerCycle = 0;
        if (cycles > 0 && workerCpuBefore >= 0 && commandCpuBefore >= 0 && workerCpuAfter >= 0 && commandCpuAfter >= 0) {
            m_workerCpuUsPerCycle = (workerCpuAfter - workerCpuBefore) * 1000.0 / static_cast<double>(cycles);
            m_commandCpuUsPerCycle = (commandCpuAfter - commandCpuBefore) * 1000.0 / static_cast<double>(cycles);
        }
        return measured;
    }

    // The processor time of the worker's and the command side's threads
    // over the last Measure (from a worker at IDLE, START's with it), in µs
    // per cycle the controller sent meanwhile (0: not read).
    double WorkerCpuUsPerCycle() const { return m_workerCpuUsPerCycle; }
    // The worker thread's processor time per cycle over each
    // PacedRelay::kChunkFrames cycles the controller sent during the last
    // Measure, in µs, as the relay's forwarding is taken.
    std::vector<double> WorkerChunksUs()
    {
        const std::lock_guard<std::mutex> lock(m_chunksMutex);
        return m_chunksUs;
    }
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
        const double used = vornbench::ThreadProcessorUs(thread);
        return used < 0 ? -1 : used / 1000.0;
    }

    // The worker thread's processor time so far, in µs; -1 when unread.
    double WorkerProcessorUs() const
    {
        timespec used{};
        if (::clock_gettime(m_workerClock, &used) != 0) return -1;
        return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
    }

    // On the controller's thread as it sends the sent-th cycle: a chunk of
    // cycles is complete.
    void NoteChunk(uint64_t sent)
    {
        const std::lock_guard<std::mutex> lock(m_chunksMutex);
        const double processorUs = WorkerProcessorUs();
        if (m_chunkFromUs >= 0 && processorUs >= 0) {
            m_chunksUs.push_back((processorUs - m_chunkFromUs) / static_cast<double>(sent - m_chunkFromSent));
        }
        m_chunkFromSent = sent;
        m_chunkFromUs = processorUs;
    }

    bool Fail(const std::string& why)
    {
        m_failure = why;
        return false;
    }

    // One pass of the worker on the calling thread, counted or not, with the
    // added work of VORN_BENCH_WORKER_PASS_FACTOR after it: (factor - 1)
    // times the pass's own processor time.
    void Pass(bool counted)
    {
        if (counted) ToggleInstructionCount();
        const double passStart = ThisThreadCpuUs();
        BestEffort(m_worker->Go());
        if (m_passFactor > 1) SpinProcessorTime((m_passFactor - 1) * std::max(0.0, ThisThreadCpuUs() - passStart));
        if (counted) ToggleInstructionCount();
    }

    // Lets the controller send its next cycle and waits until the cycle's
    // bytes are written and have reached the worker's connection.
    bool SendOneCycle()
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        const uint64_t wanted = ++m_cyclesGranted;
        ++m_handCycles;
        m_gateChanged.notify_all();
        if (!m_gateChanged.wait_for(lock, kDeadline, [&] { return m_cyclesWritten >= wanted; })) return false;
        lock.unlock();
        return AwaitCycleBytes();
    }

    // The bytes waiting on the worker's data connection; 0 when unread.
    size_t WaitingCycleBytes()
    {
        ZNetObject* data = m_worker->GetPyloConnection()->GetConnection().GetConnectionClient().GetDataConnection();
        int bytes = 0;
        if (data == nullptr || data->GetPollHandle() < 0 || ::ioctl(data->GetPollHandle(), FIONREAD, &bytes) != 0) {
            return 0;
        }
        return static_cast<size_t>(std::max(bytes, 0));
    }

    // Waits until the worker's data connection holds the whole cycle: its
    // frames reach the socket one write at a time, and on a loaded machine
    // the system may hand a later one over a moment after the first. The
    // first cycle's size is taken once no byte has come for a while; every
    // cycle of a measurement has the same frames.
    bool AwaitCycleBytes()
    {
        constexpr auto kSettled = std::chrono::milliseconds(100);
        const auto until = SteadyTime::now() + kDeadline;
        if (m_cycleBytes == 0) {
            size_t seen = WaitingCycleBytes();
            auto since = SteadyTime::now();
            while (SteadyTime::now() - since < kSettled && SteadyTime::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (const size_t now = WaitingCycleBytes(); now != seen) {
                    seen = now;
                    since = SteadyTime::now();
                }
            }
            m_cycleBytes = seen;
            return seen > 0;
        }
        while (WaitingCycleBytes() < m_cycleBytes) {
            if (SteadyTime::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    // On the controller's thread before a cycle's first byte: waits until
    // the cycle is granted (or the worker goes).
    void AwaitCycleGranted()
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        m_gateChanged.wait(lock, [&] { return m_gateReleased || m_cyclesTaken < m_cyclesGranted; });
        ++m_cyclesTaken;
    }

    // On the controller's thread once a cycle went out.
    void NoteCycleWritten()
    {
        {
            const std::lock_guard<std::mutex> lock(m_gateMutex);
            // A cycle that wrote nothing took no grant.
            if (m_cyclesWritten >= m_cyclesTaken) return;
            ++m_cyclesWritten;
        }
        m_gateChanged.notify_all();
    }

    // START's answer, which the pass that carried it out queued.
    bool StartAnsweredNow()
    {
        VornWorkerResultItem result;
        while (boundary.GetResultQueue().PopFront(result)) {
            if (result.commandId != 1) continue;
            if (result.text.empty()) return true;
            ZErrorHandler tree;
            tree.DecodeFromString(result.text);
            return Fail("START failed: " + tree.GetErrorCodeList());
        }
        return Fail("START was not answered in its pass");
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
    const bool m_byCycle;                             // Driven::kByCycle
    // Driven by cycle: the controller's thread waits before each cycle until
    // CountCycles grants it.
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    uint64_t m_cyclesGranted = 0;   // under m_gateMutex
    uint64_t m_cyclesTaken = 0;
    uint64_t m_cyclesWritten = 0;
    bool m_gateReleased = false;
    std::atomic<uint64_t> m_handCycles{0};   // the cycles the worker's clock has moved on
    size_t m_cycleBytes = 0;        // a cycle's bytes on the worker's data connection; 0: not yet known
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
    std::atomic<uint64_t> m_cyclesSent{0};   // by the controller, since it started
    clockid_t m_workerClock{};               // the worker thread's processor clock, once it runs
    std::atomic<bool> m_chunking{false};     // Measure takes the worker's processor time by chunks
    std::mutex m_chunksMutex;
    uint64_t m_chunkFromSent = 0;            // under m_chunksMutex: where the chunk under way began
    double m_chunkFromUs = -1;
    std::vector<double> m_chunksUs;
    double m_workerCpuUsPerCycle = 0;
    double m_commandCpuUsPerCycle = 0;
    std::thread m_workerThread;
    std::thread m_commandThread;
    bool m_ready = false;
    std::string m_failure = "the scenario, the service or the settings failed";
};

// The processor time of the relay's forwarding per frame since the given
// time and forward count; 0 when it cannot be read or none came.
double RelayProcessorUsPerCycle(vornbench::PacedRelay& relay, double processorUsBefore, size_t forwardsBefore)
{
    const double processorUs = relay.ForwardingProcessorUs();
    const size_t forwards = relay.Forwards();
    if (processorUsBefore < 0 || processorUs < 0 || forwards <= forwardsBefore) return 0;
    return (processorUs - processorUsBefore) / static_cast<double>(forwards - forwardsBefore);
}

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
    double relayCpuUsPerCycle = 0;
    for (auto _ : state) {
        const double relayCpuBefore = relay.ForwardingProcessorUs();
        const size_t forwardsBefore = relay.Forwards();
        measured = relay.IsReady() && worker->Measure(samples);
        relayCpuUsPerCycle = RelayProcessorUsPerCycle(relay, relayCpuBefore, forwardsBefore);
    }
    std::vector<double> rawUs = relay.Stop();
    const std::vector<double> oursUs = worker->OurLatencies();
    const double allocations = worker->AllocationsPerCycle();
    const double workerCpuUsPerCycle = worker->WorkerCpuUsPerCycle();
    const std::vector<double> workerChunksUs = worker->WorkerChunksUs();
    state.counters["worker_cpu_us_per_cycle"] = workerCpuUsPerCycle;
    state.counters["relay_cpu_us_per_cycle"] = relayCpuUsPerCycle;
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
    vornbench::AddLatencyRepetition(name, oursUs, rawUs, 2, Microseconds(kWorkerPeriod), 0, WorkerHolding(perSecond));
    if (perSecond >= 1000) {
        vornbench::AddProcessorRepetition(name, workerChunksUs, relay.ForwardingChunksUs(), 0, kProcessorLineNotHeld);
        ReportWorkerProcessorMean("WorkerCycle");
    }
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
    double relayCpuUsPerCycle = 0;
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
        // Its processor time from its start, as ours is from START.
        relayCpuUsPerCycle = RelayProcessorUsPerCycle(*relay, 0, 0);
    }
    const double workerCpuUsPerCycle = worker->WorkerCpuUsPerCycle();
    const std::vector<double> workerChunksUs = worker->WorkerChunksUs();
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
    state.counters["worker_cpu_us_per_cycle"] = workerCpuUsPerCycle;
    state.counters["relay_cpu_us_per_cycle"] = relayCpuUsPerCycle;
    const std::string name = "WorkerStart/" + std::to_string(values) + "/" + std::to_string(perSecond);
    vornbench::AddLatencyRepetition(name, oursUs, rawUs, 2, Microseconds(kWorkerPeriod), 0, WorkerHolding(perSecond));
    if (perSecond >= 1000) {
        vornbench::AddProcessorRepetition(name, workerChunksUs, relay->ForwardingChunksUs(), 0, kProcessorLineNotHeld);
        ReportWorkerProcessorMean("WorkerStart");
    }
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

// The held count of what the worker's pass does per cycle: the instructions
// it executes, counted by valgrind's callgrind in a run of this program of its
// own (the same benchmark, which under valgrind drives the worker by cycle,
// see MeasuringWorker::CountCycles), divided by the cycles counted. The count
// hangs on neither the machine's speed nor its load: the controller sends one
// cycle at a time, the pass runs when the cycle's bytes are there, and no
// wait, poll or other thread falls inside the count. Over the running
// measurement's passes after a warm-up, and from START (its pass with the
// first cycles' ones).
constexpr size_t kCountWarmUpCycles = 20;
// From START its first 1,000 cycles, as the timed lines take them; running,
// 200 after the warm-up: each running pass counts the same, so that more
// would add time, not precision.
size_t CountedCycles(bool fromStart)
{
    return fromStart ? kStartCycles : 200;
}
constexpr const char* kCountedFileVariable = "VORN_BENCH_WORKER_COUNTED_FILE";

// The bound of each held count, in instructions per cycle, at 1.35 times
// what unchanged code reads (gcc 12, glibc 2.36): near the geometric mean of
// unchanged code and a pass twice as long (VORN_BENCH_WORKER_PASS_FACTOR=2),
// which reads 2.2 to 6.7 times it (2.3 to 4.6 on the code of these counts) (its added work executes more
// instructions per microsecond than a pass, whose processor time holds
// system calls), so that a compiler or library that makes
// the path somewhat longer or shorter still reads within, while a pass that
// does twice the work misses. The running counts read the same to the
// instruction in every run, on quiet processors and on loaded ones; from
// START within 0.05 % (START's pass waits for the controller's answers, and
// how often it looks before one has come is the machine's).
struct HeldCount {
    int values;
    bool fromStart;
    double bound;
};
constexpr HeldCount kHeldCounts[] = {
    {1, false, 22200},    // unchanged 16,462
    {9, false, 39500},    // 29,258
    {40, false, 96700},   // 71,643
    {1, true, 50300},     // 37,253-37,256
    {9, true, 70000},     // 51,836-51,840
    {40, true, 145800},   // 107,998-107,999
};

double HeldCountBound(int values, bool fromStart)
{
    for (const HeldCount& held : kHeldCounts) {
        if (held.values == values && held.fromStart == fromStart) return held.bound;
    }
    return 0;
}

// Under valgrind: the counted passes, and on success the number of cycles
// counted written to the file the run was given.
void CountUnderValgrind(benchmark::State& state, int values, bool fromStart)
{
    const char* countedFile = std::getenv(kCountedFileVariable);
    if (countedFile == nullptr) return state.SkipWithError("no file for the count was given");
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    std::string failure;
    for (auto _ : state) {
        MeasuringWorker worker(values, 1000, 0, fromStart ? MeasuringWorker::From::kIdle : MeasuringWorker::From::kRunning,
                               MeasuringWorker::Driven::kByCycle);
        if (!worker.IsReady() || !worker.CountCycles(fromStart ? 0 : kCountWarmUpCycles, CountedCycles(fromStart))) {
            failure = worker.Failure();
        }
    }
    SetDebugOutput(previous);
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    std::ofstream(countedFile) << CountedCycles(fromStart) << "\n";
}

// The last lines of a text, for a failure's reason.
std::string LastLines(std::string text, size_t lines)
{
    while (!text.empty() && text.back() == '\n') text.pop_back();
    size_t at = text.size();
    while (at > 0 && lines > 0) {
        at = text.rfind('\n', at - 1);
        if (at == std::string::npos) return text;
        --lines;
    }
    return text.substr(at == 0 ? 0 : at + 1);
}

// The instructions counted in a callgrind output file (its "totals:" line);
// -1 when there is none.
double CallgrindTotal(const std::string& path)
{
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("totals:", 0) != 0) continue;
        const char* begin = line.c_str() + 7;
        while (*begin == ' ') ++begin;
        const char* end = line.c_str() + line.size();
        uint64_t total = 0;
        const auto [stop, error] = std::from_chars(begin, end, total);
        if (error != std::errc() || stop == begin) return -1;
        return static_cast<double>(total);
    }
    return -1;
}

// Runs this benchmark's counted passes under valgrind's callgrind; the
// instructions per counted cycle, or a reason in failure.
double CountedInstructionsPerCycle(int values, bool fromStart, std::string& failure)
{
    TempFolder folder;
    const std::string output = folder / "callgrind.out";
    const std::string log = folder / "log";
    const std::string countedFile = folder / "counted";
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<size_t>(length) >= program.size()) {
        failure = "this program's path cannot be read";
        return 0;
    }
    program.resize(static_cast<size_t>(length));
    // valgrind is found along PATH; where it is missing, the log says so.
    const pid_t child = SpawnProgram(
        {"/usr/bin/env", "valgrind", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + output,
         program, "--benchmark_filter=^BM_WorkerInstructions/" + std::to_string(values) + "/" + (fromStart ? "1" : "0") + "/"},
        {std::string(kCountedFileVariable) + "=" + countedFile}, {}, log);
    if (child < 0) {
        failure = "valgrind could not be started";
        return 0;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string counted = ReadWholeFile(countedFile);
    size_t cycles = 0;
    const auto parsed = std::from_chars(counted.data(), counted.data() + counted.size(), cycles);
    if (parsed.ec != std::errc() || cycles == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = "the counted run failed: " + LastLines(ReadWholeFile(log), 12);
        return 0;
    }
    const double total = CallgrindTotal(output);
    if (total < 0) {
        failure = "callgrind's output holds no total";
        return 0;
    }
    return total / static_cast<double>(cycles);
}

// What the worker's pass executes per cycle, held: run under valgrind by
// itself (see CountUnderValgrind).
void BM_WorkerInstructions(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    const bool fromStart = state.range(1) != 0;
    if (UnderValgrind()) return CountUnderValgrind(state, values, fromStart);
    std::string failure;
    double perCycle = 0;
    for (auto _ : state) perCycle = CountedInstructionsPerCycle(values, fromStart, failure);
    const std::string name =
        std::string(fromStart ? "WorkerStart/" : "WorkerCycle/") + std::to_string(values) + "/instructions_per_cycle";
    const double bound = HeldCountBound(values, fromStart);
    if (!failure.empty()) {
        vornbench::AddUnreadRatio(name, bound, failure);
        return state.SkipWithError(failure.c_str());
    }
    state.counters["instructions_per_cycle"] = perCycle;
    vornbench::AddWorstRatio(name, perCycle, bound);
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
            // The probe alone is the base, its figures alone; the others' beside it.
            if (leds == 1) {
                vornbench::ReportFigure(name + "_p50", p50);
                vornbench::ReportFigure(name + "_worst", worst);
                continue;
            }
            vornbench::ReportFigure(name + "_p50", p50, "probe alone", base);
            vornbench::ReportFigure(name + "_worst", worst, "probe alone", base);
            const std::string added = "WorkerStartCost/" + std::to_string(leds) + "/added_" + measure.what;
            if (measure.ratio) {
                vornbench::AddWorstRatio(added, p50 - base, measure.allowance);
            } else {
                vornbench::ReportFigure(added, p50 - base);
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

BENCHMARK(BM_WorkerInstructions)
    ->ArgsProduct({{1, 9, 40}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorkerBacklogAllocations)
    ->Args({1, 0})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
