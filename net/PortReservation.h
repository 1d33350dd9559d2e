#pragma once
// Holds a TCP port number for a server that opens its listening socket
// later: a socket bound to the number with SO_REUSEADDR that never listens.
//
// While it is held the system gives the number to no outgoing connection of
// this machine, and no other program binds it. Without it, a connection that
// got the number as its own (any program's, the program's own link to the
// controller included) kept it while it lasted and for a minute after it
// closed (TIME_WAIT), and the server could not listen there all that time.
// The server itself binds beside the reservation (both reuse the address),
// and the reservation refuses no client: a bound socket that does not listen
// takes no connection.
//
//   PortReservation held;
//   BestEffort(held.Reserve(50040, ""));   // at the server's start
//   ...                                     // one reopen interval later the acceptor listens there
//
// One thread at a time.

#include <cstdint>
#include <string>

#include "core/UniqueFd.h"

class PortReservation {
public:
    // Binds the number on the address (empty: every local address). False,
    // with nothing held, when the number is taken or the address is not a
    // dotted IPv4 address (the server's own opening reports why); port 0
    // holds nothing and is no failure. A number already held is released
    // first.
    bool Reserve(uint16_t port, const std::string& bindAddress);
    void Release() { m_socket.Reset(); }
    bool IsHeld() const { return m_socket.IsValid(); }

private:
    UniqueFd m_socket;
};
