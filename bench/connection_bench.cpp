// One small request and its answer over loopback through the real framed
// connections (non-blocking TCP and UDP) and the message event handler, beside
// a raw socket ping-pong of the same frames against the same echo thread (the
// physical limit here). The ratio of the pair is that of the client's own
// processor time per round trip (the echo thread is the same for both, and
// the wait for it is the machine's); the round trips' latency is in the 50th
// and 99th percentiles, reported in microseconds, ours and raw measured
// alternately, with ratio lines for both (target 2): each repetition's ratio
// of ours to raw is taken, and the lines give the repetition with the median
// ratio, so that a slow phase of the machine whose tail one side met more
// than the other moves one repetition, not the line.
//
// Placement: the echo service's threads run on the second processor and the
// clients on the first, ours and raw alike, so that every round trip of
// either crosses between the same two processors; a service thread that the
// system put beside one client and away from the other made one side's
// round trips several times the other's.

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "core/UniqueFd.h"
#include "net/NetRegistration.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageEventHandler.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/testsupport/LoopbackSocket.h"

namespace {

const bool kRegistered = (RegisterNetLibrary(), true);
constexpr uint16_t kEmptyClassId = 151;
constexpr uint16_t kAcknowledgementClassId = 152;
constexpr int32_t kReplyTimeoutMs = 1000;
constexpr int kPercentileSamples = 4000;
// Where the echo threads and the clients run (see the top).
constexpr int kServiceProcessor = 1;
constexpr int kClientProcessor = 0;

// The acknowledgement that answers a frame: it references the frame's
// sequence number, as the services do.
void MakeAnswer(const uint8_t* frame, uint8_t answer[8])
{
    const uint8_t bytes[8] = {8, 0, kAcknowledgementClassId & 0xFF, kAcknowledgementClassId >> 8, 1, 0,
                              frame[4], frame[5]};
    std::copy(bytes, bytes + 8, answer);
}

// Answers every datagram frame.
class UdpEchoService {
public:
    UdpEchoService()
        : m_fd(loopback::BindLoopback(SOCK_DGRAM, 0)), m_port(loopback::BoundPort(m_fd.Get())),
          m_thread([this] { Run(); })
    {
    }
    ~UdpEchoService()
    {
        m_stop = true;
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }

private:
    void Run()
    {
        const vornbench::PinnedToProcessor placed(kServiceProcessor);
        uint8_t frame[256];
        while (!m_stop) {
            pollfd p{m_fd.Get(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const ssize_t got =
                recvfrom(m_fd.Get(), frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&sender), &length);
            if (got < 8) continue;
            uint8_t answer[8];
            MakeAnswer(frame, answer);
            sendto(m_fd.Get(), answer, sizeof answer, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sender), length);
        }
    }

    UniqueFd m_fd;
    uint16_t m_port;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Accepts TCP clients one after another and answers every 8-byte frame of
// each; one thread per client so that ours and the raw client can alternate.
class TcpEchoService {
public:
    TcpEchoService() : m_listener(loopback::BindLoopback(SOCK_STREAM, 0)), m_port(loopback::BoundPort(m_listener.Get()))
    {
        ::listen(m_listener.Get(), 8);
        m_thread = std::thread([this] { Run(); });
    }
    ~TcpEchoService()
    {
        m_stop = true;
        m_thread.join();
        for (std::thread& client : m_clients) client.join();
    }
    uint16_t Port() const { return m_port; }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_listener.Get(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_clients.emplace_back([this, fd] { Serve(UniqueFd(fd)); });
        }
    }
    void Serve(UniqueFd fd)
    {
        const vornbench::PinnedToProcessor placed(kServiceProcessor);
        uint8_t frame[8];
        size_t have = 0;
        while (!m_stop) {
            pollfd p{fd.Get(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t got = recv(fd.Get(), frame + have, sizeof frame - have, 0);
            if (got <= 0) return;
            have += static_cast<size_t>(got);
            if (have < sizeof frame) continue;
            have = 0;
            uint8_t answer[8];
            MakeAnswer(frame, answer);
            if (!loopback::SendAll(fd.Get(), std::string(reinterpret_cast<const char*>(answer), 8))) return;
        }
    }

    UniqueFd m_listener;
    uint16_t m_port;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_clients;
};

UdpEchoService& UdpService()
{
    static UdpEchoService service;
    return service;
}

TcpEchoService& TcpService()
{
    static TcpEchoService service;
    return service;
}

struct AcceptingOwner {
    int ReactToEvent(ZMessage*) { return 0; }
};

// A request through a framed connection; the handler waits for its answer.
template <class Connection>
class OurClient {
public:
    template <class... Args>
    explicit OurClient(Args&&... args) : m_connection(std::forward<Args>(args)...), m_handler(&m_owner, &m_connection)
    {
    }
    bool IsValid() { return m_connection.IsValid(); }
    bool RoundTrip()
    {
        ZMessageEmpty request(0);
        return m_connection.Send(request) == 0 &&
               m_handler.WaitForReply(request.GetSequenceNumber(), kReplyTimeoutMs) == 0;
    }
    Connection& GetConnection() { return m_connection; }

private:
    Connection m_connection;
    AcceptingOwner m_owner;
    ZMessageEventHandler<AcceptingOwner> m_handler;
};

struct OurUdpClient : OurClient<ZNetObjectEthernetUDP> {
    OurUdpClient()
        : OurClient("127.0.0.1", UdpService().Port(),
                    UdpConnectionOptions{.sendBufferSize = 256, .maximumMessageSize = 256, .localAddress = "127.0.0.1"})
    {
        GetConnection().SetAcceptedSender("127.0.0.1", UdpService().Port());
    }
};

struct OurTcpClient : OurClient<ZNetObjectEthernetTCP> {
    OurTcpClient()
        : OurClient("127.0.0.1", TcpService().Port(),
                    TcpConnectionOptions{.nonBlocking = true, .minimumLatency = true, .connectSeconds = 2})
    {
    }
};

// The same frames with the platform calls alone.
class RawClient {
public:
    bool RoundTrip()
    {
        ++m_sequence;
        const uint8_t frame[8] = {8, 0, kEmptyClassId, 0, static_cast<uint8_t>(m_sequence & 0xFF),
                                  static_cast<uint8_t>(m_sequence >> 8), 0, 0};
        if (!SendFrame(frame)) return false;
        uint8_t answer[8];
        size_t have = 0;
        for (;;) {
            pollfd p{m_fd.Get(), POLLIN, 0};
            if (poll(&p, 1, kReplyTimeoutMs) <= 0) return false;
            const ssize_t got = recv(m_fd.Get(), answer + have, sizeof answer - have, 0);
            if (got <= 0) return false;
            have += static_cast<size_t>(got);
            if (have < sizeof answer) continue;
            if (answer[6] == frame[4] && answer[7] == frame[5]) return true;
            have = 0;
        }
    }

protected:
    virtual bool SendFrame(const uint8_t* frame) = 0;
    virtual ~RawClient() = default;
    UniqueFd m_fd;

private:
    uint16_t m_sequence = 1;
};

class RawUdpClient : public RawClient {
public:
    RawUdpClient() : m_service(loopback::LoopbackAddress(UdpService().Port()))
    {
        m_fd.Reset(loopback::BindLoopback(SOCK_DGRAM, 0));
    }
    bool IsValid() const { return m_fd.IsValid(); }

private:
    bool SendFrame(const uint8_t* frame) override
    {
        return sendto(m_fd.Get(), frame, 8, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&m_service),
                      sizeof m_service) == 8;
    }
    sockaddr_in m_service;
};

class RawTcpClient : public RawClient {
public:
    RawTcpClient()
    {
        m_fd.Reset(loopback::ConnectLoopback(TcpService().Port()));
        const int on = 1;
        if (m_fd) setsockopt(m_fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    bool IsValid() const { return m_fd.IsValid(); }

private:
    bool SendFrame(const uint8_t* frame) override
    {
        return loopback::SendAll(m_fd.Get(), std::string(reinterpret_cast<const char*>(frame), 8));
    }
};

template <class Client>
double TimedRoundTripUs(Client& client, bool& answered)
{
    const auto start = std::chrono::steady_clock::now();
    answered = client.RoundTrip();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

template <class Client>
void RunRoundTrips(benchmark::State& state)
{
    const vornbench::PinnedToProcessor placed(kClientProcessor);
    Client client;
    if (!client.IsValid() || !client.RoundTrip()) return state.SkipWithError("no answer from the echo service");
    for (auto _ : state) {
        if (!client.RoundTrip()) return state.SkipWithError("a round trip went unanswered");
    }
}

void BM_RoundTripUdp_Ours(benchmark::State& state) { RunRoundTrips<OurUdpClient>(state); }
void BM_RoundTripUdp_Anchor(benchmark::State& state) { RunRoundTrips<RawUdpClient>(state); }
void BM_RoundTripTcp_Ours(benchmark::State& state) { RunRoundTrips<OurTcpClient>(state); }
void BM_RoundTripTcp_Anchor(benchmark::State& state) { RunRoundTrips<RawTcpClient>(state); }

// The spread of single round trips, ours and raw alternating; each call is
// one repetition of the transport's pair.
template <class Ours, class Raw>
void RunPercentiles(benchmark::State& state, const char* name)
{
    const vornbench::PinnedToProcessor placed(kClientProcessor);
    Ours ours;
    Raw raw;
    if (!ours.IsValid() || !raw.IsValid()) return state.SkipWithError("no connection to the echo service");
    std::vector<double> oursUs;
    std::vector<double> rawUs;
    for (auto _ : state) {
        for (int i = 0; i < kPercentileSamples; ++i) {
            bool oursAnswered = false;
            bool rawAnswered = false;
            oursUs.push_back(TimedRoundTripUs(ours, oursAnswered));
            rawUs.push_back(TimedRoundTripUs(raw, rawAnswered));
            if (!oursAnswered || !rawAnswered) return state.SkipWithError("a round trip went unanswered");
        }
    }
    vornbench::AddLatencyRepetition(name, oursUs, rawUs, 2, 0, 2);
}

void BM_RoundTripPercentilesUdp(benchmark::State& state)
{
    RunPercentiles<OurUdpClient, RawUdpClient>(state, "RoundTripUdp");
}

void BM_RoundTripPercentilesTcp(benchmark::State& state)
{
    RunPercentiles<OurTcpClient, RawTcpClient>(state, "RoundTripTcp");
}

}  // namespace

BENCHMARK(BM_RoundTripUdp_Anchor);
BENCHMARK(BM_RoundTripUdp_Ours);
BENCHMARK(BM_RoundTripTcp_Anchor);
BENCHMARK(BM_RoundTripTcp_Ours);
BENCHMARK(BM_RoundTripPercentilesUdp)->Iterations(1);
BENCHMARK(BM_RoundTripPercentilesTcp)->Iterations(1);
VORN_RATIO_TARGET(RoundTripUdp, "<=", 2.0);
VORN_RATIO_TARGET(RoundTripTcp, "<=", 2.0);
