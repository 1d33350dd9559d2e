#pragma once
// Plain loopback sockets for the tests of the connection classes: the other
// end of a connection, written with the platform calls alone so that the
// bytes on the wire are checked by something that shares no code with the
// classes under test. Also the reader of the golden frame files.

#include <cstdint>
#include <map>
#include <string>

#include "core/UniqueFd.h"

namespace rawloopback {

// name -> frame bytes, from a file of lines "name HH HH ..." ('#' comments).
std::map<std::string, std::string> LoadFrames(const std::string& path);

using Fd = UniqueFd;

// A UDP socket bound to 127.0.0.1 at a free port.
Fd OpenUdp(uint16_t& port);
// A listening TCP socket on 127.0.0.1 at a free port.
Fd Listen(uint16_t& port);
// Accepts one connection, waiting up to two seconds; -1 when none came.
Fd Accept(const Fd& listener);
// A connected TCP socket to 127.0.0.1:port.
Fd Connect(uint16_t port);
// A TCP port on which nothing listens, kept from everybody else while the
// result is held (a connect there is refused).
Fd ReservePort(uint16_t& port);

bool SendAll(const Fd& fd, const std::string& bytes);
bool SendTo(const Fd& fd, const std::string& bytes, uint16_t port);
// One datagram, waiting up to two seconds; empty when none came. The sender's
// port goes to fromPort when given.
std::string ReceiveDatagram(const Fd& fd, uint16_t* fromPort = nullptr);
// Whether a datagram arrives within the time.
bool DatagramWaiting(const Fd& fd, int timeoutMs);
// Exactly count bytes from a stream, waiting up to two seconds; fewer when the
// stream ends or the time passes.
std::string ReceiveBytes(const Fd& fd, size_t count);

}  // namespace rawloopback
