// The configuration service on loopback: datagrams are built and read byte
// by byte here, with a plain socket.

#include "command/remote/VornConfiguration.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/remote/RemoteRegistration.h"
#include "core/UniqueFd.h"
#include "core/testsupport/ManualClock.h"
#include "net/ZRouterHelperProxy.h"

namespace {

// Low byte first, fixed by the shifts and so independent of the machine: 1360 is 0x0550 and gives
// the bytes 50 05.
std::string LittleU16(uint16_t value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// One frame: length, class id, sequence number, reference 0, then a text.
std::string TextFrame(uint16_t classId, uint16_t sequenceNumber, const std::string& text)
{
    // The text carries its own 16-bit length, and the frame length counts the 8 header bytes too:
    // an empty text gives a payload of 2 and a frame length of 10.
    const std::string payload = LittleU16(static_cast<uint16_t>(text.size())) + text;
    return LittleU16(static_cast<uint16_t>(8 + payload.size())) + LittleU16(classId) + LittleU16(sequenceNumber) +
           LittleU16(0) + payload;
}

// Takes the router helper's place and notes each two-address route as one line; the other calls
// just succeed. The notes go to a vector outside, because the service takes ownership of the
// router and the test keeps no pointer to it.
class RecordingRouter : public ZRouterHelperBase {
public:
    int UpdateLANnetworkGateway(uint32_t) override { return 0; }
    int TestNetworkConnection() override { return 0; }
    int AddRoute(const std::string& destination, const std::string& interfaceAddress) override
    {
        routes->push_back(destination + " via " + interfaceAddress);
        return 0;
    }
    int AddRoute(std::string) override { return 0; }
    int DeleteRoute(std::string) override { return 0; }
    int DeleteRoutes() override { return 0; }
    std::vector<std::string>* routes = nullptr;
};

// Runs one service and one plain UDP socket, the peer, against each other on 127.0.0.1. A test
// calls StartService first, then either sends datagrams and waits in Reply, or calls OnEchoRoute
// directly and looks at routes.
class ConfigurationServiceTest : public testing::Test {
protected:
    // Can be called again within a test: service and peer are replaced, routes keeps its lines. A
    // failing ASSERT in here ends only this helper, not the calling test.
    void StartService(bool allowRoutes)
    {
        RegisterRemoteLibrary();
        ConfigurationServiceOptions options;
        // No fixed port has to be free this way; Send asks the service for the number it got.
        options.port = 0;
        options.localAddress = "127.0.0.1";
        options.multicastGroup.clear();
        options.replyGroup.clear();   // version-2 replies straight back, no multicast on loopback
        options.allowRouteRequests = allowRoutes;
        auto router = std::make_unique<RecordingRouter>();
        router->routes = &routes;
        service = std::make_unique<VornConfiguration>(options, clock.Clock(), std::move(router));
        // Used here to open: closing does nothing without a socket, and OpenSockets follows at
        // once.
        ASSERT_EQ(service->HandleConnectionReset(0), 0);
        ASSERT_TRUE(service->IsOpen());
        ASSERT_NE(service->GetLocalPort(), 0);

        peer = UniqueFd(socket(AF_INET, SOCK_DGRAM, 0));
        ASSERT_TRUE(peer.IsValid());
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(peer.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }

    void Send(const std::string& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(service->GetLocalPort());
        ASSERT_EQ(sendto(peer.Get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(datagram.size()));
    }

    // Runs the service until a datagram comes back, for at most two seconds.
    std::optional<std::string> Reply()
    {
        // Real time, not the manual clock, since the datagrams travel through the system's
        // sockets.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            // Each round must succeed, also one in which nothing has arrived or bad datagrams were
            // dropped.
            EXPECT_EQ(service->ReactToAllPendingEvents(), 0);
            pollfd wait{peer.Get(), POLLIN, 0};
            if (poll(&wait, 1, 10) == 1) {
                char buffer[2000];
                const ssize_t got = recv(peer.Get(), buffer, sizeof buffer, 0);
                if (got >= 0) return std::string(buffer, static_cast<size_t>(got));
            }
        }
        return std::nullopt;
    }

    // The frame as it must come back: echo reply 1361, the service's first
    // sequence number 2, reference = the request's.
    static std::string ExpectedReply(uint16_t referenceNumber, const std::string& text)
    {
        const std::string payload = LittleU16(static_cast<uint16_t>(text.size())) + text;
        return LittleU16(static_cast<uint16_t>(8 + payload.size())) + LittleU16(1361) + LittleU16(2) +
               LittleU16(referenceNumber) + payload;
    }

    // Members are destroyed in reverse order, so the clock and routes outlive the service that was
    // given them.
    ManualClock clock;
    std::vector<std::string> routes;
    std::unique_ptr<VornConfiguration> service;
    UniqueFd peer;
};

TEST_F(ConfigurationServiceTest, EchoRequestsAreAnsweredByVersion)
{
    const struct {
        const char* name;
        std::string request;
        std::string reply;
    } kCases[] = {
        {"version 1", "", ""},
        {"version 2", "<Request><Version>2</Version></Request>",
         "<Reply><Version>2</Version><IpAddressRemote>127.0.0.1</IpAddressRemote></Reply>"},
    };
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.name);
        // Each case needs a fresh service, because ExpectedReply counts on sequence number 2, that
        // of a service's first reply.
        StartService(false);
        Send(TextFrame(1360, 41, one.request));
        const auto reply = Reply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, ExpectedReply(41, one.reply));
    }
}

TEST_F(ConfigurationServiceTest, MalformedDatagramsAreDroppedAndTheServiceGoesOn)
{
    StartService(false);
    Send(std::string("\x03", 1));                                 // shorter than a header
    Send(LittleU16(200) + LittleU16(1360) + LittleU16(5) + LittleU16(0) + "xx");   // states more than it holds
    Send(TextFrame(1360, 6, "<not xml"));                         // version cannot be read
    Send(TextFrame(1360, 7, "<Request><Version>3</Version></Request>"));   // no such version: no reply
    Send(TextFrame(9999, 8, ""));                                 // no such class
    Send(TextFrame(1360, 9, ""));
    // Reply returns the first datagram that comes back, so an answer to one of the earlier
    // requests would show up here instead of the one to 9. Request 7 comes from the same peer, so
    // 9 takes its place in the queue when both are read in one pass.
    const auto reply = Reply();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, ExpectedReply(9, ""));
    EXPECT_TRUE(service->IsOpen());
}

// A route request to the configuration address 10.0.0.1.
std::string RouteText(const std::string& version, const std::string& remote)
{
    return "<Route><Version>" + version + "</Version><IpAddressRemote>" + remote +
           "</IpAddressRemote><IpAddressConfig>10.0.0.1</IpAddressConfig></Route>";
}

TEST_F(ConfigurationServiceTest, RouteRequestsNeedThePermissionAndStrictAddresses)
{
    const std::string good =
        "<Route><Version>2</Version><IpAddressRemote>10.0.0.5</IpAddressRemote>"
        "<IpAddressConfig>10.0.0.1</IpAddressConfig></Route>";
    StartService(false);
    // The text itself is valid, so the refusal can come only from the missing permission.
    EXPECT_EQ(service->OnEchoRoute(good), VORNCONFIGURATION_ECHOROUTE_NOTALLOWED);
    EXPECT_TRUE(routes.empty());

    StartService(true);
    // The bad addresses each break a rule of IsDottedIpv4: a leading zero, three parts, a part
    // above 255, a trailing blank, trailing text, nothing at all.
    const struct {
        const char* remote;
        int result;
    } kCases[] = {
        {"10.0.0.5", 0},
        {"10.0.0.05", VORNCONFIGURATION_ECHOROUTE_ADDRESSES},
        {"10.0.5", VORNCONFIGURATION_ECHOROUTE_ADDRESSES},
        {"10.0.0.256", VORNCONFIGURATION_ECHOROUTE_ADDRESSES},
        {"10.0.0.5 ", VORNCONFIGURATION_ECHOROUTE_ADDRESSES},
        {"10.0.0.5; reboot", VORNCONFIGURATION_ECHOROUTE_ADDRESSES},
        {"", VORNCONFIGURATION_ECHOROUTE_ADDRESSES},
    };
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.remote);
        EXPECT_EQ(service->OnEchoRoute(RouteText("2", one.remote)), one.result);
    }
    // One line in all: of the seven cases only the first reached the router.
    EXPECT_EQ(routes, std::vector<std::string>{"10.0.0.5 via 10.0.0.1"});
    // The text has no addresses either; the version is checked first and decides the result.
    EXPECT_EQ(service->OnEchoRoute("<Route><Version>1</Version></Route>"), VORNCONFIGURATION_ECHOROUTE_NOTVERSION2);
}

// The version reads as atoi reads it, but a number past int's range is its
// nearest limit: 2^32 + 2 is no version 2 (atoi's overflow is undefined, and
// glibc's keeps the low bits).
TEST_F(ConfigurationServiceTest, RouteVersionsReadAsTheCLibraryWithoutOverflow)
{
    StartService(true);
    // 4294967298 and -4294967294 both have 2 in their low 32 bits, so a reading that wrapped would
    // take them for version 2; clamped they are 2147483647 and -2147483648. "+-2" and "two" start
    // with no number and count as unreadable.
    const struct {
        const char* version;
        int result;
    } kCases[] = {
        {"2", 0},
        {" 2x", 0},
        {"4294967298", VORNCONFIGURATION_ECHOROUTE_NOTVERSION2},
        {"-4294967294", VORNCONFIGURATION_ECHOROUTE_NOTVERSION2},
        {"99999999999999999999", VORNCONFIGURATION_ECHOROUTE_NOTVERSION2},
        {"+-2", VORNCONFIGURATION_ECHOROUTE_VERSION},
        {"two", VORNCONFIGURATION_ECHOROUTE_VERSION},
    };
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.version);
        EXPECT_EQ(service->OnEchoRoute(RouteText(one.version, "10.0.0.5")), one.result);
    }
}

}  // namespace
