/*
 * Defines the messages that the program sends to a remote client: their class ids, their sends,
 * and the wire form of the one with a variable list of values. Each GenerateEvent passes through
 * SendToClient, which picks the command or data connection of the connection server and turns a
 * failure into the class's own code. A sender builds a message, calls GenerateEvent once and tests
 * the result. The cycle message alone writes its Encode and Decode here; it holds raw pointers
 * either to the caller's values or to those it decoded itself. The other payloads come from base
 * classes or from the field lists in the headers.
 */
#include "command/remote/ZMessageVornServer2VornClient.h"

#include <algorithm>
#include <array>
#include <utility>

#include "archive/ZValue.h"
#include "archive/ZValueEncoding.h"
#include "command/remote/VornTCPConnectionServer.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "net/ZNetObject.h"

// The second argument names the registered base, which need not be the direct C++ base:
// sendSettings derives from SettingsFields, which declares no class id, so ZMessageUnsignedShort
// stands here. The ids are part of the protocol, and clients tell the messages apart by them.
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_disconnect, ZMessageEmpty, 1542)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_acknowledgement, ZMessageAcknowledgement, 1543)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_error, ZMessageString, 1544)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_resultSuccess, ZMessageUnsignedShort, 1545)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_resultFailure, ZMessageUnsignedShort, 1546)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_cycle, ZMessageEmpty, 1549)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_stateChange, ZMessageUnsignedShort, 1550)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_spontaneousError, ZMessageString, 1551)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_sendSettings, ZMessageUnsignedShort, 1552)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_buttonEvent, ZMessageEmpty, 1553)
VORN_DEFINE_CLASS(ZMessageVornServer2VornClient_HardwareConfigChanged, ZMessageString, 1554)

namespace {

// 105 bytes, the scratch space for one value in both Encode and Decode. EncodeValue is given no
// end pointer, so this must grow along with the largest encoded value.
constexpr size_t kLargestRemoteValue = 1 + 96 + 4 + 4;   // a 6D value with every field
// 4 + 2 + 4 bytes; must match the three fields that Encode puts before the values.
constexpr uint32_t kCycleHeaderBytes = 10;               // group, mask, count

enum class Channel { kCommand, kData };

// Sends the message on the issuer's connection: noConnectionCode as a root
// error without one (0: the class has none of its own, and reports its send
// code instead), sendCode above the send's error when it fails.
int SendToClient(ZMessage& message, VornTCPConnectionServer* issuer, Channel channel, int sendCode,
                 int noConnectionCode)
{
    // Stays null both without an issuer and when the issuer has no such connection, so the two
    // cases end in the same error below.
    ZNetObject* connection = nullptr;
    if (issuer != nullptr) {
        connection = channel == Channel::kData ? issuer->GetDataConnection() : issuer->GetCommandConnection();
    }
    // Nothing has been tried yet, so there is no earlier error to build on and the code starts a
    // new tree. A cycle without a data connection gives 154901; HardwareConfigChanged passes 0 and
    // gives 155400.
    if (connection == nullptr) return SetRootErrorFromMap(noConnectionCode != 0 ? noConnectionCode : sendCode, &message);
    // The connection has reported its own error by now; the class's code goes above it, so the
    // tree shows which message was lost and why.
    if (connection->Send(message) != 0) return AddCascadedError(sendCode, &message);
    return 0;
}

}  // namespace

// The send of each class: its connection and its two codes.
#define VORN_REMOTE_SEND(ClassName, ChannelKind, SendCode, NoConnectionCode)          \
    int ClassName::GenerateEvent(VornTCPConnectionServer* issuer)                     \
    {                                                                                 \
        return SendToClient(*this, issuer, ChannelKind, SendCode, NoConnectionCode);  \
    }
// Both codes are spelled out for each class because their distance is not fixed: 154900 and 154901
// for the cycle, but 155300 and 155302 for the button event.
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_disconnect, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_acknowledgement, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_ACKNOWLEDGEMENT_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_ACKNOWLEDGEMENT_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_error, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_resultSuccess, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_resultFailure, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_cycle, Channel::kData,
                 ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_stateChange, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_spontaneousError, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_sendSettings, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT_NOCONNECTION)
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_buttonEvent, Channel::kData,
                 ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_GENERATEEVENT,
                 ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_GENERATEEVENT_NOCONNECTION)
// Its only sender calls it while the client is connected; without a
// connection it reports its send code as the root.
VORN_REMOTE_SEND(ZMessageVornServer2VornClient_HardwareConfigChanged, Channel::kCommand,
                 ZMESSAGEVORNSERVER2VORNCLIENT_HARDWARECONFIGCHANGED_GENERATEEVENT, 0)
#undef VORN_REMOTE_SEND

ZMessageVornServer2VornClient_disconnect::ZMessageVornServer2VornClient_disconnect(uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber)
{
}

ZMessageVornServer2VornClient_acknowledgement::ZMessageVornServer2VornClient_acknowledgement(uint16_t referenceNumber)
    : ZMessageAcknowledgement(referenceNumber)
{
}

#define VORN_REMOTE_TEXT_CONSTRUCTORS(ClassName)                                                     \
    ClassName::ClassName(uint16_t referenceNumber) : ZMessageString(referenceNumber) {}              \
    ClassName::ClassName(const std::string& text, uint16_t referenceNumber) : ZMessageString(text, referenceNumber) {}
VORN_REMOTE_TEXT_CONSTRUCTORS(ZMessageVornServer2VornClient_error)
VORN_REMOTE_TEXT_CONSTRUCTORS(ZMessageVornServer2VornClient_spontaneousError)
VORN_REMOTE_TEXT_CONSTRUCTORS(ZMessageVornServer2VornClient_HardwareConfigChanged)
#undef VORN_REMOTE_TEXT_CONSTRUCTORS

ZMessageVornServer2VornClient_resultSuccess::ZMessageVornServer2VornClient_resultSuccess(uint16_t requestNumber,
                                                                                         uint16_t referenceNumber)
    : ZMessageUnsignedShort(requestNumber, referenceNumber)
{
}

ZMessageVornServer2VornClient_resultFailure::ZMessageVornServer2VornClient_resultFailure() = default;

// The text is copied into the message, so the caller's string may go away before the send.
ZMessageVornServer2VornClient_resultFailure::ZMessageVornServer2VornClient_resultFailure(
    uint16_t requestNumber, const std::string& failureText, uint16_t referenceNumber)
    : ZMessageUnsignedShort(requestNumber, referenceNumber), m_failureText(failureText)
{
}

// Defaulted here and not in the header, where ZValue is only declared: destroying the unique_ptr
// list needs the complete type. The same holds for the destructor.
ZMessageVornServer2VornClient_cycle::ZMessageVornServer2VornClient_cycle() = default;

ZMessageVornServer2VornClient_cycle::ZMessageVornServer2VornClient_cycle(uint32_t group, uint16_t fieldMask,
                                                                         std::vector<ZValue*> values,
                                                                         uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber), m_group(group), m_fieldMask(fieldMask), m_values(std::move(values))
{
    // GetEncodedSize and Encode dereference each entry without a test, and the count on the wire
    // is the list's size. A list of value, null, value thus goes out with count 2.
    std::erase(m_values, nullptr);
}

ZMessageVornServer2VornClient_cycle::~ZMessageVornServer2VornClient_cycle() = default;

// Must give the same number of bytes that Encode writes for the same mask and values.
uint32_t ZMessageVornServer2VornClient_cycle::GetEncodedSize() const
{
    // Summed in 64 bits, since a 32-bit sum could wrap round to a small size that looks valid.
    uint64_t size = kCycleHeaderBytes;
    for (const ZValue* value : m_values) size += static_cast<uint64_t>(GetEncodedSizeOfValue(m_fieldMask, *value));
    // Beyond 32 bits it cannot be sent anyway; the connection refuses it.
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

int ZMessageVornServer2VornClient_cycle::Encode(WireWriter& cursor)
{
    cursor.PutU32(m_group);
    cursor.PutU16(m_fieldMask);
    cursor.PutU32(GetCount());
    // Reused for each value; only the bytes up to where EncodeValue left the out pointer are sent,
    // so remains of a longer earlier value do not travel.
    std::array<char, kLargestRemoteValue> bytes;
    for (const ZValue* value : m_values) {
        char* out = bytes.data();
        EncodeValue(m_fieldMask, value, &out);
        cursor.PutBytes(bytes.data(), static_cast<size_t>(out - bytes.data()));
    }
    return 0;
}

// Only a value that cannot be read gives a nonzero result. A short header or an impossible count
// returns 0 and leaves the refusal to the connection.
int ZMessageVornServer2VornClient_cycle::Decode(WireReader& cursor)
{
    // Clearing this list frees nothing, as its pointers may be borrowed. Clearing m_decoded
    // destroys the values of an earlier Decode, so pointers taken from GetValues before are
    // invalid from here on.
    m_values.clear();
    m_decoded.clear();
    uint32_t count = 0;
    if (!cursor.GetU32(m_group) || !cursor.GetU16(m_fieldMask) || !cursor.GetU32(count)) return 0;
    // Every value takes at least its type byte.
    if (count > cursor.Remaining()) {
        // With a count of 50 and 20 bytes left, this asks for 21 bytes.
        cursor.Skip(cursor.Remaining() + 1);   // marks the overrun: the connection refuses the frame
        return 0;
    }
    // The count is at most the number of bytes left by now, which bounds this allocation.
    m_decoded.reserve(count);
    std::array<char, kLargestRemoteValue> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        // With 500 bytes left this is 105, with 30 left it is 30. DecodeValue gets the end of this
        // range, which keeps it off bytes left in the buffer by the previous value.
        const size_t available = std::min(cursor.Remaining(), bytes.size());
        // Peek at what is left: the value's size is known only once its type
        // byte has been read.
        WireReader peek = cursor;
        peek.GetBytes(bytes.data(), available);
        const char* in = bytes.data();
        std::unique_ptr<ZValue> value;
        if (const int result = DecodeValue(m_fieldMask, &in, bytes.data() + available, &value); result != 0) {
            m_decoded.clear();
            return result;
        }
        // Moves the real cursor by just what DecodeValue consumed: if it used 13 of 105 copied
        // bytes, the next value starts 13 bytes on.
        cursor.Skip(static_cast<size_t>(in - bytes.data()));
        // The raw pointer must be taken before the move below empties the unique_ptr. It stays
        // good afterwards, because the move transfers ownership and leaves the object where it is.
        m_values.push_back(value.get());
        m_decoded.push_back(std::move(value));
    }
    return 0;
}

// The code is sent as given, with no range check, so the caller must already have translated the
// state into the clients' numbering.
ZMessageVornServer2VornClient_stateChange::ZMessageVornServer2VornClient_stateChange(uint16_t stateCode,
                                                                                     uint16_t referenceNumber)
    : ZMessageUnsignedShort(stateCode, referenceNumber)
{
}

ZMessageVornServer2VornClient_sendSettings::ZMessageVornServer2VornClient_sendSettings() : SettingsFields(0, 0) {}

ZMessageVornServer2VornClient_sendSettings::ZMessageVornServer2VornClient_sendSettings(const std::string& settingsText,
                                                                                       uint16_t referenceNumber)
    : SettingsFields(0, referenceNumber)
{
    // A constructor cannot return the result, so a sender that wants to know before sending has to
    // ask GetCompressionStatus.
    BestEffort(m_settings.Compress(settingsText));   // the status stays in the message
}

ZMessageVornServer2VornClient_buttonEvent::ZMessageVornServer2VornClient_buttonEvent() = default;

// Any code is accepted, 0 included; UINT32_MAX cannot be told apart from a message that was given
// none.
ZMessageVornServer2VornClient_buttonEvent::ZMessageVornServer2VornClient_buttonEvent(uint32_t buttonCode,
                                                                                     uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber), m_buttonCode(buttonCode)
{
}
