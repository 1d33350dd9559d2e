#include "net/testsupport/RawLoopback.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/testsupport/LoopbackSocket.h"

namespace rawloopback {

namespace {
constexpr int kWaitMs = 2000;

// A hang-up or socket error also counts as readable, so the read that follows reports it; a failed
// poll() counts as not readable.
bool Readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}
}  // namespace

std::map<std::string, std::string> LoadFrames(const std::string& path)
{
    std::map<std::string, std::string> frames;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column starts a comment.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        std::string hex;
        fields >> name;
        std::string bytes;
        while (fields >> hex) bytes.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        // A later line with the same name replaces the earlier frame, and a name without hex
        // fields gives an empty one.
        frames[name] = bytes;
    }
    return frames;
}

Fd OpenUdp(uint16_t& port)
{
    Fd fd(loopback::BindLoopback(SOCK_DGRAM, 0));
    if (fd.Get() < 0) return Fd();
    port = loopback::BoundPort(fd.Get());
    return fd;
}

Fd Listen(uint16_t& port)
{
    Fd fd(loopback::BindLoopback(SOCK_STREAM, 0));
    if (fd.Get() < 0 || listen(fd.Get(), 4) != 0) return Fd();
    port = loopback::BoundPort(fd.Get());
    return fd;
}

Fd Accept(const Fd& listener)
{
    if (!Readable(listener.Get(), kWaitMs)) return Fd();
    return Fd(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

Fd Connect(uint16_t port)
{
    return Fd(loopback::ConnectLoopback(port));
}

Fd ReservePort(uint16_t& port)
{
    return Fd(loopback::ReserveTcpPort(port));
}

bool SendAll(const Fd& fd, const std::string& bytes)
{
    return loopback::SendAll(fd.Get(), bytes);
}

bool SendTo(const Fd& fd, const std::string& bytes, uint16_t port)
{
    const sockaddr_in address = loopback::LoopbackAddress(port);
    // A datagram goes out whole or not at all, so any other count is a failure.
    return sendto(fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                  sizeof address) == static_cast<ssize_t>(bytes.size());
}

std::string ReceiveDatagram(const Fd& fd, uint16_t* fromPort)
{
    if (!Readable(fd.Get(), kWaitMs)) return {};
    // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut off.
    std::string buffer(65536, '\0');
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n =
        recvfrom(fd.Get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) return {};
    if (fromPort != nullptr) *fromPort = ntohs(sender.sin_port);
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

bool DatagramWaiting(const Fd& fd, int timeoutMs)
{
    return Readable(fd.Get(), timeoutMs);
}

std::string ReceiveBytes(const Fd& fd, size_t count)
{
    std::string bytes;
    while (bytes.size() < count && Readable(fd.Get(), kWaitMs)) {
        char buffer[4096];
        // Never asks for more than is missing, so later bytes stay in the socket for the next
        // call: for a count of 5000, at most 4096 and then the rest.
        const size_t want = std::min(sizeof buffer, count - bytes.size());
        const ssize_t n = recv(fd.Get(), buffer, want, 0);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

}  // namespace rawloopback
