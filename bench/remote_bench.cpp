// The remote-control server's forwarding of measured values: from a data
// block entering the command side (the worker command boundary's channel data
// queue) to the decoded cycle at a client on loopback, through the command
// processor's thread and the server; beside a raw TCP relay of the same bytes
// (a thread that reads them from one loopback connection and writes them to
// another, the least any forwarding can cost). Blocks of 1, 10, 100 and 623
// 6D values at 100 and 1000 blocks a second; ours and the relay alternate
// sample by sample, and the 50th and 99th percentiles are reported in
// microseconds, with twice the relay's as the target.
//
// And the whole way, from the simulated controller sending a cycle through
// the worker, the command side and the server to the decoded cycle at the
// client, at 100 and 1000 cycles a second, beside a relay of two hops that
// forwards the frame's bytes at the same pace in the same run; the target is
// three times the relay's 99th percentile.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/ZValue.h"
#include "bench/BenchRatio.h"
#include "bench/BenchRelay.h"
#include "bench/BenchWorker.h"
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

using vornbench::Microseconds;
using vornbench::SteadyTime;
using vornsim::RemoteControlClient;

constexpr auto kSampleDeadline = std::chrono::seconds(5);

// The command side with the server as its only source, its processor on a
// thread of its own that waits for the worker's blocks between passes, and
// a client admitted on loopback. The boundary (and the application's
// settings, when given) outlive it.
class ServedCommandSide {
public:
    ServedCommandSide(VornWorkerCommandBoundary& boundary, VornAppSettings* appSettings)
        : m_commandReservation(vornsim::DoubleConnectionConnector::ReservePort(m_commandPort)),
          m_dataReservation(vornsim::DoubleConnectionConnector::ReservePort(m_dataPort)),
          m_boundary(boundary)
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        m_processor = std::make_unique<VornCommandProcessor>(
            std::make_unique<VornTCPServer>(remotetest::LoopbackServerOptions(m_commandPort, m_dataPort, {})),
            std::vector<std::unique_ptr<VornCommandSource>>{}, m_boundary, appSettings, operations);
        m_thread = std::thread([this] {
            while (m_running) {
                m_processor->Go();
                m_boundary.GetCommandSideWakeSignal().WaitFor(std::chrono::milliseconds(2));
            }
        });
        m_client = std::make_unique<RemoteControlClient>(m_commandPort, m_dataPort);
        const auto until = SteadyTime::now() + std::chrono::seconds(10);
        std::optional<RemoteControlClient::Admission> admission;
        while (!admission && SteadyTime::now() < until) {
            admission = m_client->Connect(RemoteControlClient::Identity(7, 12, "Bench"), "2.0", Pause());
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

    bool IsAdmitted() const { return m_admitted; }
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
    std::unique_ptr<VornCommandProcessor> m_processor;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
    std::unique_ptr<RemoteControlClient> m_client;
    bool m_admitted = false;
};

// The server alone, with blocks pushed into the boundary by hand and the
// client subscribed to group 0.
class ServerUnderLoad {
public:
    ServerUnderLoad()
    {
        m_ready = m_side.IsAdmitted() &&
                  m_side.Replied(m_side.Client().SendSubscribe(0, 1), RemoteControlClient::kServerAcknowledgement);
    }

    bool IsReady() const { return m_ready; }

    // One block of count 6D values, pushed and waited for at the client; the
    // time from the push to the decoded cycle, and the cycle's bytes.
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
            if (!frame) return std::nullopt;
            if (frame->classId != RemoteControlClient::kCycle) continue;
            const auto cycle = RemoteControlClient::CycleOf(*frame);
            if (!cycle || cycle->values.size() != static_cast<size_t>(count)) return std::nullopt;
            const SteadyTime::duration took = SteadyTime::now() - start;
            bytes = RemoteControlClient::Frame(frame->classId, frame->sequenceNumber, frame->referenceNumber,
                                               frame->payload);
            return took;
        }
    }

private:
    VornWorkerCommandBoundary m_boundary;
    ServedCommandSide m_side{m_boundary, nullptr};
    bool m_ready = false;
};

void BM_RemoteCyclePercentiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int perSecond = static_cast<int>(state.range(1));
    const int samples = perSecond >= 1000 ? 400 : 150;
    const auto period = std::chrono::microseconds(1000000 / perSecond);
    ServerUnderLoad server;
    vornbench::LoopbackRelay relay;
    if (!server.IsReady() || !relay.IsReady()) return state.SkipWithError("no loopback connections");
    std::vector<double> oursUs;
    std::vector<double> rawUs;
    for (auto _ : state) {
        std::string bytes;
        if (!server.Forward(count, bytes)) return state.SkipWithError("a block did not arrive");   // warm-up
        SteadyTime::time_point next = SteadyTime::now();
        for (int i = 0; i < samples; ++i) {
            next += period;
            const auto ours = server.Forward(count, bytes);
            const auto raw = relay.Forward(bytes);
            if (!ours || !raw) return state.SkipWithError("a block did not arrive");
            oursUs.push_back(Microseconds(*ours));
            rawUs.push_back(Microseconds(*raw));
            std::this_thread::sleep_until(next);
        }
    }
    vornbench::ReportLatencies("RemoteCycle/" + std::to_string(count) + "/" + std::to_string(perSecond), oursUs, rawUs,
                               2);
}

// A whole measurement: the simulated controller, the worker on a thread of
// its own cycling as the worker thread does, the command side with the
// server, and the client, which selects the camera and the probe, subscribes
// to the probe's own frames (group 2) and starts. The controller notes when
// it sent each cycle; the client notes when the cycle's frame is decoded.
class MeasurementEndToEnd : public WorkerSurroundings {
public:
    explicit MeasurementEndToEnd(int perSecond)
    {
        RegisterWorkerLibrary();
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        if (!vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error)) return;
        scenario.cyclePeriodUs = 1000000 / perSecond;
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        settings.onCycleSent = [this](uint64_t cycle) {
            if (cycle < kMaxCycles) m_sent[cycle].store(SteadyTime::now().time_since_epoch().count());
        };
        m_service = std::make_unique<vornsim::ControllerService>(scenario, settings);
        if (!m_service->Start(error)) return;
        measurement_test::WriteMeasurementFiles(m_folder.Path(), appSettings);

        m_worker = vornbench::MakeWorker(*this, *m_service, m_folder.Path());
        if (!vornbench::CycleUntilIdle(*m_worker)) return;
        m_side = std::make_unique<ServedCommandSide>(boundary, &appSettings);
        m_workerThread = std::thread([this] {
            while (m_running) {
                BestEffort(m_worker->Go());   // its failures reach the client as errors
                m_worker->PauseBetweenCycles(2);
            }
        });
        m_ready = m_side->IsAdmitted() && Start();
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

    // The settings a client selects, the subscription and START.
    bool Start()
    {
        RemoteControlClient& client = m_side->Client();
        const auto current = client.WaitForReply(client.SendGetSettings(), ServedCommandSide::Pause(),
                                                 ServedCommandSide::DeadlineMs());
        if (!current || current->classId != RemoteControlClient::kSendSettings) return false;
        VornSettings settings;
        if (ReadSettingsText(RemoteControlClient::SettingsTextOf(*current).value_or(""), settings) != 0) return false;
        measurement_test::SelectCameraAndProbe(settings);
        std::string text;
        if (WriteSettingsText(settings, text) != 0) return false;
        if (!m_side->Replied(client.SendSetSettings(text), RemoteControlClient::kServerAcknowledgement) ||
            !m_side->Replied(client.SendSubscribe(2, 1), RemoteControlClient::kServerAcknowledgement) ||
            !m_side->Replied(client.SendQueueStart(5), RemoteControlClient::kServerAcknowledgement)) {
            return false;
        }
        for (;;) {
            const auto frame = client.ReadCommand(ServedCommandSide::Pause(), ServedCommandSide::DeadlineMs());
            if (!frame) return false;
            if ((frame->classId == RemoteControlClient::kResultSuccess ||
                 frame->classId == RemoteControlClient::kResultFailure) &&
                RemoteControlClient::U16Of(*frame) == 5) {
                return frame->classId == RemoteControlClient::kResultSuccess;
            }
        }
    }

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

void QuietLine(const std::string&) {}

void BM_RemoteEndToEndPercentiles(benchmark::State& state)
{
    const int perSecond = static_cast<int>(state.range(0));
    const int samples = perSecond >= 1000 ? 2000 : 300;
    const DebugOutputFunction previous = SetDebugOutput(&QuietLine);
    std::optional<MeasurementEndToEnd> measurement;
    measurement.emplace(perSecond);
    std::string bytes;
    // The first frames, past the start, and the bytes the relay carries.
    bool running = measurement->IsReady();
    for (int i = 0; running && i < 100; ++i) running = measurement->Next(bytes).has_value();
    if (!running) {
        measurement.reset();
        SetDebugOutput(previous);
        return state.SkipWithError("the measurement did not reach the client");
    }
    vornbench::PacedRelay relay(2, bytes, std::chrono::microseconds(1000000 / perSecond));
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

    vornbench::ReportLatencies("RemoteEndToEnd/" + std::to_string(perSecond), oursUs, rawUs, 3);
}

}  // namespace

BENCHMARK(BM_RemoteCyclePercentiles)
    ->ArgsProduct({{1, 10, 100, 623}, {100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RemoteEndToEndPercentiles)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
