/*
 * Builds the reservation in a local socket and hands it to the member only after bind has
 * succeeded, so a failure at any step leaves nothing held.
 */
#include "net/PortReservation.h"

#include <sys/socket.h>
#include <netinet/in.h>

#include "net/internal/SocketSupport.h"

bool PortReservation::Reserve(uint16_t port, const std::string& bindAddress)
{
    // Comes before the port check, so that port 0 also drops a number held earlier.
    Release();
    if (port == 0) return true;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.empty() && !net_internal::ParseIPv4(bindAddress, local.sin_addr)) return false;
    UniqueFd reserved(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (!reserved || ::setsockopt(reserved.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(reserved.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return false;
    }
    m_socket = std::move(reserved);
    return true;
}
