/*
 * Carries message frames over a UDP socket, one frame to a datagram. The constructor opens, binds
 * and configures the socket and keeps it if every step succeeded, so a null m_socket marks a
 * failed object and the methods that use the socket test for it first. Outgoing frames go to a
 * destination the setters can change between sends. Incoming datagrams pass a sender filter and
 * then a length check before the framing layer gets them. Socket failures end up in the error
 * tree, while rejected datagrams are logged and reported as zero bytes.
 */
#include "net/ZNetObjectEthernetUDP.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZSocketUDP.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/NetTrace.h"
#include "net/internal/SocketSupport.h"

namespace {
constexpr int kUdpObjectClass = 23;
constexpr int kErrOpeningSocket = 2300;
constexpr int kErrUdpSendNoSocket = 2301;
constexpr int kErrUdpReceiveNoSocket = 2302;
constexpr int kErrJoinMulticastGroup = 2303;
constexpr int kErrLeaveMulticastGroup = 2304;
constexpr int kErrNotSupported = 1;
// Codes under which dropped datagrams are logged.
constexpr int kDroppedForeign = 2100;
constexpr int kDroppedMalformed = 2107;
// Four little-endian 16-bit fields: total length, class, sequence number and reference number. The
// total length includes these 8 bytes.
constexpr uint32_t kHeaderBytes = 8;

enum UdpTimingPoint { kUdpSend = 1, kUdpReceive = 2 };

// Runs in each construction before the first trace call, so the names are known when
// LogConstruction needs them.
void RegisterUdpNames()
{
    RegisterConnectionLayer();
    nettrace::RegisterClassName(kUdpObjectClass, "ZNetObjectEthernetUDP");
    nettrace::RegisterTimingPointName(kUdpObjectClass, kUdpSend, "Send_interfaceFunction()");
    nettrace::RegisterTimingPointName(kUdpObjectClass, kUdpReceive, "Receive_interfaceFunction()");
}

// A datagram socket that can be bound to one local address instead of all of
// them, so that a client of a service on this machine cannot be reached from
// the network at all.
class AddressBoundUdpSocket : public ZSocketUDP {
public:
    // Follows Open for a single local address: create the socket, set the reuse option, bind. Each
    // failing step records its error and returns at once; an empty address goes to the base class,
    // which binds to all addresses.
    int OpenOn(const std::string& localAddress, uint16_t port)
    {
        if (localAddress.empty()) return Open(port);
        // Without this test the Reset below would replace a descriptor that is still in use.
        if (m_handle.IsValid()) return SetRootErrorFromMap(ZSOCKETUDP_OPEN_ALREADYOPEN, this);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        if (inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr) != 1) return RecordBadAddress(ZSOCKETUDP_OPEN);
        // SOCK_CLOEXEC keeps the descriptor out of programs this process starts with exec.
        m_handle.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!m_handle.IsValid()) return RecordPlatformFailure(ZSOCKETUDP_OPEN, true);
        const int on = 1;
        // The reuse option has an effect on bind only if it is set first. If setting it fails,
        // bind is not tried, and errno still belongs to the call that failed.
        if (::setsockopt(m_handle.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::bind(m_handle.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            return RecordPlatformFailure(ZSOCKETUDP_OPEN, true);
        }
        return 0;
    }
};
}  // namespace

// Names each setting and hands over to the constructor below, which does all the work. Designated
// initialisers must follow the order in which UdpConnectionOptions declares its members, so a new
// option has to go in at the matching place.
ZNetObjectEthernetUDP::ZNetObjectEthernetUDP(uint32_t sendBufferSize, uint32_t maximumMessageSize,
                                             const char* destinationAddress, uint16_t destinationPort,
                                             uint16_t localPort, bool nonBlocking, bool minimumLatency,
                                             uint32_t waitSeconds, uint32_t waitMicroseconds,
                                             uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs,
                                             const std::string& localAddress)
    : ZNetObjectEthernetUDP(destinationAddress, destinationPort,
                            UdpConnectionOptions{.sendBufferSize = sendBufferSize,
                                                 .maximumMessageSize = maximumMessageSize,
                                                 .localPort = localPort,
                                                 .localAddress = localAddress,
                                                 .nonBlocking = nonBlocking,
                                                 .minimumLatency = minimumLatency,
                                                 .waitSeconds = waitSeconds,
                                                 .waitMicroseconds = waitMicroseconds,
                                                 .receiveTimeoutMs = receiveTimeoutMs,
                                                 .sendTimeoutMs = sendTimeoutMs})
{
}

// A null destination must not reach the std::string member, hence the "Undefined" text. Such an
// object can still receive; it needs SetDestinationAddress and SetDestinationPort before it can
// answer anyone.
ZNetObjectEthernetUDP::ZNetObjectEthernetUDP(const char* destinationAddress, uint16_t destinationPort,
                                             const UdpConnectionOptions& options)
    : ZNetObjectEthernet(options.sendBufferSize, options.maximumMessageSize, destinationAddress, destinationPort,
                         options.nonBlocking, options.minimumLatency, options.waitSeconds, options.waitMicroseconds,
                         options.receiveTimeoutMs, options.sendTimeoutMs),
      m_destinationAddress(destinationAddress == nullptr ? "Undefined" : destinationAddress),
      m_destinationPort(destinationPort)
{
    RegisterUdpNames();
    nettrace::LogConstruction(kUdpObjectClass, this);
    auto socket = std::make_unique<AddressBoundUdpSocket>();
    // Each step runs only if those before it succeeded, so the first failure is the one that ends
    // up below 2300 in the error tree.
    int result = socket->OpenOn(options.localAddress, options.localPort);
    if (result == 0 && options.nonBlocking) result = socket->SetNonBlocking();
    if (result == 0 && options.minimumLatency) result = socket->SetMinimumLatency();
    if (result != 0) {
        static_cast<void>(AddCascadedError(kErrOpeningSocket, this));
        return;
    }
    // From here on the object is valid. On the early return above, the local pointer destroys the
    // partly set up socket instead.
    m_socket = std::move(socket);
}

ZNetObjectEthernetUDP::~ZNetObjectEthernetUDP()
{
    if (m_socket) m_socket->Close();
    m_socket.reset();
    nettrace::LogDestruction(kUdpObjectClass, this);
}

// Stays true after Close, which keeps the socket object; IsClosed tells whether the connection can
// still be used.
bool ZNetObjectEthernetUDP::IsValid()
{
    return m_socket != nullptr;
}

bool ZNetObjectEthernetUDP::IsClosed()
{
    return !m_socket || m_socket->IsClosed();
}

void ZNetObjectEthernetUDP::Close()
{
    if (m_socket) m_socket->Close();
}

// Receive comes here in blocking mode, so such a connection can be built and can send, but its
// Receive fails with the list "1:2105". The flag is cleared for callers that look at it in spite
// of the error.
int ZNetObjectEthernetUDP::WaitForIncomingData(bool& dataAvailable)
{
    dataAvailable = false;
    return SetRootErrorFromMap(kErrNotSupported, this);
}

int ZNetObjectEthernetUDP::Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent)
{
    nettrace::LogTimingPoint(kUdpObjectClass, kUdpSend, static_cast<int32_t>(length), this);
    sent = 0;
    if (!m_socket) return SetRootErrorFromMap(kErrUdpSendNoSocket, this);
    int count = 0;
    const int result = m_socket->Send(bytes, static_cast<int>(length), m_destinationAddress,
                                           static_cast<uint16_t>(m_destinationPort), count);
    sent = static_cast<uint32_t>(count);
    return result;
}

// One datagram per call. A datagram from a sender this connection does not
// talk to, or one that cannot be a frame (shorter than a header, or its length
// field not its size), is dropped here with a Dismissed_error record and
// reported as an empty datagram, which the framed connection counts against
// the datagrams it drops in one receive: a stray datagram never ends a wait
// for an answer with a receiving failure, and a flood of them never holds it.
int ZNetObjectEthernetUDP::Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    received = 0;
    if (!m_socket) return SetRootErrorFromMap(kErrUdpReceiveNoSocket, this);
    std::string senderAddress;
    uint32_t senderPort = 0;
    int count = 0;
    const int result = m_socket->Receive(buffer, static_cast<int>(capacity), senderAddress, senderPort, count);
    if (result != 0) return result;
    if (!m_acceptedAddress.empty() && (senderAddress != m_acceptedAddress || senderPort != m_acceptedPort)) {
        LogDismissedError(kDroppedForeign, this);
        return 0;
    }
    m_senderAddress = senderAddress;
    m_senderPort = senderPort;
    const auto size = static_cast<uint32_t>(count);
    // The size is tested first, so the two length bytes are read only from a datagram that has
    // them. Bytes 09 00 at the front of an 8-byte datagram claim 9 and get it dropped. An empty
    // datagram skips the check and goes up as 0 bytes without a log record.
    if (size != 0 && (size < kHeaderBytes || static_cast<uint32_t>(buffer[0] | (buffer[1] << 8)) != size)) {
        LogDismissedError(kDroppedMalformed, this);
        return 0;
    }
    received = size;
    return 0;
}

void ZNetObjectEthernetUDP::SetDestinationAddress(const std::string& address)
{
    m_destinationAddress = address;
    m_address = address;  // what GetAddress tells: where the frames go
}

// Two copies have to change together: sending uses m_destinationPort, and m_port belongs to the
// base class.
void ZNetObjectEthernetUDP::SetDestinationPort(uint32_t port)
{
    m_destinationPort = port;
    m_port = port;
}

// The filter works when a datagram is read, so it also covers those already queued in the socket.
// An empty address turns it off, whatever the port.
void ZNetObjectEthernetUDP::SetAcceptedSender(const std::string& address, uint32_t port)
{
    m_acceptedAddress = address;
    m_acceptedPort = port;
}

int ZNetObjectEthernetUDP::JoinMulticastGroup(const std::string& group, const std::string& interfaceAddress)
{
    if (!m_socket || m_socket->JoinMulticastGroup(group, interfaceAddress) != 0) {
        return AddCascadedError(kErrJoinMulticastGroup, this);
    }
    return 0;
}

int ZNetObjectEthernetUDP::LeaveMulticastGroup(const std::string& group)
{
    if (!m_socket || m_socket->LeaveMulticastGroup(group) != 0) {
        return AddCascadedError(kErrLeaveMulticastGroup, this);
    }
    return 0;
}

uint16_t ZNetObjectEthernetUDP::GetLocalPort() const
{
    return m_socket ? m_socket->GetLocalPort() : 0;
}

// poll() ignores entries with a negative descriptor, so the -1 can stand in a poll set as it is.
int ZNetObjectEthernetUDP::GetPollHandle()
{
    return m_socket && !m_socket->IsClosed() ? m_socket->GetHandle() : -1;
}

// A time-out and a failed poll both give false. True promises a datagram, not a message: Receive
// may still drop what is waiting.
bool ZNetObjectEthernetUDP::WaitReadable(int timeoutMs)
{
    if (!m_socket || m_socket->IsClosed()) return false;
    short events = 0;
    return net_internal::PollOne(m_socket->GetHandle(), POLLIN, timeoutMs, events) > 0;
}

// The table is static, so the returned span stays valid after the call. Its codes repeat the kErr
// constants at the top, and nothing but care keeps the two in step.
std::span<const ErrorText> NetObjectEthernetUdpErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {2300, false, "ZNetObjectEthernetUDP(): error opening socket\n \t(ZNETOBJECTETHERNETUDP_OPENING_SOCKET)"},
        {2301, true,
         "ZNetObjectEthernetUDP::Send_interfaceFunction(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETUDP_SEND_INTERFACEFUNCTION_NOSOCKET)"},
        {2302, true,
         "ZNetObjectEthernetUDP::Receive_interfaceFunction(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETUDP_RECEIVE_INTERFACEFUNCTION_NOSOCKET)"},
        {2303, false,
         "ZNetObjectEthernetUDP::JoinMulticastGroup(): Error \n\t (ZNETOBJECTETHERNETUDP_JOINMULTICASTGROUP)"},
        {2304, false,
         "ZNetObjectEthernetUDP::LeaveMulticastGroup(): Error \n\t (ZNETOBJECTETHERNETUDP_LEAVEMULTICASTGROUP)"},
    };
    return kTexts;
}
