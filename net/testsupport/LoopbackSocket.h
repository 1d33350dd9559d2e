#pragma once
// Plain sockets on 127.0.0.1, written with the platform calls alone, for the
// test ends of connections: the raw peers of the connection tests, the
// simulated services and the benchmarks' echo partners. Nothing here uses the
// connection classes, so the bytes they put on the wire are checked by code
// that shares nothing with them. Header-only, so that a benchmark can use it
// without the test support sources.

#include <cstddef>
#include <cstdint>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "core/UniqueFd.h"

namespace loopback {

inline sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket of the type (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 at the
// port (0: a free one); -1 when that fails.
inline int BindLoopback(int type, uint16_t port)
{
    UniqueFd fd(socket(AF_INET, type | SOCK_CLOEXEC, 0));
    const sockaddr_in address = LoopbackAddress(port);
    if (!fd || bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd.Release();
}

// A TCP port of 127.0.0.1 that stays ours while the returned socket is held:
// bound (port 0, so the system picks a free one) but not listening, so that a
// connect there is refused, and with SO_REUSEADDR, so that a server of ours
// (which sets it too) can still listen there. -1 when that fails.
inline int ReserveTcpPort(uint16_t& port)
{
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    const sockaddr_in address = LoopbackAddress(0);
    if (!fd || setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return -1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) return -1;
    port = ntohs(bound.sin_port);
    return fd.Release();
}

// The local port of a bound socket, 0 when it has none.
inline uint16_t BoundPort(int fd)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
    return ntohs(bound.sin_port);
}

// A TCP socket connected to 127.0.0.1:port; -1 when that fails.
inline int ConnectLoopback(uint16_t port)
{
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = LoopbackAddress(port);
    if (!fd || connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd.Release();
}

// All the bytes on a stream socket; false when the peer is gone first.
inline bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// A listening socket at a free port whose accept queue is already full: one
// connection that nobody accepts fills a queue of length 0, and the system
// drops the handshake of every further connect there, which then stays under
// way while both sockets are held. listener is empty when that fails.
struct FullListener {
    UniqueFd listener;
    UniqueFd queued;
    uint16_t port = 0;
};

inline FullListener ListenWithFullQueue()
{
    FullListener full;
    full.listener = UniqueFd(BindLoopback(SOCK_STREAM, 0));
    if (!full.listener || listen(full.listener.Get(), 0) != 0) return FullListener{};
    full.port = BoundPort(full.listener.Get());
    full.queued = UniqueFd(ConnectLoopback(full.port));
    if (!full.queued) return FullListener{};
    return full;
}

}  // namespace loopback
