/*
 * Drives a TCP connection over real loopback sockets and checks return codes, connection state and
 * the thread's error list. The client tests dial a listener opened by the test, and the server
 * test has a thread dial the object under test. The last two tests follow a connect made in steps
 * to success, refusal or abandonment. Error lists are read straight after the failing call,
 * because they belong to the thread and a later failure replaces them.
 */
#include "net/ZNetObjectEthernetTCP.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "net/ZMessageString.h"
#include "net/ZSocketTCP.h"
#include "net/testsupport/LoopbackSocket.h"
#include "net/testsupport/RawLoopback.h"

namespace {

// Takes the last entry, which is the outermost code: from a list "4031:4202:2201" it returns 2201.
// At least one error must have been recorded, since a count of 0 would ask for index -1.
int LastCode()
{
    const ZErrorHandler* handler = GetThreadErrorHandler();
    return handler->GetErrorCodeAt(handler->GetErrorCount() - 1);
}

TEST(ZNetObjectEthernetTCP, ClientWithoutListenerHasNoSocket)
{
    uint16_t port = 0;
    // Kept in scope to the end of the test, because the connect needs a port on which nobody
    // listens.
    const rawloopback::Fd reserved = rawloopback::ReservePort(port);
    ZNetObjectEthernetTCP connection("127.0.0.1", port, 1000, 1000, true, false, 0, 0, 0, 250000, 100, 10);
    EXPECT_FALSE(connection.IsValid());
    EXPECT_EQ(LastCode(), 2201);
    EXPECT_TRUE(connection.IsClosed());

    ZMessageString message("x", 0);
    // Send starts a new list with 2207 as its root and 2103 above it, so the constructor's 2201 no
    // longer shows in the check below.
    EXPECT_EQ(connection.Send(message), 2103u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "2207:2103");
    connection.Close();  // nothing to close, and no crash
}

TEST(ZNetObjectEthernetTCP, RefusesMissingSocketAndPort)
{
    ZNetObjectEthernetTCP accepted(std::unique_ptr<ZSocketTCP>(), 1000, 1000, true, false, 0, 0, 100, 10);
    EXPECT_FALSE(accepted.IsValid());
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "2204");

    // Both constructors are called with nine arguments here, so the type of the first one selects
    // the port version.
    ZNetObjectEthernetTCP server(uint16_t{0}, 1000, 1000, true, false, 0, 0, 0, 0);
    EXPECT_FALSE(server.IsValid());
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "2205");
}

// A client connection to a listener of the test's own, and the peer's end of it.
struct LoopbackClient {
    // Members are initialised in declaration order, and each step needs the one before: port gets
    // its 0, Listen fills in the real number, the connection dials it, and Accept takes the peer's
    // end. Moving port below listener would set it back to 0 after Listen had filled it. Accept is
    // left out when the connect failed, as there would be no client to take.
    explicit LoopbackClient(bool nonBlocking)
        : listener(rawloopback::Listen(port)),
          connection("127.0.0.1", port, 1000, 1000, nonBlocking, true, nonBlocking ? 0 : 2, 0, 1, 0, 2000, 1000),
          peer(connection.IsValid() ? rawloopback::Accept(listener) : rawloopback::Fd())
    {
    }
    uint16_t port = 0;
    rawloopback::Fd listener;
    ZNetObjectEthernetTCP connection;
    rawloopback::Fd peer;
};

TEST(ZNetObjectEthernetTCP, ClientCarriesFramesBothWays)
{
    LoopbackClient client(false);
    ZNetObjectEthernetTCP& connection = client.connection;
    ASSERT_TRUE(connection.IsValid());
    rawloopback::Fd& peer = client.peer;

    ZMessageString out("abc", 0);
    ASSERT_EQ(connection.Send(out), 0u);
    // 0x0D is 13: 8 header bytes, 2 for the text's count and 3 for the text. Then come class 153,
    // sequence number 2 and reference 0. The literal is split before "abc" because those letters
    // are hex digits and would be read as part of the last escape.
    EXPECT_EQ(rawloopback::ReceiveBytes(peer, 13), std::string("\x0D\x00\x99\x00\x02\x00\x00\x00\x03\x00" "abc", 13));

    // An empty string message with sequence number 5 that answers number 2, the frame sent above.
    ASSERT_TRUE(rawloopback::SendAll(peer, std::string("\x0A\x00\x99\x00\x05\x00\x02\x00\x00\x00", 10)));
    std::unique_ptr<ZMessage> received;
    ASSERT_EQ(connection.Receive(received), 0u);
    ASSERT_NE(dynamic_cast<ZMessageString*>(received.get()), nullptr);
    EXPECT_EQ(received->GetReferenceNumber(), 2);

    peer.Reset();
    ASSERT_EQ(connection.Receive(received), 2111u);
    EXPECT_TRUE(connection.IsClosed());
}

// What has come counts the bytes still in the socket as well as those read
// into the buffer; what was consumed counts the frames handed out. Two
// frames of 10 bytes and the first 4 bytes of a third.
TEST(ZNetObjectEthernetTCP, PlacesCountWhatHasComeAndWhatWasHandedOut)
{
    LoopbackClient client(true);
    ZNetObjectEthernetTCP& connection = client.connection;
    ASSERT_TRUE(connection.IsValid());
    rawloopback::Fd& peer = client.peer;
    EXPECT_EQ(connection.GetArrivedPlace(), 0u);
    EXPECT_EQ(connection.GetConsumedPlace(), 0u);

    const std::string frame("\x0A\x00\x99\x00\x05\x00\x02\x00\x00\x00", 10);
    ASSERT_TRUE(rawloopback::SendAll(peer, frame + frame + frame.substr(0, 4)));
    // The 24 bytes may arrive in pieces, so the place is asked again after each wait. Nothing is
    // received here, which keeps the consumed place at 0, and the limit on tries turns missing
    // bytes into a failed check instead of a hang.
    for (int tries = 0; tries < 5000 && connection.GetArrivedPlace() < 24; ++tries) {
        static_cast<void>(connection.WaitReadable(1));
    }
    EXPECT_EQ(connection.GetArrivedPlace(), 24u);
    EXPECT_EQ(connection.GetConsumedPlace(), 0u);

    std::unique_ptr<ZMessage> received;
    ASSERT_EQ(connection.Receive(received), 0u);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(connection.GetConsumedPlace(), 10u);
    EXPECT_EQ(connection.GetArrivedPlace(), 24u);   // all of it read into the buffer by now
    ASSERT_EQ(connection.Receive(received), 0u);
    EXPECT_EQ(connection.GetConsumedPlace(), 20u);
    // Emptied so that the null check below proves the call delivered nothing; otherwise the second
    // frame's message would still be there.
    received.reset();
    ASSERT_EQ(connection.Receive(received), 0u);   // the begun frame waits
    EXPECT_EQ(received, nullptr);
    EXPECT_EQ(connection.GetConsumedPlace(), 20u);
    EXPECT_EQ(connection.GetArrivedPlace(), 24u);
}

TEST(ZNetObjectEthernetTCP, ServerBecomesTheConnectionOfItsFirstClient)
{
    uint16_t port = 0;
    const rawloopback::Fd reserved = rawloopback::ReservePort(port);
    rawloopback::Fd client;
    // The server's constructor waits for its first client, so the client has to dial from another
    // thread. That thread writes client, and the test uses it after join.
    std::thread connector([&client, port] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (client.Get() < 0 && std::chrono::steady_clock::now() < end) {
            client = rawloopback::Connect(port);  // refused until the server listens
            std::this_thread::yield();
        }
    });
    ZNetObjectEthernetTCP server(port, 1000, 1000, false, false, 2, 0, 2, 0);
    connector.join();
    ASSERT_TRUE(server.IsValid());
    ASSERT_TRUE(rawloopback::SendAll(client, std::string("\x08\x00\x97\x00\x02\x00\x00\x00", 8)));
    std::unique_ptr<ZMessage> received;
    ASSERT_EQ(server.Receive(received), 0u);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->GetClassID(), 151);
    EXPECT_FALSE(rawloopback::Connect(port).Get() >= 0);  // nothing listens any more
}

// Looks at a connect made in steps until it is no longer under way (the
// answer travels on real loopback sockets); the first failing look's code.
int FinishInSteps(ZNetObjectEthernetTCP& connection)
{
    // A refusal may already be known when the constructor returns; the code then comes from the
    // error list and is the same 2201 a later look would return.
    if (!connection.IsValid()) return LastCode();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (connection.IsConnecting() && std::chrono::steady_clock::now() < deadline) {
        bool connected = false;
        if (const int result = connection.ContinueConnect(connected); result != 0) return result;
        std::this_thread::yield();
    }
    // -1 tells a connect still under way at the deadline from one that ended with a socket error.
    return connection.IsConnecting() ? -1 : 0;
}

TEST(ZNetObjectEthernetTCP, ConnectInStepsEndsConnectedOrWithTheSocketsError)
{
    struct Case {
        const char* name;
        bool listening;
        int result;
        const char* codes;   // nullptr: not looked at
    };
    const Case cases[] = {
        {"Listening", true, 0, nullptr},
        {"Refused", false, 2201, "4031:4202:2201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t port = 0;
        const rawloopback::Fd peer = c.listening ? rawloopback::Listen(port) : rawloopback::ReservePort(port);
        ZNetObjectEthernetTCP connection("127.0.0.1", port, TcpConnectionOptions{.connectInSteps = true});
        EXPECT_EQ(FinishInSteps(connection), c.result);
        if (c.codes != nullptr) {
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), c.codes);
        }
        EXPECT_EQ(connection.IsValid(), c.listening);
        EXPECT_FALSE(connection.IsConnecting());
    }
}

TEST(ZNetObjectEthernetTCP, AnUnansweredConnectInStepsReturnsAtOnceUntilAbandoned)
{
    // With the queue full the connect gets neither an answer nor a refusal, which keeps it under
    // way for all three looks.
    const loopback::FullListener full = loopback::ListenWithFullQueue();
    ASSERT_TRUE(full.listener);
    ZNetObjectEthernetTCP connection("127.0.0.1", full.port, TcpConnectionOptions{.connectInSteps = true});
    ASSERT_TRUE(connection.IsValid());
    for (int step = 0; step < 3; ++step) {
        // Starts as true so that the check shows ContinueConnect clearing it.
        bool connected = true;
        EXPECT_EQ(connection.ContinueConnect(connected), 0);
        EXPECT_FALSE(connected);
        EXPECT_TRUE(connection.IsConnecting());
    }
    EXPECT_EQ(connection.AbandonConnect(), 2201);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4210:2201");
    EXPECT_FALSE(connection.IsValid());
    EXPECT_FALSE(connection.IsConnecting());

    // The connect that waits gives up after its own time-out with the same codes.
    ZNetObjectEthernetTCP waiting("127.0.0.1", full.port,
                                  TcpConnectionOptions{.connectSeconds = 0, .connectMicroseconds = 1000});
    EXPECT_FALSE(waiting.IsValid());
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4210:2201");
}

}  // namespace
