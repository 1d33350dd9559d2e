/*
 * Checks the service's messages from both ends: as bytes and as calls into the client. The byte
 * tests write a payload by hand, decode it, compare fields, sizes and error codes, and in many
 * cases encode it again to get the same bytes. The PyloDispatch tests let a message react on a
 * real connection client whose owner records what reaches it and can be told to refuse. Failures
 * are read from the thread's error handler, which is shared by the tests and not part of the
 * fixture, so a list is compared directly after the call that filled it.
 */
#include "link/ZMessagePyloServer2PyloClient.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/ZValue.h"
#include "archive/ZValueEncoding.h"
#include "core/ZErrorHandler.h"
#include "link/ZCoreEvent.h"
#include "link/ZPyloConnectionClient.h"
#include "link/testsupport/RecordingOwner.h"
#include "link/testsupport/WireBytes.h"
#include "net/ZCodec.h"
#include "sim/ControllerServiceMessages.h"

namespace {

using linktest::AppendF64;
using linktest::AppendText;
using linktest::AppendU16;
using linktest::AppendU32;
using linktest::DecodePayload;
using linktest::Hex;
using linktest::ToHex;

// A cycle payload written byte by byte: N samples of M values of one type.
std::string CyclePayload(uint16_t samples, uint16_t values, uint16_t mask, uint8_t type = 1)
{
    // The fixed part is 2 + 4 + 2 + 2 + 2 = 12 bytes. The mask then decides what follows a value's
    // type byte: 1 adds the f64, 4 the u32 status, 8 the u32 time stamp. A scalar thus takes 13
    // bytes with mask 9 and 17 with mask 13. The function writes one f64 per value, which fits the
    // scalar type 1.
    std::string bytes;
    AppendU16(bytes, 7);         // measurement handle
    AppendU32(bytes, 2);         // output channel group
    AppendU16(bytes, samples);
    AppendU16(bytes, values);
    AppendU16(bytes, mask);
    for (int i = 0; i < samples * values; ++i) {
        bytes += static_cast<char>(type);
        // Integer division gives the sample and the remainder the value's place in it, so the
        // number shows where it belongs: with 3 values per sample, i = 5 becomes 10 x 1 + 2 = 12.
        // With no values per sample the loop body is not entered and nothing is divided by zero.
        if (mask & 1) AppendF64(bytes, 10.0 * (i / values) + (i % values));
        if (mask & 4) AppendU32(bytes, 0);
        if (mask & 8) AppendU32(bytes, 1000 + i);
    }
    return bytes;
}

// The service's error tree as it travels: code, 0xA7, text, 0xA7 between entries.
const std::string kServiceTree = "4031\xA7" "refused\xA7" "4202\xA7" "connect failed";

// The owner is declared before the client because the client is given its address: members are
// constructed in this order and destroyed in reverse, so the owner outlives the client. Each test
// gets a new fixture and starts with empty records.
struct PyloDispatch : testing::Test {
    linktest::RecordingOwner owner;
    ZPyloConnectionClient client{&owner, 0};
};

TEST(PyloCycle, TwoSamplesOfThreeScalarsTake90Bytes)
{
    const std::string payload = CyclePayload(2, 3, 9);
    ASSERT_EQ(payload.size(), 90u);   // 12 + 2 x 3 x (1 + 8 + 4)
    ZMessagePyloServer2PyloClient_cycle cycle;
    const auto result = DecodePayload(cycle, payload);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.overrun);
    EXPECT_EQ(result.consumed, 90u);
    EXPECT_EQ(cycle.GetEncodedSize(), 90u);
    EXPECT_EQ(cycle.GetMeasurementHandle(), 7);
    EXPECT_EQ(cycle.GetOutputChannelGroup(), 2u);
    ASSERT_EQ(cycle.GetTable().samples.size(), 2u);
    // Sample 1, value 2 is the sixth value written, i = 5, hence 1000 + 5.
    EXPECT_EQ(cycle.GetTable().samples[1][2]->GetTimestamp(), 1005);
    EXPECT_EQ(linktest::EncodePayload(cycle), payload);   // what the simulated service sends
}

// Thousands of bytes of values, written in pieces: each piece follows the one before.
TEST(PyloCycle, ALargeCycleEncodesByteForByte)
{
    // With mask 13 a scalar takes 1 + 8 + 4 + 4 = 17 bytes, so the three payloads are 10212, 4109
    // and 692 bytes long: a few wide samples, a single one, and many narrow ones.
    for (const auto& [samples, values] : {std::pair{3, 200}, std::pair{1, 241}, std::pair{40, 1}}) {
        SCOPED_TRACE(testing::Message() << samples << " x " << values);
        const std::string payload = CyclePayload(static_cast<uint16_t>(samples), static_cast<uint16_t>(values), 13);
        ZMessagePyloServer2PyloClient_cycle cycle;
        ASSERT_EQ(DecodePayload(cycle, payload).status, 0);
        EXPECT_EQ(linktest::EncodePayload(cycle), payload);
    }
}

// One value of every type under every field, byte by byte: each is sized and
// written by its own type (1D 17 bytes, 3D 33, 6D 105, time 17, centroid 29).
TEST(PyloCycle, ValuesOfEveryTypeAreSizedAndWrittenByTheirType)
{
    // The sizes named above are the type byte, the type's own content and 8 bytes of status and
    // time stamp: 3D is 1 + 24 + 8 = 33, 6D is 1 + 96 + 8 = 105, the centroid is 1 + 20 + 8 = 29.
    std::string payload;
    AppendU16(payload, 3);       // measurement handle
    AppendU32(payload, 0);       // output channel group
    AppendU16(payload, 1);       // N
    AppendU16(payload, 5);       // M
    AppendU16(payload, 13);      // payload, status, time stamp
    payload += '\x01';           // 1D
    AppendF64(payload, -2.5);
    AppendU32(payload, 0);
    AppendU32(payload, 41);
    payload += '\x02';           // 3D: x, y, z
    AppendF64(payload, 100.0);
    AppendF64(payload, -0.125);
    AppendF64(payload, 1500.0);
    AppendU32(payload, 7);
    AppendU32(payload, 41);
    payload += '\x03';           // 6D: the origin, then the x, y and z axes
    // Twelve numbers, three for the origin and three per axis. The axes describe a quarter turn
    // about z: x points along y, and y along negative x.
    for (const double element : {10.0, 20.0, 30.0, 0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0}) {
        AppendF64(payload, element);
    }
    AppendU32(payload, 0);
    AppendU32(payload, 41);
    payload += '\x04';           // time: i64
    // The i64 is written as two little-endian halves, the low one first, so the zero on the next
    // line is its upper half and the zero after that is the status.
    AppendU32(payload, 123456);
    AppendU32(payload, 0);
    AppendU32(payload, 0);
    AppendU32(payload, 41);
    payload += '\x05';           // centroid: value, quality, two u16 intensities
    AppendF64(payload, 512.25);
    AppendF64(payload, 0.5);
    AppendU16(payload, 12);
    AppendU16(payload, 250);
    AppendU32(payload, 0);
    AppendU32(payload, 41);
    // Guards the hand-written bytes themselves: a miscounted field above would otherwise look like
    // a decoding error.
    ASSERT_EQ(payload.size(), 12u + 17u + 33u + 105u + 17u + 29u);

    ZMessagePyloServer2PyloClient_cycle cycle;
    ASSERT_EQ(DecodePayload(cycle, payload).status, 0);
    EXPECT_EQ(cycle.GetEncodedSize(), payload.size());
    // Compared as hex text so that a difference can be read in the test's output.
    EXPECT_EQ(ToHex(linktest::EncodePayload(cycle)), ToHex(payload));
}

TEST(PyloCycle, WithoutSamplesOrValuesIsTwelveBytes)
{
    // Either count being zero leaves no values to write, so the payload ends after its fixed part,
    // whatever the other count and the mask say.
    for (const auto& [samples, values] : {std::pair{0, 3}, std::pair{2, 0}}) {
        ZMessagePyloServer2PyloClient_cycle cycle;
        const auto result = DecodePayload(cycle, CyclePayload(samples, values, 13));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.consumed, 12u);
        EXPECT_EQ(cycle.GetEncodedSize(), 12u);
    }
}

TEST(PyloCycle, RefusesAValueTypeThatNamesNoValue)
{
    std::string payload = CyclePayload(2, 3, 9);
    // Values are 13 bytes long with mask 9, so 12 + 4 x 13 = 64 is the type byte of the fifth
    // value, which is value 1 of sample 1.
    payload[12 + 4 * 13] = 9;   // the second sample's second value
    ZMessagePyloServer2PyloClient_cycle cycle;
    EXPECT_EQ(DecodePayload(cycle, payload).status, 137304);
    ZErrorHandler* handler = GetThreadErrorHandler();
    // The list runs from the root cause to the topmost code: the value's error first, then the
    // cycle's.
    EXPECT_EQ(handler->GetErrorCodeList(), std::to_string(kErrValueUnknownType) + ":137304");
    // The first sample was readable, yet it is not kept either: a refused cycle leaves no partial
    // table.
    EXPECT_TRUE(cycle.GetTable().samples.empty());
}

TEST(PyloCycle, RefusesCountsThePayloadCannotHoldBeforeAllocating)
{
    // The first pair asks for 65535 x 65535 = 4294836225 values, whose size in bytes no longer
    // fits 32 bits. The second pair is the closest miss.
    for (const auto& [samples, values] : {std::pair{65535, 65535}, std::pair{2, 3}}) {
        std::string payload = CyclePayload(2, 3, 9).substr(0, 12);
        // The counts sit behind the handle (2 bytes) and the group (4 bytes): samples at offsets 6
        // and 7, values at 8 and 9, low byte first.
        payload[6] = static_cast<char>(samples & 0xFF);
        payload[7] = static_cast<char>(samples >> 8);
        payload[8] = static_cast<char>(values & 0xFF);
        payload[9] = static_cast<char>(values >> 8);
        // Six scalars of 13 bytes would need 78 bytes.
        payload += std::string(77, '\x01');   // one byte short of six scalar values
        ZMessagePyloServer2PyloClient_cycle cycle;
        const auto result = DecodePayload(cycle, payload);
        // The shortage is reported through the cursor's overrun, which is why no status code is
        // compared here.
        EXPECT_TRUE(result.overrun);
        EXPECT_TRUE(cycle.GetTable().samples.empty());
    }
}

TEST(PyloEventNotification, AnAlarmWithEmptyTextsDecodes14Bytes)
{
    std::string payload = Hex("1c 05");    // 1308
    AppendU32(payload, 1700000000);         // time stamp
    AppendText(payload, "");                // device name
    AppendText(payload, "");                // second device text
    AppendU32(payload, 130805);             // error code
    AppendText(payload, "");                // string parameters
    ZMessagePyloServer2PyloClient_eventNotification message;
    const auto result = DecodePayload(message, payload);
    EXPECT_EQ(result.status, 0);
    // The event takes 4 + 2 + 2 + 4 + 2 = 14 bytes, an empty text being its u16 count alone. The
    // class id in front adds 2, and it counts for the message but not for the event.
    EXPECT_EQ(result.consumed, 16u);
    // An assertion, because the lines below dereference the event.
    ASSERT_NE(message.GetEvent(), nullptr);
    EXPECT_EQ(message.GetEvent()->GetClassID(), 1308);
    EXPECT_EQ(message.GetEvent()->GetEncodedSize(), 14u);
    EXPECT_EQ(static_cast<ZCoreDeviceHardwareAlarmEvent*>(message.GetEvent())->GetErrorCode(), 130805);
    EXPECT_EQ(message.GetEncodedSize(), 16u);
}

TEST(PyloEventNotification, ATextRunningPastThePayloadIsAnOverrun)
{
    std::string payload = Hex("1c 05");
    AppendU32(payload, 0);
    AppendU16(payload, 40);   // a device name of 40 bytes, of which 3 came
    payload += "abc";
    ZMessagePyloServer2PyloClient_eventNotification message;
    const auto result = DecodePayload(message, payload);
    EXPECT_TRUE(result.overrun);
    // The payload is 11 bytes long; the stated 40 must not carry the count of consumed bytes
    // beyond that.
    EXPECT_LE(result.consumed, payload.size());
}

TEST(PyloEventNotification, RefusesAClassIdThatIsNoEvent)
{
    for (uint16_t classId : {uint16_t{1380}, uint16_t{9999}, uint16_t{10}}) {
        SCOPED_TRACE(classId);
        std::string payload;
        AppendU16(payload, classId);
        AppendU32(payload, 0);
        ZMessagePyloServer2PyloClient_eventNotification message;
        EXPECT_EQ(DecodePayload(message, payload).status, 137202);
        // The code stands alone because it is set as a root error; there is no deeper cause as
        // there is with a cycle's value.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "137202");
        EXPECT_EQ(message.GetEvent(), nullptr);
    }
}

// A compressed block made by zlib itself: u32 plain count, then the stream.
std::string Block(const std::string& plain, uint32_t statedCount)
{
    // compressBound gives the largest size the stream can need. compress2 then stores the real
    // size in the same variable, and the string is cut to it, since leftover bytes would become
    // part of the block.
    uLongf size = compressBound(plain.size());
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), 9);
    stream.resize(size);
    std::string block;
    // The count is a parameter of its own so that a test can state a size that differs from the
    // real one.
    AppendU32(block, statedCount);
    return block + stream;
}

std::string ResultStringPayload(uint16_t requestId, const std::string& block)
{
    std::string payload;
    // The block travels as a text with a u16 count, so its compressed form has to stay below 64
    // KiB. A document of 200000 equal characters still fits because it compresses well.
    AppendU16(payload, requestId);
    AppendText(payload, block);
    return payload;
}

TEST(PyloResultString, InflatesTheResultDocument)
{
    const std::string document = "<Hardware>" + std::string(200, 'c') + "</Hardware>";
    ZMessagePyloServer2PyloClient_resultStringSuccess message;
    // The two bytes of 0x0304 differ, so an exchanged byte order would show in the request id.
    const std::string payload = ResultStringPayload(0x0304, Block(document, static_cast<uint32_t>(document.size())));
    const auto result = DecodePayload(message, payload);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.consumed, payload.size());
    EXPECT_EQ(message.GetRequestId(), 0x0304);
    EXPECT_EQ(message.GetDocument(), document);
}

TEST(PyloResultString, TakesTheStatedSizeAsTheMostTheBlockMayYield)
{
    const std::string document(100, 'd');
    ZMessagePyloServer2PyloClient_resultStringSuccess message;
    // 101 is stated for 100 bytes. The text must come out 100 long, not padded to the stated size.
    EXPECT_EQ(DecodePayload(message, ResultStringPayload(1, Block(document, 101))).status, 0);
    EXPECT_EQ(message.GetDocument(), document);
}

TEST(PyloResultString, FailsWhenTheBlockDoesNotInflateWithinItsStatedSize)
{
    struct Case {
        const char* name;
        std::string block;
    };
    const std::string document(100, 'd');
    // The first block states one byte too few, the second states 100 (64 hex) but has no zlib
    // stream behind it, and the third ends inside its own four-byte count.
    const Case cases[] = {
        {"StatesLess", Block(document, 99)},
        {"NotAStream", Hex("64 00 00 00 01 02 03 04")},
        {"ShorterThanItsCount", Hex("64 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZMessagePyloServer2PyloClient_resultStringSuccess message;
        EXPECT_NE(DecodePayload(message, ResultStringPayload(1, c.block)).status, 0);
        // Nothing of the document may be left, not even the 99 bytes that would have fitted in the
        // first case.
        EXPECT_TRUE(message.GetDocument().empty());
        // The three cases need not share one code, so only the lower bound is checked.
        EXPECT_GE(GetThreadErrorHandler()->GetErrorCode(), 1100200);
    }
}

// A 17-byte frame stating 64 MiB costs no 64 MiB, neither at once nor in the
// message kept for the next frame of its class.
TEST(PyloResultString, ARefusedBlockLeavesNoRoomInTheReusedMessage)
{
    // The same message is used twice on purpose. The first decode makes its text grow to 200000
    // bytes, which gives the capacity check at the end something to find.
    ZMessagePyloServer2PyloClient_resultStringSuccess message;
    const std::string document(200000, 'f');
    ASSERT_EQ(DecodePayload(message, ResultStringPayload(1, Block(document, 200000))).status, 0);
    // 64 MiB stated, then the first byte of a zlib stream.
    const auto result = DecodePayload(message, ResultStringPayload(2, Hex("00 00 00 04 78")));
    EXPECT_EQ(result.status, 1100206);
    EXPECT_TRUE(message.GetDocument().empty());
    // 64u << 10 is 65536. Staying below it shows that neither the stated 67108864 bytes nor the
    // 200000 of the first document are still held.
    EXPECT_LT(message.GetDocument().capacity(), 64u << 10);
}

TEST(PyloResultString, RefusesAStatedSizeAboveTheCap)
{
    // The limit is static and would reach into later tests, so the old value is put back before
    // the first expectation is checked.
    const uint32_t previous = ZCodecZLib::GetMaxDecodedLength();
    ZCodecZLib::SetMaxDecodedLength(64);
    const std::string document(100, 'e');
    ZMessagePyloServer2PyloClient_resultStringSuccess message;
    // The stated 100 is the true size, so it is the limit of 64 alone that refuses the block.
    const int status = DecodePayload(message, ResultStringPayload(1, Block(document, 100))).status;
    ZCodecZLib::SetMaxDecodedLength(previous);
    EXPECT_EQ(status, 1100204);
    EXPECT_TRUE(message.GetDocument().empty());
}

TEST(PyloResultString, EncodesWhatItDecodes)
{
    // The failure message carries the request id, the compressed document and then the tree. The
    // constructor compresses and Decode inflates, so this goes through both directions of the
    // codec.
    ZMessagePyloServer2PyloClient_resultStringFailure sent(9, "<Result/>", kServiceTree);
    const std::string payload = linktest::EncodePayload(sent);
    ZMessagePyloServer2PyloClient_resultStringFailure received;
    EXPECT_EQ(DecodePayload(received, payload).status, 0);
    EXPECT_EQ(received.GetRequestId(), 9);
    EXPECT_EQ(received.GetDocument(), "<Result/>");
    EXPECT_EQ(received.GetErrorTree(), kServiceTree);
}

// Service messages typed byte by byte from the message table (little-endian
// numbers, a text as a u16 count and its bytes). The simulated controller
// encodes with the classes the client decodes with, so each side is held
// against the bytes on its own.
TEST(PyloServiceMessageBytes, SimulatedServiceWritesAndClientReadsTheTypedBytes)
{
    using Fields = std::function<std::string(const ZMessage&)>;
    struct Case {
        const char* name;
        uint16_t classId;
        std::string payload;
        std::unique_ptr<ZMessage> made;   // by the simulated controller
        Fields fields;                    // what the client read, as text
        std::string expected;
    };
    const auto feedback = [](const ZMessage& m) {
        // The cast is to a reference, so an object of another class throws std::bad_cast instead
        // of being read as this one.
        const auto& f = dynamic_cast<const ZMessagePyloServer2PyloClient_feedbackMessage&>(m);
        return std::to_string(f.GetMeasurementHandle()) + "/" + std::to_string(f.GetFeedbackChannel()) + "/" +
               f.GetText();
    };
    const auto failure = [](const ZMessage& m) {
        const auto& f = dynamic_cast<const ZMessagePyloServer2PyloClient_resultFailure&>(m);
        return std::to_string(f.GetRequestId()) + "/" + f.GetErrorTree();
    };
    const auto error = [](const ZMessage& m) {
        return dynamic_cast<const ZMessagePyloServer2PyloClient_error&>(m).GetValue();
    };
    const auto grant = [](const ZMessage& m) {
        return std::to_string(dynamic_cast<const ZMessagePyloServer2PyloClient_grantMeasurementHandle&>(m)
                                  .GetMeasurementHandle());
    };
    const auto revoke = [](const ZMessage& m) {
        return std::to_string(dynamic_cast<const ZMessagePyloServer2PyloClient_revokeMeasurementHandle&>(m)
                                  .GetMeasurementHandle());
    };
    // 4 + 1 + 7 = 12 characters, which is the count 0c 00 in the payloads that carry this tree.
    const std::string tree = "4031\xA7" "refused";
    // Each row holds typed bytes, a message made by the simulated service and the text expected
    // from the client's side. Unequal bytes expose a wrong order or a cut-off number: 01 02 03 04
    // is 0x04030201 = 67305985, and 34 12 is 0x1234 = 4660.
    Case cases[] = {
        {"FeedbackMessage", 1374, Hex("07 00  04 00 00 00  08 00 62 75 74 74 6f 6e 20 31"),
         vornsim::MakeFeedback(7, 4, "button 1"), feedback, "7/4/button 1"},
        {"FeedbackOnAWideChannel", 1374, Hex("34 12  01 02 03 04  00 00"),
         vornsim::MakeFeedback(0x1234, 0x04030201, ""), feedback, "4660/67305985/"},
        {"ResultFailure", 1368, Hex("05 00  0c 00 34 30 33 31 a7 72 65 66 75 73 65 64"),
         vornsim::MakeResultFailure(5, tree), failure, "5/" + tree},
        {"Error", 1366, Hex("0c 00 34 30 33 31 a7 72 65 66 75 73 65 64"), vornsim::MakeErrorMessage(tree), error,
         tree},
        {"Grant", 1375, Hex("34 12"), vornsim::MakeGrant(0x1234), grant, "4660"},
        {"Revoke", 1376, Hex("02 01"), vornsim::MakeRevoke(0x0102), revoke, "258"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.made, nullptr);
        EXPECT_EQ(c.made->GetClassID(), c.classId);
        // The sending half: the simulated service's message has to give the typed bytes.
        EXPECT_EQ(ToHex(linktest::EncodePayload(*c.made)), ToHex(c.payload));
        // The receiving side makes the object from the class id, as the framing does.
        std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(c.classId);
        // Only a view; the object above remains the owner.
        auto* received = dynamic_cast<ZMessage*>(object.get());
        ASSERT_NE(received, nullptr);
        const auto result = DecodePayload(*received, c.payload);
        EXPECT_EQ(result.status, 0);
        // Every byte must be used up, which catches a field that is missing from the reading side.
        EXPECT_EQ(result.consumed, c.payload.size());
        EXPECT_EQ(c.fields(*received), c.expected);
    }
}

TEST_F(PyloDispatch, ResultFailureHandsOnTheServiceTreeWith136802)
{
    ZMessagePyloServer2PyloClient_resultFailure message(5, kServiceTree);
    // The reaction returns 0 although the request failed, because the handler accepted the news of
    // it.
    EXPECT_EQ(message.ReactToEvent(&client), 0);
    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_EQ(owner.results[0].requestId, 5);
    EXPECT_EQ(owner.results[0].code, 136802);
    // The owner's record shows the list as it was during the call, with the tree and 136802
    // already in place.
    EXPECT_EQ(owner.results[0].errorCodes, "4031:4202:136802");
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4031:4202:136802");
}

TEST_F(PyloDispatch, ResultStringFailureHandsOnTheDocumentWith136802)
{
    ZMessagePyloServer2PyloClient_resultStringFailure message(6, "<Result/>", kServiceTree);
    EXPECT_EQ(message.ReactToEvent(&client), 0);
    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_EQ(owner.results[0].code, 136802);
    EXPECT_EQ(owner.results[0].document, "<Result/>");
    // The list ends in this message's own 137002 while the code argument above is 136802.
    EXPECT_EQ(owner.results[0].errorCodes, "4031:4202:137002");

    owner.refuseResults = true;
    EXPECT_EQ(message.ReactToEvent(&client), 137002);
    // The refusing handler sets a root error of its own, and that replaces the service's tree, so
    // only the 1 and the reaction code remain.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1:137002");
}

TEST_F(PyloDispatch, AServiceErrorAlwaysFailsOnTopOfItsTree)
{
    ZMessagePyloServer2PyloClient_error message(kServiceTree);
    EXPECT_EQ(message.ReactToEvent(&client), 136602);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4031:4202:136602");
    // Going through the client adds its 134411 on top. The reaction starts again from the tree, so
    // 136602 appears once and not twice.
    EXPECT_EQ(client.ReactToEvent(&message), 134411);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4031:4202:136602:134411");
}

// A refusing handler: its own root error, then the message's reaction code
// (the event notification's +02 and +03 are its decoding codes, so it has +04).
TEST_F(PyloDispatch, AFailingHandlerIsToppedWithTheReactionCode)
{
    ZMessagePyloServer2PyloClient_eventNotification event(std::make_unique<ZCoreFaultEvent>());
    ZMessagePyloServer2PyloClient_resultSuccess success(11);
    struct Case {
        const char* name;
        ZMessage* message;
        // Points at the owner's flag for this kind of message, so the loop can switch the refusal
        // on and off again without knowing which one it is.
        bool* refuse;
        std::string codes;
    };
    const Case cases[] = {
        {"EventNotification", &event, &owner.refuseEvents, "1:137204"},
        {"ResultSuccess", &success, &owner.refuseResults, "1:136702"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.refuse = true;
        // Cutting off the leading "1:" leaves the reaction code, so the expected list also
        // provides the expected return value.
        EXPECT_EQ(c.message->ReactToEvent(&client), std::stoi(c.codes.substr(2)));
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), c.codes);
        *c.refuse = false;
    }
    // The owner notes the event's class id, 1291 for ZCoreFaultEvent, even though it refuses the
    // event.
    EXPECT_EQ(owner.eventClasses, std::vector<int>{1291});
}

TEST_F(PyloDispatch, CycleDeliversSamplesInOrderAndStopsAtAFailure)
{
    ZMessagePyloServer2PyloClient_cycle cycle;
    // Mask 9 gives the samples {0, 1}, {10, 11} and {20, 21}.
    ASSERT_EQ(DecodePayload(cycle, CyclePayload(3, 2, 9)).status, 0);
    // Counted from 0, so the second sample is refused and only the first is recorded.
    owner.refuseCycleNumber = 1;
    EXPECT_EQ(cycle.ReactToEvent(&client), 137302);
    ASSERT_EQ(owner.cycles.size(), 1u);
    EXPECT_EQ(owner.cycles[0], (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(cycle.GetTable().samples.size(), 2u);   // the failing sample and the one after it stay

    owner.refuseCycleNumber = -1;
    EXPECT_EQ(cycle.ReactToEvent(&client), 0);
    // One sample from the first reaction and two from the second: the accepted sample was not
    // delivered again.
    ASSERT_EQ(owner.cycles.size(), 3u);
    EXPECT_EQ(owner.cycles[2], (std::vector<double>{20.0, 21.0}));
    EXPECT_TRUE(cycle.GetTable().samples.empty());
}

// The connection decodes cycle after cycle into one message, refilling the
// values of the cycle before: each cycle reads as it would in a new message,
// whatever the one before held (more samples or fewer, another mask).
TEST_F(PyloDispatch, ACycleDecodedIntoADeliveredMessageReadsAsANewOne)
{
    // The order of the cases matters, since each decodes over what the one before left. Mask 12
    // has no payload, so its values must read NaN and not the old 0 and 1; mask 9 has no status,
    // so the 0 of the cycle before must give way to the unset status.
    const struct {
        uint16_t samples, values, mask;
        std::vector<std::vector<double>> delivered;   // NaN: left at its default
    } cases[] = {
        {2, 3, 13, {{0.0, 1.0, 2.0}, {10.0, 11.0, 12.0}}},
        {1, 2, 12, {{NAN, NAN}}},
        {3, 1, 13, {{0.0}, {10.0}, {20.0}}},
        {2, 2, 9, {{0.0, 1.0}, {10.0, 11.0}}},
    };
    // Declared outside the loop: with a new message per case nothing would be reused.
    ZMessagePyloServer2PyloClient_cycle cycle;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + "x" + std::to_string(c.values) + " mask " + std::to_string(c.mask));
        const std::string payload = CyclePayload(c.samples, c.values, c.mask);
        ASSERT_EQ(DecodePayload(cycle, payload).status, 0);
        // Encoding again also shows that the new mask and counts have replaced the old ones.
        EXPECT_EQ(linktest::EncodePayload(cycle), payload);
        ASSERT_EQ(cycle.GetTable().samples.size(), c.samples);
        EXPECT_EQ(cycle.GetTable().samples[0][0]->GetStatus(), (c.mask & 4) ? 0 : kValueStatusUnset);
        // The owner is shared by the cases, so the samples of the last one are cleared.
        owner.cycles.clear();
        ASSERT_EQ(cycle.ReactToEvent(&client), 0);
        EXPECT_TRUE(cycle.GetTable().samples.empty());
        ASSERT_EQ(owner.cycles.size(), c.delivered.size());
        for (size_t i = 0; i < c.delivered.size(); ++i) {
            ASSERT_EQ(owner.cycles[i].size(), c.delivered[i].size());
            for (size_t j = 0; j < c.delivered[i].size(); ++j) {
                // NaN is unequal to itself, so an equality check could not confirm it.
                if (std::isnan(c.delivered[i][j])) {
                    EXPECT_TRUE(std::isnan(owner.cycles[i][j])) << i << " " << j;
                } else {
                    EXPECT_EQ(owner.cycles[i][j], c.delivered[i][j]) << i << " " << j;
                }
            }
        }
    }
}

TEST_F(PyloDispatch, CycleWithoutSamplesCallsNoHandler)
{
    ZMessagePyloServer2PyloClient_cycle cycle;
    // Four values per sample are stated but no sample follows, so the delivery loop has nothing to
    // do.
    ASSERT_EQ(DecodePayload(cycle, CyclePayload(0, 4, 9)).status, 0);
    EXPECT_EQ(cycle.ReactToEvent(&client), 0);
    EXPECT_TRUE(owner.cycles.empty());
}

TEST_F(PyloDispatch, PlainMessagesReachTheirHandlers)
{
    ZMessagePyloServer2PyloClient_stateChange state(3);
    ZMessagePyloServer2PyloClient_feedbackMessage feedback(7, 4, "button 1");
    ZMessagePyloServer2PyloClient_grantMeasurementHandle grant(7);
    ZMessagePyloServer2PyloClient_revokeMeasurementHandle revoke(7);
    ZMessagePyloServer2PyloClient_resultSuccess success(11);
    ZMessagePyloServer2PyloClient_acknowledgment acknowledgment(12);
    // The list's type is spelled out because pointers to different classes would not deduce to one
    // common element type.
    for (ZMessage* message : std::initializer_list<ZMessage*>{&state, &feedback, &grant, &revoke, &success,
                                                              &acknowledgment}) {
        EXPECT_EQ(client.ReactToEvent(message), 0);
    }
    EXPECT_EQ(owner.states, std::vector<uint16_t>{3});
    // The client keeps the state itself besides telling its owner.
    EXPECT_EQ(client.GetPyloState(), 3);
    EXPECT_EQ(owner.feedback, std::vector<std::string>{"4:button 1"});
    EXPECT_EQ(owner.granted, std::vector<uint16_t>{7});
    EXPECT_EQ(owner.revoked, std::vector<uint16_t>{7});
    // Only the success message leaves a result; the acknowledgment is accepted without reaching
    // the owner.
    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_EQ(owner.results[0].code, 0);
}

TEST_F(PyloDispatch, AServiceMessageRefusesTheClientAsIssuer)
{
    ZMessagePyloServer2PyloClient_stateChange state(1);
    // The messages override ReactToEvent for the client as destination but nothing for it as
    // issuer, so this direction ends in 15032.
    EXPECT_EQ(state.GenerateEvent(&client), 15032);
}

}  // namespace
