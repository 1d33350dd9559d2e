#pragma once
// Plain sockets on 127.0.0.1 for the simulated peers.

#include <cstdint>

#include <netinet/in.h>

namespace vornsim {

sockaddr_in LoopbackAddress(uint16_t port);
// A socket of the type (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 at the
// port (0: a free one); -1 when that fails.
int BindLoopback(int type, uint16_t port);
// The local port of a bound socket, 0 when it has none.
uint16_t BoundPort(int fd);

}  // namespace vornsim
