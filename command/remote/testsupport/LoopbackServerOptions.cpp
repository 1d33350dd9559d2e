/*
 * Starts from default options and overrides only the ports, the bind address, the multicast group
 * and the clock; what is not set here keeps its default.
 */
#include "command/remote/testsupport/LoopbackServerOptions.h"

#include <utility>

namespace remotetest {

RemoteServerOptions LoopbackServerOptions(uint16_t commandPort, uint16_t dataPort, Clock clock)
{
    RemoteServerOptions options;
    options.acceptor.connection.controlPort = commandPort;
    options.acceptor.connection.dataPort = dataPort;
    options.acceptor.connection.bindAddress = "127.0.0.1";
    options.configuration.port = 0;
    options.configuration.multicastGroup.clear();
    options.clock = std::move(clock);
    return options;
}

}  // namespace remotetest
