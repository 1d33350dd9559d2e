/*
 * Pins the wire bytes, error codes and error texts of the controller service requests. A table of
 * hand-written payloads drives two parameterised tests: one encodes a message built through its
 * constructor, the other creates an object from its class id, decodes the same bytes into it and
 * encodes it again. The compressed set-up and the remote-update document have tests of their own,
 * the set-up being checked with zlib directly. The remaining tests cover registry defaults,
 * sending without a client and the stored error texts. Everything runs on in-memory buffers,
 * without a connection.
 */
#include "link/ZMessagePyloClient2PyloServer.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "link/testsupport/WireBytes.h"

namespace {

using linktest::EncodePayload;
using linktest::Hex;
using linktest::ToHex;

// One row of the table: a request, how to build it and the bytes it must turn into. Both
// parameterised tests read the same row, so a new request needs only one entry to be checked in
// both directions.
struct RequestCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters and digits.
    const char* name;
    int classId;
    // A factory instead of a finished message, because the parameter has to be copyable and a
    // unique_ptr is not. Each test run gets a fresh object from it.
    std::function<std::unique_ptr<ZMessage>()> make;
    std::string payload;   // hand-written from the wire layout
};

class RequestBytes : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestBytes, EncodeAsTheServiceReadsThem)
{
    const RequestCase& c = GetParam();
    std::unique_ptr<ZMessage> message = c.make();
    EXPECT_EQ(message->GetClassID(), c.classId);
    // A message that has not been sent must still have reference number 0.
    EXPECT_EQ(message->GetReferenceNumber(), 0);
    // Comparing hex text instead of raw strings makes a failure show the differing bytes legibly.
    EXPECT_EQ(ToHex(EncodePayload(*message)), ToHex(c.payload));
}

// The target object starts from the registry's defaults, not from the row's factory, so the values
// it encodes at the end can only have come from the payload. This catches a field that is written
// but not read, or read in another order.
TEST_P(RequestBytes, DecodeBackToTheSameBytes)
{
    const RequestCase& c = GetParam();
    // Creating by number also proves that the class is registered under the id the table gives.
    std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(c.classId);
    auto* message = dynamic_cast<ZMessage*>(made.get());
    // Has to be an ASSERT: the pointer is dereferenced just below, and it is null when the id is
    // unknown or names a class that is no message.
    ASSERT_NE(message, nullptr);
    const linktest::DecodeResult result = linktest::DecodePayload(*message, c.payload);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.overrun);
    // The decoder must stop exactly at the end: fewer bytes consumed would mean a trailing field
    // was skipped. The announced size has to agree as well, since callers size their buffer from
    // it.
    EXPECT_EQ(result.consumed, c.payload.size());
    EXPECT_EQ(message->GetEncodedSize(), c.payload.size());
    EXPECT_EQ(ToHex(EncodePayload(*message)), ToHex(c.payload));
}

// Wraps a constructor call for later. The argument types are deduced from the call, which is why
// the rows spell out widths such as uint16_t{7}; a plain 7 would be held as an int and narrowed
// only inside make_unique.
template <class T, class... Args>
std::function<std::unique_ptr<ZMessage>()> Make(Args... args)
{
    // Captures by value, because the arguments are gone by the time a test calls the factory.
    return [=] { return std::make_unique<T>(args...); };
}

// Numbers are little-endian and texts have a u16 byte count in front. For example,
// SubscribeOutputGroup with handle 7, group 0x01020304 and flag 1 gives 07 00, then 04 03 02 01,
// then 01 00. Values with differing bytes, such as 0x0102, are used so that a swapped byte order
// shows up.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestBytes,
    testing::Values(
        RequestCase{"Ping", 1380, Make<ZMessagePyloClient2PyloServer_ping>(), ""},
        RequestCase{"Disconnect", 1381, Make<ZMessagePyloClient2PyloServer_disconnect>(), ""},
        // u16 parameter 0, then u32 flag 1.
        RequestCase{"SubscribeToNotifications", 1383,
                    Make<ZMessagePyloClient2PyloServer_subscribeToNotifications>(uint32_t{1}, uint16_t{0}),
                    Hex("00 00 01 00 00 00")},
        RequestCase{"Unsubscribe", 1383,
                    Make<ZMessagePyloClient2PyloServer_subscribeToNotifications>(uint32_t{0}, uint16_t{0x0102}),
                    Hex("02 01 00 00 00 00")},
        RequestCase{"JoinMeasurementRun", 1384, Make<ZMessagePyloClient2PyloServer_joinMeasurementRun>(uint16_t{0xFFFF}),
                    Hex("ff ff")},
        RequestCase{"ControlMessageEmptyText", 1385,
                    Make<ZMessagePyloClient2PyloServer_controlMessage>(uint16_t{0x0102}, std::string()),
                    Hex("02 01 00 00")},
        RequestCase{"ControlMessage", 1385,
                    Make<ZMessagePyloClient2PyloServer_controlMessage>(uint16_t{7}, std::string("go")),
                    Hex("07 00 02 00 67 6f")},
        RequestCase{"Enumerate", 1386, Make<ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate>(uint16_t{1}),
                    Hex("01 00")},
        RequestCase{"Describe", 1387, Make<ZMessagePyloClient2PyloServer_queueGlobalActionDescribe>(uint16_t{2}),
                    Hex("02 00")},
        RequestCase{"Resume", 1389, Make<ZMessagePyloClient2PyloServer_queueGlobalActionResume>(uint16_t{0x1234}),
                    Hex("34 12")},
        RequestCase{"Disable", 1390, Make<ZMessagePyloClient2PyloServer_queueGlobalActionDisable>(uint16_t{5}),
                    Hex("05 00")},
        RequestCase{"Shutdown", 1391, Make<ZMessagePyloClient2PyloServer_queueGlobalActionShutdown>(uint16_t{6}),
                    Hex("06 00")},
        RequestCase{"Kill", 1403, Make<ZMessagePyloClient2PyloServer_queueGlobalActionKill>(uint16_t{8}), Hex("08 00")},
        // The request id comes first although the constructor takes the handle first.
        RequestCase{"Arm", 1392, Make<ZMessagePyloClient2PyloServer_queueInputActionArm>(uint16_t{7}, uint16_t{3}),
                    Hex("03 00 07 00")},
        RequestCase{"Start", 1393, Make<ZMessagePyloClient2PyloServer_queueInputActionStart>(uint16_t{7}, uint16_t{4}),
                    Hex("04 00 07 00")},
        RequestCase{"Sample", 1394, Make<ZMessagePyloClient2PyloServer_queueInputActionSample>(uint16_t{7}, uint16_t{5}),
                    Hex("05 00 07 00")},
        RequestCase{"Stop", 1395, Make<ZMessagePyloClient2PyloServer_queueInputActionStop>(uint16_t{7}, uint16_t{6}),
                    Hex("06 00 07 00")},
        RequestCase{"Disarm", 1396, Make<ZMessagePyloClient2PyloServer_queueInputActionDisarm>(uint16_t{7}, uint16_t{9}),
                    Hex("09 00 07 00")},
        // Request id, output argument, then the handle, then the text.
        RequestCase{"OutputStart", 1397,
                    Make<ZMessagePyloClient2PyloServer_queueOutputActionStart>(uint16_t{7}, uint16_t{5}, std::string("ab"),
                                                                               uint16_t{3}),
                    Hex("03 00 05 00 07 00 02 00 61 62")},
        RequestCase{"OutputSample", 1398,
                    Make<ZMessagePyloClient2PyloServer_queueOutputActionSample>(uint16_t{7}, uint16_t{0x0a0b},
                                                                                std::string(), uint16_t{3}),
                    Hex("03 00 0b 0a 07 00 00 00")},
        RequestCase{"OutputStop", 1399,
                    Make<ZMessagePyloClient2PyloServer_queueOutputActionStop>(uint16_t{1}, uint16_t{2}, std::string("c"),
                                                                              uint16_t{3}),
                    Hex("03 00 02 00 01 00 01 00 63")},
        RequestCase{"SubscribeOutputGroup", 1400,
                    Make<ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup>(uint16_t{7}, uint32_t{0x01020304},
                                                                                      uint16_t{1}),
                    Hex("07 00 04 03 02 01 01 00")},
        RequestCase{"UnsubscribeFeedback", 1401,
                    Make<ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel>(uint16_t{7}, uint32_t{2}, false),
                    Hex("07 00 02 00 00 00 00 00")},
        RequestCase{"SubscribeFeedback", 1401,
                    Make<ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel>(uint16_t{7}, uint32_t{2}, true),
                    Hex("07 00 02 00 00 00 01 00")},
        RequestCase{"DumpLog", 1402, Make<ZMessagePyloClient2PyloServer_dumpLog>(std::string("x")), Hex("01 00 78")},
        RequestCase{"DumpLogEmpty", 1402, Make<ZMessagePyloClient2PyloServer_dumpLog>(std::string()), Hex("00 00")}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// The default objects the class registry makes: numbers 0, texts empty, but
// 65535 (no handle) in the control message's leading u16.
TEST(PyloRequests, DefaultObjectsCarryTheDocumentedDefaults)
{
    auto control = ZAnyObject::CreateObject(1385);
    EXPECT_EQ(ToHex(EncodePayload(*static_cast<ZMessage*>(control.get()))), "ff ff 00 00");
    // Four zero bytes are the request id and the handle. Here the handle defaults to 0, unlike the
    // 65535 of the control message.
    auto arm = ZAnyObject::CreateObject(1392);
    EXPECT_EQ(ToHex(EncodePayload(*static_cast<ZMessage*>(arm.get()))), "00 00 00 00");
}

// An independent inflate of the block: zlib itself, not our codec.
std::string Inflate(const std::string& block)
{
    // Failures come back as marker texts, so the caller's comparison fails and shows which step
    // went wrong.
    if (block.size() < 4) return "<short>";
    // The uint8_t casts keep bytes from 0x80 up from being sign-extended. The top byte is widened
    // to uint32_t first, because shifting it as an int could reach the sign bit. Example: 4d 01 00
    // 00 gives 0x4d + 0x100 = 333.
    const uint32_t length = static_cast<uint8_t>(block[0]) | static_cast<uint8_t>(block[1]) << 8 |
                            static_cast<uint8_t>(block[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(block[3])) << 24;
    std::string plain(length, '\0');
    uLongf size = length;
    // On entry size is the room available, on return the number of bytes produced. Comparing it
    // with the count rejects a stream that is valid but shorter than announced; a longer one does
    // not fit and is not Z_OK.
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, reinterpret_cast<const Bytef*>(block.data() + 4),
                   block.size() - 4) != Z_OK || size != length) {
        return "<bad>";
    }
    return plain;
}

TEST(PyloRequests, InitialiseCarriesTheSetupAsACompressedBlock)
{
    const std::string setup = "<Initialisation>" + std::string(300, 'a') + "</Initialisation>";
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise message(0x0203, setup);
    const std::string payload = EncodePayload(message);
    // The least possible size is 2 bytes of request id, 2 of block length and 4 of plain-text
    // count. Stopping here also keeps the substr calls below within range.
    ASSERT_GE(payload.size(), 8u);
    EXPECT_EQ(ToHex(payload.substr(0, 2)), "03 02");
    // The block's u16 length must cover all that follows the first four bytes, so nothing comes
    // after the block.
    const size_t blockSize = static_cast<uint8_t>(payload[2]) | static_cast<uint8_t>(payload[3]) << 8;
    ASSERT_EQ(blockSize, payload.size() - 4);
    // u32 count of the plain text, then the zlib stream.
    EXPECT_EQ(ToHex(payload.substr(4, 4)), ToHex(Hex("4d 01 00 00")));   // 16 + 300 + 17 = 333
    EXPECT_EQ(Inflate(payload.substr(4)), setup);
    // Holds only if the text was really compressed; the 300 repeated letters make the gain
    // certain.
    EXPECT_LT(payload.size(), setup.size());
}

TEST(PyloRequests, AnEmptySetupStillStartsWithItsZeroCount)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise message(1, "");
    const std::string payload = EncodePayload(message);
    ASSERT_GE(payload.size(), 8u);
    EXPECT_EQ(ToHex(payload.substr(4, 4)), "00 00 00 00");
    // The count alone would not do: with no stream behind it, Inflate would return its marker
    // instead of an empty text.
    EXPECT_EQ(Inflate(payload.substr(4)), "");
}

// A set-up the codec could not compress (it fails only for texts beyond 4 GiB,
// so the failure is put in by hand) must not go out as an empty block.
class UncompressedSetup : public ZMessagePyloClient2PyloServer_queueGlobalActionInitialise {
public:
    // The base constructor compresses a valid set-up first; the body then overwrites the result,
    // which it can reach because m_setup is protected.
    UncompressedSetup() : ZMessagePyloClient2PyloServer_queueGlobalActionInitialise(1, "<x/>")
    {
        m_setup.status = 1100201;
        m_setup.block.clear();
    }
};

TEST(PyloRequests, ASetupThatFailedToCompressIsNotEncoded)
{
    UncompressedSetup message;
    // The buffer has the size the message asks for, so the expected code comes from the
    // compression status and not from a lack of room.
    std::string bytes(message.GetEncodedSize(), '\0');
    WireWriter writer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(message.Encode(writer), 1100201);
}

TEST(PyloRequests, RemoteUpdateWritesItsDocumentThenTheRequestId)
{
    // The angle brackets in the device id and the ampersand in the serial number must arrive
    // escaped in the document, so callers pass plain text.
    ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate message(9, "dev<1>", "SN&2", "p");
    const std::string payload = EncodePayload(message);
    const std::string document =
        "<RemoteUpdateConfiguration><DeviceId>dev&lt;1&gt;</DeviceId><SerialNumber>SN&amp;2</SerialNumber>"
        "<Parameters>p</Parameters></RemoteUpdateConfiguration>";
    std::string expected;
    linktest::AppendText(expected, document);
    expected += Hex("09 00");
    EXPECT_EQ(payload, expected);
}

TEST(PyloRequests, RequestIdsWrapToZero)
{
    // 65535 + 1 is computed as an int, and the cast reduces 65536 modulo 65536 to 0. The wrap
    // happens in the caller; the request sends id 0 like any other number.
    ZMessagePyloClient2PyloServer_queueGlobalActionResume message(static_cast<uint16_t>(65535 + 1));
    EXPECT_EQ(ToHex(EncodePayload(message)), "00 00");
}

TEST(PyloRequests, SendingWithoutConnectionGivesTheNoConnectionCode)
{
    // No client at all is the same as a client without command connection.
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise message(1, "<x/>");
    // The code is the class id times 100 plus 1: 1388 gives 138801. The cast selects the overload
    // for the connection client.
    EXPECT_EQ(message.GenerateEvent(static_cast<ZPyloConnectionClient*>(nullptr)), 138801);
    ZErrorHandler* handler = GetThreadErrorHandler();
    EXPECT_EQ(handler->GetErrorCode(), 138801);
    // A single entry means the code is itself the root, with no other error beneath it.
    EXPECT_EQ(handler->GetErrorCount(), 1);
    EXPECT_EQ(handler->GetRootErrorText(),
              "ZMessagePyloClient2PyloServer_queueGlobalActionInitialise::GenerateEvent(): Error. \n\t No connection. "
              "(ZMESSAGEPYLOCLIENT2PYLOSERVER_QUEUEGLOBALACTIONINITIALISE_NOCONNECTION)");
}

TEST(PyloRequests, ARequestRefusesTheClientAsDestination)
{
    ZMessagePyloClient2PyloServer_ping ping;
    // Requests override only GenerateEvent for the client, so the refusal comes from the message
    // base, with its code and not one from ping's own 1380xx range.
    EXPECT_EQ(ping.ReactToEvent(static_cast<ZPyloConnectionClient*>(nullptr)), 15033);
}

// The texts are compared character by character, including their unusual spellings and spacing,
// such as the absent space before the bracket in 137301. Tidying a text in the error map therefore
// breaks this test. The 136xxx and 137xxx entries belong to messages in the other direction.
TEST(PyloMessageTexts, KeepTheirIrregularForms)
{
    const std::pair<int, const char*> texts[] = {
        {138000, "ZMessagePyloClient2PyloServer_ping::GenerateEvent(): Error. \n\t "
                 "(ZMESSAGEPYLOCLIENT2PYLOSERVER_PING_GENERATEEVENT)"},
        {138001, "ZMessagePyloClient2PyloServer_ping::GenerateEvent(): Error. \n\t No connection. "
                 "(ZMESSAGEPYLOCLIENT2PYLOSERVER_PING_GENERATEEVENT_NOCONNECTION)"},
        {138003, "ZMessagePyloClient2PyloServer_ping::ReactToEvent(): Error. \n\t No connection. "
                 "(ZMESSAGEPYLOCLIENT2PYLOSERVER_PING_REACTTOEVENT_NOCONNECTION)"},
        {138200, "ZMessagePyloClient2PyloServer_acknowledgment::GenerateEvent(): Error. \n\t "
                 "(ZMESSAGEPYLOCLIENT2PYLOSERVER_ACKNOWLEGMENT_GENERATEEVENT)"},
        {140001, "ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup::GenerateEvent(): Error. \n\t No "
                 "connection. (ZMESSAGEPYLOCLIENT2PYLOSERVER_SUBSCRIBETOOUPUTCHANNELGROUP_GENERATEEVENT_NOCONNECTION)"},
        {140400, "ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate::GenerateEvent(): Error. \n\t "
                 "(ZMESSAGEPYLOCLIENT2PYLOSERVER_LAUNCHMORVIT_GENERATEEVENT)"},
        {136602, "ZMessagePyloServer2PyloClient_error::ReactToEvent(): Error. \n\t "
                 "(ZMESSAGEPYLOSERVER2PYLOCLIENT_ERROR_REACTTOEVENT_SUCCESS)"},
        {137301, "ZMessagePyloServer2PyloClient_cycle::GenerateEvent(): Error. \n\t No "
                 "connection.(ZMESSAGEPYLOSERVER2PYLOCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION)"},
        {137202, "ZMessagePyloServer2PyloClient_eventNotification::Decode(): Error. \n\t Member does not resolve to "
                 "event. (ZMESSAGEPYLOSERVER2PYLOCLIENT_EVENTNOTIFICATION_DECODE_NOTEVENT)"},
        {137203, "ZMessagePyloServer2PyloClient_eventNotification::Decode(): Error. \n\t Cannot instantiate event "
                 "member. (ZMESSAGEPYLOSERVER2PYLOCLIENT_EVENTNOTIFICATION_DECODE_INSTANCE)"},
        {137304, "ZMessagePyloServer2PyloClient_cycle::Decode(): Error. \n\t "
                 "(ZMESSAGEPYLOSERVER2PYLOCLIENT_CYCLE_DECODE)"},
        {136501, "ZMessagePyloServer2PyloClient_acknowledgment::GenerateEvent(): Error. \n\t No connection. "
                 "(ZMESSAGEPYLOSERVER2PYLOCLIENT_ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION)"},
    };
    for (const auto& [code, text] : texts) {
        // Adds the code to a failure message, since all entries share one EXPECT line and the loop
        // carries on after a mismatch.
        SCOPED_TRACE(code);
        EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(code), text);
    }
}

}  // namespace
