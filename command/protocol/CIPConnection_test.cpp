#include "command/protocol/CIPConnection.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/ProtocolErrors.h"
#include "command/protocol/ProtocolRegistration.h"
#include "command/protocol/testsupport/LoopbackHost.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"

namespace {

constexpr uint32_t kAcceptMessage = 1040;
constexpr uint32_t kCloseMessage = 1041;
constexpr uint32_t kConnectMessage = 1042;
constexpr uint32_t kErrorMessage = 1046;

class CIPConnectionTest : public testing::Test {
protected:
    void SetUp() override { RegisterProtocolLibrary(); }

    // Polls until done() holds; the notifications posted meanwhile collect.
    bool PollUntil(const std::function<bool()>& done)
    {
        return StepUntil([this] { BestEffort(connection.Poll(&posted)); }, done);
    }

    // Connects as client to a loopback host, which it returns, and posts
    // error messages; the host is closed when that failed.
    LoopbackSocket ConnectClient()
    {
        const int port = listener.Bind(true);
        if (port == 0 || connection.ConnectToServer(port, "127.0.0.1") != 0) return LoopbackSocket();
        connection.SetNotification(kNotifyError, kErrorMessage);
        LoopbackSocket host = listener.Accept();
        if (!PollUntil([&] { return connection.IsConnected(); })) return LoopbackSocket();
        return host;
    }

    ManualClock clock;
    CIPConnection connection{clock.Clock()};
    std::vector<CIPNotification> posted;
    LoopbackSocket listener;
};

TEST_F(CIPConnectionTest, ServerListensAgainAfterItsHostWentAway)
{
    ASSERT_EQ(connection.ListenOnPort(0), 0);
    connection.SetNotification(kNotifyAccept, kAcceptMessage);
    connection.SetNotification(kNotifyClose, kCloseMessage);
    const int port = connection.GetLocalPort();
    ASSERT_NE(port, 0);

    LoopbackSocket first;
    ASSERT_TRUE(first.Connect(port));
    ASSERT_TRUE(PollUntil([&] { return connection.IsConnected(); }));
    EXPECT_EQ(connection.GetMode(), CIPConnection::kModeServing);
    // A second host waits in the backlog while the first is served.
    LoopbackSocket second;
    ASSERT_TRUE(second.Connect(port));
    ASSERT_TRUE(second.Send("from second"));

    ASSERT_TRUE(first.Send("ping"));
    ASSERT_TRUE(PollUntil([&] { return connection.HasReceivedData(); }));
    std::string text;
    EXPECT_EQ(connection.ReceiveString(text), 4u);
    EXPECT_EQ(text, "ping");
    ASSERT_TRUE(connection.Write("pong"));
    EXPECT_EQ(first.ReceiveAtLeast(4), "pong");

    // The first host goes: the close and the next accept may come in one poll.
    first.Close();
    ASSERT_TRUE(PollUntil([&] { return posted.size() == 3; }));
    EXPECT_TRUE(connection.IsConnected());
    ASSERT_TRUE(PollUntil([&] { return connection.HasReceivedData(); }));
    EXPECT_EQ(connection.ReceiveString(text), 11u);
    EXPECT_EQ(text, "from second");
    ASSERT_TRUE(connection.Write("to second"));
    EXPECT_EQ(second.ReceiveAtLeast(9), "to second");
    EXPECT_EQ(connection.GetLocalPort(), port);

    const std::vector<uint32_t> expected = {kAcceptMessage, kCloseMessage, kAcceptMessage};
    std::vector<uint32_t> messages;
    for (const CIPNotification& notification : posted) messages.push_back(notification.message);
    EXPECT_EQ(messages, expected);
}

TEST_F(CIPConnectionTest, ClientConnectsAndCarriesBytesBothWays)
{
    LoopbackSocket listener;
    const int port = listener.Bind(true);
    ASSERT_NE(port, 0);
    ASSERT_EQ(connection.ConnectToServer(port, "127.0.0.1"), 0);
    connection.SetNotification(kNotifyConnect, kConnectMessage);
    LoopbackSocket host = listener.Accept();
    ASSERT_TRUE(host.IsOpen());
    ASSERT_TRUE(PollUntil([&] { return connection.IsConnected(); }));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, kNotifyConnect);

    ASSERT_TRUE(connection.Write(std::string("\x02" "A\0B\r\n", 6)));
    EXPECT_EQ(host.ReceiveAtLeast(6), std::string("\x02" "A\0B\r\n", 6));
    ASSERT_TRUE(host.Send("go"));
    std::string received;
    ASSERT_TRUE(PollUntil([&] { return connection.HasReceivedData(); }));
    ASSERT_TRUE(connection.ReadAvailable(received, 100));
    EXPECT_EQ(received, "go");
}

TEST_F(CIPConnectionTest, RefusedConnectionIsAnErrorMessageOrAnException)
{
    LoopbackSocket bound;  // bound but not listening: a connect is refused
    const int port = bound.Bind(false);
    ASSERT_NE(port, 0);
    const std::string text = "Could not connect to server 127.0.0.1 at port " + std::to_string(port);
    for (const bool asMessage : {true, false}) {
        SCOPED_TRACE(asMessage);
        CIPConnection client;
        posted.clear();
        int status = client.ConnectToServer(port, "127.0.0.1");
        if (asMessage) client.SetNotification(kNotifyError, kErrorMessage);
        if (status == 0) {
            ASSERT_TRUE(StepUntil([&] { status = client.Poll(&posted); },
                                  [&] { return status != 0 || !posted.empty(); }));
        }
        CIPConnectionException exception;
        if (asMessage) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].kind, kNotifyError);
            EXPECT_EQ(client.GetLastErrorText(), text);
            EXPECT_FALSE(client.TakeException(exception));
        } else {
            EXPECT_EQ(status, CIPCONNECTION_SOCKET);
            ASSERT_TRUE(client.TakeException(exception));
            EXPECT_EQ(exception.code, 10061);
            EXPECT_EQ(exception.message, "Socket error 10061 : " + text);
            EXPECT_EQ(exception.GetErrorMessage(), "Connection refused.");
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), CIPCONNECTION_SOCKET);
        }
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST_F(CIPConnectionTest, PacketsAreReadInArrivalOrderAcrossTheMaximum)
{
    ASSERT_EQ(connection.ListenOnPort(0), 0);
    LoopbackSocket host;
    ASSERT_TRUE(host.Connect(connection.GetLocalPort()));
    ASSERT_TRUE(PollUntil([&] { return connection.IsConnected(); }));
    ASSERT_TRUE(host.Send("0123456789"));
    ASSERT_TRUE(PollUntil([&] { return connection.GetReceiveQueuePackets() == 1; }));
    ASSERT_TRUE(host.Send("abcdefghijklmnopqrst"));
    ASSERT_TRUE(PollUntil([&] { return connection.GetReceiveQueuePackets() == 2; }));
    char buffer[15];
    const std::vector<std::string> expected = {"0123456789", "abcdefghijklmno", "pqrst"};
    for (const std::string& piece : expected) {
        const size_t count = connection.ReceiveData(buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, count), piece);
    }
    EXPECT_EQ(connection.ReceiveData(buffer, sizeof buffer), 0u);
}

TEST_F(CIPConnectionTest, DataSentWhileListeningWaitsForAHost)
{
    ASSERT_EQ(connection.ListenOnPort(0), 0);
    connection.SendData("early", -1);
    EXPECT_EQ(connection.GetSendQueueSize(), 1u);
    LoopbackSocket host;
    ASSERT_TRUE(host.Connect(connection.GetLocalPort()));
    ASSERT_TRUE(PollUntil([&] { return connection.GetSendQueueSize() == 0; }));
    EXPECT_EQ(host.ReceiveAtLeast(5), "early");
}

// A server with no host keeps what is sent up to a bound, the first bytes
// first: a script that sends for hours with nobody listening does not fill
// the memory, and the host that comes gets what waited whole.
TEST_F(CIPConnectionTest, DataSentWhileListeningWaitsUpToABound)
{
    ASSERT_EQ(connection.ListenOnPort(0), 0);
    const std::string chunk(64 * 1024, 'x');
    const size_t fits = CIPConnection::kMaxListeningBytes / chunk.size();
    for (size_t i = 0; i < fits + 10; ++i) connection.SendData(chunk.data(), static_cast<int>(chunk.size()));
    EXPECT_EQ(connection.GetSendQueueSize(), fits);
    connection.SendData("late", -1);
    EXPECT_EQ(connection.GetSendQueueSize(), fits);
    CIPConnectionException exception;
    EXPECT_FALSE(connection.TakeException(exception));

    LoopbackSocket host;
    ASSERT_TRUE(host.Connect(connection.GetLocalPort()));
    // The host reads as the queue drains: more waited than the system's
    // buffers hold.
    std::string received;
    ASSERT_TRUE(StepUntil(
        [&] {
            BestEffort(connection.Poll(&posted));
            received += host.ReceiveAvailable();
        },
        [&] { return connection.GetSendQueueSize() == 0; }, std::chrono::minutes(5)));
    const size_t expected = fits * chunk.size();
    received += host.ReceiveAtLeast(expected - std::min(expected, received.size()));
    received += host.ReceiveAvailable();
    EXPECT_EQ(received.size(), expected);
    EXPECT_EQ(received.find_first_not_of('x'), std::string::npos);

    // Once that host has gone, the next waits with room for as much again.
    host = LoopbackSocket();
    ASSERT_TRUE(PollUntil([&] { return !connection.IsConnected(); }));
    connection.SendData(chunk.data(), static_cast<int>(chunk.size()));
    EXPECT_EQ(connection.GetSendQueueSize(), 1u);
}

// Bytes sent while others still wait in the queue go behind them, though
// the socket would take them at once: the host reads them in sending order.
TEST_F(CIPConnectionTest, BytesSentWhileOthersWaitGoBehindThem)
{
    ASSERT_EQ(connection.ListenOnPort(0), 0);
    // Eighty packets wait for a host; the poll that accepts it passes on one
    // packet per round, fewer than eighty.
    std::string expected;
    for (int i = 0; i < 80; ++i) {
        const std::string packet = "<" + std::to_string(i) + ">";
        connection.SendData(packet.data(), static_cast<int>(packet.size()));
        expected += packet;
    }
    LoopbackSocket host;
    ASSERT_TRUE(host.Connect(connection.GetLocalPort()));
    ASSERT_TRUE(PollUntil([&] { return connection.IsConnected(); }));
    ASSERT_GT(connection.GetSendQueueSize(), 0u);
    ASSERT_LT(connection.GetSendQueueSize(), CIPConnection::kMaxSendQueue);
    connection.SendData("tail", -1);
    expected += "tail";
    CIPConnectionException exception;
    EXPECT_FALSE(connection.TakeException(exception));
    ASSERT_TRUE(PollUntil([&] { return connection.GetSendQueueSize() == 0; }));
    EXPECT_EQ(host.ReceiveAtLeast(expected.size()), expected);
}

// The refusal drops the host that does not read: it is told as an error
// message at the next poll (the send runs outside one) or raised. The next
// host gets the packets that waited, each whole, and not the refused one.
TEST_F(CIPConnectionTest, RefusesThe33rdPacketThatMustWait)
{
    const std::string chunk(64 * 1024, 'x');
    for (const bool asMessage : {false, true}) {
        SCOPED_TRACE(asMessage);
        CIPConnection server;
        posted.clear();
        ASSERT_EQ(server.ListenOnPort(0), 0);
        if (asMessage) server.SetNotification(kNotifyError, kErrorMessage);
        LoopbackSocket host;  // never reads
        ASSERT_TRUE(host.Connect(server.GetLocalPort()));
        host.SetReceiveBuffer(4096);
        ASSERT_TRUE(StepUntil([&] { BestEffort(server.Poll(&posted)); }, [&] { return server.IsConnected(); }));
        for (int i = 0; i < 4096 && server.GetSendQueueSize() < CIPConnection::kMaxSendQueue; ++i) {
            server.SendData(chunk.data(), static_cast<int>(chunk.size()));
        }
        ASSERT_EQ(server.GetSendQueueSize(), CIPConnection::kMaxSendQueue);
        CIPConnectionException exception;
        EXPECT_FALSE(server.TakeException(exception));
        server.SendData("one too many", -1);
        EXPECT_FALSE(server.IsConnected());
        if (asMessage) {
            EXPECT_FALSE(server.TakeException(exception));
            EXPECT_EQ(server.Poll(&posted), 0);
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].kind, kNotifyError);
            EXPECT_EQ(posted[0].message, kErrorMessage);
            EXPECT_EQ(posted[0].text, "Operation would block.");
        } else {
            ASSERT_TRUE(server.TakeException(exception));
            EXPECT_EQ(exception.code, kSocketWouldBlock);
            EXPECT_EQ(exception.message, "Socket error 10035 : Operation would block.");
        }

        const size_t waiting = server.GetSendQueueSize();
        LoopbackSocket next;
        ASSERT_TRUE(next.Connect(server.GetLocalPort()));
        ASSERT_TRUE(StepUntil([&] { BestEffort(server.Poll(&posted)); },
                              [&] { return server.GetSendQueueSize() == 0; }));
        const std::string expected(waiting * chunk.size(), 'x');
        std::string received = next.ReceiveAtLeast(expected.size());
        received += next.ReceiveAvailable();
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
    }
}

// A client's host that stays connected and reads nothing has every send
// refused: the first refusal is told; a host that then reads everything and
// falls behind again is not told of again, until minutes have passed
// without a refusal.
TEST_F(CIPConnectionTest, ClientTellsARefusalAgainOnlyAfterAQuietSpell)
{
    // A host with the system's own buffers: a shrunken receive window may
    // open again only after the sender's long probe pauses.
    LoopbackSocket host = ConnectClient();
    ASSERT_TRUE(host.IsOpen());
    const std::string chunk(64 * 1024, 'x');
    size_t sentBytes = 0;
    const auto fillAndRefuse = [&](int refusals) {
        for (int i = 0; i < 4096 && connection.GetSendQueueSize() < CIPConnection::kMaxSendQueue; ++i) {
            connection.SendData(chunk.data(), static_cast<int>(chunk.size()));
            sentBytes += chunk.size();
        }
        ASSERT_EQ(connection.GetSendQueueSize(), CIPConnection::kMaxSendQueue);
        for (int i = 0; i < refusals; ++i) connection.SendData("refused", -1);
        BestEffort(connection.Poll(&posted));
    };
    ASSERT_NO_FATAL_FAILURE(fillAndRefuse(5));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "Operation would block.");
    EXPECT_TRUE(connection.IsConnected());

    // The host reads everything, twice, a few seconds apart: the queue
    // drains, and fills again.
    size_t received = 0;
    const auto catchUp = [&] {
        ASSERT_TRUE(StepUntil(
            [&] {
                received += host.ReceiveAvailable().size();
                BestEffort(connection.Poll(&posted));
            },
            [&] { return received == sentBytes; }))
            << received << " of " << sentBytes << ", waiting " << connection.GetSendQueueSize() << " posted "
            << posted.size();
    };
    for (int burst = 0; burst < 2; ++burst) {
        ASSERT_NO_FATAL_FAILURE(catchUp());
        clock.Advance(std::chrono::seconds(6));
        ASSERT_NO_FATAL_FAILURE(fillAndRefuse(3));
        ASSERT_EQ(posted.size(), 1u);
    }
    // Minutes without a refusal.
    ASSERT_NO_FATAL_FAILURE(catchUp());
    clock.Advance(RepeatedFailureGate::kQuietSpell);
    ASSERT_NO_FATAL_FAILURE(fillAndRefuse(3));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].text, "Operation would block.");
    EXPECT_TRUE(connection.IsConnected());
}

// Vorn's log gets the first refused send at once and, when a send is taken
// again (behind packets still waiting, or sent at once after a catch-up),
// that the refusals stopped, with how many came since.
TEST_F(CIPConnectionTest, LogsTheRefusedSendsAndTheSendTakenAfterThem)
{
    for (const bool caughtUp : {false, true}) {
        SCOPED_TRACE(caughtUp ? "the queue emptied" : "packets still wait");
        CIPConnection client(clock.Clock());
        std::vector<std::string> lines;
        client.SetFailureLog([&](const std::string& line) { lines.push_back(line); });
        const int port = listener.Bind(true);
        ASSERT_EQ(client.ConnectToServer(port, "127.0.0.1"), 0);
        client.SetNotification(kNotifyError, kErrorMessage);
        LoopbackSocket host = listener.Accept();
        ASSERT_TRUE(StepUntil([&] { BestEffort(client.Poll(&posted)); }, [&] { return client.IsConnected(); }));
        const std::string chunk(64 * 1024, 'x');
        size_t sentBytes = 0;
        for (int i = 0; i < 4096 && client.GetSendQueueSize() < CIPConnection::kMaxSendQueue; ++i) {
            client.SendData(chunk.data(), static_cast<int>(chunk.size()));
            sentBytes += chunk.size();
        }
        ASSERT_EQ(client.GetSendQueueSize(), CIPConnection::kMaxSendQueue);
        for (int i = 0; i < 5; ++i) client.SendData("refused", -1);
        const std::string kRefusedLine = "Output protocol, refused TCP sends: 1 since the last line, still failing; "
                                         "the last: Operation would block.\n";
        EXPECT_EQ(lines, std::vector<std::string>{kRefusedLine});
        // The host reads a little (a packet leaves the queue) or everything.
        size_t received = 0;
        ASSERT_TRUE(StepUntil(
            [&] {
                received += host.ReceiveAvailable(caughtUp ? sentBytes : chunk.size()).size();
                BestEffort(client.Poll(&posted));
            },
            [&] {
                return caughtUp ? received == sentBytes : client.GetSendQueueSize() < CIPConnection::kMaxSendQueue;
            }));
        EXPECT_EQ(client.GetSendQueueSize() == 0, caughtUp);
        EXPECT_EQ(lines, std::vector<std::string>{kRefusedLine});
        client.SendData("taken", -1);
        client.SendData("taken", -1);
        EXPECT_EQ(lines, (std::vector<std::string>{kRefusedLine, "Output protocol, refused TCP sends: 4 since the "
                                                                 "last line, stopped; the last: Operation would "
                                                                 "block.\n"}));
    }
}

// Vorn's log: a failed connect, receive or write is followed by a line that
// it stopped as soon as a connection, a receive or a send works again.
TEST_F(CIPConnectionTest, LogsThatAFailedConnectReceiveOrWriteStopped)
{
    std::vector<std::string> lines;
    const auto keep = [&](const std::string& line) { lines.push_back(line); };
    const auto failed = [](const std::string& what, const std::string& last) {
        return "Output protocol, " + what + ": 1 since the last line, still failing; the last: " + last + "\n";
    };
    const auto stopped = [](const std::string& what) {
        return "Output protocol, " + what + ": 0 since the last line, stopped\n";
    };
    connection.SetFailureLog(keep);
    connection.SetNotification(kNotifyError, kErrorMessage);
    {
        SCOPED_TRACE("connect: refused, then a host that listens");
        LoopbackSocket bound;  // bound but not listening: a connect is refused
        const int refusingPort = bound.Bind(false);
        ASSERT_NE(refusingPort, 0);
        BestEffort(connection.ConnectToServer(refusingPort, "127.0.0.1"));
        ASSERT_TRUE(PollUntil([&] { return !connection.IsOpen(); }));
        LoopbackSocket host = ConnectClient();
        ASSERT_TRUE(host.IsOpen());
        EXPECT_EQ(lines, (std::vector<std::string>{
                             failed("failed TCP connects",
                                    "Could not connect to server 127.0.0.1 at port " + std::to_string(refusingPort)),
                             stopped("failed TCP connects")}));
    }
    {
        SCOPED_TRACE("receive: the host resets, the next host sends");
        lines.clear();
        LoopbackSocket host = ConnectClient();
        ASSERT_TRUE(host.IsOpen());
        const int port = listener.Bind(true);   // where the next host listens
        host.Reset();
        ASSERT_TRUE(PollUntil([&] { return !connection.IsOpen(); }));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("Output protocol, failed TCP receives: 1 since the last line, still failing; "
                                         "the last: An error occurred while trying to receive data from 127.0.0.1 at "))
            << lines[0];
        ASSERT_EQ(connection.ConnectToServer(port, "127.0.0.1"), 0);
        LoopbackSocket next = listener.Accept();
        ASSERT_TRUE(PollUntil([&] { return connection.IsConnected(); }));
        ASSERT_TRUE(next.Send("z"));
        ASSERT_TRUE(PollUntil([&] { return connection.HasReceivedData(); }));
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines.back(), stopped("failed TCP receives"));
    }
    {
        SCOPED_TRACE("write: a served host resets, the next host is written to");
        lines.clear();
        CIPConnection server(clock.Clock());
        server.SetFailureLog(keep);
        server.SetNotification(kNotifyError, kErrorMessage);
        ASSERT_EQ(server.ListenOnPort(0), 0);
        const auto serve = [&](LoopbackSocket& host) {
            return host.Connect(server.GetLocalPort()) &&
                   StepUntil([&] { BestEffort(server.Poll(&posted)); }, [&] { return server.IsConnected(); });
        };
        LoopbackSocket host;
        ASSERT_TRUE(serve(host));
        host.Reset();
        // Only a failed write lets the host go: the server is not polled.
        ASSERT_TRUE(StepUntil([&] { server.SendData("x", -1); }, [&] { return !server.IsConnected(); }));
        EXPECT_EQ(lines, std::vector<std::string>{failed("failed TCP writes", "Connection reset by peer.")});
        LoopbackSocket next;
        ASSERT_TRUE(serve(next));
        server.SendData("y", -1);
        EXPECT_EQ(next.ReceiveAtLeast(1), "y");
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines.back(), stopped("failed TCP writes"));
    }
}

// A second host that does not read, seconds after the first, is the same
// failure going on: not told again (and a server drops it as the first).
TEST_F(CIPConnectionTest, TellsARefusalOnceAcrossConnections)
{
    const std::string chunk(64 * 1024, 'x');
    for (const bool asServer : {true, false}) {
        SCOPED_TRACE(asServer ? "server" : "client");
        CIPConnection peer(clock.Clock());
        peer.SetNotification(kNotifyError, kErrorMessage);
        std::vector<std::string> refusals;
        LoopbackSocket listening;
        const int port = asServer ? (peer.ListenOnPort(0) == 0 ? peer.GetLocalPort() : 0) : listening.Bind(true);
        ASSERT_NE(port, 0);
        for (int hostNumber = 0; hostNumber < 2; ++hostNumber) {
            LoopbackSocket host;   // never reads
            if (asServer) {
                ASSERT_TRUE(host.Connect(port));
            } else {
                ASSERT_EQ(peer.ConnectToServer(port, "127.0.0.1"), 0);
                host = listening.Accept();
            }
            host.SetReceiveBuffer(4096);
            ASSERT_TRUE(StepUntil([&] { BestEffort(peer.Poll(&posted)); }, [&] { return peer.IsConnected(); }));
            for (int i = 0; i < 4096 && peer.GetSendQueueSize() < CIPConnection::kMaxSendQueue; ++i) {
                peer.SendData(chunk.data(), static_cast<int>(chunk.size()));
            }
            ASSERT_EQ(peer.GetSendQueueSize(), CIPConnection::kMaxSendQueue);
            for (int i = 0; i < 3; ++i) peer.SendData("refused", -1);
            BestEffort(peer.Poll(&posted));
            for (const CIPNotification& notification : posted) {
                if (notification.text == "Operation would block.") refusals.push_back(notification.text);
            }
            posted.clear();
            EXPECT_EQ(refusals.size(), 1u);
            EXPECT_EQ(peer.IsConnected(), !asServer);
            clock.Advance(std::chrono::seconds(7));
            if (!asServer) {
                // The host leaves with bytes unread: the client's connection ends.
                host.Reset();
                ASSERT_TRUE(StepUntil([&] { BestEffort(peer.Poll(&posted)); }, [&] { return !peer.IsOpen(); }));
                posted.clear();
            }
        }
    }
}

// A host waits in the backlog while no descriptor is left: the accept fails
// on every poll, and the user is told once, not once per poll, nor once per
// host served between failures; again only after minutes without one.
TEST_F(CIPConnectionTest, ServerTellsAFailingAcceptOnceUntilAQuietSpell)
{
    ASSERT_EQ(connection.ListenOnPort(0), 0);
    connection.SetNotification(kNotifyError, kErrorMessage);
    std::vector<std::string> lines;
    connection.SetFailureLog([&](const std::string& line) { lines.push_back(line); });
    for (size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The third round comes minutes after the second.
        const size_t told = round < 3 ? 1 : 2;
        clock.Advance(round < 3 ? std::chrono::seconds(10) : RepeatedFailureGate::kQuietSpell);
        LoopbackSocket host;
        ASSERT_TRUE(host.Connect(connection.GetLocalPort()));
        // The lowest free descriptor is the limit: the next one cannot be had.
        const int lowestFree = ::dup(0);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        rlimit previous{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
        rlimit lowered = previous;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (int i = 0; i < 20; ++i) BestEffort(connection.Poll(&posted));
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &previous), 0);
        ASSERT_EQ(posted.size(), told);
        EXPECT_EQ(posted.back().text, "Too many open files.");
        EXPECT_FALSE(connection.IsConnected());
        // Descriptors again: the host is served, then leaves.
        ASSERT_TRUE(PollUntil([&] { return connection.IsConnected(); }));
        host.Close();
        ASSERT_TRUE(PollUntil([&] { return !connection.IsConnected(); }));
        EXPECT_EQ(posted.size(), told);
        if (round == 1) {
            // Vorn's log: the first failed accept, and that they stopped
            // when the host was accepted.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], "Output protocol, failed TCP accepts: 1 since the last line, still failing; the "
                                "last: Too many open files.\n");
            EXPECT_TRUE(lines[1].starts_with("Output protocol, failed TCP accepts: ")) << lines[1];
            EXPECT_NE(lines[1].find(" since the last line, stopped"), std::string::npos) << lines[1];
        }
    }
}

// A host that resets the connection ends it for a client: the failure is
// told once, and the sends after it find no connection instead of failing
// on the dead socket one by one.
TEST_F(CIPConnectionTest, ClientClosesAConnectionItsHostReset)
{
    LoopbackSocket host = ConnectClient();
    ASSERT_TRUE(host.IsOpen());
    host.Reset();
    // A send may still go out before the reset arrives; the first that fails
    // ends the connection.
    ASSERT_TRUE(StepUntil([&] { connection.SendData("x", -1); }, [&] { return !connection.IsConnected(); }));
    for (int i = 0; i < 10; ++i) connection.SendData("x", -1);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.Poll(&posted), 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, kNotifyError);
    EXPECT_EQ(posted[0].text, "Connection reset by peer.");
}

// A client that connects again and again to a host that refuses, or whose
// host resets each connection it writes to, tells each kind of failure once,
// and again only after minutes without it.
TEST_F(CIPConnectionTest, ClientTellsARepeatedConnectOrWriteFailureOnceUntilAQuietSpell)
{
    LoopbackSocket bound;  // bound but not listening: a connect is refused
    const int refusingPort = bound.Bind(false);
    ASSERT_NE(refusingPort, 0);
    connection.SetNotification(kNotifyError, kErrorMessage);
    const auto texts = [&] {
        std::vector<std::string> all;
        for (const CIPNotification& notification : posted) all.push_back(notification.text);
        return all;
    };
    const std::string refused = "Could not connect to server 127.0.0.1 at port " + std::to_string(refusingPort);
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // The last attempt comes minutes after the one before.
        clock.Advance(attempt < 3 ? std::chrono::seconds(7) : RepeatedFailureGate::kQuietSpell);
        BestEffort(connection.ConnectToServer(refusingPort, "127.0.0.1"));
        ASSERT_TRUE(PollUntil([&] { return !connection.IsOpen(); }));
        EXPECT_EQ(texts(), std::vector<std::string>(attempt < 3 ? 1 : 2, refused));
    }
    posted.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        clock.Advance(attempt < 3 ? std::chrono::seconds(7) : RepeatedFailureGate::kQuietSpell);
        LoopbackSocket host = ConnectClient();
        ASSERT_TRUE(host.IsOpen());
        host.Reset();
        ASSERT_TRUE(StepUntil([&] { connection.SendData("x", -1); }, [&] { return !connection.IsConnected(); }));
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_EQ(connection.Poll(&posted), 0);
        EXPECT_EQ(texts(), std::vector<std::string>(attempt < 3 ? 1 : 2, "Connection reset by peer."));
    }
}

TEST(CIPConnectionException, TextsForCodesWithAndWithoutADescription)
{
    const struct {
        int code;
        const char* text;
        const char* message;
    } kCases[] = {
        {10061, "", "Socket error 10061 : Connection refused."},
        {10048, "", "Socket error 10048 : The specified address is already in use."},
        {12345, "", "Socket error 12345 : Unknown error in TCP communication"},
        {10054, "host gone", "Socket error 10054 : host gone"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CIPConnectionException(c.code, c.text).message, c.message);
    }
}

}  // namespace
