#pragma once
// The UDP connection of a listening configuration service: bound to the
// configuration port and a member of the group that searching clients send
// their echo requests to. The port and group are settings (the controller
// service's values by default), so that tests listen on a free loopback port.
//
//   ZNetObjectPyloConfig config;                       // port 10002, group 225.0.0.39
//   if (!config.IsValid()) { /* the error tree says why (134200 above a failed join) */ }
//
// One thread at a time, like every connection.

#include <cstdint>
#include <string>

#include "net/ZNetObjectEthernetUDP.h"

enum : int {
    ZNETOBJECTPYLOCONFIG_OPENING_SOCKET = 134200,
};

class ZNetObjectPyloConfig : public ZNetObjectEthernetUDP {
public:
    static constexpr uint16_t kDefaultPort = 10002;
    static constexpr const char* kDefaultGroup = "225.0.0.39";

    // group empty: no group is joined. A failed join closes the socket.
    explicit ZNetObjectPyloConfig(uint16_t localPort = kDefaultPort, std::string group = kDefaultGroup);
    // Leaves the group; a failure is only logged.
    ~ZNetObjectPyloConfig() override;

private:
    std::string m_group;
};
