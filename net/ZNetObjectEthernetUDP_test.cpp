/*
 * Checks the UDP connection against raw loopback sockets that play the service and a stranger. The
 * first tests cover remembering and filtering senders, the next two send datagrams that are no
 * usable frame and check that a single Receive neither drops without limit nor runs on, and the
 * last two cover failures. A Receive that returns 0 with a null message means that nothing usable
 * was found, so the tests look at both.
 */
#include "net/ZNetObjectEthernetUDP.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "net/ZMessageEmpty.h"
#include "net/testsupport/RawLoopback.h"

namespace {

// Length 8, class 151, sequence number 9, reference 0. The size is passed because the frame
// contains zero bytes; without it the string would end after the first byte.
const std::string kEmptyFrame("\x08\x00\x97\x00\x09\x00\x00\x00", 8);

// Receives until a message comes or two seconds pass.
std::unique_ptr<ZMessage> ReceiveOne(ZNetObjectEthernetUDP& connection)
{
    // A readable socket may hold a datagram that Receive drops. The call then returns 0 without a
    // message, and the loop starts a fresh wait of 2000 ms.
    while (connection.WaitReadable(2000)) {
        std::unique_ptr<ZMessage> message;
        if (connection.Receive(message) != 0) return nullptr;
        if (message != nullptr) return message;
    }
    return nullptr;
}

TEST(ZNetObjectEthernetUDP, RemembersTheSenderOfTheLastDatagram)
{
    ZNetObjectEthernetUDP connection(256, 256, nullptr, 0, 0, true, false, 0, 0);
    ASSERT_TRUE(connection.IsValid());
    EXPECT_EQ(connection.GetSenderAddress(), "");
    EXPECT_EQ(connection.GetSenderPort(), 0u);

    uint16_t peerPort = 0;
    rawloopback::Fd peer = rawloopback::OpenUdp(peerPort);
    ASSERT_TRUE(rawloopback::SendTo(peer, kEmptyFrame, connection.GetLocalPort()));
    EXPECT_NE(ReceiveOne(connection), nullptr);
    EXPECT_EQ(connection.GetSenderAddress(), "127.0.0.1");
    EXPECT_EQ(connection.GetSenderPort(), peerPort);

    // A reply goes where the request came from.
    EXPECT_EQ(connection.GetAddress(), "Undefined");
    connection.SetDestinationAddress(connection.GetSenderAddress());
    connection.SetDestinationPort(connection.GetSenderPort());
    EXPECT_EQ(connection.GetAddress(), "127.0.0.1");
    // The 9 is the sequence number of kEmptyFrame. It comes back as the last field of the reply,
    // 09 00, behind 02 00, the first number this connection gives out.
    ZMessageEmpty reply(9);
    ASSERT_EQ(connection.Send(reply), 0u);
    EXPECT_EQ(rawloopback::ReceiveDatagram(peer), std::string("\x08\x00\x97\x00\x02\x00\x09\x00", 8));
}

TEST(ZNetObjectEthernetUDP, DropsDatagramsFromOtherSenders)
{
    uint16_t servicePort = 0;
    rawloopback::Fd service = rawloopback::OpenUdp(servicePort);
    uint16_t strangerPort = 0;
    rawloopback::Fd stranger = rawloopback::OpenUdp(strangerPort);
    ZNetObjectEthernetUDP connection(256, 256, "127.0.0.1", servicePort, 0, true, false, 0, 0, 2000, 1000,
                                     "127.0.0.1");
    ASSERT_TRUE(connection.IsValid());
    connection.SetAcceptedSender("127.0.0.1", servicePort);

    ASSERT_TRUE(rawloopback::SendTo(stranger, kEmptyFrame, connection.GetLocalPort()));
    // The stranger's datagram still makes the socket readable; it is dropped when Receive reads
    // it.
    ASSERT_TRUE(connection.WaitReadable(2000));
    std::unique_ptr<ZMessage> message;
    EXPECT_EQ(connection.Receive(message), 0u);
    EXPECT_EQ(message, nullptr);
    // Still 0, since a filtered datagram must not become the address to answer to.
    EXPECT_EQ(connection.GetSenderPort(), 0u);

    ASSERT_TRUE(rawloopback::SendTo(service, kEmptyFrame, connection.GetLocalPort()));
    EXPECT_NE(ReceiveOne(connection), nullptr);
    EXPECT_EQ(connection.GetSenderPort(), servicePort);
}

// Datagrams that are no frame for this connection: empty, short, a length
// field that is not the size, longer than any frame, and from a stranger.
struct StrayPeers {
    uint16_t servicePort = 0;
    rawloopback::Fd service = rawloopback::OpenUdp(servicePort);
    uint16_t strangerPort = 0;
    rawloopback::Fd stranger = rawloopback::OpenUdp(strangerPort);

    // Taking the kind modulo 5 lets a loop counter run through all five sorts. The first four come
    // from the accepted service and so get past the sender filter: empty, 3 bytes, a length field
    // of 9 on 8 bytes, and 300 bytes where the connection reads at most 256. The fifth is a proper
    // frame from the wrong sender.
    bool SendStray(int kind, uint16_t to) const
    {
        switch (kind % 5) {
        case 0: return rawloopback::SendTo(service, std::string(), to);
        case 1: return rawloopback::SendTo(service, "abc", to);
        case 2: return rawloopback::SendTo(service, std::string("\x09\x00\x97\x00\x09\x00\x00\x00", 8), to);
        case 3: return rawloopback::SendTo(service, std::string(300, 'x'), to);
        default: return rawloopback::SendTo(stranger, kEmptyFrame, to);
        }
    }
};

TEST(ZNetObjectEthernetUDP, DropsOnlyABoundedNumberOfStrayDatagramsPerReceive)
{
    StrayPeers peers;
    ZNetObjectEthernetUDP connection("127.0.0.1", peers.servicePort, UdpConnectionOptions{.localAddress = "127.0.0.1"});
    ASSERT_TRUE(connection.IsValid());
    connection.SetAcceptedSender("127.0.0.1", peers.servicePort);
    constexpr int kStray = 100;
    for (int i = 0; i < kStray; ++i) ASSERT_TRUE(peers.SendStray(i, connection.GetLocalPort()));
    // Sent last, so it can be reached only after the 100 stray datagrams queued before it.
    ASSERT_TRUE(rawloopback::SendTo(peers.service, kEmptyFrame, connection.GetLocalPort()));

    // Each call drops at most its share, so the frame behind them takes
    // several calls, and never more than the share allows.
    int calls = 0;
    std::unique_ptr<ZMessage> message;
    while (message == nullptr && calls < 20) {
        ASSERT_TRUE(connection.WaitReadable(2000));
        ASSERT_EQ(connection.Receive(message), 0);
        ++calls;
    }
    ASSERT_NE(message, nullptr);
    EXPECT_GT(calls, 1);
    // If the share were 25, four calls would drop the 100 and a fifth would deliver the frame: 100
    // / 25 + 1 = 5. For a share that does not divide 100, the last call drops the remainder and
    // delivers the frame as well.
    EXPECT_LE(calls, kStray / static_cast<int>(ZNetObject::kMaxDroppedDatagrams) + 1);
}

TEST(ZNetObjectEthernetUDP, ReceiveReturnsWhileStrayDatagramsKeepComing)
{
    StrayPeers peers;
    ZNetObjectEthernetUDP connection("127.0.0.1", peers.servicePort, UdpConnectionOptions{.localAddress = "127.0.0.1"});
    ASSERT_TRUE(connection.IsValid());
    connection.SetAcceptedSender("127.0.0.1", peers.servicePort);
    const uint16_t port = connection.GetLocalPort();

    // The flood goes on until the receiver is done, or for a generous while
    // so that a receive that never returns fails the test instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> floodRanOut{false};
    // Sends from its own thread so that new stray datagrams keep arriving while Receive is
    // dropping earlier ones.
    std::thread flooder([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; !done; ++i) {
            if (std::chrono::steady_clock::now() > end) {
                floodRanOut = true;
                return;
            }
            static_cast<void>(peers.SendStray(i, port));
        }
    });
    ASSERT_TRUE(connection.WaitReadable(2000));
    // The flood contains no usable frame, so each call has to come back with 0 and no message.
    for (int call = 0; call < 5; ++call) {
        std::unique_ptr<ZMessage> message;
        EXPECT_EQ(connection.Receive(message), 0);
        EXPECT_EQ(message, nullptr);
    }
    // Read before done is set, so it tells whether the five calls returned while datagrams were
    // still being sent.
    const bool returnedDuringFlood = !floodRanOut;
    done = true;
    // The thread uses peers and both flags by reference, so it must end before they go out of
    // scope.
    flooder.join();
    EXPECT_TRUE(returnedDuringFlood);
}

TEST(ZNetObjectEthernetUDP, CannotWaitInBlockingMode)
{
    // The sixth argument turns non-blocking mode off. Construction succeeds, and the refusal comes
    // with the first wait.
    ZNetObjectEthernetUDP connection(256, 256, nullptr, 0, 0, false, false, 0, 0);
    ASSERT_TRUE(connection.IsValid());
    bool data = true;
    EXPECT_EQ(connection.WaitForIncomingData(data), 1u);
    EXPECT_FALSE(data);
    std::unique_ptr<ZMessage> message;
    // Receive waits for data first, and the unsupported wait puts its code 1 below the 2105.
    EXPECT_EQ(connection.Receive(message), 2105u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1:2105");
}

TEST(ZNetObjectEthernetUDP, RefusesALocalAddressThatIsNoAddress)
{
    ZNetObjectEthernetUDP connection(256, 256, "127.0.0.1", 1, 0, true, false, 0, 0, 2000, 1000, "no.such.address");
    EXPECT_FALSE(connection.IsValid());
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(GetThreadErrorHandler()->GetErrorCount() - 1), 2300);
    ZMessageEmpty message(0);
    // The missing socket is noticed when the frame is handed to the transport, which records 2301;
    // Send then puts 2103 above it.
    EXPECT_EQ(connection.Send(message), 2103u);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(2301));
}

}  // namespace
