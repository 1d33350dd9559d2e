#pragma once
// The remote-control server's options for a test: both ports on 127.0.0.1
// (reserved by the test), the discovery service on a free port without a
// multicast group, and the test's clock.

#include <cstdint>

#include "command/remote/VornTCPServer.h"
#include "core/Clock.h"

namespace remotetest {

RemoteServerOptions LoopbackServerOptions(uint16_t commandPort, uint16_t dataPort, Clock clock);

}  // namespace remotetest
