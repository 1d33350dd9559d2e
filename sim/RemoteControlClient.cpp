/*
 * Drives two loopback connections to the program: requests and their replies use the command
 * connection, while the data connection carries the token out and further frames in. Connect has
 * to come first, because it opens both sockets and passes on the token that the accept brought.
 * Requests go through SendRequest, which draws the next sequence number, and WaitForReply finds
 * the answer by its reference number, setting other frames aside in m_unsolicited. Both
 * connections share ReadFrame, which gathers bytes in a buffer per connection until a frame
 * decodes. The static readers at the end take payloads apart without touching the client's state.
 */
#include "sim/RemoteControlClient.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <zlib.h>

#include "net/testsupport/LoopbackSocket.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/internal/StoredZlib.h"
#include "sim/internal/WireFrame.h"

namespace vornsim {

namespace {

constexpr uint16_t kRemoteAcceptClass = 1423;
constexpr int kRemoteClientPollStepMs = 2;
// Driven by a pump, what a pass sent is there when it returns: a wait for
// bytes ends at once then. Without them it waits this step before the next
// pass, so that a wait for something a pass does not bring at once (the
// program's other threads, the system) leaves the processor to it.
constexpr int kRemoteClientPumpStepMs = 1;
// The largest settings text the client inflates from the program.
constexpr uint32_t kRemoteLargestSettingsText = 64u << 20;

// What one read takes at most: a frame of the largest block (64 KiB) in one
// read, as a client that reads what has arrived does.
constexpr size_t kRemoteClientReadBytes = 1u << 16;

// Appends what the socket has within one poll step; false once it is closed.
bool ReadRemoteBytes(int fd, std::string& into, bool drivenByPump)
{
    if (drivenByPump) {
        // The program's command connection sends with delay (Nagle): a reply
        // in more than one piece waits for this end's acknowledgement of the
        // first, which the system would hold back for up to 40 ms.
        const int quick = 1;
        // The system does not keep this option set for good, so it is set again before each read.
        static_cast<void>(setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick));
    }
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll counts as still open; the caller's loop decides by its own
    // deadline whether to go on.
    if (poll(&p, 1, drivenByPump ? kRemoteClientPumpStepMs : kRemoteClientPollStepMs) <= 0) return true;
    // Kept from call to call, so that the short polling steps do not each allocate 64 KiB.
    thread_local std::vector<char> buffer(kRemoteClientReadBytes);
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) {
        into.append(buffer.data(), static_cast<size_t>(n));
        return true;
    }
    // Zero from recv is an orderly close and gives false, as a reset does. The three errors listed
    // only mean that there is nothing to read at the moment.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

RemoteFrame RemoteFrameFromWire(const WireFrame& frame)
{
    return RemoteFrame{frame.classId, frame.sequenceNumber, frame.referenceNumber, frame.payload};
}

// The status number in the reply's Status element, -1 without one.
int AdmissionStatusOf(const std::string& replyText)
{
    const size_t open = replyText.find("<Status>");
    if (open == std::string::npos) return -1;
    const size_t digits = open + std::strlen("<Status>");
    const size_t close = replyText.find("</Status>", digits);
    if (close == std::string::npos || close == digits) return -1;
    int status = 0;
    for (size_t i = digits; i < close; ++i) {
        if (replyText[i] < '0' || replyText[i] > '9') return -1;
        // For "<Status>12</Status>" this goes from 1 to 1 * 10 + 2 = 12. A sign, a space or an
        // empty element has already led to -1.
        status = status * 10 + (replyText[i] - '0');
    }
    return status;
}

// Bytes a value's payload takes, by type byte.
size_t RemoteValuePayloadBytes(uint8_t type)
{
    // An unknown type counts as 0 bytes, so CycleOf reads its status or timestamp straight after
    // the type byte.
    switch (type) {
    case 1: return 8;
    case 2: return 24;
    case 3: return 96;
    case 4: return 8;
    case 5: return 20;
    default: return 0;
    }
}

bool TakeCycleBytes(const std::string& bytes, size_t& at, size_t count, std::string& out)
{
    // Needs at to be no larger than the size, or the unsigned difference would wrap. When too few
    // bytes are left, neither at nor out changes, so at moves only past bytes really taken.
    if (bytes.size() - at < count) return false;
    out = bytes.substr(at, count);
    at += count;
    return true;
}

bool TakeCycleI32(const std::string& bytes, size_t& at, int32_t& value)
{
    std::string raw;
    if (!TakeCycleBytes(bytes, at, 4, raw)) return false;
    uint32_t word = 0;
    // The lowest byte comes first, so the loop runs from the last byte down: 2C 01 00 00 becomes 1
    // << 8 | 0x2C = 300. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended
    // over the higher bits.
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<uint8_t>(raw[static_cast<size_t>(i)]);
    value = static_cast<int32_t>(word);
    return true;
}

}  // namespace

RemoteControlClient::RemoteControlClient(uint16_t commandPort, uint16_t dataPort)
    : m_commandPort(commandPort), m_dataPort(dataPort)
{
}

RemoteControlClient::~RemoteControlClient() = default;

std::string RemoteControlClient::Identity(int instanceIdentifier, int applicationCode, const std::string& displayName,
                                          const std::string& applicationVersion, const std::string& protocolVersion)
{
    // The texts go in as given, with no escaping, so a caller passes them already in XML form.
    return "<ClientIdentity><InstanceIdentifier>" + std::to_string(instanceIdentifier) +
           "</InstanceIdentifier><ApplicationCode>" + std::to_string(applicationCode) +
           "</ApplicationCode><ApplicationVersion>" + applicationVersion +
           "</ApplicationVersion><ApplicationDisplayName>" + displayName +
           "</ApplicationDisplayName><VornTCPProtocolVersion>" + protocolVersion +
           "</VornTCPProtocolVersion></ClientIdentity>";
}

std::string RemoteControlClient::U16(uint16_t value)
{
    std::string bytes;
    AppendU16(bytes, value);
    return bytes;
}

uint16_t RemoteControlClient::NextSequenceNumber()
{
    ++m_sequenceCounter;
    // After 65535 the counter skips 0, because SendRequest returns 0 for a failed send. It starts
    // at 1, so the first number handed out is 2.
    if (m_sequenceCounter == 0) m_sequenceCounter = 1;
    return m_sequenceCounter;
}

std::string RemoteControlClient::Frame(uint16_t classId, uint16_t sequenceNumber, uint16_t referenceNumber,
                                       const std::string& payload)
{
    return EncodeFrame(WireFrame{classId, sequenceNumber, referenceNumber, payload});
}

std::optional<RemoteControlClient::Admission> RemoteControlClient::Connect(const std::string& identity,
                                                                         const std::string& protocolText,
                                                                         const Pump& pump,
                                                                         std::chrono::milliseconds deadline)
{
    // Closing also empties both receive buffers; otherwise the rest of an old frame would be
    // decoded ahead of the new accept. The sequence counter and the frames in Unsolicited() carry
    // over from the earlier connection.
    CloseData();
    CloseCommand();
    m_command.Reset(loopback::ConnectLoopback(m_commandPort));
    // Cleared here and not in CloseCommand, so CommandClosed() still answers for the old
    // connection until the next Connect.
    m_commandClosed = false;
    if (!m_command) return std::nullopt;
    const uint16_t manifestSequence = NextSequenceNumber();
    if (!SendRawCommand(DoubleConnectionConnector::ManifestFrame(0, protocolText, identity, manifestSequence, 0))) {
        return std::nullopt;
    }
    const std::optional<RemoteFrame> frame = ReadCommand(pump, deadline);
    if (!frame || frame->classId != kRemoteAcceptClass) return std::nullopt;
    Admission admission;
    PayloadReader reader(frame->payload);
    std::string spare;
    // The reads follow the order of the payload, and the chain stops at the first part that does
    // not fit. AtEnd refuses an accept with bytes left over.
    if (!reader.ReadText(admission.errorText) || !reader.ReadText(admission.replyText) ||
        !reader.ReadU16(admission.token) || !reader.ReadText(spare) || !reader.AtEnd()) {
        return std::nullopt;
    }
    admission.status = AdmissionStatusOf(admission.replyText);
    // A refusal is still a returned Admission, with no data connection opened. Callers have to
    // look at errorText as well as at whether there is a result.
    if (!admission.errorText.empty()) return admission;
    m_data.Reset(loopback::ConnectLoopback(m_dataPort));
    m_dataClosed = false;
    // Success here means only that the token was sent, not that the program has paired the two
    // connections; WaitForGreeting waits for that.
    if (!m_data || !SendRawData(DoubleConnectionConnector::TokenFrame(admission.token, 2))) return std::nullopt;
    return admission;
}

uint16_t RemoteControlClient::SendRequest(uint16_t classId, const std::string& payload, uint16_t referenceNumber)
{
    const uint16_t sequence = NextSequenceNumber();
    // The number is used up even when the send fails, so a later request does not get it again.
    return SendRawCommand(Frame(classId, sequence, referenceNumber, payload)) ? sequence : 0;
}

uint16_t RemoteControlClient::SendSetSettings(const std::string& settingsText)
{
    std::string payload = U16(0);
    // An empty text stays an empty block with no length or zlib data in it, which SettingsTextOf
    // likewise reads back as an empty text.
    AppendText(payload, settingsText.empty() ? std::string() : StoredZlibBlock(settingsText));
    return SendRequest(kSetSettings, payload);
}

uint16_t RemoteControlClient::SendSubscribe(uint32_t group, uint16_t fieldMask)
{
    std::string payload;
    AppendU32(payload, group);
    AppendU16(payload, fieldMask);
    return SendRequest(kSubscribe, payload);
}

uint16_t RemoteControlClient::SendAcknowledgement(uint16_t referenceNumber)
{
    return SendRequest(kAcknowledgement, std::string(), referenceNumber);
}

uint16_t RemoteControlClient::SendSettingsStatingHugeLength()
{
    std::string block = StoredZlibBlock("x");
    // The first four bytes of the block hold the plain length, while the zlib data behind them
    // still makes a single byte. The count that AppendText puts before the block is right, so only
    // the inner length is false.
    block[0] = block[1] = block[2] = block[3] = '\xFF';
    std::string payload = U16(0);
    AppendText(payload, block);
    return SendRequest(kSetSettings, payload);
}

bool RemoteControlClient::SendRawCommand(const std::string& bytes)
{
    return m_command && loopback::SendAll(m_command.Get(), bytes);
}

bool RemoteControlClient::SendRawData(const std::string& bytes)
{
    return m_data && loopback::SendAll(m_data.Get(), bytes);
}

bool RemoteControlClient::SendInPieces(const std::string& bytes, size_t pieceSize, const Pump& pump)
{
    // A piece size of 0 would never move the position, and the loop would not end. Otherwise the
    // last piece is simply shorter: 10 bytes in pieces of 4 go out as 4, 4 and 2.
    if (pieceSize == 0) return false;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        if (!SendRawCommand(bytes.substr(at, pieceSize))) return false;
        if (pump) pump();
    }
    return true;
}

std::optional<RemoteFrame> RemoteControlClient::ReadFrame(int fd, std::string& buffer, bool& closed, const Pump& pump,
                                                          std::chrono::milliseconds deadline)
{
    if (fd < 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        size_t length = 0;
        // Decoding comes before the deadline check, the pump and the socket, so a frame already in
        // the buffer is returned even with a deadline of 0. One read can bring several frames;
        // only the decoded length is erased, and the rest waits for the next call.
        if (const std::optional<WireFrame> frame = DecodeFrame(buffer, &length)) {
            buffer.erase(0, length);
            return RemoteFrameFromWire(*frame);
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        // The pump runs before the read, so that an answer the program produces in this pass can
        // be picked up in the same round.
        if (pump) pump();
        if (!ReadRemoteBytes(fd, buffer, m_drivenByPump)) {
            closed = true;
            return std::nullopt;
        }
    }
}

std::optional<RemoteFrame> RemoteControlClient::ReadCommand(const Pump& pump, std::chrono::milliseconds deadline)
{
    return ReadFrame(m_command.Get(), m_commandBytes, m_commandClosed, pump, deadline);
}

std::optional<RemoteFrame> RemoteControlClient::ReadData(const Pump& pump, std::chrono::milliseconds deadline)
{
    return ReadFrame(m_data.Get(), m_dataBytes, m_dataClosed, pump, deadline);
}

std::optional<RemoteFrame> RemoteControlClient::WaitForReply(uint16_t sequenceNumber, const Pump& pump,
                                                             std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        // Frames set aside do not extend the wait: if one comes after 300 ms of 2000, the next
        // read gets at most 1700.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        std::optional<RemoteFrame> frame = ReadCommand(pump, left);
        if (!frame) return std::nullopt;
        // A caller should first check that its send did not return 0, since 0 would match a frame
        // that refers to no request.
        if (frame->referenceNumber == sequenceNumber) return frame;
        m_unsolicited.push_back(std::move(*frame));
    }
    return std::nullopt;
}

bool RemoteControlClient::WaitForGreeting(const Pump& pump, std::chrono::milliseconds deadline)
{
    // The class of the frame is not looked at: the first whole frame counts as the greeting,
    // including one already in the buffer.
    std::optional<RemoteFrame> frame = ReadCommand(pump, deadline);
    if (!frame) return false;
    m_unsolicited.push_back(std::move(*frame));
    return true;
}

bool RemoteControlClient::WaitCommandClosed(const Pump& pump, std::chrono::milliseconds deadline)
{
    // With no connection open there is nothing to wait for, so this counts as closed.
    if (!m_command) return true;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (pump) pump();
        // Bytes that arrive during the wait are kept in m_commandBytes, so ReadCommand can still
        // return frames sent before the close.
        if (!ReadRemoteBytes(m_command.Get(), m_commandBytes, m_drivenByPump)) return true;
    }
    return false;
}

void RemoteControlClient::CloseCommand()
{
    m_command.Reset();
    m_commandBytes.clear();
}

void RemoteControlClient::CloseData()
{
    m_data.Reset();
    m_dataBytes.clear();
}

void RemoteControlClient::ResetConnections()
{
    // Linger switched on with a time of 0 makes close send a reset and drop unsent data. It has to
    // be set before the sockets are closed below.
    const linger reset{1, 0};
    for (const UniqueFd* connection : {&m_command, &m_data}) {
        if (*connection) setsockopt(connection->Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    CloseCommand();
    CloseData();
}

std::optional<uint16_t> RemoteControlClient::U16Of(const RemoteFrame& frame)
{
    PayloadReader reader(frame.payload);
    uint16_t value = 0;
    // Unlike the other readers this one does not ask for the end of the payload, so it also gives
    // the leading number of a longer one, such as the request number of a resultFailure.
    if (!reader.ReadU16(value)) return std::nullopt;
    return value;
}

std::optional<std::string> RemoteControlClient::TextOf(const RemoteFrame& frame)
{
    PayloadReader reader(frame.payload);
    std::string text;
    if (!reader.ReadText(text) || !reader.AtEnd()) return std::nullopt;
    return text;
}

std::optional<std::string> RemoteControlClient::FailureTextOf(const RemoteFrame& frame)
{
    PayloadReader reader(frame.payload);
    uint16_t request = 0;
    std::string text;
    if (!reader.ReadU16(request) || !reader.ReadText(text) || !reader.AtEnd()) return std::nullopt;
    return text;
}

std::optional<std::string> RemoteControlClient::SettingsTextOf(const RemoteFrame& frame)
{
    PayloadReader reader(frame.payload);
    uint16_t value = 0;
    std::string block;
    if (!reader.ReadU16(value) || !reader.ReadText(block) || !reader.AtEnd()) return std::nullopt;
    if (block.empty()) return std::string();
    // The block starts with a four-byte plain length, lowest byte first. This check also keeps the
    // subtractions of 4 below from wrapping.
    if (block.size() < 4) return std::nullopt;
    uint32_t plainLength = 0;
    for (int i = 3; i >= 0; --i) plainLength = plainLength << 8 | static_cast<uint8_t>(block[static_cast<size_t>(i)]);
    // The stated length is checked before it is given room: no more than
    // the cap, and no more than zlib can make of the block's bytes.
    constexpr uint64_t kLargestDeflateRatio = 1032;
    // A block of 14 bytes has 10 bytes of zlib data, which can make at most 10 * 1032 = 10320
    // bytes, so a stated length of 10321 is refused before any memory is taken for it.
    if (plainLength > kRemoteLargestSettingsText || plainLength > (block.size() - 4) * kLargestDeflateRatio) {
        return std::nullopt;
    }
    std::string plain(plainLength, '\0');
    // Goes in as the room available and comes back as the length written. Data that inflates to
    // more than the stated length makes uncompress fail.
    uLongf produced = plainLength;
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &produced,
                   reinterpret_cast<const Bytef*>(block.data() + 4), block.size() - 4) != Z_OK) {
        return std::nullopt;
    }
    // Data shorter than stated is accepted: a stated 10 with 5 bytes produced leaves a text of 5,
    // without trailing zeros.
    plain.resize(produced);
    return plain;
}

std::optional<RemoteControlClient::Cycle> RemoteControlClient::CycleOf(const RemoteFrame& frame)
{
    PayloadReader reader(frame.payload);
    Cycle cycle;
    uint32_t count = 0;
    if (!reader.ReadU32(cycle.group) || !reader.ReadU16(cycle.fieldMask) || !reader.ReadU32(count)) {
        return std::nullopt;
    }
    // The head read above takes 4 + 2 + 4 bytes; from here the position is moved by hand, because
    // the size of a value depends on its type and on the mask.
    size_t at = 10;
    const std::string& bytes = frame.payload;
    // A value takes at least its type byte, so a count above the bytes left cannot be true. With a
    // payload of 30 bytes, 20 are left and a count of 21 is refused before the loop starts.
    if (count > bytes.size() - at) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        Value value;
        std::string type;
        if (!TakeCycleBytes(bytes, at, 1, type)) return std::nullopt;
        value.type = static_cast<uint8_t>(type[0]);
        // The parts follow the type byte in the order payload, status, timestamp, and those the
        // mask leaves out keep their defaults. With mask 5 a value of type 1 takes 1 + 8 + 4 = 13
        // bytes, so two of them make a payload of 10 + 26 = 36.
        if ((cycle.fieldMask & 1) != 0 && !TakeCycleBytes(bytes, at, RemoteValuePayloadBytes(value.type), value.payload)) {
            return std::nullopt;
        }
        if ((cycle.fieldMask & 4) != 0 && !TakeCycleI32(bytes, at, value.status)) return std::nullopt;
        if ((cycle.fieldMask & 8) != 0 && !TakeCycleI32(bytes, at, value.timestamp)) return std::nullopt;
        cycle.values.push_back(std::move(value));
    }
    // Bytes left over mean that the count, the mask or a type does not agree with the payload, so
    // the whole cycle is refused and not returned in part.
    if (at != bytes.size()) return std::nullopt;
    return cycle;
}

}  // namespace vornsim
