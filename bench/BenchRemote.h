#pragma once
// The remote-control server's path for the benchmarks, as the server's and
// the worker's tests build it: the command side with the server as its only
// source on a thread of its own and a client admitted on loopback
// (ServedCommandSide), and a whole measurement from the simulated controller
// through the worker, the command side and the server to that client
// (MeasurementEndToEnd).
//
//   MeasurementEndToEnd measurement(1000);          // cycles a second
//   if (!measurement.IsReady()) ...
//   std::string bytes;
//   const auto took = measurement.Next(bytes);      // the next probe frame's latency

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/BenchRelay.h"
#include "bench/BenchWorker.h"
#include "command/CommandProcessorThread.h"
#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/VornTCPServer.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/testsupport/TempFolder.h"
#include "platform/ThreadTimeSlice.h"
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

namespace vornbench {

using vornsim::RemoteControlClient;

inline constexpr auto kSampleDeadline = std::chrono::seconds(5);
// The server opens its ports one reopen interval after its start (the
// program's is seconds long). What the benchmarks measure comes after the
// opening, so their server opens them after a short one.
inline constexpr uint32_t kBenchReopenIntervalMs = 20;
// The pause between two attempts at admission while the ports are not open.
inline constexpr auto kAdmissionRetryPause = std::chrono::milliseconds(5);

// The command side with the server as its only source, its processor on a
// thread of its own that runs as the program's command-processor thread
// (the same time slice, a pass, then a wait for the worker's blocks of at
// most the pass period), and a client admitted on loopback. The boundary
// (and the application's settings, when given) outlive it. A benchmark that
// counts allocations (bench/BenchAllocations.h) hands in its
// ThreadAllocationCount, and the processor's thread counts its own while
// CountAllocations is on: every pass of the processor, whatever it did. A
// benchmark that places its threads (PinnedToProcessor) names the processor
// the processor's thread runs on.
class ServedCommandSide {
public:
    using ThreadCounter = long (*)();

    // admit false: no client is admitted here; clients of their own come and go.
    // processor: where the processor's thread runs (as PinnedToProcessor
    // counts); negative: wherever the system puts it.
    ServedCommandSide(VornWorkerCommandBoundary& boundary, VornAppSettings* appSettings,
                      ThreadCounter threadCounter = nullptr, bool admit = true, int processor = -1)
        : m_commandReservation(vornsim::DoubleConnectionConnector::ReservePort(m_commandPort)),
          m_dataReservation(vornsim::DoubleConnectionConnector::ReservePort(m_dataPort)),
          m_boundary(boundary),
          m_threadCounter(threadCounter)
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        RemoteServerOptions options = remotetest::LoopbackServerOptions(m_commandPort, m_dataPort, {});
        options.acceptor.connection.reopenIntervalMs = kBenchReopenIntervalMs;
        m_processor = std::make_unique<VornCommandProcessor>(
            std::make_unique<VornTCPServer>(std::move(options)),
            std::vector<std::unique_ptr<VornCommandSource>>{}, m_boundary, appSettings, operations);
        m_thread = std::thread([this, processor] {
            const PinnedToProcessor placed(processor);
            // As the program's command-processor thread does.
            static_cast<void>(RequestTimeSlice(kCommandProcessorTimeSlice));
            while (m_running) {
                const bool counting = m_counting.load();
                const long before = m_threadCounter != nullptr ? m_threadCounter() : 0;
                m_processor->Go();
                // Only passes that ran wholly while the count was on.
                if (counting && m_counting.load()) m_processorAllocations += m_threadCounter() - before;
                m_boundary.GetCommandSideWakeSignal().WaitFor(std::chrono::milliseconds(2));
            }
        });
        if (!admit) return;
        m_client = std::make_unique<RemoteControlClient>(m_commandPort, m_dataPort);
        const auto until = SteadyTime::now() + std::chrono::seconds(10);
        std::optional<RemoteControlClient::Admission> admission;
        for (;;) {
            admission = m_client->Connect(RemoteControlClient::Identity(7, 12, "Bench"), "2.0", Pause());
            if (admission || SteadyTime::now() >= until) break;
            std::this_thread::sleep_for(kAdmissionRetryPause);   // refused: the ports are not open yet
        }
        m_admitted = admission.has_value();
    }
    ~ServedCommandSide()
    {
        m_client.reset();
        m_running = false;
        m_boundary.GetCommandSideWakeSignal().Raise();
        m_thread.join();
    }

    // (Without a client of its own: false.)
    bool IsAdmitted() const { return m_admitted; }
    // Starts or stops counting the processor's thread's allocations (with a thread counter).
    void CountAllocations(bool on) { m_counting = on && m_threadCounter != nullptr; }
    long ProcessorAllocations() const { return m_processorAllocations.load(); }
    // The server's ports, for further clients.
    uint16_t CommandPort() const { return m_commandPort; }
    uint16_t DataPort() const { return m_dataPort; }
    RemoteControlClient& Client() { return *m_client; }

    // The reply to the request sent, of the class wanted.
    bool Replied(uint16_t sent, uint16_t classId)
    {
        const auto reply = m_client->WaitForReply(sent, Pause(), DeadlineMs());
        return reply && reply->classId == classId;
    }

    // The client's pump while the threads work: a short pause.
    static RemoteControlClient::Pump Pause()
    {
        return [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    }
    static std::chrono::milliseconds DeadlineMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(kSampleDeadline);
    }

private:
    uint16_t m_commandPort = 0;
    uint16_t m_dataPort = 0;
    UniqueFd m_commandReservation;
    UniqueFd m_dataReservation;
    VornWorkerCommandBoundary& m_boundary;
    const ThreadCounter m_threadCounter;
    std::atomic<bool> m_counting{false};
    std::atomic<long> m_processorAllocations{0};
    std::unique_ptr<VornCommandProcessor> m_processor;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
    std::unique_ptr<RemoteControlClient> m_client;
    bool m_admitted = false;
};

// Queues START or STOP (send) with the request number and waits for its
// result: true on success.
inline bool RunCommandAs(RemoteControlClient& client, uint16_t requestNumber,
                         uint16_t (RemoteControlClient::*send)(uint16_t))
{
    const auto ack =
        client.WaitForReply((client.*send)(requestNumber), ServedCommandSide::Pause(), ServedCommandSide::DeadlineMs());
    if (!ack || ack->classId != RemoteControlClient::kServerAcknowledgement) return false;
    for (;;) {
        const auto frame = client.ReadCommand(ServedCommandSide::Pause(), ServedCommandSide::DeadlineMs());
        if (!frame) return false;
        if ((frame->classId == RemoteControlClient::kResultSuccess ||
             frame->classId == RemoteControlClient::kResultFailure) &&
            RemoteControlClient::U16Of(*frame) == requestNumber) {
            return frame->classId == RemoteControlClient::kResultSuccess;
        }
    }
}

// As a client would: the program's settings with the scenario's camera and
// probe selected, the probe's frames (group 2) subscribed and START with the
// request number, answered with success. A client that comes after another
// finds the server's settings fresh, without the connected probe: with the
// program's probe folder it selects the scenario's probe 4711 at tip 3 itself.
inline bool StartMeasurementAs(RemoteControlClient& client, uint16_t requestNumber,
                               const std::string& probeFolder = std::string())
{
    const auto replied = [&client](uint16_t sent, uint16_t classId) {
        const auto reply = client.WaitForReply(sent, ServedCommandSide::Pause(), ServedCommandSide::DeadlineMs());
        return reply && reply->classId == classId;
    };
    const auto current =
        client.WaitForReply(client.SendGetSettings(), ServedCommandSide::Pause(), ServedCommandSide::DeadlineMs());
    if (!current || current->classId != RemoteControlClient::kSendSettings) return false;
    VornSettings settings;
    if (ReadSettingsText(RemoteControlClient::SettingsTextOf(*current).value_or(""), settings) != 0) return false;
    measurement_test::SelectCameraAndProbe(settings);
    if (!probeFolder.empty()) settings.GetProbeSelection()->LoadAerotipProbeModel("4711", probeFolder, 3);
    std::string text;
    if (WriteSettingsText(settings, text) != 0) return false;
    if (!replied(client.SendSetSettings(text), RemoteControlClient::kServerAcknowledgement) ||
        !replied(client.SendSubscribe(2, 1), RemoteControlClient::kServerAcknowledgement)) {
        return false;
    }
    return RunCommandAs(client, requestNumber, &RemoteControlClient::SendQueueStart);
}

// A whole measurement: the simulated controller, the worker on a thread of
// its own cycling as the worker thread does, the command side with the
// server, and the client, which selects the camera and the probe, subscribes
// to the probe's own frames (group 2) and starts. The controller notes when
// it sends each cycle (before its first byte is written); the client notes
// when the cycle's frame is read. With a forwarding processor, the worker's
// and the processor's threads run there, and the controller's threads where
// the maker runs.
class MeasurementEndToEnd : public WorkerSurroundings {
public:
    enum class Client {
        kMeasuring,   // a client admitted at once, measuring
        kNone,        // the program idle, for clients of their own
    };

    explicit MeasurementEndToEnd(int perSecond, Client client = Client::kMeasuring, int forwardProcessor = -1)
    {
        RegisterWorkerLibrary();
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        if (!vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error)) return;
        scenario.cyclePeriodUs = 1000000 / perSecond;
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        // The soak runs for many minutes: the service's own log of requests
        // stays bounded, and full within the soak's first minute, so that
        // the memory it measures after that minute is the program's.
        settings.requestsKept = 16;
        settings.onCycleSending = [this](uint64_t cycle, uint64_t) {
            if (cycle < kMaxCycles) m_sent[cycle].store(SteadyTime::now().time_since_epoch().count());
        };
        m_service = std::make_unique<vornsim::ControllerService>(scenario, settings);
        if (!m_service->Start(error)) return;
        measurement_test::WriteMeasurementFiles(m_folder.Path(), appSettings);

        // No camera-jump thread runs here: the settings the program hands the
        // worker before a client's START (the grant's, the connected hardware
        // followed, the client's own) would each wait the worker's whole limit
        // for one, seconds before the START is answered.
        m_worker = vornbench::MakeWorker(*this, *m_service, m_folder.Path(), 0);
        if (!vornbench::CycleUntilIdle(*m_worker)) return;
        m_side = std::make_unique<ServedCommandSide>(boundary, &appSettings, nullptr, client == Client::kMeasuring,
                                                     forwardProcessor);
        m_workerThread = std::thread([this, forwardProcessor] {
            const PinnedToProcessor placed(forwardProcessor);
            while (m_running) {
                BestEffort(m_worker->Go());   // its failures reach the client as errors
                m_worker->PauseBetweenCycles(2);
            }
        });
        m_ready = client == Client::kNone || (m_side->IsAdmitted() && StartMeasurementAs(m_side->Client(), 5));
    }
    ~MeasurementEndToEnd()
    {
        m_side.reset();
        m_running = false;
        if (m_workerThread.joinable()) m_workerThread.join();
        m_worker.reset();
        m_service.reset();
        VornThreadInterface::ClearProbeFrames();
    }

    bool IsReady() const { return m_ready; }
    ServedCommandSide& CommandSide() { return *m_side; }

    // The next frame of the probe, its time from the controller's send to
    // its decoding at the client, and its bytes.
    std::optional<SteadyTime::duration> Next(std::string& bytes)
    {
        RemoteControlClient& client = m_side->Client();
        const auto pump = [] {};
        for (;;) {
            const auto frame = client.ReadData(pump, ServedCommandSide::DeadlineMs());
            if (!frame) return std::nullopt;
            const SteadyTime::time_point decoded = SteadyTime::now();
            if (frame->classId != RemoteControlClient::kCycle) continue;
            const auto cycle = RemoteControlClient::CycleOf(*frame);
            if (!cycle || cycle->group != 2 || cycle->values.size() != 1) return std::nullopt;
            const auto number = static_cast<uint64_t>(cycle->values.front().timestamp);
            if (number >= kMaxCycles || m_sent[number].load() == 0) continue;
            bytes = RemoteControlClient::Frame(frame->classId, frame->sequenceNumber, frame->referenceNumber,
                                               frame->payload);
            return decoded - SteadyTime::time_point(SteadyTime::duration(m_sent[number].load()));
        }
    }

private:
    static constexpr size_t kMaxCycles = 200000;

    TempFolder m_folder;
    std::unique_ptr<vornsim::ControllerService> m_service;
    std::unique_ptr<VornWorker> m_worker;
    std::unique_ptr<ServedCommandSide> m_side;
    // Per cycle number, when the controller sent it (steady clock ticks; 0: not yet).
    std::vector<std::atomic<int64_t>> m_sent = std::vector<std::atomic<int64_t>>(kMaxCycles);
    std::atomic<bool> m_running{true};
    std::thread m_workerThread;
    bool m_ready = false;
};

}  // namespace vornbench
