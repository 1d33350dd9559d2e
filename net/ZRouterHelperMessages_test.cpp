/*
 * Checks the router helper messages with loopback UDP sockets that stand in for the service.
 * Requests go out through a real connection and their bytes are compared with stored frames;
 * stored answers travel the other way and are decoded. The reactions are then called directly on a
 * proxy, without a service. The last two tests drive the proxy itself with a reply time-out of 20
 * ms, so that an unanswered request ends quickly. Expected error sequences list the root cause
 * first and the code of the outermost call last.
 */
#include "net/ZRouterHelperMessages.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZRouterHelperProxy.h"
#include "net/testsupport/RawLoopback.h"

namespace {

std::map<std::string, std::string> RouterGoldenFrames()
{
    return rawloopback::LoadFrames(VORN_TESTDATA_DIR "/router_frames.txt");
}

// The name is both the trace label and the key of the expected frame, so a name that the frame
// file lacks makes golden.at throw. The message is built by a function because the table's
// initializer list could not hold move-only pointers.
struct RouterEncodeCase {
    const char* name;
    std::function<std::unique_ptr<ZMessage>()> make;
};

TEST(ZRouterHelperMessages, RequestsEncodeAsTheGoldenFrames)
{
    const auto golden = RouterGoldenFrames();
    const RouterEncodeCase cases[] = {
        {"getNetworkStatus", [] { return std::make_unique<ZMessage2RouterGetNetworkStatus>(0); }},
        {"addIPAddress", [] { return std::make_unique<ZMessage2RouterAddIPAddress>("10.0.0.7", 0); }},
        {"deleteIPAddress", [] { return std::make_unique<ZMessage2RouterDeleteIPAddress>("10.0.0.7", 0); }},
        {"setLANname", [] { return std::make_unique<ZMessage2RouterSetLANname>("Z-Network", 0); }},
        {"updateLANnetworkGateway", [] { return std::make_unique<ZMessage2RouterUpdateLANnetworkGateway>(0, 5000); }},
        {"deleteRoutes", [] { return std::make_unique<ZMessage2RouterDeleteRoutes>(0); }},
        {"addIPAddressWithInterface",
         [] { return std::make_unique<ZMessage2RouterAddIPAddressWithInterface>("10.0.0.7", "192.168.1.20", 0); }},
        {"addIPAddressWithInterfaceEmpty",
         [] { return std::make_unique<ZMessage2RouterAddIPAddressWithInterface>("", "", 0); }},
        // The time-out does not travel: 20000 ms gives the same frame as 5000.
        {"updateLANnetworkGateway", [] { return std::make_unique<ZMessage2RouterUpdateLANnetworkGateway>(0, 20000); }},
    };
    for (const RouterEncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t peerPort = 0;
        // Each case gets its own peer socket, opened first because the connection needs its port.
        // A frame left over from one case can therefore not be read as the result of the next.
        rawloopback::Fd peer = rawloopback::OpenUdp(peerPort);
        ZNetObjectEthernetUDP connection(256, 256, "127.0.0.1", peerPort, 0, true, false, 0, 0);
        ASSERT_TRUE(connection.IsValid());
        std::unique_ptr<ZMessage> message = c.make();
        ASSERT_EQ(connection.Send(*message), 0u);
        EXPECT_EQ(rawloopback::ReceiveDatagram(peer), golden.at(c.name));
    }
}

TEST(ZRouterHelperMessages, AnswersDecodeFromTheGoldenFrames)
{
    const auto golden = RouterGoldenFrames();
    // This connection only receives, so its remote port 1 is never sent to. No accepted sender is
    // set on it, which lets in the peer's frames although they come from another port.
    ZNetObjectEthernetUDP connection(256, 256, "127.0.0.1", 1, 0, true, false, 0, 0);
    ASSERT_TRUE(connection.IsValid());
    uint16_t peerPort = 0;
    rawloopback::Fd peer = rawloopback::OpenUdp(peerPort);
    for (const char* name : {"networkStatusUp", "acknowledgement", "gatewayIPaddress"}) {
        ASSERT_TRUE(rawloopback::SendTo(peer, golden.at(name), connection.GetLocalPort()));
    }
    std::vector<std::unique_ptr<ZMessage>> received;
    // Receive can succeed without yielding a message, so the loop counts messages and not calls.
    // WaitReadable limits each turn to 2000 ms, and a lost datagram fails the test instead of
    // hanging it.
    while (received.size() < 3) {
        std::unique_ptr<ZMessage> message;
        ASSERT_TRUE(connection.WaitReadable(2000));
        ASSERT_EQ(connection.Receive(message), 0u);
        if (message != nullptr) received.push_back(std::move(message));
    }
    // The indexes follow the order in which the three frames were sent above.
    auto* status = dynamic_cast<ZMessageFromRouter_NetworkStatus*>(received[0].get());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetValue(), 1);
    EXPECT_EQ(status->GetReferenceNumber(), 2);
    EXPECT_NE(dynamic_cast<ZMessageFromRouter_acknowledgement*>(received[1].get()), nullptr);
    auto* gateway = dynamic_cast<ZMessageFromRouter_gatewayIPaddress*>(received[2].get());
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(gateway->GetValue(), "192.168.10.1");
}

TEST(ZRouterHelperMessages, NetworkStatusIsUpOnlyForOne)
{
    for (const uint8_t byte : {uint8_t{1}, uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(byte));
        ZRouterHelperProxy proxy;
        // The status is first set to the opposite of what is expected, so the check passes only if
        // the reaction really writes it. For byte 2 it starts as up and must end as down.
        proxy.SetNetworkStatus(byte != 1);
        ZMessageFromRouter_NetworkStatus answer(byte, 0);
        EXPECT_EQ(answer.ReactToEvent(&proxy), 0u);
        EXPECT_EQ(proxy.GetNetworkStatus(), byte == 1);
    }
}

TEST(ZRouterHelperMessages, GatewayIsStoredAsReceived)
{
    ZRouterHelperProxy proxy;
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "0.0.0.0");
    // An empty text also replaces the initial address; the reaction does not keep the old value.
    ZMessageFromRouter_gatewayIPaddress answer("", 0);
    EXPECT_EQ(answer.ReactToEvent(&proxy), 0u);
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "");
}

TEST(ZRouterHelperMessages, ServiceErrorHeadsTheErrorTree)
{
    ZRouterHelperProxy proxy;
    // The text alternates code and message, separated by the byte A7. The literals are split
    // because a hex escape takes in every hex digit that follows: joined, the f of "first" or the
    // digits of 5002 would become part of the escape.
    ZMessageFromRouter_Error answer("5001\xA7" "first\xA7" "5002\xA7" "second", 0);
    EXPECT_EQ(answer.ReactToEvent(&proxy), 94301u);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{5001, 5002, 94301}));
    // Positions count from zero, starting at the root, so 1 is the entry of code 5002.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorTextAt(1), "second");
}

TEST(ZRouterHelperMessages, WrongRolesFailAsForAnyMessage)
{
    ZRouterHelperProxy proxy;
    ZMessage2RouterDeleteRoutes request(0);
    // A request has no reaction of its own and an answer cannot be issued, so both calls end in
    // the versions inherited from the message base, each with its own code.
    EXPECT_EQ(request.ReactToEvent(&proxy), 15027u);
    ZMessageFromRouter_acknowledgement answer(0);
    EXPECT_EQ(answer.GenerateEvent(&proxy), 15026u);
}

// A frame holds at most 256 bytes: 8 of header, 2 of count, 246 of name.
TEST(ZRouterHelperMessages, LanNameFillsTheFrameButNotMore)
{
    uint16_t peerPort = 0;
    rawloopback::Fd peer = rawloopback::OpenUdp(peerPort);
    ZRouterHelperProxy proxy("127.0.0.1", peerPort, 20);

    EXPECT_NE(proxy.SetLANname(std::string(246, 'n')), 0u);  // nobody answers
    EXPECT_EQ(rawloopback::ReceiveDatagram(peer).size(), 256u);

    // One byte more would make 8 + 2 + 247 = 257, so the request is refused before anything is
    // sent. The sequence below holds only this call's codes, not those of the time-out before it.
    EXPECT_EQ(proxy.SetLANname(std::string(247, 'n')), 93310u);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{2102, 93901, 93310}));
    EXPECT_FALSE(rawloopback::DatagramWaiting(peer, 50));
}

// Messages that come while nobody waits act when they are taken in; one in
// the wrong role stops the taking-in.
TEST(ZRouterHelperMessages, PendingAnswersActWhenTakenIn)
{
    const auto golden = RouterGoldenFrames();
    uint16_t servicePort = 0;
    rawloopback::Fd service = rawloopback::OpenUdp(servicePort);
    ZRouterHelperProxy proxy("127.0.0.1", servicePort, 20);
    // Nothing is waiting yet; the call serves to open the socket, since the connection pointer is
    // null and the local port unknown until then.
    ASSERT_EQ(proxy.ReactToAllPendingEventsOnNetworkConnection(), 0u);
    const uint16_t clientPort = proxy.GetNetworkConnection()->GetLocalPort();

    ASSERT_TRUE(rawloopback::SendTo(service, golden.at("gatewayIPaddress"), clientPort));
    ASSERT_TRUE(proxy.GetNetworkConnection()->WaitReadable(2000));
    EXPECT_EQ(proxy.ReactToAllPendingEventsOnNetworkConnection(), 0u);
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "192.168.10.1");

    // A request sent to the client has no reaction for a proxy: 15027 is the root, the proxy's
    // ReactToEvent adds 93306, and 93307 comes last, from the call itself.
    ASSERT_TRUE(rawloopback::SendTo(service, golden.at("addIPAddress"), clientPort));
    ASSERT_TRUE(proxy.GetNetworkConnection()->WaitReadable(2000));
    EXPECT_EQ(proxy.ReactToAllPendingEventsOnNetworkConnection(), 93307u);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{15027, 93306, 17004, 17000, 93307}));
}

}  // namespace
