/*
 * Checks the handshake messages against recorded frames over a real loopback TCP connection. One
 * end is the framed connection under test, the other a raw socket, so the tests compare or supply
 * exact bytes. Encoding, decoding, malformed input and the class registry each have a test of
 * their own.
 */
#include "net/ZDoubleConnectionMessages.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/testsupport/RawLoopback.h"

namespace {

std::map<std::string, std::string> GoldenFrames()
{
    return rawloopback::LoadFrames(VORN_TESTDATA_DIR "/handshake_frames.txt");
}

// A fresh framed connection (its first frame carries sequence 2) and the raw
// socket at its other end.
struct TcpPair {
    TcpPair()
    {
        uint16_t port = 0;
        rawloopback::Fd listener = rawloopback::Listen(port);
        // Connecting before accepting works on one thread, since the listening socket queues the
        // finished TCP connection until Accept takes it.
        connection = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", port, 1000, 1000, false, false, 2, 0, 1,
                                                             0, 2000, 1000);
        peer = rawloopback::Accept(listener);
    }
    std::unique_ptr<ZNetObjectEthernetTCP> connection;
    rawloopback::Fd peer;
};

// The name is both the key of the expected frame and the label in a failure report.
struct EncodeCase {
    const char* name;
    std::function<std::unique_ptr<ZMessage>()> make;
};

TEST(ZDoubleConnectionMessages, EncodeAsTheGoldenFrames)
{
    const auto golden = GoldenFrames();
    // The refusal text is written as two literals because the d of "down" is a hex digit and would
    // otherwise join the \xA7 escape.
    const EncodeCase cases[] = {
        {"manifest",
         [] {
             return std::make_unique<ZMessageConnector2Acceptor_manifest>(2, 1001, "VTP", "<ClientIdentity/>");
         }},
        {"accept", [] { return std::make_unique<ZMessageAcceptor2Connector_accept>("", "OK", 0x1234, 7); }},
        {"refusal",
         [] { return std::make_unique<ZMessageAcceptor2Connector_accept>("93303\xA7" "down", "", 1, 0); }},
        {"token", [] { return std::make_unique<ZMessageConnector2Acceptor_token>(0xBEEF); }},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked first because at() throws on a missing key.
        ASSERT_EQ(golden.count(c.name), 1u);
        const std::string& expected = golden.at(c.name);
        // Each case needs its own pair: the connection is closed at the end of the pass, and the
        // expected bytes hold the sequence number of a first frame.
        TcpPair pair;
        ASSERT_TRUE(pair.connection->IsValid());
        std::unique_ptr<ZMessage> message = c.make();
        // The 8 is the frame header. The manifest, for instance, has 14 fixed bytes and texts of 3
        // and 17, so 34 bytes of payload and a frame of 42.
        EXPECT_EQ(message->GetEncodedSize() + 8, expected.size());
        ASSERT_EQ(pair.connection->Send(*message), 0u);
        // Closing ends the stream, so that asking for one byte more than the
        // frame shows that nothing follows it without waiting for it.
        pair.connection.reset();
        EXPECT_EQ(rawloopback::ReceiveBytes(pair.peer, expected.size() + 1), expected);
    }
}

TEST(ZDoubleConnectionMessages, DecodeTheGoldenFrames)
{
    const auto golden = GoldenFrames();
    TcpPair pair;
    ASSERT_TRUE(pair.connection->IsValid());
    // The three frames go out back to back, so each Receive must stop exactly at the end of its
    // own frame.
    ASSERT_TRUE(rawloopback::SendAll(pair.peer, golden.at("manifest") + golden.at("accept") + golden.at("token")));

    std::unique_ptr<ZMessage> received;
    ASSERT_EQ(pair.connection->Receive(received), 0u);
    auto* manifest = dynamic_cast<ZMessageConnector2Acceptor_manifest*>(received.get());
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetMetaprotocolVersion(), 2u);
    EXPECT_EQ(manifest->GetProtocolNumber(), 1001u);
    EXPECT_EQ(manifest->GetProtocolText(), "VTP");
    EXPECT_EQ(manifest->GetClientText(), "<ClientIdentity/>");

    // The typed pointer of the previous step dangles from here on, since it pointed at the object
    // that received owned.
    received.reset();
    ASSERT_EQ(pair.connection->Receive(received), 0u);
    auto* accept = dynamic_cast<ZMessageAcceptor2Connector_accept*>(received.get());
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->GetErrorText(), "");
    EXPECT_EQ(accept->GetReplyText(), "OK");
    EXPECT_EQ(accept->GetToken(), 0x1234);
    EXPECT_EQ(accept->GetReferenceNumber(), 7);

    received.reset();
    ASSERT_EQ(pair.connection->Receive(received), 0u);
    auto* token = dynamic_cast<ZMessageConnector2Acceptor_token*>(received.get());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->GetToken(), 0xBEEF);
}

// Frames from a peer: a spare text that is not empty is kept, a count that
// runs past its frame refuses that frame only.
TEST(ZDoubleConnectionMessages, DecodingStaysInsideTheFrame)
{
    // The length is given explicitly because the literal contains zero bytes, at which
    // construction from a plain C string would stop. It adds up as 8 header bytes, 8 for the two
    // numbers, 6 for three text counts and 2 for "ab". That text stands in a separate literal
    // because a and b are hex digits.
    const std::string withSpare("\x18\x00\x8E\x05\x02\x00\x00\x00"
                                "\x02\x00\x00\x00\x07\x00\x00\x00"
                                "\x00\x00\x00\x00\x02\x00" "ab",
                                24);
    // The count claims 255 bytes where only 8 follow: 8 header bytes, 2 for the count and 8
    // letters make 18.
    const std::string countPastFrame("\x12\x00\x8F\x05\x03\x00\x00\x00"
                                     "\xFF\x00" "abcdefgh",
                                     18);
    TcpPair pair;
    ASSERT_TRUE(pair.connection->IsValid());
    ASSERT_TRUE(rawloopback::SendAll(pair.peer, withSpare + countPastFrame + withSpare));

    std::unique_ptr<ZMessage> received;
    ASSERT_EQ(pair.connection->Receive(received), 0u);
    auto* manifest = dynamic_cast<ZMessageConnector2Acceptor_manifest*>(received.get());
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetProtocolNumber(), 7u);
    // The spare text has no getter, so what can be seen here is that its bytes did not land in the
    // client text.
    EXPECT_EQ(manifest->GetClientText(), "");

    received.reset();
    EXPECT_EQ(pair.connection->Receive(received), 2107u);
    received.reset();
    // This succeeds only if the refused frame was consumed to its end and the connection stayed
    // usable.
    ASSERT_EQ(pair.connection->Receive(received), 0u);
    EXPECT_NE(dynamic_cast<ZMessageConnector2Acceptor_manifest*>(received.get()), nullptr);
}

TEST(ZDoubleConnectionMessages, RegistryKnowsTheirBases)
{
    EXPECT_EQ(ZAnyObject::IsKindOf(1422, 151), 1);
    EXPECT_EQ(ZAnyObject::IsKindOf(1423, 151), 1);
    // The token class is checked against 155 instead of 151, because it derives from
    // ZMessageUnsignedShort and not from ZMessageEmpty.
    EXPECT_EQ(ZAnyObject::IsKindOf(1424, 155), 1);
    for (int id : {1422, 1423, 1424}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 150), 1);
        const std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassID(), id);
    }
}

}  // namespace
