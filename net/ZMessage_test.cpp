/*
 * Pins down the payload format of the basic messages and the way a plain message refuses work it
 * has no answer for. Two helpers carry the format checks: one encodes into a buffer of exactly the
 * size the message announces, the other decodes and reports how many bytes were read, so a wrong
 * size shows up at either end. The dispatch tests go through tables that pair an overload or a
 * text with its error code. They read the thread's error handler, which outlives a single test, so
 * a check that depends on earlier errors first plants one itself. The remaining tests cover edge
 * cases of length, growth and class relation.
 */
#include "net/ZMessage.h"

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageByte.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageNBytes.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedLong.h"
#include "net/ZMessageUnsignedShort.h"
#include "net/internal/EndpointTexts.h"
#include "net/testsupport/TestTransports.h"

namespace {

// Encodes a message into a buffer as large as its own GetEncodedSize says and returns the bytes.
// The checks are EXPECTs, so after a failure the caller still gets the buffer, and the caller's
// own comparison is reported as well.
std::string Encoded(ZMessage& message)
{
    // The size is asked for before encoding because the writer works in this fixed memory. A
    // message whose size and Encode disagree is caught by the two cursor checks below.
    std::string bytes(message.GetEncodedSize(), '\0');
    WireWriter cursor(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(message.Encode(cursor), 0u);
    // An overrun means the announced size was too small. The Written check finds the opposite
    // case, a size larger than what Encode put out.
    EXPECT_FALSE(cursor.Overrun());
    EXPECT_EQ(cursor.Written(), bytes.size());
    return bytes;
}

// Decodes the bytes and says how far the cursor went.
size_t Decoded(ZMessage& message, const std::string& bytes)
{
    // The reader works on the caller's bytes, limited to exactly their number, so a message that
    // wants more than its payload overruns instead of reading on.
    WireReader cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The return value alone doesn't prove a good decode: a text whose count runs past the payload
    // also returns 0 and only marks the cursor. That is why Overrun is checked too.
    EXPECT_EQ(message.Decode(cursor), 0u);
    EXPECT_FALSE(cursor.Overrun());
    // Returned rather than checked here, so that the caller can compare it with the payload size
    // and notice bytes left unread.
    return cursor.Consumed();
}

// A plain message announces 0 bytes, yet Encode and Decode both fail with 1. An encoded size of 0
// is therefore no sign that a message can be sent: an empty message also has size 0 but encodes
// successfully.
TEST(ZMessage, BareMessageCannotEncodeOrDecode)
{
    ZMessage bare;
    EXPECT_EQ(bare.GetEncodedSize(), 0u);
    uint8_t byte = 0;
    // One byte of room is offered although the message announces none, so the failure can't be put
    // down to a buffer without space.
    WireWriter writer(&byte, 1);
    EXPECT_EQ(bare.Encode(writer), 1u);
    // The list holds the single code 1, so the failing Encode left no earlier error in front of
    // it.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1");
    WireReader reader(&byte, 1);
    EXPECT_EQ(bare.Decode(reader), 1u);
}

// Creates a message from its class number alone and checks what such an object starts with.
TEST(ZMessage, PrototypeMakesAnUnansweringMessage)
{
    std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(150);
    // The cast gives null both for a missing object and for one of another class. The ASSERT after
    // it ends the test before the pointer is used.
    auto* message = dynamic_cast<ZMessage*>(made.get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetClassID(), 150);
    EXPECT_EQ(message->GetReferenceNumber(), 0);
    EXPECT_STREQ(message->GetClassName(), "ZMessage");
}

// Calls the dispatch overloads of a plain message and expects each listed one to return and record
// a code of its own, so that an error tells which owner class and which direction was refused.
TEST(ZMessage, DispatchDefaultsRefuseWithTheirOwnCode)
{
    ZMessage message;
    // The type of the null pointer selects the overload; there is no owner object behind it, so
    // the defaults must refuse without touching their argument. The casts also work with classes
    // that are only declared. The lambdas refer to the local message, which has to outlive the
    // table. A new overload needs a row here and a text in the table of the next test.
    const std::vector<std::pair<uint32_t, std::function<uint32_t()>>> overloads = {
        {15057, [&] { return message.GenerateEvent(static_cast<ZPVWorker*>(nullptr)); }},
        {15049, [&] { return message.GenerateEvent(static_cast<ZArchiveZMatStreamedRemoteClient*>(nullptr)); }},
        {15048, [&] { return message.GenerateEvent(static_cast<ZArchiveZMatStreamedRemoteServerClientConnection*>(nullptr)); }},
        {15042, [&] { return message.GenerateEvent(static_cast<VornTCPConnectionServer*>(nullptr)); }},
        {15040, [&] { return message.GenerateEvent(static_cast<VornTCPConnectionClient*>(nullptr)); }},
        {15060, [&] { return message.GenerateEvent(static_cast<VornConfiguration*>(nullptr)); }},
        {15039, [&] { return message.GenerateEvent(static_cast<ZProbeConnection*>(nullptr)); }},
        {15034, [&] { return message.GenerateEvent(static_cast<ZPyloConnectionServer*>(nullptr)); }},
        {15032, [&] { return message.GenerateEvent(static_cast<ZPyloConnectionClient*>(nullptr)); }},
        {15030, [&] { return message.GenerateEvent(static_cast<ZPyloConfiguration*>(nullptr)); }},
        {15026, [&] { return message.GenerateEvent(static_cast<ZRouterHelperProxy*>(nullptr)); }},
        {15024, [&] { return message.GenerateEvent(static_cast<ZRouterService*>(nullptr)); }},
        {15023, [&] { return message.GenerateEvent(static_cast<ZIOTechDaq*>(nullptr)); }},
        {15021, [&] { return message.GenerateEvent(static_cast<ZIOTechAcqDlg*>(nullptr)); }},
        {15019, [&] { return message.GenerateEvent(static_cast<ZControllerInterfaceBoard*>(nullptr)); }},
        {15017, [&] { return message.GenerateEvent(static_cast<ZTimingBoard*>(nullptr)); }},
        {15015, [&] { return message.GenerateEvent(static_cast<Z740DriverProxy*>(nullptr)); }},
        {15016, [&] { return message.GenerateEvent(static_cast<Z740DriverProxyServer*>(nullptr)); }},
        {15012, [&] { return message.GenerateEvent(static_cast<Z740DriverNetwork*>(nullptr)); }},
        {15011, [&] { return message.GenerateEvent(static_cast<Z740DriverProcess*>(nullptr)); }},
        {15010, [&] { return message.GenerateEvent(static_cast<Z740Controller*>(nullptr)); }},
        {15014, [&] { return message.GenerateEvent(static_cast<Z740ControllerProxy*>(nullptr)); }},
        {15013, [&] { return message.GenerateEvent(static_cast<Z740CameraProxy*>(nullptr)); }},
        {15009, [&] { return message.GenerateEvent(static_cast<Z740Camera*>(nullptr)); }},
        {15065, [&] { return message.ReactToEvent(static_cast<ZDoubleConnectionConnector*>(nullptr)); }},
        {15056, [&] { return message.ReactToEvent(static_cast<ZPVWorker*>(nullptr)); }},
        {15047, [&] { return message.ReactToEvent(static_cast<ZArchiveZMatStreamedRemoteClient*>(nullptr)); }},
        {15046, [&] { return message.ReactToEvent(static_cast<ZArchiveZMatStreamedRemoteServerClientConnection*>(nullptr)); }},
        {15043, [&] { return message.ReactToEvent(static_cast<VornTCPConnectionServer*>(nullptr)); }},
        {15041, [&] { return message.ReactToEvent(static_cast<VornTCPConnectionClient*>(nullptr)); }},
        {15061, [&] { return message.ReactToEvent(static_cast<VornConfiguration*>(nullptr)); }},
        {15038, [&] { return message.ReactToEvent(static_cast<ZProbeConnection*>(nullptr)); }},
        {15035, [&] { return message.ReactToEvent(static_cast<ZPyloConnectionServer*>(nullptr)); }},
        {15033, [&] { return message.ReactToEvent(static_cast<ZPyloConnectionClient*>(nullptr)); }},
        {15031, [&] { return message.ReactToEvent(static_cast<ZPyloConfiguration*>(nullptr)); }},
        {15027, [&] { return message.ReactToEvent(static_cast<ZRouterHelperProxy*>(nullptr)); }},
        {15025, [&] { return message.ReactToEvent(static_cast<ZRouterService*>(nullptr)); }},
        {15022, [&] { return message.ReactToEvent(static_cast<ZIOTechDaq*>(nullptr)); }},
        {15020, [&] { return message.ReactToEvent(static_cast<ZIOTechAcqDlg*>(nullptr)); }},
        {15018, [&] { return message.ReactToEvent(static_cast<ZControllerInterfaceBoard*>(nullptr)); }},
        {15008, [&] { return message.ReactToEvent(static_cast<ZTimingBoard*>(nullptr)); }},
        {15006, [&] { return message.ReactToEvent(static_cast<Z740DriverProxy*>(nullptr)); }},
        {15007, [&] { return message.ReactToEvent(static_cast<Z740DriverProxyServer*>(nullptr)); }},
        {15003, [&] { return message.ReactToEvent(static_cast<Z740DriverNetwork*>(nullptr)); }},
        {15002, [&] { return message.ReactToEvent(static_cast<Z740DriverProcess*>(nullptr)); }},
        {15005, [&] { return message.ReactToEvent(static_cast<Z740ControllerProxy*>(nullptr)); }},
        {15001, [&] { return message.ReactToEvent(static_cast<Z740Controller*>(nullptr)); }},
        {15004, [&] { return message.ReactToEvent(static_cast<Z740CameraProxy*>(nullptr)); }},
        {15000, [&] { return message.ReactToEvent(static_cast<Z740Camera*>(nullptr)); }},
    };
    for (const auto& [code, call] : overloads) {
        // All rows fail on the same lines below, so the code is added to the failure message to
        // tell which overload was meant.
        SCOPED_TRACE(code);
        // An earlier error is planted so that the list check can tell replacing from appending.
        // For the first row the list must read "15057"; a refusal added to the existing tree would
        // read "99:15057".
        GetThreadErrorHandler()->SetRootError(99, "earlier");
        EXPECT_EQ(call(), code);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), std::to_string(code));
        // The error map takes an int, while the overloads return an unsigned code. A code that was
        // returned but never registered would give its reader only the fallback text.
        EXPECT_TRUE(ZErrorMap::GetInstance().IsRegistered(static_cast<int>(code)));
    }
}

// All 50 texts, written out in their established forms (blanks after
// "Error" and "message", articles, the routers' hyphen, the misspelt code
// names), not from the code that builds them.
TEST(ZMessage, DispatchTextsReadAsOlderVersionsWroteThem)
{
    // The comparison is exact, so blanks, tabs and the closing full stop, which some rows have and
    // others lack, are part of the expected value and must not be evened out. The two literals of
    // a row join with nothing between them, which makes the blank or tab at the end of the first
    // one count. 15064 has a text here but no row in the overload table above.
    const std::pair<int, const char*> texts[] = {
        {15000, "ZMessage::ReactToEvent(): Error \n \t the Z740Camera is not the valid destination of this message \n \t "
                "(ZMESSAGE_Z740CAMERA_IS_INVALID_DESTINATION)."},
        {15001, "ZMessage::ReactToEvent(): Error \n \t the Z740Controller is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740CONTROLLER_IS_INVALID_DESTINATION)."},
        {15002, "ZMessage::ReactToEvent(): Error \n \t the Z740DriverProcess is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740DRIVERPROCESS_IS_INVALID_DESTINATION)."},
        {15003, "ZMessage::ReactToEvent(): Error \n \t the Z740DriverNetwork is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740DRIVERNETWORK_IS_INVALID_DESTINATION)."},
        {15004, "ZMessage::ReactToEvent(): Error  \n \t the Z740CameraProxy is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740CAMERAPROXY_IS_INVALID_DESTINATION)."},
        {15005, "ZMessage::ReactToEvent(): Error  \n \t the Z740ControllerProxy is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740CONTROLLERPROXY_IS_INVALID_DESTINATION)."},
        {15006, "ZMessage::ReactToEvent(): Error  \n \t the Z740DriverProxy is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740DRIVERPROXY_IS_INVALID_DESTINATION)."},
        {15007, "ZMessage::ReactToEvent(): Error  \n \t the Z740DriverProxyServer is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740DRIVERPROXYSERVER_IS_INVALID_DESTINATION)."},
        {15008, "ZMessage::ReactToEvent(): Error  \n \t the ZTimingBoard is not the valid destination of this message  \n \t "
                "(ZMESSAGE_Z740TIMINGBOARD_IS_INVALID_DESTINATION)."},
        {15009, "ZMessage::GenerateEvent(): Error   \n \t the Z740Camera is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740CAMERA_IS_INVALID_SOURCE)"},
        {15010, "ZMessage::GenerateEvent(): Error  \n \t the Z740Controller is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740CONTROLLER_IS_INVALID_SOURCE)"},
        {15011, "ZMessage::GenerateEvent(): Error  \n \t the Z740DriverProcess is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740DRIVERPROCESS_IS_INVALID_SOURCE)"},
        {15012, "ZMessage::GenerateEvent(): Error  \n \t the Z740DriverNetwork is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740DRIVERNETWORK_IS_INVALID_SOURCE)"},
        {15013, "ZMessage::GenerateEvent(): Error  \n \t the Z740CameraProxy is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740CAMERAPROXY_IS_INVALID_SOURCE)"},
        {15014, "ZMessage::GenerateEvent(): Error   \n \t the Z740ControllerProxy is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740CONTROLLERPROXY_IS_INVALID_SOURCE)"},
        {15015, "ZMessage::GenerateEvent(): Error   \n \t the Z740DriverProxy is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740DRIVERPROXY_IS_INVALID_SOURCE)"},
        {15016, "ZMessage::GenerateEvent(): Error   \n \t the Z740DriverProxyServer is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740DRIVERPROXYSERVER_IS_INVALID_SOURCE)"},
        {15017, "ZMessage::GenerateEvent(): Error   \n \t the ZTimingBoard is not a valid issuer of this event\n \t "
                "(ZMESSAGE_Z740TIMINGBOARD_IS_INVALID_SOURCE)"},
        {15018, "ZMessage::ReactToEvent(): Error  \n \t the ZControllerInterfaceBoard is not the valid destination of this message  \n \t "
                "(ZMESSAGE_ZCONTROLLERINTERFACEBOARD_IS_INVALID_DESTINATION)."},
        {15019, "ZMessage::GenerateEvent(): Error   \n \t the ZControllerInterfaceBoard is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZCONTROLLERINTERFACEBOARD_IS_INVALID_SOURCE)"},
        {15020, "ZMessage::ReactToEvent(): Error  \n \t the ZIOTechAcqDlg is not the valid destination of this message  \n \t "
                "(ZMESSAGE_ZIOTECHACQDLG_IS_INVALID_DESTINATION)."},
        {15021, "ZMessage::GenerateEvent(): Error   \n \t the ZIOTechAcqDlg is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZIOTECHACQDLG_IS_INVALID_SOURCE)"},
        {15022, "ZMessage::ReactToEvent(): Error  \n \t the ZIOTechDaq is not the valid destination of this message  \n \t "
                "(ZMESSAGE_ZIOTECHDAQ_IS_INVALID_DESTINATION)."},
        {15023, "ZMessage::GenerateEvent(): Error   \n \t the ZIOTechDaq is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZIOTECHDAQ_IS_INVALID_SOURCE)"},
        {15024, "ZMessage::GenerateEvent(): Error   \n \t the ZRouterService is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZROUTERSERVICE_IS_INVALID_SOURCE)"},
        {15025, "ZMessage::ReactToEvent(): Error  \n \t the Z-RouterService is not the valid destination of this message  \n \t "
                "(ZMESSAGE_ZROUTERSERVICE_IS_INVALID_DESTINATION)."},
        {15026, "ZMessage::GenerateEvent(): Error   \n \t the ZRouterHelperProxy is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZROUTERHELPERPROXY_IS_INVALID_SOURCE)"},
        {15027, "ZMessage::ReactToEvent(): Error  \n \t the Z-RouterHelperProxy is not the valid destination of this message  \n \t "
                "(ZMESSAGE_ZROUTERHELPERPROXY_IS_INVALID_DESTINATION)."},
        {15030, "ZMessage::GenerateEvent(): Error   \n \t the ZPyloConfiguration is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZPYLOCONFIGURATION_IS_INVALID_SOURCE)"},
        {15031, "ZMessage::ReactToEvent(): Error   \n \t the ZPyloConfiguration is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZPYLOCONFIGURATION_IS_INVALID_DESTINATION)"},
        {15032, "ZMessage::GenerateEvent(): Error   \n \t a ZPyloConnectionClient is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZPYLOCONNECTIONCLIENT_IS_INVALID_SOURCE)"},
        {15033, "ZMessage::ReactToEvent(): Error   \n \t a ZPyloConnectionClient is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZPYLOCONNECTIONCLIENT_IS_INVALID_DESTINATION)"},
        {15034, "ZMessage::GenerateEvent(): Error   \n \t a ZPyloConnectionServer is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZPYLOCONNECTIONSERVER_IS_INVALID_SOURCE)"},
        {15035, "ZMessage::ReactToEvent(): Error   \n \t a ZPyloConnectionServer is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZPYLOCONNECTIONSERVER_IS_INVALID_DESTINATION)"},
        {15038, "ZMessage::ReactToEvent(): Error   \n \t a ZProbeConnection is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZPROBECONNECTION_IS_INVALID_DESTINATION)"},
        {15039, "ZMessage::GenerateEvent(): Error   \n \t a ZProbeConnection is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZPROBECONNECTION_IS_INVALID_SOURCE)"},
        {15040, "ZMessage::GenerateEvent(): Error   \n \t a VornTCPConnectionClient is not a valid issuer of this event\n \t "
                "(ZMESSAGE_VORNTCPCONNECTIONCLIENT_IS_INVALID_SOURCE)"},
        {15041, "ZMessage::ReactToEvent(): Error   \n \t a VornTCPConnectionClient is not a valid destination of this event\n \t "
                "(ZMESSAGE_VORNTCPCONNECTIONCLIENT_IS_INVALID_DESTINATION)"},
        {15042, "ZMessage::GenerateEvent(): Error   \n \t a VornTCPConnectionServer is not a valid issuer of this event\n \t "
                "(ZMESSAGE_VORNTCPCONNECTIONSERVER_IS_INVALID_SOURCE)"},
        {15043, "ZMessage::ReactToEvent(): Error   \n \t a VornTCPConnectionServer is not a valid destination of this event\n \t "
                "(ZMESSAGE_VORNTCPCONNECTIONSERVER_IS_INVALID_DESTINATION)"},
        {15046, "ZMessage::ReactToEvent(): Error \n\t a ZArchiveZMatStreamedRemoteServerClientConnection is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZARCHIVEZMATSTREAMEDREMOTESERVERCLIENTCONNECTION_IS_INVALID_DESTINATION)"},
        {15047, "ZMessage::ReactToEvent(): Error \n\t a ZArchiveZMatStreamedRemoteClient is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZARCHIVEZMATSTREAMEDREMOTECLINET_IS_INVALID_DESTINATION)"},
        {15048, "ZMessage::GenerateEvent(): Error \n\t a ZArchiveZMatStreamedRemoteServerClientConnection is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZARCHIVEZMASTREAMEDREMOTESERVER_IS_INVALID_SOURCE)"},
        {15049, "ZMessage::GenerateEvent(): Error \n\t a ZArchiveZMatStreamedRemoteClient is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZARCHIVEZMASTREAMEDREMOTECLIENT_IS_INVALID_SOURCE)"},
        {15056, "ZMessage::GenerateEvent(): Error \n\t a ZPVWorker is not a valid destination of this event\n \t "
                "(ZMESSAGE_ZPVWORKER_IS_INVALID_DESTINATION)"},
        {15057, "ZMessage::GenerateEvent(): Error \n\t a ZPVWorker is not a valid issuer of this event\n \t "
                "(ZMESSAGE_ZPVWORKER_IS_INVALID_SOURCE)"},
        {15060, "ZMessage::GenerateEvent(): Error   \n \t the VornConfiguration is not a valid issuer of this event\n \t "
                "(ZMESSAGE_VORNCONFIGURATION_IS_INVALID_SOURCE)"},
        {15061, "ZMessage::ReactToEvent(): Error   \n \t the VornConfiguration is not a valid destination of this event\n \t "
                "(ZMESSAGE_VORNCONFIGURATION_IS_INVALID_DESTINATION)"},
        {15064, "ZMessage::GenerateEvent(): Error \n\t Sender is not a valid issuer of this event\n \t "
                "(ZMESSAGE_INVALID_SOURCE)"},
        {15065, "ZMessage::GenerateEvent(): Error \n\t Recipient is not a valid destination of this event\n \t "
                "(ZMESSAGE_INVALID_DESTINATION)"},
    };
    // The first count guards this table against a lost row, the second compares it with the table
    // the program builds. Since the codes here are all different, a text added on one side only
    // makes the counts differ.
    EXPECT_EQ(std::size(texts), 50u);
    EXPECT_EQ(net_internal::DispatchErrorTexts().size(), std::size(texts));
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(code), text);
    }
    // 15036 lies in a gap of the table, between 15035 and 15038, and so shows what an unregistered
    // code yields.
    EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(15036), "Undocumented error code");
}

// Takes each basic message through a full round: encode, compare with the bytes written out by
// hand, decode into a newly created object, encode again. The second encoding stands in for
// comparing the fields, so one loop serves classes with different contents.
TEST(ZBasicMessages, EncodeTheirPayloads)
{
    ZMessageNBytes block(8, 0);
    // Setting only index 5 makes the length 6, so the payload is five zero bytes and 2A. The
    // capacity of 8 doesn't show in the encoding.
    block.SetByte(5, 0x2A);
    struct Case {
        const char* name;
        // Points to a message declared in the test and doesn't own it. The messages must therefore
        // be declared before the table and stay alive through the loop.
        ZMessage* message;
        std::string bytes;
    };
    ZMessageString abc("abc", 0);
    ZMessageString empty("", 0);
    // The length 3 is given explicitly because a string built from the bare literal would end at
    // the zero byte and hold just "a". The payload has to be 03 00 61 00 62, with the zero counted
    // and carried.
    ZMessageString zeroInside(std::string("a\0b", 3), 0);
    // 258 is 0x0102, whose two low bytes differ, so the byte order can be seen: 02 01 here and 02
    // 01 00 00 for the 32-bit message below. A value such as 257 would look the same in both
    // orders.
    ZMessageUnsignedShort ushort(258, 0);
    ZMessageUnsignedLong ulong(258, 0);
    ZMessageByte byte(255, 0);
    // The 4 given to this message and to the acknowledgement must not appear in the payload, which
    // stays empty for both.
    ZMessageEmpty nothing(4);
    ZMessageAcknowledgement ack(4);
    const Case cases[] = {
        {"Text", &abc, FromHex("03 00 61 62 63")},
        {"EmptyText", &empty, FromHex("00 00")},
        {"TextWithZeroByte", &zeroInside, FromHex("03 00 61 00 62")},
        {"UnsignedShort", &ushort, FromHex("02 01")},
        {"UnsignedLong", &ulong, FromHex("02 01 00 00")},
        {"Byte", &byte, FromHex("FF")},
        {"Empty", &nothing, ""},
        {"Acknowledgement", &ack, ""},
        {"Block", &block, FromHex("00 00 00 00 00 2A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is checked against the handwritten bytes and not only against what Encode
        // writes, as a size and an Encode that are wrong in the same way would still agree with
        // each other.
        EXPECT_EQ(c.message->GetEncodedSize(), c.bytes.size());
        EXPECT_EQ(ToHex(Encoded(*c.message)), ToHex(c.bytes));
        // The new object is owned by copy; received is only a view of it. The static_cast checks
        // nothing at run time and relies on CreateObject returning an object of a message class.
        std::unique_ptr<ZAnyObject> copy = c.message->CreateObject();
        auto* received = static_cast<ZMessage*>(copy.get());
        // The block is the one message here whose payload doesn't tell its own size. The receiver
        // has to be set to 6 bytes first, since at length 0 it accepts only an empty payload.
        // Comparing addresses picks out this one case without another field in the table.
        if (c.message == &block) {
            ASSERT_EQ(static_cast<ZMessageNBytes*>(received)->SetLength(6), 0);
        }
        // Equal numbers mean that the decoder used up the whole payload, with neither a byte left
        // over nor one read past the end.
        EXPECT_EQ(Decoded(*received, c.bytes), c.bytes.size());
        EXPECT_EQ(ToHex(Encoded(*received)), ToHex(c.bytes));
    }
}

// The sizes are 65534 + 2 = 65536 and 65535 + 2 = 65537. Kept in 16 bits they would become 0 and
// 1, and an oversized text would pass for a tiny one when the connection decides whether it fits.
// Nothing is encoded here, because only the announced size matters for that decision.
TEST(ZBasicMessages, TextLengthIsNeverCutTo16Bits)
{
    EXPECT_EQ(ZMessageString(std::string(65534, 'x'), 0).GetEncodedSize(), 65536u);
    EXPECT_EQ(ZMessageString(std::string(65535, 'x'), 0).GetEncodedSize(), 65537u);
}

// Shows how a damaged count is reported: through the cursor, with the message left unchanged.
TEST(ZBasicMessages, TextCountPastThePayloadIsAnOverrun)
{
    // Starts with a text of its own so that an untouched value can be told from one that was
    // emptied or partly filled.
    ZMessageString message("kept", 0);
    // The count 05 00 promises five bytes, but only the two bytes of "ab" follow.
    const std::string bytes = FromHex("05 00 61 62");
    WireReader cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Decode returns 0 even here. Whoever decodes must also ask the cursor for an overrun, or a
    // cut-off text would pass as received.
    EXPECT_EQ(message.Decode(cursor), 0u);
    EXPECT_TRUE(cursor.Overrun());
    EXPECT_EQ(message.GetValue(), "kept");
}

// The first number is the class asked about, the second the possible ancestor. 152 counts as a 151
// and, further up, as a 150.
TEST(ZBasicMessages, AcknowledgementIsAKindOfEmptyMessage)
{
    EXPECT_EQ(ZAnyObject::IsKindOf(152, 151), 1);
    EXPECT_EQ(ZAnyObject::IsKindOf(152, 150), 1);
    // The relation runs one way only. This check would fail if the two arguments were mixed up.
    EXPECT_EQ(ZAnyObject::IsKindOf(151, 152), 0);
}

// Covers three separate rules: writing a byte can raise the length, copying a range can't, and
// lowering the length keeps the buffer.
TEST(ZMessageNBytes, TracksLengthAndCapacity)
{
    ZMessageNBytes block(8, 0);
    block.SetByte(5, 7);
    EXPECT_EQ(block.GetLength(), 6);
    // Index 2 lies inside the current length of 6, so the length stays. It follows the highest
    // index written, not the latest one.
    block.SetByte(2, 1);
    EXPECT_EQ(block.GetLength(), 6);
    EXPECT_EQ(Encoded(block)[5], 7);

    ZMessageNBytes copied(8, 0);
    const uint8_t four[] = {1, 2, 3, 4};
    // The four bytes are in the buffer, but the length is still 0 and the encoding is empty. A
    // sender has to call SetLength after SetBytes, or nothing of the block travels.
    EXPECT_TRUE(copied.SetBytes(0, 4, four));
    EXPECT_EQ(copied.GetLength(), 0);
    EXPECT_EQ(Encoded(copied), "");

    ZMessageNBytes grown(8, 0);
    // 20 exceeds the capacity of 8, so the buffer is replaced by one of 20 bytes. Going down to 4
    // afterwards changes only the length, and the capacity remains 20.
    ASSERT_EQ(grown.SetLength(20), 0);
    EXPECT_EQ(grown.GetCapacity(), 20);
    ASSERT_EQ(grown.SetLength(4), 0);
    EXPECT_EQ(grown.GetCapacity(), 20);
}

// Writes past the end of a small block in both ways, then tries ranges that no 16-bit length can
// describe.
TEST(ZMessageNBytes, NeverWritesOutsideItsBuffer)
{
    ZMessageNBytes block(2, 0);
    const uint8_t bytes[] = {9, 8, 7, 6};
    // Four bytes from offset 1 end at 5, so the capacity goes from 2 to exactly 5. Offset 0 isn't
    // written and stays zero.
    EXPECT_TRUE(block.SetBytes(1, 4, bytes));
    EXPECT_EQ(block.GetCapacity(), 5);
    // Index 9 needs a length of 10 and makes the buffer grow a second time. The bytes at 1 to 4
    // must survive this, and the gap from 5 to 8 must read as zero, as the encoding below shows.
    EXPECT_TRUE(block.SetByte(9, 3));
    EXPECT_EQ(block.GetLength(), 10);
    EXPECT_EQ(ToHex(Encoded(block)), "00 09 08 07 06 00 00 00 00 03");
    // 65535 + 2 is 65537; a sum kept in 16 bits would wrap to 1 and look like a range that fits.
    // For SetByte the needed length of 65536 would wrap to 0 in the same way.
    EXPECT_FALSE(block.SetBytes(65535, 2, bytes));
    EXPECT_FALSE(block.SetByte(65535, 1));
}

// The line break comes before the text and none follows it, so a stream that prints several
// messages starts a new line for each and ends without a break.
TEST(ZMessageString, PrintsALineBreakThenTheText)
{
    std::ostringstream stream;
    ZMessageString("probe", 0).Print(stream);
    EXPECT_EQ(stream.str(), "\nprobe");
}

}  // namespace
