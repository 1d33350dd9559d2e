// The remote-control server's forwarding of measured values: from a data
// block entering the command side (the worker command boundary's channel data
// queue) to the decoded cycle at a client on loopback, through the command
// processor's thread and the server; beside a raw TCP relay of the same bytes
// (a thread that reads them from one loopback connection and writes them to
// another, the least any forwarding can cost). Blocks of 1, 10, 100 and 623
// 6D values at 100 and 1000 blocks a second; ours and the relay alternate
// sample by sample, and the 50th and 99th percentiles are reported in
// microseconds, with twice the relay's as the target.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "archive/ZValue.h"
#include "bench/BenchRatio.h"
#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/VornTCPServer.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "core/UniqueFd.h"
#include "net/testsupport/LoopbackSocket.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/RemoteControlClient.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

namespace {

using SteadyTime = std::chrono::steady_clock;
using vornsim::RemoteControlClient;

constexpr auto kSampleDeadline = std::chrono::seconds(5);

double Microseconds(SteadyTime::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// The command side with the server as its source, its processor on a thread
// of its own that waits for the worker's blocks between passes, and one
// client subscribed to group 0.
class ServerUnderLoad {
public:
    ServerUnderLoad()
        : m_commandReservation(vornsim::DoubleConnectionConnector::ReservePort(m_commandPort)),
          m_dataReservation(vornsim::DoubleConnectionConnector::ReservePort(m_dataPort))
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        m_processor = std::make_unique<VornCommandProcessor>(
            std::make_unique<VornTCPServer>(remotetest::LoopbackServerOptions(m_commandPort, m_dataPort, {})),
            std::vector<std::unique_ptr<VornCommandSource>>{}, m_boundary, nullptr, operations);
        m_thread = std::thread([this] {
            while (m_running) {
                m_processor->Go();
                m_boundary.GetCommandSideWakeSignal().WaitFor(std::chrono::milliseconds(2));
            }
        });
        m_client = std::make_unique<RemoteControlClient>(m_commandPort, m_dataPort);
        const auto pump = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        const auto until = SteadyTime::now() + std::chrono::seconds(10);
        std::optional<RemoteControlClient::Admission> admission;
        while (!admission && SteadyTime::now() < until) {
            admission = m_client->Connect(RemoteControlClient::Identity(7, 12, "Bench"), "2.0", pump);
        }
        if (!admission) return;
        const auto subscribed = m_client->WaitForReply(m_client->SendSubscribe(0, 1), pump, kSampleDeadlineMs());
        m_ready = subscribed.has_value();
    }
    ~ServerUnderLoad()
    {
        m_client.reset();
        m_running = false;
        m_boundary.GetCommandSideWakeSignal().Raise();
        m_thread.join();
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
            const auto frame = m_client->ReadData(pump, kSampleDeadlineMs());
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
    static std::chrono::milliseconds kSampleDeadlineMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(kSampleDeadline);
    }

    uint16_t m_commandPort = 0;
    uint16_t m_dataPort = 0;
    UniqueFd m_commandReservation;
    UniqueFd m_dataReservation;
    VornWorkerCommandBoundary m_boundary;
    std::unique_ptr<VornCommandProcessor> m_processor;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
    std::unique_ptr<RemoteControlClient> m_client;
    bool m_ready = false;
};

// Two loopback connections and a thread that copies what arrives on the
// first to the second.
class RawRelay {
public:
    RawRelay()
    {
        for (int i = 0; i < 2; ++i) {
            uint16_t port = 0;
            UniqueFd listener(loopback::ReserveTcpPort(port));
            if (!listener || ::listen(listener.Get(), 1) != 0) return;
            m_outer[i] = UniqueFd(loopback::ConnectLoopback(port));
            m_inner[i] = UniqueFd(::accept(listener.Get(), nullptr, nullptr));
            if (!m_outer[i] || !m_inner[i]) return;
        }
        m_thread = std::thread([this] {
            std::vector<char> buffer(1 << 16);
            for (;;) {
                const ssize_t got = ::read(m_inner[0].Get(), buffer.data(), buffer.size());
                if (got <= 0) return;
                ssize_t sent = 0;
                while (sent < got) {
                    const ssize_t now = ::write(m_inner[1].Get(), buffer.data() + sent, static_cast<size_t>(got - sent));
                    if (now <= 0) return;
                    sent += now;
                }
            }
        });
        m_ready = true;
    }
    ~RawRelay()
    {
        if (m_outer[0]) ::shutdown(m_outer[0].Get(), SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
    }

    bool IsReady() const { return m_ready; }

    std::optional<SteadyTime::duration> Forward(const std::string& bytes)
    {
        const SteadyTime::time_point start = SteadyTime::now();
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t now = ::write(m_outer[0].Get(), bytes.data() + sent, bytes.size() - sent);
            if (now <= 0) return std::nullopt;
            sent += static_cast<size_t>(now);
            // Read as it comes, as a client does, so that a frame larger than
            // the socket buffers does not stall the writer.
            if (!Drain(false)) return std::nullopt;
        }
        while (m_pending > 0) {
            if (!Drain(true)) return std::nullopt;
        }
        return SteadyTime::now() - start;
    }

private:
    bool Drain(bool wait)
    {
        if (m_pending == 0 && !wait) return true;
        pollfd p{m_outer[1].Get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, wait ? 5000 : 0);
        if (ready < 0) return false;
        if (ready == 0) return !wait;
        char buffer[1 << 16];
        const ssize_t got = ::read(m_outer[1].Get(), buffer, sizeof buffer);
        if (got <= 0) return false;
        m_pending -= std::min(m_pending, static_cast<size_t>(got));
        return true;
    }

public:
    void Expect(size_t bytes) { m_pending += bytes; }

private:
    UniqueFd m_outer[2];
    UniqueFd m_inner[2];
    std::thread m_thread;
    size_t m_pending = 0;
    bool m_ready = false;
};

void BM_RemoteCyclePercentiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int perSecond = static_cast<int>(state.range(1));
    const int samples = perSecond >= 1000 ? 400 : 150;
    const auto period = std::chrono::microseconds(1000000 / perSecond);
    ServerUnderLoad server;
    RawRelay relay;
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
            relay.Expect(bytes.size());
            const auto raw = relay.Forward(bytes);
            if (!ours || !raw) return state.SkipWithError("a block did not arrive");
            oursUs.push_back(Microseconds(*ours));
            rawUs.push_back(Microseconds(*raw));
            std::this_thread::sleep_until(next);
        }
    }
    const std::string name = "RemoteCycle/" + std::to_string(count) + "/" + std::to_string(perSecond);
    static std::set<std::string> printed;   // once per pair, not per repetition
    if (!printed.insert(name).second) return;
    const double oursP50 = Percentile(oursUs, 0.50);
    const double oursP99 = Percentile(oursUs, 0.99);
    const double rawP50 = Percentile(rawUs, 0.50);
    const double rawP99 = Percentile(rawUs, 0.99);
    vornbench::ReportFigure(name + "/ours_p50_us", oursP50, "<=", 2 * rawP50);
    vornbench::ReportFigure(name + "/ours_p99_us", oursP99, "<=", 2 * rawP99);
    std::printf("ratio %s/p99 %.3f target <= 2\n", name.c_str(), oursP99 / rawP99);
}

}  // namespace

BENCHMARK(BM_RemoteCyclePercentiles)
    ->ArgsProduct({{1, 10, 100, 623}, {100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
