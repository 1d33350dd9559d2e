#pragma once
// A host of the output protocol for tests: a plain blocking TCP socket on
// 127.0.0.1 that connects to the engine's server or accepts the engine as
// client, and reads what it sent with a generous deadline. Shares nothing
// with the connection code under test. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

class LoopbackSocket {
public:
    LoopbackSocket() = default;
    explicit LoopbackSocket(int fd) : m_fd(fd) {}
    ~LoopbackSocket() { Close(); }
    LoopbackSocket(LoopbackSocket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept
    {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
        return *this;
    }

    // Connects to 127.0.0.1:port; false when refused.
    bool Connect(int port)
    {
        Close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in peer = Loopback(port);
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    }
    // Listens on a free loopback port (listen = true) or only binds one, so
    // that a connect to it is refused while nobody else can take it.
    int Bind(bool listen)
    {
        Close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = Loopback(0);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return 0;
        if (listen && ::listen(m_fd, 5) != 0) return 0;
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length);
        return ntohs(bound.sin_port);
    }
    // Accepts one connection, waiting at most timeoutMs.
    LoopbackSocket Accept(int timeoutMs = 10000)
    {
        struct pollfd wait {m_fd, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0) return LoopbackSocket();
        return LoopbackSocket(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
    }
    bool Send(const std::string& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until count bytes came or the peer closed or timeoutMs passed.
    std::string ReceiveAtLeast(size_t count, int timeoutMs = 10000)
    {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            struct pollfd wait {m_fd, POLLIN, 0};
            if (::poll(&wait, 1, timeoutMs) <= 0) break;
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return bytes;
    }
    // What has arrived by now, at most maximum bytes, without waiting.
    std::string ReceiveAvailable(size_t maximum = static_cast<size_t>(-1))
    {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < maximum) {
            const size_t wanted = std::min(sizeof buffer, maximum - bytes.size());
            const ssize_t got = ::recv(m_fd, buffer, wanted, MSG_DONTWAIT);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return bytes;
    }
    void SetReceiveBuffer(int bytes) { ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
    // Ends the bytes this side sends; the peer reads the end of its stream.
    void ShutdownSending()
    {
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_WR);
    }
    // True once the peer has acknowledged the end that ShutdownSending sent.
    bool PeerHasTheEnd() const
    {
        tcp_info info{};
        socklen_t length = sizeof info;
        return ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_FIN_WAIT2;
    }
    // Leaves with a reset instead of an orderly close.
    void Reset()
    {
        const linger abort{1, 0};
        if (m_fd >= 0) ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Close();
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int m_fd = -1;
};

// Calls step until done() holds or a generous deadline passed; the result of
// done() then. The deadline only guards against a hang.
inline bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
