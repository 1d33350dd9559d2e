// One request of the controller link, its acknowledgment and its result,
// through the connection client against a stand-in service on loopback TCP,
// beside a raw TCP ping-pong of the same frames against the same service
// thread (the physical limit here). The stand-in answers an arm request
// (12 bytes) with the acknowledgment (8 bytes) and the result (10 bytes) in
// one write. Besides the ratio of the mean times, the 50th and 99th
// percentile round trips are reported in microseconds, each with three times
// the raw one as its target.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "link/LinkRegistration.h"
#include "link/PyloConnectionOwner.h"
#include "link/ZPyloClientInfo.h"
#include "link/ZPyloConnectionClient.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/testsupport/LoopbackSocket.h"

namespace {

const bool kRegistered = (RegisterLinkLibrary(), true);
constexpr uint16_t kArmClassId = 1392;
constexpr uint16_t kAcknowledgmentClassId = 1365;
constexpr uint16_t kResultSuccessClassId = 1367;
constexpr auto kAnswerLimit = std::chrono::seconds(1);

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Accepts any number of connections; answers every arm request on any of
// them with the acknowledgment and the result, as the controller service does.
class StandInService {
public:
    StandInService()
        : m_listener(loopback::BindLoopback(SOCK_STREAM, 0)), m_port(loopback::BoundPort(m_listener))
    {
        (void)listen(m_listener, 8);
        m_thread = std::thread([this] { Run(); });
    }
    ~StandInService()
    {
        m_stop = true;
        m_thread.join();
        for (const Peer& peer : m_peers) close(peer.fd);
        close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    struct Peer {
        int fd;
        std::string buffer;
    };

    void Run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const Peer& peer : m_peers) fds.push_back({peer.fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd >= 0) m_peers.push_back({fd, {}});
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents & POLLIN) Serve(m_peers[i - 1]);
            }
        }
    }

    void Serve(Peer& peer)
    {
        char chunk[4096];
        const ssize_t got = recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) return;
        peer.buffer.append(chunk, static_cast<size_t>(got));
        while (peer.buffer.size() >= 8) {
            const auto* frame = reinterpret_cast<const uint8_t*>(peer.buffer.data());
            const uint16_t length = GetU16(frame);
            if (length < 8 || peer.buffer.size() < length) return;
            if (GetU16(frame + 2) == kArmClassId && length == 12) {
                uint8_t answer[18];
                PutU16(answer, 8);
                PutU16(answer + 2, kAcknowledgmentClassId);
                PutU16(answer + 4, ++m_sequence);
                PutU16(answer + 6, GetU16(frame + 4));   // the request's sequence number
                PutU16(answer + 8, 10);
                PutU16(answer + 10, kResultSuccessClassId);
                PutU16(answer + 12, ++m_sequence);
                PutU16(answer + 14, 0);
                PutU16(answer + 16, GetU16(frame + 8));   // the request id
                (void)loopback::SendAll(peer.fd, std::string(reinterpret_cast<char*>(answer), sizeof answer));
            }
            peer.buffer.erase(0, length);
        }
    }

    int m_listener;
    uint16_t m_port;
    std::vector<Peer> m_peers;
    uint16_t m_sequence = 1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

StandInService& Service()
{
    static StandInService service;
    return service;
}

class ResultOwner : public PyloConnectionOwner {
public:
    const ZPyloClientInfo& GetClientInfo() const override { return m_info; }
    int OnCoreStateChange(uint16_t) override { return 0; }
    int OnEventNotification(ZCoreEvent&) override { return 0; }
    int OnResult(uint16_t requestId, int resultCode) override
    {
        if (resultCode == 0) lastResult = requestId;
        return 0;
    }
    int OnResultDocument(uint16_t, int, const std::string&) override { return 0; }
    int OnCycle(uint16_t, uint32_t, std::span<const std::unique_ptr<ZValue>>) override { return 0; }
    int OnFeedbackMessage(uint16_t, uint32_t, const std::string&) override { return 0; }
    int OnGrantMeasurementHandle(uint16_t) override { return 0; }
    int OnRevokeMeasurementHandle(uint16_t) override { return 0; }

    int lastResult = -1;

private:
    ZPyloClientInfo m_info;
};

// The connection client with both connections to the stand-in, as discovery
// would hand them over.
class OurClient {
public:
    OurClient() : m_client(&m_owner, 0)
    {
        TcpConnectionOptions options;
        options.minimumLatency = true;
        auto command = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", Service().Port(), options);
        auto data = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", Service().Port(), options);
        m_ready = command->IsValid() && data->IsValid() &&
                  m_client.ChangeState(ZPyloConnectionClient::CONNECTING) == 0 &&
                  m_client.OnConnectionEstablished("127.0.0.1", std::move(command), std::move(data)) == 0;
    }
    bool RoundTrip()
    {
        if (!m_ready) return false;
        m_requestId = static_cast<uint16_t>(m_requestId + 1);
        if (m_client.QueueInputActionArm(7, m_requestId) != 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        while (m_owner.lastResult != m_requestId) {
            if (m_client.HandleEvents() != 0 || std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }

private:
    ResultOwner m_owner;
    ZPyloConnectionClient m_client;
    bool m_ready = false;
    uint16_t m_requestId = 0;
};

class RawClient {
public:
    RawClient() : m_fd(loopback::ConnectLoopback(Service().Port()))
    {
        const int on = 1;
        (void)setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~RawClient() { close(m_fd); }
    bool RoundTrip()
    {
        ++m_sequence;
        uint8_t frame[12];
        PutU16(frame, 12);
        PutU16(frame + 2, kArmClassId);
        PutU16(frame + 4, m_sequence);
        PutU16(frame + 6, 0);
        PutU16(frame + 8, m_sequence);   // request id
        PutU16(frame + 10, 7);           // measurement handle
        if (!loopback::SendAll(m_fd, std::string(reinterpret_cast<char*>(frame), sizeof frame))) return false;
        uint8_t answer[18];
        size_t have = 0;
        while (have < sizeof answer) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) return false;
            const ssize_t got = recv(m_fd, answer + have, sizeof answer - have, 0);
            if (got <= 0) return false;
            have += static_cast<size_t>(got);
        }
        return GetU16(answer + 6) == m_sequence && GetU16(answer + 16) == m_sequence;
    }

private:
    int m_fd;
    uint16_t m_sequence = 1;
};

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

template <class Client>
double TimedRoundTripUs(Client& client, bool& answered)
{
    const auto start = std::chrono::steady_clock::now();
    answered = client.RoundTrip();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

template <class Client>
void BM_LinkRequest(benchmark::State& state)
{
    Client client;
    if (!client.RoundTrip()) return state.SkipWithError("no answer from the stand-in service");
    for (auto _ : state) {
        if (!client.RoundTrip()) return state.SkipWithError("a round trip went unanswered");
    }
}

void BM_LinkRequest_Ours(benchmark::State& state)
{
    BM_LinkRequest<OurClient>(state);
}

void BM_LinkRequest_Anchor(benchmark::State& state)
{
    BM_LinkRequest<RawClient>(state);
}

// The spread of single round trips, ours and raw alternating; reported once.
void BM_LinkRequestPercentiles(benchmark::State& state)
{
    constexpr int kSamples = 4000;
    static bool reported = false;
    OurClient ours;
    RawClient raw;
    std::vector<double> oursUs;
    std::vector<double> rawUs;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            bool oursAnswered = false;
            bool rawAnswered = false;
            oursUs.push_back(TimedRoundTripUs(ours, oursAnswered));
            rawUs.push_back(TimedRoundTripUs(raw, rawAnswered));
            if (!oursAnswered || !rawAnswered) return state.SkipWithError("a round trip went unanswered");
        }
    }
    if (reported) return;
    reported = true;
    const double rawP50 = Percentile(rawUs, 0.50);
    const double rawP99 = Percentile(rawUs, 0.99);
    vornbench::ReportFigure("LinkRequest/ours_p50_us", Percentile(oursUs, 0.50), "<=", 3 * rawP50);
    vornbench::ReportFigure("LinkRequest/ours_p99_us", Percentile(oursUs, 0.99), "<=", 3 * rawP99);
    vornbench::ReportFigure("LinkRequest/raw_p50_us", rawP50, ">", 0);
    vornbench::ReportFigure("LinkRequest/raw_p99_us", rawP99, ">", 0);
}

}  // namespace

BENCHMARK(BM_LinkRequest_Anchor);
BENCHMARK(BM_LinkRequest_Ours);
BENCHMARK(BM_LinkRequestPercentiles)->Iterations(1);
VORN_RATIO_TARGET(LinkRequest, "<=", 3.0);
