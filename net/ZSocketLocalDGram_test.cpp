/*
 * Exercises both datagram classes over real local sockets, checking the returned codes, the bytes
 * and paths that arrive, and the recorded error chain. In the chains expected here the platform's
 * code comes first and the method's code after it, as in "4010:4603".
 */
#include "net/ZSocketLocalDGram.h"

#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "net/testsupport/TestTransports.h"

namespace {

TEST(ZSocketLocalDGram, SendsToAPathAndNamesTheSender)
{
    TempFolder folder;
    ZSocketLocalDGram receiver;
    ZSocketLocalDGram sender;
    EXPECT_TRUE(receiver.IsClosed());
    ASSERT_EQ(receiver.Open(folder.Path() + "/rx"), 0u);
    ASSERT_EQ(sender.Open(folder.Path() + "/tx"), 0u);
    // The refused call must leave the first socket working, which the unchanged path and the
    // exchange below confirm.
    EXPECT_EQ(receiver.Open(folder.Path() + "/again"), ZSOCKETLOCALDGRAM_OPEN_ALREADYOPEN);
    EXPECT_EQ(receiver.GetPath(), folder.Path() + "/rx");

    int sent = 0;
    ASSERT_EQ(sender.Send("datagram", 8, folder.Path() + "/rx", sent), 0u);
    EXPECT_EQ(sent, 8);
    char buffer[16];
    std::string from;
    int received = 0;
    ASSERT_EQ(receiver.Receive(buffer, sizeof buffer, from, received), 0u);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "datagram");
    EXPECT_EQ(from, folder.Path() + "/tx");

    receiver.Close();
    // Close has to remove the file as well as the descriptor; the send that follows then finds
    // nothing at the path.
    EXPECT_NE(::access((folder.Path() + "/rx").c_str(), F_OK), 0);
    EXPECT_EQ(sender.Send("late", 4, folder.Path() + "/rx", sent), ZSOCKETLOCALDGRAM_SEND);
    // The 4501 from the refused Open is no longer listed: the chain holds the latest failure
    // alone.
    EXPECT_EQ(ErrorCodeList(), "4054:4503");
}

TEST(ZSocketLocalDGram, RefusesAPathThatDoesNotFit)
{
    ZSocketLocalDGram socket;
    // 205 characters, well above what sun_path holds, so Open fails before it creates a socket.
    EXPECT_EQ(socket.Open("/tmp/" + std::string(200, 'p')), ZSOCKETLOCALDGRAM_OPEN);
    EXPECT_EQ(ErrorCodeList(), "4032:4500");
    EXPECT_TRUE(socket.IsClosed());
}

TEST(ZSocketLocalDGram, DropsADatagramTooLongForTheBuffer)
{
    SocketPair pair(SOCK_DGRAM);
    ZSocketLocalDGramConnected socket;
    EXPECT_EQ(socket.AttachSocket(pair.TakeOwn()), 0u);
    // Four times the size of the 8-byte buffer, followed by a datagram that fits.
    pair.WriteToPeer(std::string(32, 'x'));
    pair.WriteToPeer("ok");
    char buffer[8];
    int received = 0;
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, received), ZSOCKETLOCALDGRAMCONNECTED_RECEIVE);
    EXPECT_EQ(ErrorCodeList(), "4010:4603");
    // Getting "ok" here shows that the long datagram was dropped whole; a kept remainder would
    // have arrived first.
    ASSERT_EQ(socket.Receive(buffer, sizeof buffer, received), 0u);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "ok");
}

TEST(ZSocketLocalDGramConnected, ConnectsToItsPeer)
{
    TempFolder folder;
    ZSocketLocalDGram peer;
    ASSERT_EQ(peer.Open(folder.Path() + "/peer"), 0u);
    ZSocketLocalDGramConnected socket;
    // The peer is already bound, so the first connect can succeed and the one second is merely an
    // upper limit.
    ASSERT_EQ(socket.Open(folder.Path() + "/me", folder.Path() + "/peer", 1, 0), 0u);
    int sent = 0;
    ASSERT_EQ(socket.Send("hundred", 7, sent), 0u);
    EXPECT_EQ(sent, 7);
    char buffer[16];
    std::string from;
    int received = 0;
    ASSERT_EQ(peer.Receive(buffer, sizeof buffer, from, received), 0u);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "hundred");
    // The peer learns this path because the connected socket was bound to it before connecting.
    EXPECT_EQ(from, folder.Path() + "/me");
}

TEST(ZSocketLocalDGramConnected, GivesUpWhenThePeerNeverComes)
{
    TempFolder folder;
    ZSocketLocalDGramConnected socket;
    // The empty path leaves the socket unbound, and 1000 microseconds give a deadline one
    // millisecond away. The missing peer's own error is not recorded, so 4601 stands alone.
    EXPECT_EQ(socket.Open("", folder.Path() + "/nobody", 0, 1000), ZSOCKETLOCALDGRAMCONNECTED_OPEN_TIMEOUT);
    EXPECT_EQ(ErrorCodeList(), "4601");
}

}  // namespace
