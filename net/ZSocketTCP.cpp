/*
 * Opens, accepts and uses IPv4 stream connections, with m_handle holding either a listener or a
 * connection. A client starts a non-blocking connect and then polls for its outcome, in one call
 * or in steps. A server either keeps listening and hands out a new object for each accepted
 * client, or swaps its listener for the first client's connection. Waiting is done by PollOne,
 * whose result is negative for failure, 0 for time-out and positive for an event. Platform
 * failures are recorded from errno under the method's code, and failures of inner steps get the
 * outer code added on top.
 */
#include "net/ZSocketTCP.h"

#include <cerrno>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ZErrorReport.h"
#include "net/internal/NetErrorTexts.h"
#include "net/internal/NetTrace.h"
#include "net/internal/SocketSupport.h"

using namespace nettrace;
using namespace net_internal;

namespace {
constexpr int kTcpClass = 42;
}  // namespace

ZSocketTCP::ZSocketTCP()
{
    RegisterClassName(kTcpClass, "ZSocketTCP");
    // These numbers must match the LogTimingPoint calls. Point 2 is logged by BeginClientSocket,
    // so stepwise connects appear under OpenClientSocket() too, and OpenServerSocketAndConnect
    // logs point 1 and then point 3.
    RegisterTimingPointName(kTcpClass, 1, "OpenServerSocketAndConnect()");
    RegisterTimingPointName(kTcpClass, 2, "OpenClientSocket()");
    RegisterTimingPointName(kTcpClass, 3, "OpenServerSocket()");
}

// Records a failure under the caller's code, so callers just return that code without adding it
// again. They must first check that no handle is held, since Reset replaces it.
int ZSocketTCP::CreateStreamSocket(int failureCode)
{
    m_handle.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_handle.IsValid()) return RecordPlatformFailure(failureCode, true);
    return 0;
}

int ZSocketTCP::OpenClientSocket(const std::string& address, uint16_t port, int32_t timeoutSeconds,
                                 int32_t timeoutMicroseconds)
{
    // One Begin and one Continue with the full time-out. After 4210 the caller may still go on
    // with ContinueClientSocket, or end the attempt with GiveUpClientSocket.
    if (const int result = BeginClientSocket(address, port); result != 0) return result;
    bool connected = false;
    if (const int result = ContinueClientSocket(connected, timeoutSeconds, timeoutMicroseconds); result != 0) {
        return result;
    }
    // The attempt stays pending; the owner closes or deletes the socket.
    if (!connected) return SetRootErrorFromMap(ZSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT, this);
    return 0;
}

int ZSocketTCP::BeginClientSocket(const std::string& address, uint16_t port)
{
    LogTimingPoint(kTcpClass, 2, port, this);
    if (m_handle.IsValid()) return SetRootErrorFromMap(ZSOCKETTCP_OPENCLIENTSOCKET_ALREADYOPEN, this);

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    // Parsed before the socket is created, so a bad address leaves nothing to close.
    if (!ParseIPv4(address, destination.sin_addr)) return RecordBadAddress(ZSOCKETTCP_OPENCLIENTSOCKET);

    if (CreateStreamSocket(ZSOCKETTCP_OPENCLIENTSOCKET) != 0) return ZSOCKETTCP_OPENCLIENTSOCKET;
    // Has to come before connect, which would otherwise block for as long as the platform keeps
    // trying, whatever the caller's time-out.
    if (SetNonBlocking() != 0) return AddCascadedError(ZSOCKETTCP_OPENCLIENTSOCKET, this);

    // EINPROGRESS is the normal answer of a non-blocking connect, and after EINTR the attempt also
    // goes on in the background. Even a connect that succeeds at once needs ContinueClientSocket,
    // which enlarges the receive buffer and reports the connection.
    if (::connect(m_handle.Get(), reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != 0 &&
        errno != EINPROGRESS && errno != EINTR) {
        return RecordPlatformFailure(ZSOCKETTCP_OPENCLIENTSOCKET, true);
    }
    return 0;
}

int ZSocketTCP::ContinueClientSocket(bool& connected, int32_t timeoutSeconds, int32_t timeoutMicroseconds)
{
    connected = false;
    short revents = 0;
    const int ready = PollOne(m_handle.Get(), POLLOUT, TimeoutToMilliseconds(timeoutSeconds, timeoutMicroseconds),
                              revents);
    // The handle is kept here, unlike in the failures below: a failed wait says nothing about the
    // attempt itself.
    if (ready < 0) return RecordPlatformFailure(ZSOCKETTCP_OPENCLIENTSOCKET, false);
    if (ready == 0) return 0;

    // A finished attempt makes the socket writable whether it worked or not;
    // the socket's pending error tells which. A refusal is reported now rather
    // than after the whole time-out.
    int pending = 0;
    socklen_t size = sizeof pending;
    // Reading SO_ERROR also clears it, so the value must be kept from this one call.
    if (::getsockopt(m_handle.Get(), SOL_SOCKET, SO_ERROR, &pending, &size) != 0) {
        return RecordPlatformFailure(ZSOCKETTCP_OPENCLIENTSOCKET, true);
    }
    if (pending != 0) {
        // getsockopt delivers the error as data; it is copied to errno, where
        // RecordPlatformFailure finds its cause.
        errno = pending;
        return RecordPlatformFailure(ZSOCKETTCP_OPENCLIENTSOCKET, true);
    }
    // Done before connected is set, so the caller never sees a connection together with a failure.
    if (SetBigReceiveBuffer() != 0) {
        Close();
        return AddCascadedError(ZSOCKETTCP_OPENCLIENTSOCKET, this);
    }
    connected = true;
    return 0;
}

// Closes whatever the object holds without checking for a pending attempt, so calling it on an
// established connection drops that connection.
int ZSocketTCP::GiveUpClientSocket()
{
    Close();
    return SetRootErrorFromMap(ZSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT, this);
}

int ZSocketTCP::OpenServerSocket(uint16_t port, int backlog, const std::string& bindAddress)
{
    LogTimingPoint(kTcpClass, 3, port, this);
    if (m_handle.IsValid()) return SetRootErrorFromMap(ZSOCKETTCP_OPENSERVERSOCKET_ALREADYOPEN, this);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // The default for an empty bindAddress; otherwise ParseIPv4 overwrites it.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.empty() && !ParseIPv4(bindAddress, local.sin_addr)) {
        return RecordBadAddress(ZSOCKETTCP_OPENSERVERSOCKET);
    }
    if (CreateStreamSocket(ZSOCKETTCP_OPENSERVERSOCKET) != 0) return ZSOCKETTCP_OPENSERVERSOCKET;

    const int on = 1;
    // Takes effect only if set before bind. It lets a restarted server bind its port while old
    // connections on it are still in TIME_WAIT.
    if (::setsockopt(m_handle.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return RecordPlatformFailure(ZSOCKETTCP_OPENSERVERSOCKET, true);
    }
    if (::bind(m_handle.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return RecordPlatformFailure(ZSOCKETTCP_OPENSERVERSOCKET, true);
    }
    if (::listen(m_handle.Get(), backlog) != 0) return RecordPlatformFailure(ZSOCKETTCP_OPENSERVERSOCKET, true);
    // Non-blocking, so that an accept after a client gave up again returns
    // at once instead of hanging the owner's loop.
    if (SetNonBlocking() != 0) return AddCascadedError(ZSOCKETTCP_OPENSERVERSOCKET, this);
    return 0;
}

int ZSocketTCP::AcceptConnection(std::unique_ptr<ZSocketTCP>& connection, int32_t timeoutSeconds,
                                      int32_t timeoutMicroseconds)
{
    // Destroys a socket the caller still held there, and makes null the result of every return
    // before the last.
    connection.reset();
    short revents = 0;
    const int ready = PollOne(m_handle.Get(), POLLIN, TimeoutToMilliseconds(timeoutSeconds, timeoutMicroseconds),
                              revents);
    if (ready == 0) return 0;
    if (ready < 0) return RecordPlatformFailure(ZSOCKETTCP_ACCEPTCONNECTION, false);

    // Held by UniqueFd at once, so that the descriptor is closed on any early exit. On Linux an
    // accepted socket does not inherit the listener's non-blocking mode.
    UniqueFd accepted(::accept4(m_handle.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted) {
        // The client went away between the wait and the accept: nothing waits.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return 0;
        return RecordPlatformFailure(ZSOCKETTCP_ACCEPTCONNECTION, false);
    }
    auto fresh = std::make_unique<ZSocketTCP>();
    fresh->m_handle = std::move(accepted);
    // On failure fresh is destroyed and closes the connection; the error is recorded for the
    // listener, which lives on.
    if (fresh->SetBigReceiveBuffer() != 0) return AddCascadedError(ZSOCKETTCP_ACCEPTCONNECTION, this);
    connection = std::move(fresh);
    return 0;
}

int ZSocketTCP::OpenServerSocketAndConnect(uint16_t port, int32_t timeoutSeconds,
                                                int32_t timeoutMicroseconds)
{
    LogTimingPoint(kTcpClass, 1, port, this);
    // Also fails when a socket is already open, for instance on a second call after a time-out:
    // that call closes the listener, and the one after it can listen again.
    if (OpenServerSocket(port, 1) != 0) {
        Close();
        return AddCascadedError(ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT, this);
    }
    short revents = 0;
    const int ready = PollOne(m_handle.Get(), POLLIN, TimeoutToMilliseconds(timeoutSeconds, timeoutMicroseconds),
                              revents);
    if (ready < 0) return RecordPlatformFailure(ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT, false);
    // The listener stays open, so a late client can still be taken with AcceptConnection.
    if (ready == 0) return SetRootErrorFromMap(ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT_TIMEOUT, this);

    const int accepted = ::accept4(m_handle.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    // Close may change errno, so the accept's error is saved and put back before it is recorded.
    const int acceptError = errno;
    // The listener must go before the new handle is stored, or Close would shut the connection
    // just accepted. If accept failed, storing -1 leaves the object closed.
    Close();
    m_handle.Reset(accepted);
    if (accepted < 0) {
        errno = acceptError;
        return RecordPlatformFailure(ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT, false);
    }
    if (SetBigReceiveBuffer() != 0) {
        Close();
        return AddCascadedError(ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT, this);
    }
    return 0;
}

int ZSocketTCP::Send(const void* data, int length, int& sent)
{
    sent = 0;
    // Nothing to send counts as success without a system call.
    if (length <= 0) return 0;
    // MSG_NOSIGNAL turns a send on a broken connection into an error; SIGPIPE would by default end
    // the process. If 600 of 1000 bytes are taken, sent is 600 and the caller sends the other 400
    // from data + 600.
    const ssize_t result = ::send(m_handle.Get(), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (result >= 0) {
        sent = static_cast<int>(result);
        return 0;
    }
    if (UpdateLastError() == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
    return RecordPlatformFailure(ZSOCKETTCP_SEND, false);
}

int ZSocketTCP::Receive(void* buffer, int length, int& received)
{
    received = 0;
    // Pass a length above 0: a request for no bytes also returns 0, which the caller could not
    // tell from the peer's close.
    const ssize_t result = ::recv(m_handle.Get(), buffer, length > 0 ? static_cast<size_t>(length) : 0, 0);
    if (result >= 0) {
        received = static_cast<int>(result);
        return 0;
    }
    if (UpdateLastError() == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
    return RecordPlatformFailure(ZSOCKETTCP_RECEIVE, false);
}

int ZSocketTCP::WaitForIncomingData(bool& dataWaiting, int32_t timeoutSeconds, int32_t timeoutMicroseconds)
{
    short revents = 0;
    const int ready = PollOne(m_handle.Get(), POLLIN, TimeoutToMilliseconds(timeoutSeconds, timeoutMicroseconds),
                              revents);
    if (ready < 0) return RecordPlatformFailure(ZSOCKETTCP_WAITFORINCOMINGDATA, false);
    // A closed or failed connection counts as readable: the next receive tells
    // the caller what happened.
    dataWaiting = ready > 0 && (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    // poll reports a descriptor that is not open through revents, with a positive result and no
    // errno, so EBADF is supplied by hand.
    if (ready > 0 && (revents & POLLNVAL)) {
        errno = EBADF;
        return RecordPlatformFailure(ZSOCKETTCP_WAITFORINCOMINGDATA, false);
    }
    return 0;
}

std::span<const ErrorText> SocketTCPErrorTexts()
{
    // The flag is true for the codes raised through SetRootErrorFromMap, the two time-outs on
    // connecting or waiting for a client and the two "already open" refusals. A new code needs an
    // entry here and in the header's enum.
    static constexpr ErrorText kTexts[] = {
        {4200, false, "ZSocketTCP::OpenServerSocketAndConnect() Error  \n\t (ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT)"},
        {4201, true, "ZSocketTCP::OpenServerSocketAndConnect() Error  \n\t Timeout waiting for client to connect. (ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT_TIMEOUT)"},
        {4202, false, "ZSocketTCP::OpenClientSocket() Error  \n\t (ZSOCKETTCP_OPENCLIENTSOCKET)"},
        {4203, true, "ZSocketTCP::OpenClientSocket() Error  \n\t Socket is already open. (ZSOCKETTCP_OPENCLIENTSOCKET_ALREADYOPEN)"},
        {4204, false, "ZSocketTCP::OpenServerSocket() Error  \n\t (ZSOCKETTCP_OPENSERVERSOCKET)"},
        {4205, true, "ZSocketTCP::OpenServerSocket() Error  \n\t Socket is already open. (ZSOCKETTCP_OPENSERVERSOCKET_ALREADYOPEN)"},
        {4206, false, "ZSocketTCP::AcceptConnection() Error  \n\t (ZSOCKETTCP_ACCEPTCONNECTION)"},
        {4207, false, "ZSocketTCP::Send() Error  \n\t (ZSOCKETTCP_SEND)"},
        {4208, false, "ZSocketTCP::Receive() Error  \n\t (ZSOCKETTCP_RECEIVE)"},
        {4209, false, "ZSocketTCP::WaitForIncomingData() Error  \n\t (ZSOCKETTCP_WAITFORINCOMINGDATA)"},
        {4210, true, "ZSocketTCP::OpenClientSocket() Error  \n\t Failed to connect before timeout. (ZSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT)"},
    };
    return kTexts;
}
