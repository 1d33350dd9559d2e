#include "command/protocol/CIPConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "command/protocol/ProtocolErrors.h"
#include "core/NumberText.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"

namespace {

struct SocketErrorText {
    int code;
    const char* text;
};

constexpr SocketErrorText kSocketErrorTexts[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10014, "Bad address."},
    {10022, "The socket is already bound to an address."},
    {10024, "Too many open files."},
    {10035, "Operation would block."},
    {10036, "Operation now in progress. This error is returned if any Windows Sockets API function is called while a "
            "blocking function is in progress."},
    {10037, "Operation already in progress."},
    {10038, "The descriptor is a file, not a socket."},
    {10039, "A destination address is required."},
    {10040, "ErrorString too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Protocol not available."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Addresses in the specified family cannot be used with this socket."},
    {10048, "The specified address is already in use."},
    {10049, "The specified address is not available from the local machine."},
    {10050, "Network is down. This error may be reported at any time if the Windows Sockets implementation detects an "
            "underlying failure."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space is available. The socket cannot be connected."},
    {10056, "The socket is already connected."},
    {10057, "The socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10059, "Too many references"},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10091, "Returned by WSAStartup(, indicating that the network subsystem is unusable."},
    {10092, "Returned by WSAStartup(, indicating that the Windows Sockets DLL cannot support this application."},
    {10093, "Winsock not initialized. This message is returned by any function except WSAStartup(, indicating that a "
            "successful WSAStartup( has not yet been performed."},
    {10101, "Disconnect."},
    {11001, "Host not found. This message indicates that the key (name, address, and so on was not found."},
    {11002, "Nonauthoritative host not found. This error may suggest that the name service itself is not "
            "functioning."},
    {11003, "Nonrecoverable error. This error may suggest that the name service itself is not functioning."},
    {11004, "Valid name, no data record of requested type. This error indicates that the key (name, address, and so "
            "on was not found."},
};

// The calling thread's last socket error, in the connection's numbering.
thread_local int t_lastSocketError = 0;

int NoteSocketError(int error)
{
    t_lastSocketError = SocketErrorFromErrno(error);
    return t_lastSocketError;
}

void CloseSocket(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int MakeTcpSocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

std::string FormatConnectionText(const char* layout, const std::string& address, int port)
{
    return PrintfText(layout, address.c_str(), port);
}

// The IPv4 address of a dotted address or a host name; a socket error code
// (11001 host not found) when there is none.
int ResolveAddress(const std::string& address, in_addr& result)
{
    if (::inet_pton(AF_INET, address.c_str(), &result) == 1) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (address.empty() || ::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        t_lastSocketError = 11001;
        return 11001;
    }
    result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return 0;
}

}  // namespace

const char* GetSocketErrorDescription(int code)
{
    for (const SocketErrorText& entry : kSocketErrorTexts) {
        if (entry.code == code) return entry.text;
    }
    return "Unknown error in TCP communication";
}

int SocketErrorFromErrno(int error)
{
    static constexpr struct {
        int error;
        int code;
    } kErrnoCodes[] = {
        {EINTR, 10004},          {EBADF, 10009},        {EFAULT, 10014},         {EINVAL, 10022},
        {EMFILE, 10024},         {EAGAIN, 10035},       {EINPROGRESS, 10036},    {EALREADY, 10037},
        {ENOTSOCK, 10038},       {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},       {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
        {EPFNOSUPPORT, 10046},   {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},     {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},       {ENETUNREACH, 10051},  {ENETRESET, 10052},      {ECONNABORTED, 10053},
        {ECONNRESET, 10054},     {EPIPE, 10054},        {ENOBUFS, 10055},        {EISCONN, 10056},
        {ENOTCONN, 10057},       {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},   {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},   {ELOOP, 10062},        {ENAMETOOLONG, 10063},   {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
    };
    for (const auto& entry : kErrnoCodes) {
        if (entry.error == error) return entry.code;
    }
    return error == 0 ? 0 : 10000 + error;
}

CIPConnectionException::CIPConnectionException(int errorCode, const std::string& text)
    : code(errorCode != 0 ? errorCode : t_lastSocketError)
{
    char buffer[256];
    if (text.empty()) {
        const std::string description = std::string(GetSocketErrorDescription(code)).substr(0, 250);
        std::snprintf(buffer, sizeof buffer, "Socket error %d : %s", code, description.c_str());
    } else {
        std::snprintf(buffer, sizeof buffer, "Socket error %d : %s", code, text.c_str());
    }
    message = buffer;
}

std::string CIPConnectionException::GetErrorMessage() const
{
    return GetSocketErrorDescription(code);
}

CIPConnection::CIPConnection(Clock clock) : m_clock(std::move(clock)), m_notifications(5, 0) {}

CIPConnection::~CIPConnection()
{
    Close();
}

int CIPConnection::Raise(int code, const std::string& text)
{
    m_exception = CIPConnectionException(code, text);
    m_hasException = true;
    return SetRootErrorFromMap(CIPCONNECTION_SOCKET, this, ErrorParameter("$message", m_exception.message));
}

void CIPConnection::LeaveAfterFailure(int code)
{
    if (m_mode == kModeServing) {
        DropHost();
    } else if (m_mode == kModeClient && code != kSocketWouldBlock) {
        // A client's connection that failed (the host reset it) is over: the
        // error is told once, and the sends that follow find no host instead
        // of failing on the dead socket one by one. The client does not
        // connect again by itself.
        Close();
    }
}

int CIPConnection::OnRepeatedFailure(Failure kind, int code, const std::string& text)
{
    const std::string told = text.empty() ? std::string(GetSocketErrorDescription(code)) : text;
    if (m_failureGates[kind].Note(m_clock.Now(), told)) return OnError(code, text);
    LeaveAfterFailure(code);
    return 0;
}

void CIPConnection::NoteWorked(Failure kind)
{
    m_failureGates[kind].NoteSuccess(m_clock.Now());
}

void CIPConnection::SetFailureLog(const RepeatedFailureGate::LogLine& log)
{
    static constexpr const char* kWhat[kFailureKinds] = {"refused TCP sends", "failed TCP writes",
                                                         "failed TCP accepts", "failed TCP connects",
                                                         "failed TCP receives"};
    for (int kind = 0; kind < kFailureKinds; ++kind) m_failureGates[kind].SetLog(kWhat[kind], log);
}

int CIPConnection::OnError(int code, const std::string& text)
{
    LeaveAfterFailure(code);
    if (m_notifications.size() > kNotifyError) {
        m_lastErrorText = text.empty() ? std::string(GetSocketErrorDescription(code)) : text;
        if (m_notifications[kNotifyError] != 0) Post(kNotifyError);
        return 0;
    }
    return Raise(code, text);
}

bool CIPConnection::TakeException(CIPConnectionException& exception)
{
    if (!m_hasException) return false;
    exception = std::exchange(m_exception, CIPConnectionException());
    m_hasException = false;
    return true;
}

void CIPConnection::SetNotification(int kind, uint32_t message)
{
    if (kind < 0 || kind > kNotifyError) return;
    if (static_cast<size_t>(kind) >= m_notifications.size()) m_notifications.resize(kind + 1, 0);
    m_notifications[kind] = message;
}

void CIPConnection::ClearNotification(int kind)
{
    if (kind >= 0 && static_cast<size_t>(kind) < m_notifications.size()) m_notifications[kind] = 0;
}

void CIPConnection::Post(int kind)
{
    if (static_cast<size_t>(kind) >= m_notifications.size() || m_notifications[kind] == 0) return;
    CIPNotification notification{kind, m_notifications[kind], kind == kNotifyError ? m_lastErrorText : std::string()};
    if (m_posted != nullptr) {
        m_posted->push_back(std::move(notification));
    } else if (m_held.size() < kMaxHeldNotifications) {
        // Raised outside Poll (a send refused while the script runs): the
        // owner learns of it from the next Poll.
        m_held.push_back(std::move(notification));
    }
}

int CIPConnection::ConnectToServer(int port, const std::string& address)
{
    Close();
    m_port = port;
    m_address = address;
    m_connected = false;
    in_addr resolved{};
    if (const int code = ResolveAddress(address, resolved); code != 0) return OnError(code, {});
    m_socket = MakeTcpSocket();
    if (m_socket < 0) return OnError(NoteSocketError(errno), {});
    m_mode = kModeClient;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr = resolved;
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        m_connectPending = true;  // loopback may complete at once; Poll reports it
        return 0;
    }
    if (errno == EINPROGRESS || errno == EAGAIN) {
        m_connectPending = true;
        return 0;
    }
    const int code = NoteSocketError(errno);
    return OnRepeatedFailure(kConnectFailed, code,
                             FormatConnectionText("Could not connect to server %s at port %d", m_address, m_port));
}

int CIPConnection::ListenOnPort(int port)
{
    Close();
    m_port = port;
    m_socket = MakeTcpSocket();
    if (m_socket < 0) return OnError(NoteSocketError(errno), {});
    const int reuse = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(m_socket, 5) != 0) {
        const int code = NoteSocketError(errno);
        CloseSocket(m_socket);
        return OnError(code, {});
    }
    EnterListening();
    return 0;
}

int CIPConnection::GetLocalPort() const
{
    const int fd = m_mode == kModeServing ? m_parkedListener : m_socket;
    if (fd < 0) return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

bool CIPConnection::IsConnected() const
{
    if (m_mode == kModeServing || m_mode == kModeDatagram) return true;
    return m_mode == kModeClient && m_connected;
}

void CIPConnection::SendData(const char* bytes, int length)
{
    if (bytes == nullptr) return;
    const size_t count = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    if (m_mode == kModeListening) {
        // Without a host the bytes would pile up for as long as none comes.
        // (What the last host left may already pass the bound.) The
        // protocol's send commands refuse to send without a host; this
        // guards any other caller.
        if (m_listeningBytes > kMaxListeningBytes || count > kMaxListeningBytes - m_listeningBytes) return;
        m_sendQueue.emplace_back(bytes, count);
        m_listeningBytes += count;
        return;
    }
    if (m_mode == kModeClient || m_mode == kModeServing) DoAsyncSendBuff(bytes, count, false);
}

void CIPConnection::DoAsyncSendBuff(const char* bytes, size_t length, bool requeue)
{
    // Fresh bytes never overtake bytes still waiting in the queue: while it
    // holds any, they go behind them (or are refused when it is full) and
    // leave as the send handler drains it.
    if (!requeue && !m_sendQueue.empty()) {
        QueueFreshBytes(std::string(bytes, length));
        return;
    }
    size_t sent = 0;
    while (sent < length) {
        const ssize_t count = ::send(m_socket, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (count >= 0) {
            sent += static_cast<size_t>(count);
            if (count > 0) NoteWorked(kWriteFailed);
            continue;
        }
        if (errno == EINTR) continue;
        // Not connected yet counts as would-block: the bytes wait for the connection.
        if (errno == EAGAIN || errno == EWOULDBLOCK || (errno == ENOTCONN && m_connectPending)) {
            std::string rest(bytes + sent, length - sent);
            if (requeue) {
                m_sendQueue.push_front(std::move(rest));
            } else {
                QueueFreshBytes(std::move(rest));   // the queue is empty: the rest is its first packet
            }
            if (sent > 0) m_frontIsRest = true;
            return;
        }
        BestEffort(OnRepeatedFailure(kWriteFailed, NoteSocketError(errno), {}));
        return;
    }
    if (!requeue) NoteWorked(kRefused);
}

void CIPConnection::QueueFreshBytes(std::string bytes)
{
    if (m_sendQueue.size() >= kMaxSendQueue) {
        t_lastSocketError = kSocketWouldBlock;
        // A client's host that stays connected and reads nothing, or reads
        // in bursts slower than the script sends, has send after send
        // refused, several per second; a server drops such a host, which
        // may come back and fall behind again. Told as a repeated failure.
        BestEffort(OnRepeatedFailure(kRefused, kSocketWouldBlock, {}));
        return;
    }
    m_sendQueue.push_back(std::move(bytes));
    NoteWorked(kRefused);
}

bool CIPConnection::HasReceivedData() const
{
    return m_mode != kModeListening && !m_receiveQueue.empty();
}

size_t CIPConnection::ReceiveData(char* buffer, size_t maximum)
{
    if (m_mode == kModeListening || m_receiveQueue.empty() || maximum == 0) return 0;
    std::string& packet = m_receiveQueue.front();
    const size_t count = std::min(maximum, packet.size());
    std::memcpy(buffer, packet.data(), count);
    if (count == packet.size()) m_receiveQueue.pop_front();
    else packet.erase(0, count);
    return count;
}

size_t CIPConnection::ReceiveString(std::string& text)
{
    char buffer[5000];
    const size_t count = ReceiveData(buffer, sizeof buffer);
    text.assign(buffer, count);
    return count;
}

void CIPConnection::FlushReceivedData()
{
    char buffer[1000];
    while (ReceiveData(buffer, sizeof buffer) != 0) {
    }
}

int CIPConnection::Poll(std::vector<CIPNotification>* posted)
{
    std::vector<CIPNotification> unwanted;
    m_posted = posted != nullptr ? posted : &unwanted;
    m_posted->insert(m_posted->end(), std::make_move_iterator(m_held.begin()), std::make_move_iterator(m_held.end()));
    m_held.clear();
    const bool hadException = m_hasException;
    for (int round = 0; round < 64 && m_socket >= 0; ++round) {
        struct pollfd wait {m_socket, POLLIN, 0};
        if (m_connectPending || !m_sendQueue.empty()) wait.events |= POLLOUT;
        if (::poll(&wait, 1, 0) <= 0 || wait.revents == 0) break;
        if (m_mode == kModeListening) {
            OnAccept();
        } else if (m_connectPending) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            OnConnect(error);
        } else {
            const bool readable = (wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            // A socket whose peer has gone or failed is "writable" only in
            // that a send would fail at once: the receive reads what the peer
            // sent last and then finds out how it went, and nothing waiting
            // is spent on it.
            const bool writable = (wait.revents & POLLOUT) != 0 && (wait.revents & (POLLHUP | POLLERR)) == 0;
            if (readable) OnReceive();
            // The events belong to the socket polled: when the receive let
            // the host go, the listening socket back in its place is polled
            // afresh by the next round, never sent on.
            if (writable && m_socket == wait.fd && !m_sendQueue.empty()) OnSend();
            // Readable without bytes to read is handled by OnReceive; a pass
            // that only sent goes on while the queue drains.
            if (!readable && m_sendQueue.empty()) break;
        }
        if (m_hasException && !hadException) break;
    }
    m_posted = nullptr;
    return m_hasException && !hadException ? CIPCONNECTION_SOCKET : 0;
}

void CIPConnection::OnAccept()
{
    const int host = ::accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (host < 0) {
        // Would block, aborted or interrupted: the host that knocked went
        // away again, nothing to serve. Any other failure (no descriptor
        // left) leaves the host in the backlog and comes again on every poll
        // until it clears: told as a repeated failure.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR) {
            BestEffort(OnRepeatedFailure(kAcceptFailed, NoteSocketError(errno), {}));
        }
        return;
    }
    m_parkedListener = std::exchange(m_socket, host);
    m_connected = true;
    m_mode = kModeServing;
    NoteWorked(kAcceptFailed);
    Post(kNotifyAccept);
}

void CIPConnection::OnConnect(int error)
{
    m_connectPending = false;
    if (error != 0) {
        const int code = NoteSocketError(error);
        m_lastErrorText = FormatConnectionText("Could not connect to server %s at port %d", m_address, m_port);
        BestEffort(OnRepeatedFailure(kConnectFailed, code, m_lastErrorText));
        return;
    }
    m_connected = true;
    NoteWorked(kConnectFailed);
    Post(kNotifyConnect);
}

void CIPConnection::OnReceive()
{
    char buffer[kReceiveChunk];
    const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (count > 0) {
        m_receiveQueue.emplace_back(buffer, static_cast<size_t>(count));
        NoteWorked(kReceiveFailed);
        Post(kNotifyReceive);
        return;
    }
    if (count == 0) {
        // The host closed its side: a server listens for the next one.
        OnClose();
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    const int code = NoteSocketError(errno);
    if (code == 10054 && m_mode == kModeServing) {
        OnClose();
        return;
    }
    BestEffort(OnRepeatedFailure(
        kReceiveFailed, code,
        FormatConnectionText("An error occurred while trying to receive data from %s at %d", m_address, m_port)));
}

void CIPConnection::OnSend()
{
    if (m_sendQueue.empty()) return;
    const std::string packet = std::move(m_sendQueue.front());
    m_sendQueue.pop_front();
    const bool wasRest = std::exchange(m_frontIsRest, false);
    const size_t waiting = m_sendQueue.size();
    DoAsyncSendBuff(packet.data(), packet.size(), true);
    // Put back without a byte sent, it is still the rest it was.
    if (wasRest && m_sendQueue.size() > waiting) m_frontIsRest = true;
    Post(kNotifySend);
}

void CIPConnection::DropUnsentRest()
{
    if (m_frontIsRest && !m_sendQueue.empty()) m_sendQueue.pop_front();
    m_frontIsRest = false;
}

void CIPConnection::DropHost()
{
    DropUnsentRest();
    CloseSocket(m_socket);
    m_socket = std::exchange(m_parkedListener, -1);
    m_connected = false;
    EnterListening();
}

void CIPConnection::EnterListening()
{
    m_mode = kModeListening;
    // What the last host left waits for the next one, and counts.
    m_listeningBytes = 0;
    for (const std::string& packet : m_sendQueue) m_listeningBytes += packet.size();
}

void CIPConnection::OnClose()
{
    if (m_mode == kModeServing) {
        DropHost();
    } else {
        Close();
    }
    Post(kNotifyClose);
}

void CIPConnection::Close()
{
    DropUnsentRest();
    CloseSocket(m_parkedListener);
    CloseSocket(m_socket);
    m_mode = kModeClosed;
    m_connected = false;
    m_connectPending = false;
}

bool CIPConnection::Write(const std::string& bytes)
{
    if (!IsOpen()) return false;
    SendData(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30)));
    return true;
}

bool CIPConnection::ReadAvailable(std::string& received, size_t maxBytes)
{
    char buffer[kReceiveChunk];
    while (maxBytes > 0) {
        const size_t count = ReceiveData(buffer, std::min(maxBytes, sizeof buffer));
        if (count == 0) break;
        received.append(buffer, count);
        maxBytes -= count;
    }
    return IsOpen();
}
