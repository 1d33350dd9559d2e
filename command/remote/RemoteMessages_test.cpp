// The remote-control messages on the wire, both directions: every frame below
// is typed from the protocol's description, never printed by the code.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "command/remote/ZMessageVornClient2VornServer.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "command/remote/testsupport/MemoryConnection.h"
#include "core/testsupport/HexText.h"
#include "core/testsupport/ThreadErrors.h"
#include "net/ZNetObject.h"

namespace {

using remotetest::MemoryConnection;
using testsupport::BytesFromHex;

// A zlib stream of "abc" in one stored block, behind its u32 plain length:
// 18 bytes that a client may send as well as the best compression.
const std::string kStoredAbc = "03 00 00 00 78 01 01 03 00 FC FF 61 62 63 02 4D 01 27";

// The time value 5 (status 1, time stamp 2) and the centroid 1.0 / 0.5 /
// 3 / 4 (status 0, no time stamp) with mask 13.
const std::string kTimeAndCentroidPayload =
    "00 00 00 00 0D 00 02 00 00 00"
    " 04 05 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00"
    " 05 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 E0 3F 03 00 04 00 00 00 00 00 FF FF FF FF";

// Builds the two values whose encoding with mask 13 ends kTimeAndCentroidPayload, in the same
// order: time first, then centroid. The caller owns them.
std::vector<std::unique_ptr<ZValue>> TimeAndCentroid()
{
    std::vector<std::unique_ptr<ZValue>> values;
    auto time = std::make_unique<ZValueTime>();
    time->SetValue(5);
    time->SetStatus(1);
    time->SetTimestamp(2);
    auto centroid = std::make_unique<ZValueCentroid>();
    centroid->SetValue(1.0);
    centroid->quality = 0.5;
    centroid->minIntensity = 3;
    centroid->maxIntensity = 4;
    centroid->SetStatus(0);
    // -1 goes out as FF FF FF FF, the last four bytes of the payload.
    centroid->SetTimestamp(-1);
    values.push_back(std::move(time));
    values.push_back(std::move(centroid));
    return values;
}

// Gives a cycle message the plain pointers it takes. Ownership stays with values, which must
// outlive each use of the result, so callers hold the vector in a local.
std::vector<ZValue*> Borrow(const std::vector<std::unique_ptr<ZValue>>& values)
{
    std::vector<ZValue*> pointers;
    for (const auto& value : values) pointers.push_back(value.get());
    return pointers;
}

// One frame in hex and how to make it. A frame starts with four little-endian u16: whole length,
// message type, sequence number, reference number. QueueStart reads 0A 00 for 10 bytes, 1C 06 for
// type 0x061C, 03 00 for sequence 3, 00 00 for reference 0, then its payload 07 00.
struct FrameCase {
    // Also the suffix of the generated test, so it must be unique in the list and consist of
    // letters, digits and underscores.
    const char* name;
    std::string hex;                                   // the whole frame, sequence number 3
    std::function<std::unique_ptr<ZMessage>()> build;  // null: the frame is only read
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const FrameCase& test, std::ostream* out)
{
    *out << test.name;
}

std::vector<FrameCase> FrameCases()
{
    using Ptr = std::unique_ptr<ZMessage>;
    // Numbers go out low byte first, so 0x0102 in QueueResume is 02 01. A text follows its u16
    // byte count without a terminator: "no" is 02 00 6E 6F. SetSettingsStored has 8 bytes of
    // header, a u16 of 0, the count 12 00 and the 18 bytes of the block, 30 in all, hence 1E 00.
    return {
        {"ClientDisconnect", "08 00 1A 06 03 00 00 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_disconnect()); }},
        {"ClientAcknowledgement", "08 00 1B 06 03 00 05 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_acknowledgement(5)); }},
        {"QueueStart", "0A 00 1C 06 03 00 00 00 07 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_queueStart(7)); }},
        {"QueueTrigger", "0A 00 1D 06 03 00 00 00 08 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_queueTrigger(8)); }},
        {"QueueStop", "0A 00 1E 06 03 00 00 00 09 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_queueStop(9)); }},
        {"QueueResume", "0A 00 1F 06 03 00 00 00 02 01",
         [] { return Ptr(new ZMessageVornClient2VornServer_queueResume(0x0102)); }},
        {"GetSettings", "0A 00 20 06 03 00 00 00 00 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_getSettings()); }},
        {"SetSettingsEmpty", "0C 00 21 06 03 00 00 00 00 00 00 00", nullptr},
        {"SetSettingsStored", "1E 00 21 06 03 00 00 00 00 00 12 00 " + kStoredAbc, nullptr},
        {"Subscribe", "0E 00 22 06 03 00 00 00 02 00 00 00 0D 00",
         [] { return Ptr(new ZMessageVornClient2VornServer_subscribeToOutputChannelGroup(2, 13)); }},
        {"ServerDisconnect", "08 00 06 06 03 00 00 00",
         [] { return Ptr(new ZMessageVornServer2VornClient_disconnect()); }},
        {"ServerAcknowledgement", "08 00 07 06 03 00 04 00",
         [] { return Ptr(new ZMessageVornServer2VornClient_acknowledgement(4)); }},
        {"Error", "0B 00 08 06 03 00 04 00 01 00 45",
         [] { return Ptr(new ZMessageVornServer2VornClient_error("E", 4)); }},
        {"ResultSuccess", "0A 00 09 06 03 00 00 00 07 00",
         [] { return Ptr(new ZMessageVornServer2VornClient_resultSuccess(7, 0)); }},
        {"ResultFailure", "0E 00 0A 06 03 00 00 00 07 00 02 00 6E 6F",
         [] { return Ptr(new ZMessageVornServer2VornClient_resultFailure(7, "no", 0)); }},
        {"EmptyCycle", "12 00 0D 06 03 00 00 00 01 00 00 00 0D 00 00 00 00 00",
         [] { return Ptr(new ZMessageVornServer2VornClient_cycle(1, 13, {}, 0)); }},
        {"TimeAndCentroidCycle", "40 00 0D 06 03 00 00 00 " + kTimeAndCentroidPayload, nullptr},
        {"StateChange", "0A 00 0E 06 03 00 00 00 01 00",
         [] { return Ptr(new ZMessageVornServer2VornClient_stateChange(1, 0)); }},
        {"SpontaneousError", "0B 00 0F 06 03 00 00 00 01 00 45",
         [] { return Ptr(new ZMessageVornServer2VornClient_spontaneousError("E", 0)); }},
        {"SendSettingsStored", "1E 00 10 06 03 00 04 00 00 00 12 00 " + kStoredAbc, nullptr},
        {"ButtonEvent", "0C 00 11 06 03 00 00 00 02 00 00 00",
         [] { return Ptr(new ZMessageVornServer2VornClient_buttonEvent(2, 0)); }},
        {"HardwareConfigChanged", "0E 00 12 06 03 00 00 00 04 00 3C 48 2F 3E",
         [] { return Ptr(new ZMessageVornServer2VornClient_HardwareConfigChanged("<H/>", 0)); }},
    };
}

// The frame the message makes when sent with sequence number 3.
std::string SendWithSequenceThree(ZMessage& message)
{
    // A new connection for each call, with the number preset, keeps bytes 4 and 5 at 03 00, so the
    // whole frame can be compared.
    MemoryConnection connection;
    connection.SetNextSequenceNumber(3);
    EXPECT_EQ(connection.Send(message), 0) << ErrorCodeList();
    return connection.TakeSent();
}

TEST(RemoteMessages, BuiltMessagesSendTheirFrames)
{
    for (const FrameCase& test : FrameCases()) {
        if (!test.build) continue;
        SCOPED_TRACE(test.name);
        const std::unique_ptr<ZMessage> message = test.build();
        EXPECT_EQ(SendWithSequenceThree(*message), BytesFromHex(test.hex));
    }
}

class RemoteFrame : public testing::TestWithParam<FrameCase> {};

// Decodes a frame and encodes the result, which must give the same bytes. For the stored settings
// block this asks that the message sends the compressed block as it came, since compressing "abc"
// anew could give a different stream.
TEST_P(RemoteFrame, ReceivedFrameSendsItselfAgain)
{
    MemoryConnection connection;
    connection.Feed(BytesFromHex(GetParam().hex));
    std::unique_ptr<ZMessage> message;
    ASSERT_EQ(connection.Receive(message), 0) << ErrorCodeList();
    ASSERT_NE(message, nullptr);
    // Checked by itself: sending assigns number 3 anew, so the comparison below would pass even if
    // the received number were lost.
    EXPECT_EQ(message->GetSequenceNumber(), 3);
    EXPECT_EQ(SendWithSequenceThree(*message), BytesFromHex(GetParam().hex));
}

INSTANTIATE_TEST_SUITE_P(EveryMessage, RemoteFrame, testing::ValuesIn(FrameCases()),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Decodes one frame on a connection that ends with this call, so the message must stand without
// it. Callers assert that result is 0 before they dereference the returned pointer.
std::unique_ptr<ZMessage> ReceiveOne(const std::string& hex, int& result)
{
    MemoryConnection connection;
    connection.Feed(BytesFromHex(hex));
    std::unique_ptr<ZMessage> message;
    result = connection.Receive(message);
    return message;
}

TEST(RemoteMessages, ReadsTheFieldsOfTheFrames)
{
    int result = -1;
    auto settings = ReceiveOne("1E 00 21 06 03 00 00 00 00 00 12 00 " + kStoredAbc, result);
    ASSERT_EQ(result, 0);
    // The static_cast relies on type 0x0621 in the frame, for which Receive must make a
    // setSettings message; another class here would be undefined behaviour.
    EXPECT_EQ(static_cast<ZMessageVornClient2VornServer_setSettings&>(*settings).GetSettingsText(), "abc");

    auto empty = ReceiveOne("0C 00 21 06 03 00 00 00 00 00 00 00", result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(static_cast<ZMessageVornClient2VornServer_setSettings&>(*empty).GetSettingsText(), "");

    // The mask is 0 here and 13 in the frame list: a subscription with an empty mask is decoded as
    // well.
    auto subscribe = ReceiveOne("0E 00 22 06 03 00 00 00 02 00 00 00 00 00", result);
    ASSERT_EQ(result, 0);
    const auto& subscription = static_cast<ZMessageVornClient2VornServer_subscribeToOutputChannelGroup&>(*subscribe);
    EXPECT_EQ(subscription.GetOutputChannelGroup(), 2u);
    EXPECT_EQ(subscription.GetFieldMask(), 0);

    auto cycle = ReceiveOne("40 00 0D 06 03 00 00 00 " + kTimeAndCentroidPayload, result);
    ASSERT_EQ(result, 0);
    const auto& block = static_cast<ZMessageVornServer2VornClient_cycle&>(*cycle);
    ASSERT_EQ(block.GetCount(), 2u);
    EXPECT_EQ(static_cast<const ZValueTime*>(block.GetValues()[0])->GetValue(), 5);
    EXPECT_EQ(block.GetValues()[1]->GetQuality(), 0.5);
}

TEST(RemoteMessages, CycleOfTimeAndCentroidIs56Bytes)
{
    const auto values = TimeAndCentroid();
    ZMessageVornServer2VornClient_cycle cycle(0, 13, Borrow(values), 0);
    // The 56 bytes are 10 for group, mask and count, 17 for the time (leading byte 1, value 8,
    // status 4, time stamp 4) and 29 for the centroid (leading byte 1, value 8, quality 8, two
    // intensities of 2, status 4, time stamp 4). The header adds 8 and gives 64, 40 00 in the
    // frame.
    EXPECT_EQ(cycle.GetEncodedSize(), 56u);
    EXPECT_EQ(SendWithSequenceThree(cycle), BytesFromHex("40 00 0D 06 03 00 00 00 " + kTimeAndCentroidPayload));
}

TEST(RemoteMessages, CycleSizeFollowsTheMask)
{
    const auto values = TimeAndCentroid();
    EXPECT_EQ(ZMessageVornServer2VornClient_cycle(0, 13, {}, 0).GetEncodedSize(), 10u);
    // Mask 0 leaves one leading byte for each value, 10 + 2 = 12. Mask 2 gives the same size, as
    // its bit adds nothing to a time or a centroid.
    EXPECT_EQ(ZMessageVornServer2VornClient_cycle(0, 0, Borrow(values), 0).GetEncodedSize(), 12u);
    EXPECT_EQ(ZMessageVornServer2VornClient_cycle(0, 2, Borrow(values), 0).GetEncodedSize(), 12u);
}

TEST(RemoteMessages, PointTravelsDividedByItsW)
{
    ZValue3D point;
    // (2, 4, 6) divided by w = 2 is (1, 2, 3), sent as three doubles. The payload is 10 + 1 + 24 =
    // 35 bytes and the frame 43, hence 2B 00.
    point.SetValue(Vector(2, 4, 6, 2));
    ZMessageVornServer2VornClient_cycle cycle(1, 1, {&point}, 0);
    EXPECT_EQ(SendWithSequenceThree(cycle),
              BytesFromHex("2B 00 0D 06 03 00 00 00 01 00 00 00 01 00 01 00 00 00 02"
                           " 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 40"));
}

TEST(RemoteMessages, SettingsTravelCompressedAndComeBack)
{
    const std::string text = "<ZArchiveXML version=\"2.0\"><Settings/></ZArchiveXML>";
    ZMessageVornServer2VornClient_sendSettings sent(text, 4);
    ASSERT_EQ(sent.GetCompressionStatus(), 0);
    int result = -1;
    std::string frame = SendWithSequenceThree(sent);
    // The u16 in front of the block is always 0.
    EXPECT_EQ(frame.substr(8, 2), std::string(2, '\0'));
    // The compressed bytes are not compared, as they depend on the compressor; the frame is
    // decoded again and the text compared.
    MemoryConnection connection;
    connection.Feed(frame);
    std::unique_ptr<ZMessage> received;
    result = connection.Receive(received);
    ASSERT_EQ(result, 0) << ErrorCodeList();
    EXPECT_EQ(static_cast<ZMessageVornServer2VornClient_sendSettings&>(*received).GetSettingsText(), text);
    EXPECT_EQ(received->GetReferenceNumber(), 4);
}

// Frames a client may send that must be refused, each with the error the
// connection reports; none may crash or allocate what it states.
struct RefusedCase {
    const char* name;
    std::string hex;
    std::vector<int> codes;   // the error tree, root first
    bool answered;            // the client gets an error reply
};

void PrintTo(const RefusedCase& test, std::ostream* out)
{
    *out << test.name;
}

std::vector<RefusedCase> RefusedCases()
{
    // A lone 2107 stands for lengths or counts that do not fit the frame; with 2105 a more
    // specific error is the root. CycleCountBeyondTheFrame states 4294967295 values with one byte
    // behind the count, SettingsCountBeyondTheFrame 255 bytes with two present. SettingsDamaged
    // ends in 28 where the good block has 27, and the last case has one byte where the plain
    // length takes four.
    return {
        // queueStart with one byte of its u16.
        {"TruncatedRequest", "09 00 1C 06 03 00 00 00 07", {2107}, false},
        // queueStart with a byte after its u16.
        {"OversizedRequest", "0B 00 1C 06 03 00 00 00 07 00 00", {2107}, false},
        // A length above what the connection takes at all.
        {"LengthAboveTheConnection", "FF FF 1C 06 03 00 00 00 07 00", {2107}, false},
        // A count of values that the frame cannot hold.
        {"CycleCountBeyondTheFrame", "13 00 0D 06 03 00 00 00 00 00 00 00 0D 00 FF FF FF FF 04", {2107}, false},
        // A setSettings count that runs past the frame.
        {"SettingsCountBeyondTheFrame", "0E 00 21 06 03 00 00 00 00 00 FF 00 78 01", {2107}, false},
        {"GroupThree", "0E 00 22 06 03 00 00 00 03 00 00 00 0D 00", {157004, 2105}, false},
        // A stated plain length of 16 MiB + 1.
        {"SettingsStatedTooLong", "10 00 21 06 03 00 00 00 00 00 04 00 01 00 00 01", {156904, 2105}, true},
        // The stored block with a wrong check sum.
        {"SettingsDamaged",
         "1E 00 21 06 03 00 00 00 00 00 12 00 03 00 00 00 78 01 01 03 00 FC FF 61 62 63 02 4D 01 28",
         {1100206, 2105}, true},
        {"SettingsBlockShorterThanItsLength", "0D 00 21 06 03 00 00 00 00 00 01 00 03", {1100206, 2105}, true},
    };
}

class RemoteRefusedFrame : public testing::TestWithParam<RefusedCase> {};

TEST_P(RemoteRefusedFrame, IsRefusedWithAClearError)
{
    remotetest::FakeConnectionServer server;
    server.command->Feed(BytesFromHex(GetParam().hex));
    std::unique_ptr<ZMessage> message;
    const int result = server.command->Receive(message);
    // Receive returns the last code of the tree, not the root: 2105 where 1100206 is the cause.
    EXPECT_EQ(result, GetParam().codes.back());
    EXPECT_EQ(ErrorCodeSequence(), GetParam().codes);
    std::string reply;
    // Receive may fail and still hand out a message, and the reply refers to that message's
    // sequence number; without one there is nothing to answer.
    if (message != nullptr) {
        EXPECT_EQ(AnswerUndecodedRequest(*message, &server), 0);
        reply = server.command->TakeSent();
    }
    // The reply is empty in two ways: no message came out, or answering it sent nothing.
    if (!GetParam().answered) {
        EXPECT_EQ(reply, "");
        return;
    }
    // error (1544), reference 3: the request's sequence number; the text
    // starts with the root of the tree.
    const std::string root = std::to_string(GetParam().codes.front()) + "\xA7";
    // Ten bytes lie before the text, 8 of header and 2 of text length. ASSERT keeps the substr
    // calls below within the string, since a start beyond its end throws.
    ASSERT_GT(reply.size(), 10 + root.size());
    EXPECT_EQ(reply.substr(2, 2), BytesFromHex("08 06"));
    EXPECT_EQ(reply.substr(6, 2), BytesFromHex("03 00"));
    EXPECT_EQ(reply.substr(10, root.size()), root);
}

INSTANTIATE_TEST_SUITE_P(ClientFaults, RemoteRefusedFrame, testing::ValuesIn(RefusedCases()),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
