/*
 * Plays the listening end of one TCP connection, with poll bounding each wait for input. Listen
 * has to succeed before Accept can take a client; sending and receiving then work on that single
 * connection until CloseConnection puts it back to -1. Errors and a closed peer end a read early,
 * so a receive returns what had come by then.
 */
#include "sim/QuenloPeer.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    // Poll also reports a hangup as ready, so the read that follows sees the close. A timeout of 0
    // only looks.
    return ::poll(&entry, 1, timeoutMs) > 0;
}

}  // namespace

QuenloPeer::~QuenloPeer()
{
    CloseConnection();
    if (m_listener >= 0) ::close(m_listener);
}

int QuenloPeer::Listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) return errno;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 lets the system choose, and getsockname then writes the chosen port into address. The
    // chain stops at the first failure, so errno belongs to that call.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return errno;
    }
    m_port = ntohs(address.sin_port);
    return 0;
}

bool QuenloPeer::HasPendingConnection() const
{
    return m_listener >= 0 && WaitReadable(m_listener, 0);
}

bool QuenloPeer::Accept(std::chrono::milliseconds timeout)
{
    if (m_listener < 0 || !WaitReadable(m_listener, static_cast<int>(timeout.count()))) return false;
    m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_connection >= 0;
}

bool QuenloPeer::Send(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // A send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t sent = ::send(m_connection, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

std::string QuenloPeer::Receive(size_t bytes, std::chrono::milliseconds timeout)
{
    std::string text;
    // One deadline covers all reads: of 5 s, a piece arriving after 2 s leaves 3 s for the rest.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.size() < bytes && m_connection >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(m_connection, static_cast<int>(left.count()))) break;
        char buffer[512];
        // Takes whatever has arrived, so the result can be longer than asked: with 12 bytes
        // waiting, a request for 6 returns 12.
        const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

std::string QuenloPeer::ReceiveAvailable()
{
    std::string text;
    while (m_connection >= 0 && WaitReadable(m_connection, 0)) {
        char buffer[512];
        const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
        // After a close the socket stays readable, so without this break the loop would not end.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

void QuenloPeer::CloseConnection()
{
    if (m_connection >= 0) ::close(m_connection);
    // Makes a second call, such as the destructor's, do nothing.
    m_connection = -1;
}
