// One request and its answer over loopback UDP through the UDP framed
// connection and the message event handler, beside a raw UDP ping-pong of the
// same frames against the same echo thread (the physical limit here). Besides
// the ratio of the mean times, the 50th and 99th percentile round trips are
// reported in microseconds, each with three times the raw one as its target.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "net/NetRegistration.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageEventHandler.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/testsupport/LoopbackSocket.h"

namespace {

const bool kRegistered = (RegisterNetLibrary(), true);
constexpr uint16_t kEmptyClassId = 151;
constexpr uint16_t kAcknowledgementClassId = 152;
constexpr int32_t kReplyTimeoutMs = 1000;

// Answers every frame with an acknowledgement that references its sequence
// number, as the services do.
class EchoService {
public:
    EchoService()
        : m_fd(loopback::BindLoopback(SOCK_DGRAM, 0)), m_port(loopback::BoundPort(m_fd)), m_thread([this] { Run(); })
    {
    }
    ~EchoService()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    uint16_t Port() const { return m_port; }

private:
    void Run()
    {
        uint8_t frame[256];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const ssize_t got = recvfrom(m_fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&sender), &length);
            if (got < 8) continue;
            const uint8_t answer[8] = {8, 0, kAcknowledgementClassId & 0xFF, kAcknowledgementClassId >> 8, 1, 0,
                                       frame[4], frame[5]};
            sendto(m_fd, answer, sizeof answer, 0, reinterpret_cast<const sockaddr*>(&sender), length);
        }
    }

    int m_fd;
    uint16_t m_port;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

EchoService& Service()
{
    static EchoService service;
    return service;
}

struct AcceptingOwner {
    int ReactToEvent(ZMessage*) { return 0; }
};

class OurClient {
public:
    OurClient()
        : m_connection(256, 256, "127.0.0.1", Service().Port(), 0, true, false, 0, 0, 2000, 1000, "127.0.0.1"),
          m_handler(&m_owner, &m_connection)
    {
        m_connection.SetAcceptedSender("127.0.0.1", Service().Port());
    }
    bool RoundTrip()
    {
        ZMessageEmpty request(0);
        return m_connection.Send(request) == 0 &&
               m_handler.WaitForReply(request.GetSequenceNumber(), kReplyTimeoutMs) == 0;
    }

private:
    ZNetObjectEthernetUDP m_connection;
    AcceptingOwner m_owner;
    ZMessageEventHandler<AcceptingOwner> m_handler;
};

class RawClient {
public:
    RawClient()
        : m_fd(loopback::BindLoopback(SOCK_DGRAM, 0)), m_service(loopback::LoopbackAddress(Service().Port()))
    {
    }
    ~RawClient() { close(m_fd); }
    bool RoundTrip()
    {
        ++m_sequence;
        const uint8_t frame[8] = {8, 0, kEmptyClassId, 0, static_cast<uint8_t>(m_sequence & 0xFF),
                                  static_cast<uint8_t>(m_sequence >> 8), 0, 0};
        if (sendto(m_fd, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&m_service), sizeof m_service) !=
            static_cast<ssize_t>(sizeof frame)) {
            return false;
        }
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, kReplyTimeoutMs) <= 0) return false;
            uint8_t answer[256];
            const ssize_t got = recv(m_fd, answer, sizeof answer, 0);
            if (got == 8 && answer[6] == frame[4] && answer[7] == frame[5]) return true;
        }
    }

private:
    int m_fd;
    sockaddr_in m_service;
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
void BM_RoundTrip(benchmark::State& state)
{
    Client client;
    if (!client.RoundTrip()) return state.SkipWithError("no answer from the echo service");
    for (auto _ : state) {
        if (!client.RoundTrip()) return state.SkipWithError("a round trip went unanswered");
    }
}

void BM_RoundTrip_Ours(benchmark::State& state)
{
    BM_RoundTrip<OurClient>(state);
}

void BM_RoundTrip_Anchor(benchmark::State& state)
{
    BM_RoundTrip<RawClient>(state);
}

// The spread of single round trips, ours and raw alternating; reported once.
void BM_RoundTripPercentiles(benchmark::State& state)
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
    vornbench::ReportFigure("RoundTrip/ours_p50_us", Percentile(oursUs, 0.50), "<=", 3 * rawP50);
    vornbench::ReportFigure("RoundTrip/ours_p99_us", Percentile(oursUs, 0.99), "<=", 3 * rawP99);
    vornbench::ReportFigure("RoundTrip/raw_p50_us", rawP50, ">", 0);
    vornbench::ReportFigure("RoundTrip/raw_p99_us", rawP99, ">", 0);
}

}  // namespace

BENCHMARK(BM_RoundTrip_Anchor);
BENCHMARK(BM_RoundTrip_Ours);
BENCHMARK(BM_RoundTripPercentiles)->Iterations(1);
VORN_RATIO_TARGET(RoundTrip, "<=", 3.0);
