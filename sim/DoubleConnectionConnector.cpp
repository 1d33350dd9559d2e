/*
 * Plays the connecting side of a handshake over two loopback TCP connections. A manifest frame
 * goes out on the control connection, the accept frame that answers it carries a token, and that
 * token is sent on the data connection to tie the two together. Bytes received on control collect
 * in a buffer that lives as long as its socket, since a frame may arrive in pieces. The waiting
 * calls alternate a caller-supplied pump with short polls, so a peer driven from the same thread
 * can make progress before the deadline.
 */
#include "sim/DoubleConnectionConnector.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/testsupport/LoopbackSocket.h"
#include "sim/internal/WireFrame.h"

namespace vornsim {

namespace {
constexpr uint16_t kManifest = 1422;
constexpr uint16_t kAccept = 1423;
constexpr uint16_t kToken = 1424;
constexpr uint32_t kMetaprotocolVersion = 2;
constexpr int kPollStepMs = 2;
constexpr int kShortConnectWaitMs = 100;

// Nothing means try again later, while Closed is final for the connection; callers loop on the
// first and stop on the second.
enum class ReadResult { Data, Nothing, Closed };

// One poll of the socket; appends what is there.
ReadResult ReadSome(int fd, std::string& into)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout and a failed poll both count as Nothing, so the caller's deadline is what ends the
    // wait.
    if (poll(&p, 1, kPollStepMs) <= 0) return ReadResult::Nothing;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return ReadResult::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadResult::Nothing;
    // Reached when recv returns 0, the peer's orderly end of stream, and also on hard errors such
    // as a connection reset.
    return ReadResult::Closed;
}

// A connect that waits at most a short while for the handshake (a listen
// queue with room completes it at once on loopback); the socket is blocking
// again afterwards.
bool ConnectWithoutWaiting(UniqueFd& socketFd, uint16_t port)
{
    socketFd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd) return false;
    const sockaddr_in address = loopback::LoopbackAddress(port);
    bool connected = connect(socketFd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{socketFd.Get(), POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // Writability only says that the attempt has finished, not that it succeeded; SO_ERROR
        // holds the outcome, and 0 means connected.
        connected = poll(&p, 1, kShortConnectWaitMs) == 1 &&
                    getsockopt(socketFd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    // Runs after a failed attempt too, and the descriptor then stays in socketFd until it is next
    // reset.
    const int flags = fcntl(socketFd.Get(), F_GETFL);
    if (flags >= 0) static_cast<void>(fcntl(socketFd.Get(), F_SETFL, flags & ~O_NONBLOCK));
    return connected;
}

// Waits for the peer to close. Incoming bytes are read and dropped, because the end of the stream
// only shows once everything queued before it has been consumed. A negative descriptor counts as
// closed already, and a deadline of zero returns false without polling.
bool WaitClosed(int fd, const DoubleConnectionConnector::Pump& pump, std::chrono::milliseconds deadline)
{
    if (fd < 0) return true;
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string dropped;
    while (std::chrono::steady_clock::now() < end) {
        if (pump) pump();
        if (ReadSome(fd, dropped) == ReadResult::Closed) return true;
    }
    return false;
}

}  // namespace

DoubleConnectionConnector::DoubleConnectionConnector(uint16_t controlPort, uint16_t dataPort)
    : m_controlPort(controlPort), m_dataPort(dataPort)
{
}

DoubleConnectionConnector::~DoubleConnectionConnector()
{
    CloseData();
    CloseControl();
}

bool DoubleConnectionConnector::ConnectControl()
{
    CloseControl();
    m_control.Reset(loopback::ConnectLoopback(m_controlPort));
    return m_control.IsValid();
}

bool DoubleConnectionConnector::ConnectData()
{
    CloseData();
    m_data.Reset(loopback::ConnectLoopback(m_dataPort));
    return m_data.IsValid();
}

bool DoubleConnectionConnector::ConnectControlAtOnce()
{
    CloseControl();
    return ConnectWithoutWaiting(m_control, m_controlPort);
}

bool DoubleConnectionConnector::ConnectDataAtOnce()
{
    CloseData();
    return ConnectWithoutWaiting(m_data, m_dataPort);
}

// The buffer goes with the socket, so half a frame from an old connection can't be put in front of
// the bytes of the next one.
void DoubleConnectionConnector::CloseControl()
{
    m_control.Reset();
    m_controlBytes.clear();
}

void DoubleConnectionConnector::AbortControl()
{
    if (m_control) {
        // Linger switched on with a time of zero makes the close send a reset instead of the
        // normal shutdown, so it has to be set before CloseControl.
        const linger reset{1, 0};
        setsockopt(m_control.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    CloseControl();
}

UniqueFd DoubleConnectionConnector::ReservePort(uint16_t& port)
{
    return UniqueFd(loopback::ReserveTcpPort(port));
}

void DoubleConnectionConnector::CloseData()
{
    m_data.Reset();
}

std::string DoubleConnectionConnector::ManifestFrame(uint32_t protocolNumber, const std::string& protocolText,
                                                     const std::string& clientText, uint16_t sequenceNumber,
                                                     uint16_t referenceNumber)
{
    // The payload is positional: metaprotocol version, protocol number, protocol text, client
    // text, then an empty text. Changing the order changes what the receiver reads in each place.
    WireFrame frame{kManifest, sequenceNumber, referenceNumber, {}};
    AppendU32(frame.payload, kMetaprotocolVersion);
    AppendU32(frame.payload, protocolNumber);
    AppendText(frame.payload, protocolText);
    AppendText(frame.payload, clientText);
    AppendText(frame.payload, std::string());
    return EncodeFrame(frame);
}

std::string DoubleConnectionConnector::TokenFrame(uint16_t token, uint16_t sequenceNumber)
{
    WireFrame frame{kToken, sequenceNumber, 0, {}};
    AppendU16(frame.payload, token);
    return EncodeFrame(frame);
}

bool DoubleConnectionConnector::SendOnControl(const std::string& bytes)
{
    return m_control && loopback::SendAll(m_control.Get(), bytes);
}

bool DoubleConnectionConnector::SendOnData(const std::string& bytes)
{
    return m_data && loopback::SendAll(m_data.Get(), bytes);
}

// Returns the next frame on control if it is a well-formed accept. A different class, a malformed
// payload, a closed connection or a passed deadline all give nullopt.
std::optional<DoubleConnectionConnector::Accept> DoubleConnectionConnector::ReadAccept(
    const Pump& pump, std::chrono::milliseconds deadline)
{
    if (!m_control) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        size_t length = 0;
        // Decoding comes before reading, so a frame already buffered by an earlier call is found
        // without waiting for more bytes.
        if (const std::optional<WireFrame> frame = DecodeFrame(m_controlBytes, &length)) {
            // Only the decoded frame is removed; bytes of a following frame stay for the next
            // call.
            m_controlBytes.erase(0, length);
            if (frame->classId != kAccept) return std::nullopt;
            Accept accept;
            accept.referenceNumber = frame->referenceNumber;
            PayloadReader reader(frame->payload);
            // Fields must be read in wire order, and AtEnd rejects a payload with bytes left over.
            if (!reader.ReadText(accept.errorText) || !reader.ReadText(accept.replyText) ||
                !reader.ReadU16(accept.token) || !reader.ReadText(accept.spareText) || !reader.AtEnd()) {
                return std::nullopt;
            }
            return accept;
        }
        if (pump) pump();
        if (ReadSome(m_control.Get(), m_controlBytes) == ReadResult::Closed) return std::nullopt;
    }
    return std::nullopt;
}

bool DoubleConnectionConnector::WaitControlClosed(const Pump& pump, std::chrono::milliseconds deadline)
{
    return WaitClosed(m_control.Get(), pump, deadline);
}

bool DoubleConnectionConnector::WaitDataClosed(const Pump& pump, std::chrono::milliseconds deadline)
{
    return WaitClosed(m_data.Get(), pump, deadline);
}

// Runs the whole exchange, with both frames sent under sequence number 2 and the manifest's
// reference number 0. An accept with a non-empty errorText is returned as it is, without opening
// the data connection, so a caller must check errorText before treating a value as success.
std::optional<DoubleConnectionConnector::Accept> DoubleConnectionConnector::Handshake(
    uint32_t protocolNumber, const std::string& protocolText, const std::string& clientText, const Pump& pump,
    std::chrono::milliseconds deadline)
{
    if (!ConnectControl()) return std::nullopt;
    if (!SendOnControl(ManifestFrame(protocolNumber, protocolText, clientText, 2, 0))) return std::nullopt;
    std::optional<Accept> accept = ReadAccept(pump, deadline);
    if (!accept || !accept->errorText.empty()) return accept;
    if (!ConnectData() || !SendOnData(TokenFrame(accept->token, 2))) return std::nullopt;
    return accept;
}

}  // namespace vornsim
