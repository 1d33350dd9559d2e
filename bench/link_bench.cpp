// One request of the controller link, its acknowledgment and its result,
// through the connection client against the simulated controller service
// (in this process, on 127.0.0.1 with free ports), beside a raw TCP
// ping-pong of the same frames against the same service (the physical limit
// here). A round trip is an arm and then a disarm, each waited for until its
// result has arrived, so that the service is back where it started for the
// next one. Both sides sleep in poll() while they wait for the service: ours
// on its command connection between passes of HandleEvents, the raw one on
// its socket. Besides the ratio of the mean times, the 50th and 99th
// percentile round trips are reported in microseconds, with one and a half
// and twice the raw one as their targets (the 99th spreads more with load).

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
#include "net/ZNetObject.h"
#include "net/testsupport/LoopbackSocket.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/DoubleConnectionConnector.h"

namespace {

const bool kRegistered = (RegisterLinkLibrary(), true);
constexpr uint16_t kArmClassId = 1392;
constexpr uint16_t kDisarmClassId = 1396;
constexpr uint16_t kAcceptClassId = 1423;
constexpr uint16_t kResultSuccessClassId = 1367;
// The longest wait for an answer of the service: as the connection client's
// wait for an acknowledgment (vornsim::ClientOptionsFor), it only guards
// against a hang. The service sends a result right behind its
// acknowledgment, so a result that comes late tells of a thread the machine
// held up, which shows in the times, not of a lost answer. A wait given up
// after an arm leaves the service armed, and every later client's arm is
// refused.
constexpr auto kAnswerLimit = std::chrono::seconds(60);
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kHostMask = "255.255.255.255";
constexpr const char* kNoNetwork = "0.0.0.0";
// The clients and the service run wherever the system puts them among the processors the
// run may use, the same for both sides: a thread held to one processor waits whenever
// another program takes that one, and on a loaded machine those waits, not the round
// trips, would be the measure.

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

class ResultOwner : public PyloConnectionOwner {
public:
    const ZPyloClientInfo& GetClientInfo() const override { return m_info; }
    int OnCoreStateChange(uint16_t) override { return 0; }
    int OnEventNotification(ZCoreEvent&) override { return 0; }
    int OnResult(uint16_t requestId, int resultCode) override
    {
        Note(requestId, resultCode);
        return 0;
    }
    int OnResultDocument(uint16_t requestId, int resultCode, const std::string&) override
    {
        Note(requestId, resultCode);
        return 0;
    }
    int OnCycle(uint16_t, uint32_t, std::span<const std::unique_ptr<ZValue>>) override { return 0; }
    int OnFeedbackMessage(uint16_t, uint32_t, const std::string&) override { return 0; }
    int OnGrantMeasurementHandle(uint16_t handle) override
    {
        grantedHandle = handle;
        return 0;
    }
    int OnRevokeMeasurementHandle(uint16_t) override { return 0; }

    int lastResult = -1;        // the latest request answered with success
    int lastRefused = -1;       // the latest request answered with a failure
    uint16_t grantedHandle = 0;

private:
    void Note(uint16_t requestId, int resultCode)
    {
        if (resultCode == 0) {
            lastResult = requestId;
        } else {
            lastRefused = requestId;
        }
    }

    ZPyloClientInfo m_info;
};

// Where a round trip of the connection client went unanswered.
enum class Unanswered { None, NotConnected, NotAcknowledged, Refused, ConnectionLost, NotInTime };

const char* Describe(Unanswered where)
{
    switch (where) {
    case Unanswered::None: return "answered";
    case Unanswered::NotConnected: return "the client did not connect to the simulated service";
    case Unanswered::NotAcknowledged: return "the simulated service did not acknowledge the request";
    case Unanswered::Refused: return "the simulated service refused the request";
    case Unanswered::ConnectionLost:
        return "the client lost its connection, or failed to handle what came, while it waited for the result";
    case Unanswered::NotInTime: return "the request's result did not come within the answer limit";
    }
    return "unknown";
}

// The connection client, connected to the service through its own discovery
// and handshake.
class OurClient {
public:
    OurClient();
    explicit OurClient(const ZPyloConnectionClient::Options& options);
    bool Ready() const { return m_ready; }
    uint16_t GrantedHandle() const { return m_owner.grantedHandle; }

    // A request whose acknowledgment the client waits for; then its result.
    bool Request(int (ZPyloConnectionClient::*queue)(uint16_t, uint16_t), uint16_t handle)
    {
        if (!m_ready) return Fail(Unanswered::NotConnected);
        m_requestId = static_cast<uint16_t>(m_requestId + 1);
        if ((m_client.*queue)(handle, m_requestId) != 0) return Fail(Unanswered::NotAcknowledged);
        return AwaitResult();
    }
    bool Initialise(const std::string& setup)
    {
        m_requestId = static_cast<uint16_t>(m_requestId + 1);
        return m_ready && m_client.QueueGlobalActionInitialise(setup, m_requestId) == 0 && AwaitResult();
    }
    bool RoundTrip();
    // Why the latest round trip went unanswered.
    Unanswered Failure() const { return m_failure; }

private:
    bool Fail(Unanswered where)
    {
        m_failure = where;
        return false;
    }

    // Handles what has arrived, and sleeps in poll() on the command
    // connection until more does.
    bool AwaitResult()
    {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        for (;;) {
            if (m_client.HandleEvents() != 0) return Fail(Unanswered::ConnectionLost);
            if (m_owner.lastResult == m_requestId) return true;
            if (m_owner.lastRefused == m_requestId) return Fail(Unanswered::Refused);
            ZNetObject* command = m_client.GetCommandConnection();
            if (command == nullptr) return Fail(Unanswered::ConnectionLost);
            if (std::chrono::steady_clock::now() > deadline) return Fail(Unanswered::NotInTime);
            (void)command->WaitReadable(MillisecondsLeft(deadline));
        }
    }

    ResultOwner m_owner;
    ZPyloConnectionClient m_client;
    bool m_ready = false;
    uint16_t m_requestId = 0;
    Unanswered m_failure = Unanswered::None;
};

// The simulated controller service, with a set-up initialised (by a client
// that stays connected, as the program that made the set-up would) so that
// arm and disarm are answered with success.
class Simulated {
public:
    Simulated()
    {
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        if (!vornsim::ControllerServiceScenario::Parse("cycle-period-us 2000\n", scenario, error)) return;
        m_service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
        if (!m_service->Start(error)) return;
        m_keeper = std::make_unique<OurClient>(ClientOptions());
        const std::string setup =
            "<Initialisation>\n<OutputDevice id=\"PyloOut\">\n<Identity>Pylo output driver</Identity>\n"
            "<Settings>\n<ChannelGroup>\n<Channel>\n<Number>0</Number>\n<DataType>3D</DataType>\n</Channel>\n"
            "</ChannelGroup>\n</Settings>\n</OutputDevice>\n</Initialisation>\n";
        if (m_keeper->Initialise(setup)) m_handle = m_keeper->GrantedHandle();
    }

    bool Ready() const { return m_handle != 0; }
    uint16_t Handle() const { return m_handle; }
    uint16_t CommandPort() const { return m_service->GetCommandPort(); }
    uint16_t DataPort() const { return m_service->GetDataPort(); }

    ZPyloConnectionClient::Options ClientOptions() const
    {
        return vornsim::ClientOptionsFor(*m_service);
    }

private:
    std::unique_ptr<vornsim::ControllerService> m_service;
    std::unique_ptr<OurClient> m_keeper;
    uint16_t m_handle = 0;
};

Simulated& Service()
{
    static Simulated service;
    return service;
}

OurClient::OurClient() : OurClient(Service().ClientOptions()) {}

OurClient::OurClient(const ZPyloConnectionClient::Options& options) : m_client(&m_owner, options)
{
    m_ready = m_client.ConnectToServer(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask) == 0;
}

bool OurClient::RoundTrip()
{
    const uint16_t handle = Service().Handle();
    return Request(&ZPyloConnectionClient::QueueInputActionArm, handle) &&
           Request(&ZPyloConnectionClient::QueueInputActionDisarm, handle);
}

// Plain sockets: the handshake of the two connections, then the request
// frames written and the answers read by hand.
class RawClient {
public:
    RawClient() : m_command(loopback::ConnectLoopback(Service().CommandPort()))
    {
        const int on = 1;
        (void)setsockopt(m_command, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (!loopback::SendAll(m_command, vornsim::DoubleConnectionConnector::ManifestFrame(2, "3.1", "", 2, 0))) return;
        const std::optional<std::string> accept = NextFrame(kAcceptClassId);
        // The accept's payload: the error text and the reply text (each a u16
        // count and bytes), then the token.
        if (!accept) return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(accept->data());
        size_t at = 0;
        for (int text = 0; text < 2; ++text) {
            if (accept->size() < at + 2) return;
            at += 2 + GetU16(bytes + at);
        }
        if (accept->size() < at + 2) return;
        m_data = loopback::ConnectLoopback(Service().DataPort());
        m_ready = m_data >= 0 &&
                  loopback::SendAll(m_data, vornsim::DoubleConnectionConnector::TokenFrame(GetU16(bytes + at), 2));
    }
    ~RawClient()
    {
        if (m_data >= 0) close(m_data);
        if (m_command >= 0) close(m_command);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Ready() const { return m_ready; }
    bool RoundTrip()
    {
        const uint16_t handle = Service().Handle();
        return Request(kArmClassId, handle) && Request(kDisarmClassId, handle);
    }

private:
    bool Request(uint16_t classId, uint16_t handle)
    {
        if (!m_ready) return false;
        ++m_sequence;
        uint8_t frame[12];
        PutU16(frame, 12);
        PutU16(frame + 2, classId);
        PutU16(frame + 4, m_sequence);
        PutU16(frame + 6, 0);
        PutU16(frame + 8, m_sequence);   // request id
        PutU16(frame + 10, handle);
        if (!loopback::SendAll(m_command, std::string(reinterpret_cast<char*>(frame), sizeof frame))) return false;
        // The acknowledgment and anything else go by; the result names the request.
        for (;;) {
            const std::optional<std::string> result = NextFrame(kResultSuccessClassId);
            if (!result) return false;
            if (result->size() >= 2 && GetU16(reinterpret_cast<const uint8_t*>(result->data())) == m_sequence) {
                return true;
            }
        }
    }

    // The payload of the next frame of that class on the command connection,
    // sleeping in poll() while none has arrived; frames of other classes are
    // dropped.
    std::optional<std::string> NextFrame(uint16_t classId)
    {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        for (;;) {
            while (m_buffer.size() >= 8) {
                const auto* header = reinterpret_cast<const uint8_t*>(m_buffer.data());
                const uint16_t length = GetU16(header);
                if (length < 8) return std::nullopt;
                if (m_buffer.size() < length) break;
                const bool wanted = GetU16(header + 2) == classId;
                std::string payload = m_buffer.substr(8, length - 8u);
                m_buffer.erase(0, length);
                if (wanted) return payload;
            }
            pollfd p{m_command, POLLIN, 0};
            if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t got = recv(m_command, chunk, sizeof chunk, 0);
            if (got <= 0) return std::nullopt;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    int m_command;
    int m_data = -1;
    bool m_ready = false;
    uint16_t m_sequence = 2;
    std::string m_buffer;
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

// Why a round trip went unanswered: the connection client tells where it
// stopped, so that a rare miss says whether the connect, the service or the
// wait for the result lies behind it.
std::string WhyUnanswered(const char* what, const OurClient& client)
{
    return std::string(what) + ": " + Describe(client.Failure());
}

std::string WhyUnanswered(const char* what, const RawClient&)
{
    return what;
}

template <class Client>
void BM_LinkRequest(benchmark::State& state)
{
    if (!Service().Ready()) return state.SkipWithError("the simulated service did not start");
    Client client;
    if (!client.RoundTrip()) {
        return state.SkipWithError(WhyUnanswered("no answer from the simulated service", client).c_str());
    }
    for (auto _ : state) {
        if (!client.RoundTrip()) {
            return state.SkipWithError(WhyUnanswered("a round trip went unanswered", client).c_str());
        }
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
    if (!Service().Ready()) return state.SkipWithError("the simulated service did not start");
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
            if (!oursAnswered) {
                return state.SkipWithError(WhyUnanswered("a round trip went unanswered", ours).c_str());
            }
            if (!rawAnswered) return state.SkipWithError("a raw round trip went unanswered");
        }
    }
    if (reported) return;
    reported = true;
    const double rawP50 = Percentile(rawUs, 0.50);
    const double rawP99 = Percentile(rawUs, 0.99);
    vornbench::ReportFigure("LinkRequest/ours_p50_us", Percentile(oursUs, 0.50), "raw", rawP50);
    vornbench::ReportFigure("LinkRequest/ours_p99_us", Percentile(oursUs, 0.99), "raw", rawP99);
    vornbench::ReportFigure("LinkRequest/raw_p50_us", rawP50);
    vornbench::ReportFigure("LinkRequest/raw_p99_us", rawP99);
}

}  // namespace

BENCHMARK(BM_LinkRequest_Anchor)->UseRealTime();
BENCHMARK(BM_LinkRequest_Ours)->UseRealTime();
BENCHMARK(BM_LinkRequestPercentiles)->Iterations(1);
VORN_RATIO_TARGET(LinkRequest, "<=", 1.6);
