#pragma once
// A network service that a ZZNetworkStateMachine keeps open: it opens and
// closes its sockets, tells whether they broke, reopens them, and handles
// what has arrived. Every operation runs on the thread of the state machine
// that owns the service; each returns 0 or the code it recorded.

#include <cstdint>
#include <string>

class ZNetworkConnection {
public:
    virtual ~ZNetworkConnection() = default;

    // Once before the first opening; name: the owner's name for the service.
    [[nodiscard]] virtual int Initialise(const std::string& name) = 0;
    [[nodiscard]] virtual int OpenSockets() = 0;
    virtual void CloseSockets() = 0;
    // Closes and reopens the sockets, so that interfaces that came up since
    // are served too.
    [[nodiscard]] virtual int TestNetworkConnection() = 0;
    // True when the sockets are gone or failed in a way that ends them.
    virtual bool IsConnectionBroken() = 0;
    // Closes the sockets and opens them again; delayMs is the pause the
    // caller allows between the two (a service may open at once).
    [[nodiscard]] virtual int HandleConnectionReset(uint32_t delayMs) = 0;
    // Handles everything that has arrived, and answers it.
    [[nodiscard]] virtual int ReactToAllPendingEvents() = 0;
};
