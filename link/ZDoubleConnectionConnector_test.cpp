#include "link/ZDoubleConnectionConnector.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/ZPyloClientInfo.h"
#include "link/ZNetObjectPyloConfig.h"
#include "link/ZPyloClientInfo.h"
#include "link/ZPyloConnector.h"
#include "link/testsupport/WireBytes.h"
#include "net/ZNetObject.h"
#include "net/ZSocket.h"
#include "net/testsupport/LoopbackSocket.h"
#include "sim/RouterHelperService.h"

namespace {

using linktest::AppendText;
using linktest::AppendU16;
using linktest::ToHex;
using namespace std::chrono_literals;

class FakeConnectorClient : public ZPyloConnectorClient {
public:
    bool IsSuitable(const std::string& address) override
    {
        asked.push_back(address);
        return static_cast<int>(asked.size()) > unsuitableAnswers;
    }
    int OnConnectionEstablished(const std::string& address, std::unique_ptr<ZNetObject> command,
                                std::unique_ptr<ZNetObject> data) override
    {
        established = address;
        commandConnection = std::move(command);
        dataConnection = std::move(data);
        return 0;
    }

    int unsuitableAnswers = 0;
    std::vector<std::string> asked;
    std::string established;
    std::unique_ptr<ZNetObject> commandConnection;
    std::unique_ptr<ZNetObject> dataConnection;
};

// One received datagram, or an empty one after two seconds.
struct Datagram {
    std::string bytes;
    sockaddr_in from{};
};

Datagram ReceiveDatagram(int fd)
{
    Datagram datagram;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 2000) != 1) return datagram;
    char buffer[1024];
    socklen_t length = sizeof datagram.from;
    const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&datagram.from), &length);
    if (n > 0) datagram.bytes.assign(buffer, static_cast<size_t>(n));
    return datagram;
}

uint16_t U16At(const std::string& bytes, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

struct ConnectorScenario : testing::Test {
    ConnectorScenario()
    {
        service = loopback::BindLoopback(SOCK_DGRAM, 0);
        listener = loopback::BindLoopback(SOCK_STREAM, 0);
        (void)::listen(listener, 4);
        options.scanAddress = "127.0.0.1";
        options.scanPort = loopback::BoundPort(service);
        options.replyGroup.clear();
        options.primaryPort = loopback::BoundPort(listener);
        options.secondaryPort = loopback::BoundPort(listener);
        options.routerHelperEnabled = false;
        options.openingHoldOffMs = 0;
        options.clock = clock.Clock();
    }
    ~ConnectorScenario() override
    {
        ::close(service);
        ::close(listener);
    }

    // Opens the connector and lets it send its first echo request; the
    // request as the service received it.
    Datagram Scan(ZPyloConnector& connector)
    {
        EXPECT_EQ(connector.Open(), 0);
        clock.Advance(std::chrono::milliseconds(options.scanPeriodMs + 1));
        EXPECT_EQ(connector.Go(), 0);   // OPENING -> SCANNING
        EXPECT_EQ(connector.Go(), 0);   // the scan
        EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);
        return ReceiveDatagram(service);
    }

    void Reply(const Datagram& request, const std::string& text, int referenceOffset = 0)
    {
        std::string frame;
        std::string payload;
        AppendText(payload, text);
        AppendU16(frame, static_cast<uint16_t>(8 + payload.size()));
        AppendU16(frame, 1361);
        AppendU16(frame, 1);
        AppendU16(frame, static_cast<uint16_t>(U16At(request.bytes, 4) + referenceOffset));
        frame += payload;
        (void)::sendto(service, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&request.from),
                       sizeof request.from);
    }

    // Steps the connector until it leaves the state or a step fails (the
    // reply travels on real loopback sockets), or with untilConnecting until
    // a connect is under way; the failing step's code.
    int StepUntilReplyTaken(ZPyloConnector& connector, bool untilConnecting = false,
                            ZDoubleConnectionConnector::State state = ZDoubleConnectionConnector::CONNECTINGPRIMARY)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const int result = connector.Go();
            if (result != 0 || connector.GetState() != state) return result;
            if (untilConnecting && connector.IsConnecting()) return 0;
            std::this_thread::sleep_for(1ms);
        }
        return -1;
    }

    // The acceptor's answer to the manifest: refused when the error text is
    // not empty, else accepted with the token.
    static std::string AcceptFrame(const std::string& errorText, uint16_t token)
    {
        std::string payload;
        AppendText(payload, errorText);
        AppendText(payload, "service");
        AppendU16(payload, token);
        AppendText(payload, "");
        std::string frame;
        AppendU16(frame, static_cast<uint16_t>(8 + payload.size()));
        AppendU16(frame, 1423);
        AppendU16(frame, 2);
        AppendU16(frame, 0);
        return frame + payload;
    }

    ManualClock clock;
    ZDoubleConnectionConnector::Options options;
    ZPyloClientInfo info;
    FakeConnectorClient client;
    int service = -1;
    int listener = -1;
};

TEST_F(ConnectorScenario, ScansWithItsEchoRequest)
{
    ZPyloConnector connector(&client, info, options);
    const Datagram request = Scan(connector);
    ASSERT_GE(request.bytes.size(), 8u);
    std::string payload;
    AppendText(payload, "<Request><Version>2</Version></Request>");
    EXPECT_EQ(U16At(request.bytes, 2), 1360);
    EXPECT_EQ(ToHex(request.bytes.substr(8)), ToHex(payload));
}

TEST_F(ConnectorScenario, AnEmptyReplyLeadsToThePrimaryConnectionAndItsManifest)
{
    ZPyloConnector connector(&client, info, options);
    Reply(Scan(connector), "");
    EXPECT_EQ(StepUntilReplyTaken(connector), 0);
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGSECONDARY);
    const int primary = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(primary, 0);
    char buffer[4096];
    pollfd wait{primary, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 2000), 1);
    const ssize_t n = ::recv(primary, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 8 + 13);
    const std::string frame(buffer, static_cast<size_t>(n));
    EXPECT_EQ(U16At(frame, 0), frame.size());
    EXPECT_EQ(U16At(frame, 2), 1422);
    EXPECT_EQ(ToHex(frame.substr(8, 13)), "02 00 00 00 02 00 00 00 03 00 33 2e 31");
    ::close(primary);
}

TEST_F(ConnectorScenario, IgnoresAnUnsuitableResponderAndALateReply)
{
    client.unsuitableAnswers = 1;
    ZPyloConnector connector(&client, info, options);
    const Datagram request = Scan(connector);
    Reply(request, "", -1);   // a reply to an earlier scan: not even asked about
    Reply(request, "");       // unsuitable
    Reply(request, "");       // suitable
    EXPECT_EQ(StepUntilReplyTaken(connector), 0);
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGSECONDARY);
    EXPECT_EQ(client.asked, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
}

TEST_F(ConnectorScenario, RefusesReplyVersionsItDoesNotKnow)
{
    struct Case {
        const char* name;
        std::string reply;
        std::string codes;
    };
    const Case cases[] = {
        {"Version3", "<Reply><Version>3</Version></Reply>", "142113:136102:142100"},
        {"NoVersion", "<Reply><Other/></Reply>", "142112:136102:142100"},
        {"NotXml", "garbage", "142112:136102:142100"},
        {"NoRemoteAddress", "<Reply><Version>2</Version></Reply>", "142110:142111:136102:142100"},
        // The address would reach the router helper: only plain dotted IPv4 passes.
        {"AddressWithTail", "<Reply><Version>2</Version><IpAddressRemote>10.0.0.1 x</IpAddressRemote></Reply>",
         "142110:142111:136102:142100"},
        {"AddressOutOfRange", "<Reply><Version>2</Version><IpAddressRemote>10.0.0.256</IpAddressRemote></Reply>",
         "142110:142111:136102:142100"},
        {"HostName", "<Reply><Version>2</Version><IpAddressRemote>host;reboot</IpAddressRemote></Reply>",
         "142110:142111:136102:142100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPyloConnector connector(&client, info, options);
        Reply(Scan(connector), c.reply);
        EXPECT_EQ(StepUntilReplyTaken(connector), 142100);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), c.codes);
        EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);   // keeps listening
    }
}

TEST_F(ConnectorScenario, AVersion2ReplyFromThisMachineAsksForNoRoute)
{
    // A router helper that would be asked could not answer: the step would fail.
    options.routerHelperEnabled = true;
    options.routerHelperPort = loopback::BoundPort(service);
    ZPyloConnector connector(&client, info, options);
    const Datagram request = Scan(connector);
    Reply(request, "<Reply><Version>2</Version><IpAddressRemote>127.0.0.1</IpAddressRemote></Reply>");
    EXPECT_EQ(StepUntilReplyTaken(connector), 0);
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGSECONDARY);
    pollfd wait{service, POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 50), 0);   // no route message, no router request
}

TEST_F(ConnectorScenario, DropsThePrimaryWhenTheAcceptDoesNotCome)
{
    ZPyloConnector connector(&client, info, options);
    Reply(Scan(connector), "");
    ASSERT_EQ(StepUntilReplyTaken(connector), 0);
    const int primary = ::accept(listener, nullptr, nullptr);
    EXPECT_EQ(connector.Go(), 0);
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGSECONDARY);
    clock.Advance(std::chrono::milliseconds(options.acceptTimeoutMs + 1));
    EXPECT_EQ(connector.Go(), 0);
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);
    // The service sees its connection closed: the manifest, then the end.
    char buffer[4096];
    ssize_t n = 0;
    pollfd wait{primary, POLLIN, 0};
    do {
        ASSERT_EQ(::poll(&wait, 1, 2000), 1);
        n = ::recv(primary, buffer, sizeof buffer, 0);
    } while (n > 0);
    EXPECT_EQ(n, 0);
    ::close(primary);
}

TEST_F(ConnectorScenario, PutsTheRefusingAcceptorsTreeBelowItsOwnCode)
{
    ZPyloConnector connector(&client, info, options);
    Reply(Scan(connector), "");
    ASSERT_EQ(StepUntilReplyTaken(connector), 0);
    const int primary = ::accept(listener, nullptr, nullptr);
    ASSERT_TRUE(loopback::SendAll(primary, AcceptFrame("5\xA7" "too many clients\xA7" "6\xA7" "refused", 77)));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (connector.GetState() == ZDoubleConnectionConnector::CONNECTINGSECONDARY &&
           std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(connector.Go(), 0);   // the default refusal handler accepts the refusal
    }
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "5:6:142100");
    EXPECT_EQ(client.established, "");
    ::close(primary);
}

// While the service does not answer a connect, every step returns at once
// with the connect still under way; the connect time-outs (four attempts of
// 250 ms for the primary, 1 s for the secondary) run on the connector's
// clock, and a refusal comes back at once with the connector's own code.
TEST_F(ConnectorScenario, AConnectNeverWaitsInAStep)
{
    const loopback::FullListener full = loopback::ListenWithFullQueue();
    ASSERT_TRUE(full.listener);
    uint16_t refusingPort = 0;
    const UniqueFd reserved(loopback::ReserveTcpPort(refusingPort));
    const uint16_t servingPort = loopback::BoundPort(listener);
    struct Case {
        const char* name;
        bool secondary;      // the connect under test; the other one is served
        uint16_t port;
        std::string codes;   // of the step that gives up
    };
    const Case cases[] = {
        {"PrimaryUnanswered", false, full.port, "4210:2201:142107:142100"},
        {"PrimaryRefused", false, refusingPort, "4031:4202:2201:142107:142100"},
        {"SecondaryUnanswered", true, full.port, "4210:2201:142108:142100"},
        {"SecondaryRefused", true, refusingPort, "4031:4202:2201:142108:142100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.primaryPort = c.secondary ? servingPort : c.port;
        options.secondaryPort = c.secondary ? c.port : servingPort;
        ZPyloConnector connector(&client, info, options);
        Reply(Scan(connector), "");
        auto state = ZDoubleConnectionConnector::CONNECTINGPRIMARY;
        UniqueFd primary;
        if (c.secondary) {
            ASSERT_EQ(StepUntilReplyTaken(connector), 0);
            primary = UniqueFd(::accept(listener, nullptr, nullptr));
            ASSERT_TRUE(loopback::SendAll(primary.Get(), AcceptFrame("", 77)));
            state = ZDoubleConnectionConnector::CONNECTINGSECONDARY;
        }
        const bool refused = c.port == refusingPort;
        ASSERT_EQ(StepUntilReplyTaken(connector, true, state), refused ? 142100 : 0);
        if (!refused) {
            const int attempts = c.secondary ? 1 : 4;
            const auto attemptTime = c.secondary ? 1001ms : 251ms;
            const Clock::TimePoint before = options.clock.Now();
            for (int attempt = 0; attempt < attempts; ++attempt) {
                for (int step = 0; step < 3; ++step) {
                    EXPECT_EQ(connector.Go(), 0);
                    EXPECT_EQ(connector.GetState(), state);
                    EXPECT_TRUE(connector.IsConnecting());
                }
                EXPECT_EQ(options.clock.Now(), before + attempt * attemptTime);   // no step waited on the clock
                clock.Advance(attemptTime);
            }
            EXPECT_EQ(connector.Go(), 142100);
        }
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), c.codes);
        EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);
        EXPECT_FALSE(connector.IsConnecting());
        EXPECT_EQ(client.established, "");
    }
}

TEST_F(ConnectorScenario, WithoutAServiceScansOncePerScanPeriod)
{
    ZPyloConnector connector(&client, info, options);
    (void)Scan(connector);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(std::chrono::milliseconds(options.scanPeriodMs / 2));
        EXPECT_EQ(connector.Go(), 0);
        EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);
        clock.Advance(std::chrono::milliseconds(options.scanPeriodMs / 2 + 2));
        EXPECT_EQ(connector.Go(), 0);   // back to SCANNING
        EXPECT_EQ(connector.Go(), 0);   // scans at once
        EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::CONNECTINGPRIMARY);
        EXPECT_FALSE(ReceiveDatagram(service).bytes.empty());
    }
}

// A datagram sent on loopback is in the receiver's queue when sendto returns,
// so one step takes the reply in. With a client the same step leaves for the
// primary connection, which shows that the step did see the reply.
TEST_F(ConnectorScenario, WithoutAClientNoServiceIsSuitable)
{
    struct Case {
        const char* name;
        FakeConnectorClient* client;
        ZDoubleConnectionConnector::State after;
        bool connects;
    };
    const Case cases[] = {
        {"NoClient", nullptr, ZDoubleConnectionConnector::CONNECTINGPRIMARY, false},
        {"WithClient", &client, ZDoubleConnectionConnector::CONNECTINGSECONDARY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPyloConnector connector(c.client, info, options);
        Reply(Scan(connector), "");
        // The primary connect runs across steps; on loopback it is made
        // within a step or two, so a few steps give it room on a busy machine.
        int steps = 0;
        do {
            EXPECT_EQ(connector.Go(), 0);
        } while (connector.GetState() != c.after && ++steps < 100);
        EXPECT_EQ(connector.GetState(), c.after);
        pollfd wait{listener, POLLIN, 0};
        EXPECT_EQ(::poll(&wait, 1, c.connects ? 2000 : 0), c.connects ? 1 : 0);
        if (c.connects) ::close(::accept(listener, nullptr, nullptr));
    }
}

TEST_F(ConnectorScenario, ClosingLeavesNoSocket)
{
    ZPyloConnector connector(&client, info, options);
    (void)Scan(connector);
    EXPECT_NE(connector.GetScanPort(), 0);
    EXPECT_EQ(connector.Close(), 0);
    EXPECT_EQ(connector.GetState(), ZDoubleConnectionConnector::IDLE);
    EXPECT_EQ(connector.GetScanPort(), 0);
}

// The listening side of discovery takes the connector's echo request.
TEST_F(ConnectorScenario, AConfigurationServiceConnectionReceivesTheEchoRequest)
{
    ZNetObjectPyloConfig config(0, "");
    ASSERT_TRUE(config.IsValid());
    options.scanPort = config.GetLocalPort();
    ZPyloConnector connector(&client, info, options);
    EXPECT_EQ(connector.Open(), 0);
    clock.Advance(std::chrono::milliseconds(options.scanPeriodMs + 1));
    EXPECT_EQ(connector.Go(), 0);
    EXPECT_EQ(connector.Go(), 0);
    std::unique_ptr<ZMessage> received;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!received && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(config.Receive(received), 0);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->GetClassID(), 1360);
    EXPECT_EQ(static_cast<ZMessageString*>(received.get())->GetValue(), "<Request><Version>2</Version></Request>");
    // The echo reply refuses the service as its destination.
    ZMessagePyloConfig2Remote_echoReply reply("", received->GetSequenceNumber());
    EXPECT_EQ(reply.ReactToEvent(static_cast<VornConfiguration*>(nullptr)), 15061);
}

class RoutingConnector : public ZPyloConnector {
public:
    using ZPyloConnector::AddRoute;
    using ZPyloConnector::OnEchoReplyVersion2;
    using ZPyloConnector::ZPyloConnector;
};

// A service on another machine needs a route through the local router
// helper; with the helper switched off no request goes out and the search goes on.
TEST_F(ConnectorScenario, AsksTheRouterHelperForARouteOnlyWhenItIsOn)
{
    const int helper = loopback::BindLoopback(SOCK_DGRAM, 0);   // a helper that takes requests, never answers
    options.routerHelperPort = loopback::BoundPort(helper);
    options.routerHelperReplyTimeoutMs = 50;

    options.routerHelperEnabled = false;
    RoutingConnector off(&client, info, options);
    EXPECT_EQ(off.AddRoute("10.1.2.3", "10.0.0.7"), 0);
    pollfd wait{helper, POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 50), 0);

    options.routerHelperEnabled = true;
    RoutingConnector on(&client, info, options);
    EXPECT_EQ(on.AddRoute("10.1.2.3", "10.0.0.7"), 142114);
    const Datagram request = ReceiveDatagram(helper);
    ASSERT_GE(request.bytes.size(), 8u);
    EXPECT_EQ(U16At(request.bytes, 2), 944);   // add the address through the interface
    EXPECT_NE(request.bytes.find("10.1.2.3"), std::string::npos);
    EXPECT_NE(request.bytes.find("10.0.0.7"), std::string::npos);
    ::close(helper);
}

// The comparison with this machine's addresses, away from the loopback
// shortcut: one of this machine's other addresses, or on a machine that has
// only loopback, a list handed to the connector.
TEST_F(ConnectorScenario, AVersion2ReplyFromAnOwnAddressAsksForNoRoute)
{
    std::vector<std::string> own;
    ASSERT_EQ(ZSocket::GetLocalIpAddresses(own), 0);
    std::erase_if(own, [](const std::string& address) { return address.rfind("127.", 0) == 0; });
    if (own.empty()) {
        own = {"192.0.2.10"};   // a documentation address, nobody's
        options.localAddresses = [](std::vector<std::string>& list) {
            list = {"127.0.0.1", "192.0.2.10"};
            return 0;
        };
    }
    const int helper = loopback::BindLoopback(SOCK_DGRAM, 0);
    options.routerHelperEnabled = true;
    options.routerHelperPort = loopback::BoundPort(helper);
    options.routerHelperReplyTimeoutMs = 50;
    RoutingConnector connector(&client, info, options);
    const std::string reply = "<Reply><Version>2</Version><IpAddressRemote>10.0.0.7</IpAddressRemote></Reply>";
    EXPECT_EQ(connector.OnEchoReplyVersion2(own.front(), 10002, 1, reply), 0);
    // Another machine's service needs a route; without a search running the
    // route message has nowhere to go, and the reply fails.
    EXPECT_EQ(connector.OnEchoReplyVersion2("192.0.2.200", 10002, 1, reply), 142109);
    pollfd wait{helper, POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 0), 0);   // the helper was never asked
    ::close(helper);
}

// With the helper on and no helper service on this machine, the user learns
// which setting to change instead of meeting a bare route failure.
TEST_F(ConnectorScenario, NamesTheRouterHelperSettingWhenNoHelperAnswers)
{
    const int vacated = loopback::BindLoopback(SOCK_DGRAM, 0);
    options.routerHelperPort = loopback::BoundPort(vacated);
    ::close(vacated);   // nothing listens on the port any more
    options.routerHelperEnabled = true;   // as it is by default
    options.routerHelperReplyTimeoutMs = 50;
    RoutingConnector connector(&client, info, options);
    EXPECT_EQ(connector.AddRoute("10.1.2.3", "10.0.0.7"), 142114);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "142116:142114");
    const std::string text = GetThreadErrorHandler()->GetRootErrorText();
    EXPECT_NE(text.find("RouterHelperEnabled"), std::string::npos) << text;
    EXPECT_NE(text.find("$port=\"" + std::to_string(options.routerHelperPort) + "\""), std::string::npos) << text;
}

// A version-2 reply from a service on another machine during a search asks
// the router helper (the simulated service on loopback) for a route. A
// helper that answers with its own error is told with its whole tree; only a
// helper that does not answer is named with the setting that switches it off.
TEST_F(ConnectorScenario, TellsTheRouterHelpersOwnErrorAsItAnswered)
{
    using Helper = vornsim::RouterHelperService;
    const struct {
        const char* name;
        Helper::Answer answer;
        const char* helperAddress;   // where the proxy sends its request
        std::vector<int> codes;      // the whole tree, root first
        std::string rootText;
        size_t requests;             // what reached the helper
        int32_t replyTimeoutMs;      // generous where an answer comes
    } kCases[] = {
        {"OwnError", Helper::Answer::Error, "127.0.0.1",
         {5001, 94301, 93306, 17001, 93304, 94401, 93300, 142114, 142109}, "Route table is full", 1, 10000},
        {"Silent", Helper::Answer::Silent, "127.0.0.1", {142116, 142114, 142109}, "", 1, 50},
        {"NoSocket", Helper::Answer::Normal, "127.0.0.300", {142116, 142114, 142109}, "", 0, 50},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Helper helper;
        ASSERT_TRUE(helper.IsRunning());
        helper.Script({{Helper::Noise::None, c.answer}});
        helper.SetErrorTree("5001\xA7Route table is full");
        options.routerHelperEnabled = true;
        options.routerHelperAddress = c.helperAddress;
        options.routerHelperPort = helper.GetPort();
        options.routerHelperReplyTimeoutMs = c.replyTimeoutMs;
        RoutingConnector connector(&client, info, options);
        const Datagram request = Scan(connector);
        const std::string reply = "<Reply><Version>2</Version><IpAddressRemote>10.0.0.7</IpAddressRemote></Reply>";
        // 192.0.2.200: a documentation address, nobody's; the failed route
        // sends nothing to it.
        EXPECT_EQ(connector.OnEchoReplyVersion2("192.0.2.200", 10002, U16At(request.bytes, 4), reply), 142109);
        EXPECT_EQ(ErrorCodeSequence(), c.codes);
        if (!c.rootText.empty()) {
            EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(), c.rootText);
        }
        if (c.requests > 0) {
            EXPECT_TRUE(helper.WaitForRequests(c.requests, 5s));
        }
        EXPECT_EQ(helper.GetRequests().size(), c.requests);
    }
}

TEST(ZPyloClientInfo, DescribesItselfInAnEmptyArchive)
{
    ZArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("", false), 0);
    ZPyloClientInfo info;
    ASSERT_EQ(info.WriteObject(archive), 0);
    EXPECT_EQ(archive.GetContents(),
              "<ZArchiveXML version=\"2.0\">\r\n"
              "<ApplicationIdentifier>0</ApplicationIdentifier>\r\n"
              "<ApplicationDisplayName>Undefined</ApplicationDisplayName>\r\n"
              "<ApplicationVersion>Undefined</ApplicationVersion>\r\n"
              "<ApplicationIntent>0</ApplicationIntent>\r\n"
              "<ClientVersion/>\r\n"
              "<ClientIpAddress/>\r\n"
              "</ZArchiveXML>\r\n");
}

TEST(ZPyloClientInfo, ReadsAnIntentOutsideOneToFourAsZero)
{
    for (const auto& [intent, read] : {std::pair{7, 0}, std::pair{3, 3}, std::pair{-1, 0}}) {
        ZArchiveXML archive("", 0, false, "");
        ASSERT_EQ(archive.SetContents("", false), 0);
        ZPyloClientInfo written(5, "Vorn", "3.1", intent, "3.1.3", "10.0.0.2");
        ASSERT_EQ(written.WriteObject(archive), 0);
        ZPyloClientInfo info;
        ASSERT_EQ(info.ReadObject(archive), 0);
        EXPECT_EQ(info.GetApplicationIntent(), read);
        EXPECT_EQ(info.GetClientIpAddress(), "10.0.0.2");
    }
}

}  // namespace
