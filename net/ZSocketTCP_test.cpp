/*
 * Runs TCP sockets against each other over loopback and pins down what callers see: return codes,
 * recorded error lists and whether a socket stays open. Tests that need traffic build a
 * ConnectedPair, while the others drive a lone socket through refusals and time-outs. Error lists
 * read from the cause outwards, so "4031:4202" is cause 4031 under 4202. Listeners ask for port 0
 * and read the real one back, which keeps parallel runs from colliding.
 */
#include "net/ZSocketTCP.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "net/testsupport/TestTransports.h"

namespace {

// A listening socket on a free loopback port and one accepted connection.
struct ConnectedPair {
    ZSocketTCP server;
    ZSocketTCP client;
    std::unique_ptr<ZSocketTCP> accepted;

    // The system completes a connect as soon as the listener has queue room, so one thread can
    // connect first and accept afterwards. The checks are EXPECT because ASSERT returns from its
    // function and cannot be used in a constructor.
    ConnectedPair()
    {
        EXPECT_EQ(server.OpenServerSocket(0, 5), 0u);
        EXPECT_EQ(client.OpenClientSocket("127.0.0.1", server.GetLocalPort(), 2, 0), 0u);
        EXPECT_EQ(server.AcceptConnection(accepted, 2, 0), 0u);
        EXPECT_NE(accepted, nullptr);
    }
};

TEST(ZSocketTCP, AcceptWithNobodyWaitingReturnsNothing)
{
    ZSocketTCP server;
    ASSERT_EQ(server.OpenServerSocket(0, 5), 0u);
    // The planted error shows that an empty accept records nothing, since anything recorded would
    // change the list from "77".
    GetThreadErrorHandler()->SetRootError(77, "untouched");
    // Starts non-null so that the null afterwards must come from AcceptConnection.
    std::unique_ptr<ZSocketTCP> connection = std::make_unique<ZSocketTCP>();
    EXPECT_EQ(server.AcceptConnection(connection, 0, 0), 0u);
    EXPECT_EQ(connection, nullptr);
    EXPECT_EQ(ErrorCodeList(), "77");
}

TEST(ZSocketTCP, CarriesBytesBothWays)
{
    ConnectedPair pair;
    int sent = 0;
    ASSERT_EQ(pair.client.Send("ping", 4, sent), 0u);
    EXPECT_EQ(sent, 4);
    bool waiting = false;
    ASSERT_EQ(pair.accepted->WaitForIncomingData(waiting, 2, 0), 0u);
    EXPECT_TRUE(waiting);
    char buffer[16] = {};
    int received = 0;
    ASSERT_EQ(pair.accepted->Receive(buffer, sizeof buffer, received), 0u);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "ping");
    // An empty send succeeds with a count of 0 and must not look like a lost connection.
    EXPECT_EQ(pair.client.Send("", 0, sent), 0u);
    EXPECT_EQ(sent, 0);
}

TEST(ZSocketTCP, SecondOpenKeepsTheConnection)
{
    ConnectedPair pair;
    EXPECT_EQ(pair.client.OpenClientSocket("127.0.0.1", pair.server.GetLocalPort(), 1, 0),
              ZSOCKETTCP_OPENCLIENTSOCKET_ALREADYOPEN);
    // The send proves that the refused second open left the first connection working.
    int sent = 0;
    EXPECT_EQ(pair.client.Send("x", 1, sent), 0u);
    EXPECT_EQ(sent, 1);
}

TEST(ZSocketTCP, RefusedConnectionFailsAtOnce)
{
    // The probe binds a port the system picked and gives it up at the end of the block, so nobody
    // listens there when the client connects.
    uint16_t freePort = 0;
    {
        ZSocketTCP probe;
        ASSERT_EQ(probe.OpenServerSocket(0, 1), 0u);
        freePort = probe.GetLocalPort();
    }
    ZSocketTCP client;
    // A long time-out: a refusal must not wait for it.
    EXPECT_EQ(client.OpenClientSocket("127.0.0.1", freePort, 60, 0), ZSOCKETTCP_OPENCLIENTSOCKET);
    EXPECT_EQ(ErrorCodeList(), "4031:4202");
    EXPECT_TRUE(client.IsClosed());
}

TEST(ZSocketTCP, BadAddressTextIsRefusedNotBroadcast)
{
    for (const char* address : {"255.255.255.256", "localhost", "", "1.2.3"}) {
        SCOPED_TRACE(address);
        ZSocketTCP client;
        EXPECT_EQ(client.OpenClientSocket(address, 9, 0, 1000), ZSOCKETTCP_OPENCLIENTSOCKET);
        EXPECT_EQ(ErrorCodeList(), "4004:4202");
        EXPECT_TRUE(client.IsClosed());
    }
}

TEST(ZSocketTCP, OneClientServerTimesOutThenStartsAfresh)
{
    ZSocketTCP server;
    // The three calls depend on their order: the time-out leaves the socket open, the second call
    // therefore fails and closes it, and the third can time out like the first.
    EXPECT_EQ(server.OpenServerSocketAndConnect(0, 0, 1000), ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT_TIMEOUT);
    EXPECT_FALSE(server.IsClosed());
    EXPECT_EQ(server.OpenServerSocketAndConnect(0, 0, 1000), ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT);
    EXPECT_EQ(ErrorCodeList(), "4205:4200");
    EXPECT_TRUE(server.IsClosed());
    EXPECT_EQ(server.OpenServerSocketAndConnect(0, 0, 1000), ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT_TIMEOUT);
}

TEST(ZSocketTCP, OrderlyCloseReadsAsZeroBytes)
{
    ConnectedPair pair;
    pair.client.Close();
    bool waiting = false;
    ASSERT_EQ(pair.accepted->WaitForIncomingData(waiting, 2, 0), 0u);
    EXPECT_TRUE(waiting);
    char buffer[4];
    // Starts at -1 so that the 0 is known to come from Receive. End of stream counts as waiting
    // data, then reads as success with no bytes.
    int received = -1;
    EXPECT_EQ(pair.accepted->Receive(buffer, sizeof buffer, received), 0u);
    EXPECT_EQ(received, 0);
}

TEST(ZSocketTCP, FullSendBufferWouldBlockWithoutAnError)
{
    ConnectedPair pair;   // the client is non-blocking after its connect
    const std::vector<char> chunk(65536, 'x');
    GetThreadErrorHandler()->SetRootError(77, "untouched");
    int result = 0;
    int sent = 1;
    // Nobody reads from the accepted side, so the buffers fill and a send must fail. The limit of
    // 10000 chunks, about 655 MB, only keeps the loop finite.
    for (int i = 0; i < 10000 && result == 0; ++i) result = pair.client.Send(chunk.data(), static_cast<int>(chunk.size()), sent);
    EXPECT_EQ(result, Z740_EWOULDBLOCK);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(ErrorCodeList(), "77");
    EXPECT_FALSE(pair.client.IsClosed());
}

TEST(ZSocketTCP, ListeningOnATakenPortFails)
{
    ZSocketTCP first;
    ASSERT_EQ(first.OpenServerSocket(0, 1), 0u);
    ZSocketTCP second;
    EXPECT_EQ(second.OpenServerSocket(first.GetLocalPort(), 1), ZSOCKETTCP_OPENSERVERSOCKET);
    EXPECT_EQ(ErrorCodeList(), "4018:4204");
    EXPECT_TRUE(second.IsClosed());
    // The first socket still listens, so a further open on it is refused even with port 0.
    EXPECT_EQ(first.OpenServerSocket(0, 1), ZSOCKETTCP_OPENSERVERSOCKET_ALREADYOPEN);
}

TEST(ZSocketTCP, PeerResetMarksTheConnectionLost)
{
    ConnectedPair pair;
    // Must come before Close: it makes the close reset the connection, so the peer reads an error
    // instead of the zero bytes of an orderly end.
    ASSERT_EQ(pair.client.SetAbortiveShutdown(0), 0u);
    pair.client.Close();
    bool waiting = false;
    ASSERT_EQ(pair.accepted->WaitForIncomingData(waiting, 2, 0), 0u);
    char buffer[4];
    int received = 0;
    EXPECT_EQ(pair.accepted->Receive(buffer, sizeof buffer, received), ZSOCKETTCP_RECEIVE);
    EXPECT_EQ(ErrorCodeList(), "4024:4208");
    EXPECT_TRUE(pair.accepted->IsClosed());
}

}  // namespace
