/*
 * Carries framed messages over one TCP socket, supplying the transport primitives that
 * ZNetObjectEthernet builds its Send and Receive on. A constructor gets the socket by connecting
 * out, by taking over an accepted one or by waiting for a single client, then sets its options.
 * When any step fails the socket is dropped, so a null m_socket is the mark of a connection that
 * could not be made. A client connect can also be left pending, and its owner then calls
 * ContinueConnect until it succeeds or fails, or AbandonConnect. Calls made without a socket
 * report an error of their own or a harmless default.
 */
#include "net/ZNetObjectEthernetTCP.h"

#include <poll.h>
#include <sys/ioctl.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZSocketTCP.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/NetTrace.h"
#include "net/internal/SocketSupport.h"

namespace {
constexpr int kTcpObjectClass = 22;
constexpr int kErrOpeningServer = 2200;
constexpr int kErrOpeningClient = 2201;
constexpr int kErrAcceptedOptions = 2203;
constexpr int kErrNoSocket = 2204;
constexpr int kErrNoPort = 2205;
constexpr int kErrWaitNoSocket = 2206;
constexpr int kErrTcpSendNoSocket = 2207;
constexpr int kErrTcpReceiveNoSocket = 2208;
// Shares its number with ZNETOBJECTETHERNET_WAITFORINCOMINGDATA in ZNetObject.h, so it lies
// outside the 22xx range and has no entry in the text table below.
constexpr int kErrWaitForIncomingData = 2113;
// The one-client server constructor takes no receive or send time-out, so it passes these two,
// which equal the defaults in TcpConnectionOptions.
constexpr uint32_t kServerReceiveTimeoutMs = 2000;
constexpr uint32_t kServerSendTimeoutMs = 1000;

enum TcpTimingPoint { kAcceptConnection = 1, kTcpSend = 2, kTcpReceive = 3 };

// Runs again for every connection made, because each constructor that does not delegate calls it
// before its first trace record.
void RegisterTcpNames()
{
    RegisterConnectionLayer();
    nettrace::RegisterClassName(kTcpObjectClass, "ZNetObjectEthernetTCP");
    nettrace::RegisterTimingPointName(kTcpObjectClass, kAcceptConnection, "AcceptConnectionToOpenServerSocket()");
    nettrace::RegisterTimingPointName(kTcpObjectClass, kTcpSend, "Send_interfaceFunction()");
    nettrace::RegisterTimingPointName(kTcpObjectClass, kTcpReceive, "Receive_interfaceFunction()");
}
}  // namespace

// connectInSteps is not named here and keeps its default false, so this form finishes or fails the
// connect before it returns. Seconds and microseconds add up: 0 and 250000 wait a quarter of a
// second.
ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(const char* address, uint32_t port, uint32_t sendBufferSize,
                                             uint32_t maximumMessageSize, bool nonBlocking, bool minimumLatency,
                                             uint32_t waitSeconds, uint32_t waitMicroseconds, uint32_t connectSeconds,
                                             uint32_t connectMicroseconds, uint32_t receiveTimeoutMs,
                                             uint32_t sendTimeoutMs)
    : ZNetObjectEthernetTCP(address, port,
                            TcpConnectionOptions{.sendBufferSize = sendBufferSize,
                                                 .maximumMessageSize = maximumMessageSize,
                                                 .nonBlocking = nonBlocking,
                                                 .minimumLatency = minimumLatency,
                                                 .waitSeconds = waitSeconds,
                                                 .waitMicroseconds = waitMicroseconds,
                                                 .connectSeconds = connectSeconds,
                                                 .connectMicroseconds = connectMicroseconds,
                                                 .receiveTimeoutMs = receiveTimeoutMs,
                                                 .sendTimeoutMs = sendTimeoutMs})
{
}

ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(const char* address, uint32_t port, const TcpConnectionOptions& options)
    : ZNetObjectEthernet(options.sendBufferSize, options.maximumMessageSize, address, port, options.nonBlocking,
                         options.minimumLatency, options.waitSeconds, options.waitMicroseconds,
                         options.receiveTimeoutMs, options.sendTimeoutMs)
{
    RegisterTcpNames();
    nettrace::LogConstruction(kTcpObjectClass, this);
    m_socket = std::make_unique<ZSocketTCP>();
    // A std::string must not be built from a null pointer, so null is turned into an empty
    // destination first.
    const std::string destination = address == nullptr ? "" : address;
    // In steps the connect is only started and the two connect time-outs go unused; the owner does
    // the timing.
    const int opened = options.connectInSteps
                           ? m_socket->BeginClientSocket(destination, static_cast<uint16_t>(port))
                           : m_socket->OpenClientSocket(destination, static_cast<uint16_t>(port),
                                                        static_cast<int32_t>(options.connectSeconds),
                                                        static_cast<int32_t>(options.connectMicroseconds));
    // The options are applied only after a successful open or begin. With connectInSteps this
    // happens while the connect may still be pending.
    if (opened != 0 || ApplyOptions(options.nonBlocking, options.minimumLatency) != 0) {
        m_socket.reset();
        static_cast<void>(AddCascadedError(kErrOpeningClient, this));
        return;
    }
    // Set last, so a failed constructor leaves it false and ContinueConnect never reaches for a
    // missing socket.
    m_connecting = options.connectInSteps;
}

// The owner calls this repeatedly from its loop. connected only says that no connect is pending,
// so it is also true for an object whose constructor failed; IsValid tells the two apart.
int ZNetObjectEthernetTCP::ContinueConnect(bool& connected)
{
    connected = !m_connecting;
    if (!m_connecting) return 0;
    // The two zeros are the time to wait, which makes this a single look.
    if (m_socket->ContinueClientSocket(connected, 0, 0) != 0) {
        // The flag and the socket go together: a pending flag without a socket would make the next
        // call dereference null.
        m_connecting = false;
        m_socket.reset();
        return AddCascadedError(kErrOpeningClient, this);
    }
    m_connecting = !connected;
    return 0;
}

// Returns an error code even when it does its work, since a given-up connect is a failure to the
// caller. It does not look at m_connecting and would drop an established connection too, so call
// it only while IsConnecting is true.
int ZNetObjectEthernetTCP::AbandonConnect()
{
    if (!m_socket) return SetRootErrorFromMap(kErrNoSocket, this);
    m_connecting = false;
    // The result is not needed: the socket's error is already recorded, and 2201 is put above it
    // below.
    static_cast<void>(m_socket->GiveUpClientSocket());
    m_socket.reset();
    return AddCascadedError(kErrOpeningClient, this);
}

// The connect settings keep their defaults, which the constructor for accepted sockets does not
// read.
ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(std::unique_ptr<ZSocketTCP> socket, uint32_t sendBufferSize,
                                             uint32_t maximumMessageSize, bool nonBlocking, bool minimumLatency,
                                             uint32_t waitSeconds, uint32_t waitMicroseconds,
                                             uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs)
    : ZNetObjectEthernetTCP(std::move(socket), TcpConnectionOptions{.sendBufferSize = sendBufferSize,
                                                                    .maximumMessageSize = maximumMessageSize,
                                                                    .nonBlocking = nonBlocking,
                                                                    .minimumLatency = minimumLatency,
                                                                    .waitSeconds = waitSeconds,
                                                                    .waitMicroseconds = waitMicroseconds,
                                                                    .receiveTimeoutMs = receiveTimeoutMs,
                                                                    .sendTimeoutMs = sendTimeoutMs})
{
}

// The socket is owned from the initializer list on, so the caller has given it up even when the
// options fail. The base gets no address and port 0, and so names its address "Undefined".
ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(std::unique_ptr<ZSocketTCP> socket, const TcpConnectionOptions& options)
    : ZNetObjectEthernet(options.sendBufferSize, options.maximumMessageSize, nullptr, 0, options.nonBlocking,
                         options.minimumLatency, options.waitSeconds, options.waitMicroseconds,
                         options.receiveTimeoutMs, options.sendTimeoutMs),
      m_socket(std::move(socket))
{
    RegisterTcpNames();
    nettrace::LogConstruction(kTcpObjectClass, this);
    if (!m_socket) {
        // A root error, because nothing beneath has reported one; the option failure below is
        // cascaded above the socket's own error instead.
        static_cast<void>(SetRootErrorFromMap(kErrNoSocket, this));
        return;
    }
    if (ApplyOptions(options.nonBlocking, options.minimumLatency) != 0) {
        m_socket.reset();
        static_cast<void>(AddCascadedError(kErrAcceptedOptions, this));
    }
}

// Blocks the calling thread until a client has connected or the accept time-out has passed.
ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(uint16_t localPort, uint32_t sendBufferSize, uint32_t maximumMessageSize,
                                             bool nonBlocking, bool minimumLatency, uint32_t waitSeconds,
                                             uint32_t waitMicroseconds, uint32_t acceptSeconds,
                                             uint32_t acceptMicroseconds)
    : ZNetObjectEthernet(sendBufferSize, maximumMessageSize, nullptr, 0, nonBlocking, minimumLatency, waitSeconds,
                         waitMicroseconds, kServerReceiveTimeoutMs, kServerSendTimeoutMs)
{
    RegisterTcpNames();
    nettrace::LogConstruction(kTcpObjectClass, this);
    // The system takes port 0 to mean any free port, which no client could know.
    if (localPort == 0) {
        static_cast<void>(SetRootErrorFromMap(kErrNoPort, this));
        return;
    }
    m_socket = std::make_unique<ZSocketTCP>();
    // The options are set only once a client is connected, on the same socket object that
    // listened.
    if (m_socket->OpenServerSocketAndConnect(localPort, static_cast<int32_t>(acceptSeconds),
                                             static_cast<int32_t>(acceptMicroseconds)) != 0 ||
        ApplyOptions(nonBlocking, minimumLatency) != 0) {
        m_socket.reset();
        static_cast<void>(AddCascadedError(kErrOpeningServer, this));
    }
}

ZNetObjectEthernetTCP::~ZNetObjectEthernetTCP()
{
    if (m_socket) m_socket->Close();
    m_socket.reset();
    nettrace::LogDestruction(kTcpObjectClass, this);
}

// Needs a socket. It stops at the first option that fails, and the constructors then drop the
// socket. A false argument leaves that setting untouched.
int ZNetObjectEthernetTCP::ApplyOptions(bool nonBlocking, bool minimumLatency)
{
    if (nonBlocking) {
        if (const int result = m_socket->SetNonBlocking(); result != 0) return result;
    }
    if (minimumLatency) {
        if (const int result = m_socket->SetMinimumLatency(); result != 0) return result;
    }
    return 0;
}

bool ZNetObjectEthernetTCP::IsValid()
{
    // Close keeps the socket object, so this stays true after a connection has ended; ask IsClosed
    // for that.
    return m_socket != nullptr;
}

bool ZNetObjectEthernetTCP::IsClosed()
{
    return !m_socket || m_socket->IsClosed();
}

void ZNetObjectEthernetTCP::Close()
{
    if (m_socket) m_socket->Close();
}

// Without a socket it returns 2206 and leaves dataAvailable as it was, so test the result first.
int ZNetObjectEthernetTCP::WaitForIncomingData(bool& dataAvailable)
{
    if (!m_socket) return SetRootErrorFromMap(kErrWaitNoSocket, this);
    if (m_socket->WaitForIncomingData(dataAvailable, static_cast<int32_t>(m_waitSeconds),
                                      static_cast<int32_t>(m_waitMicroseconds)) != 0) {
        dataAvailable = false;
        return AddCascadedError(kErrWaitForIncomingData, this);
    }
    return 0;
}

int ZNetObjectEthernetTCP::Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent)
{
    nettrace::LogTimingPoint(kTcpObjectClass, kTcpSend, static_cast<int32_t>(length), this);
    sent = 0;
    if (!m_socket) return SetRootErrorFromMap(kErrTcpSendNoSocket, this);
    int count = 0;
    // One send may take fewer bytes than offered; the base class's Send goes on with the rest. The
    // result is passed up without a cascaded error, so that Send can recognize Z740_EWOULDBLOCK
    // and wait.
    const int result = m_socket->Send(bytes, static_cast<int>(length), count);
    sent = static_cast<uint32_t>(count);
    return result;
}

int ZNetObjectEthernetTCP::Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    received = 0;
    if (!m_socket) return SetRootErrorFromMap(kErrTcpReceiveNoSocket, this);
    int count = 0;
    // TCP keeps no frame borders, so one call may bring part of a frame or several; the base
    // class's receive buffer sorts that out.
    const int result = m_socket->Receive(buffer, static_cast<int>(capacity), count);
    received = static_cast<uint32_t>(count);
    return result;
}

bool ZNetObjectEthernetTCP::WaitReadable(int timeoutMs)
{
    if (!m_socket || m_socket->IsClosed()) return false;
    short events = 0;
    // The events are not examined, because poll also reports a hang-up or error when only POLLIN
    // was asked for. That wakes the owner, whose next Receive then finds the cause. A time-out or
    // a failed poll gives false.
    return net_internal::PollOne(m_socket->GetHandle(), POLLIN, timeoutMs, events) > 0;
}

int ZNetObjectEthernetTCP::GetPollHandle()
{
    return m_socket && !m_socket->IsClosed() ? m_socket->GetHandle() : -1;
}

// Adds the bytes still in the socket to those already read: 1000 read and 24 waiting give 1024. If
// the socket cannot be asked, the bytes read so far are the answer, not kUnknownPlace.
uint64_t ZNetObjectEthernetTCP::GetArrivedPlace()
{
    const int handle = GetPollHandle();
    int waiting = 0;
    if (handle < 0 || ::ioctl(handle, FIONREAD, &waiting) != 0 || waiting < 0) return m_receivedPlace;
    return m_receivedPlace + static_cast<uint64_t>(waiting);
}

bool ZNetObjectEthernetTCP::WaitWritable(int timeoutMs)
{
    if (!m_socket || m_socket->IsClosed()) return false;
    short events = 0;
    // True can also mean a broken connection rather than room to send; the send that follows
    // reports it.
    return net_internal::PollOne(m_socket->GetHandle(), POLLOUT, timeoutMs, events) > 0;
}

std::span<const ErrorText> NetObjectEthernetTcpErrorTexts()
{
    // The flag is true for codes raised as root errors through SetRootErrorFromMap and false for
    // those set above another error, such as 2200 and 2201. The table is static, so the returned
    // span stays valid.
    static constexpr ErrorText kTexts[] = {
        {2200, false,
         "ZNetObjectEthernetTCP(): error opening server socket\n \t(ZNETOBJECTETHERNETTCP_ERROR_OPENING_SERVER_SOCKET)"},
        {2201, false,
         "ZNetObjectEthernetTCP(): error opening client socket\n \t(ZNETOBJECTETHERNETTCP_ERROR_OPENING_CLIENT_SOCKET)"},
        {2202, false,
         "ZNetObjectEthernetTCP::AcceptConnectionToOpenServerSocket(): Error \n "
         "\t(ZNETOBJECTETHERNETTCP_ACCEPTCONNECTIONTOOPENSERVERSOCKET)"},
        {2204, true,
         "ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_ZNETOBJECTETHERNETTCP_NOSOCKET)"},
        {2205, true,
         "ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(): Error  \n\t No local port number specified. "
         "(ZNETOBJECTETHERNETTCP_ZNETOBJECTETHERNETTCP_NOPORTNUMBER)"},
        {2206, true,
         "ZNetObjectEthernetTCP::WaitForIncomingData(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_WAITFORINCOMINGDATA_NOSOCKET)"},
        {2207, true,
         "ZNetObjectEthernetTCP::Send_interfaceFunction(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_SEND_INTERFACEFUNCTION_NOSOCKET)"},
        {2208, true,
         "ZNetObjectEthernetTCP::Receive_interfaceFunction(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_RECEIVE_INTERFACEFUNCTION_NOSOCKET)"},
    };
    return kTexts;
}
