/*
 * Sends and receives IPv4 datagrams on one bound socket and manages its multicast memberships.
 * Send looks at the first number of the address and either makes one sendto or repeats it for each
 * interface from MulticastInterfaces, the same list that joining and leaving walk. Open must
 * succeed first, because the other calls work on the handle it creates. Failures are recorded from
 * the cause outwards, each layer adding its own code, while a would-block result travels
 * unrecorded until a layer has to report it as a failure.
 */
#include "net/ZSocketUDP.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include "core/ZErrorReport.h"
#include "net/internal/NetErrorTexts.h"
#include "net/internal/NetTrace.h"
#include "net/internal/SocketSupport.h"

using namespace nettrace;
using namespace net_internal;

namespace {
constexpr int kUdpClass = 43;
constexpr const char* kUdpLoopbackAddress = "127.0.0.1";
}  // namespace

ZSocketUDP::ZSocketUDP()
{
    // The class number and timing point 1 registered here are the ones Open passes to
    // LogTimingPoint, so the two places must change together.
    RegisterClassName(kUdpClass, "ZSocketUDP");
    RegisterTimingPointName(kUdpClass, 1, "Open()");
}

int ZSocketUDP::Open(uint16_t port)
{
    LogTimingPoint(kUdpClass, 1, port, this);
    // Checked before Reset, so a second Open reports the error and leaves the bound socket as it
    // was.
    if (m_handle.IsValid()) return SetRootErrorFromMap(ZSOCKETUDP_OPEN_ALREADYOPEN, this);
    m_handle.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // The last argument is true only in Open: a failed Open leaves the socket closed, whereas the
    // other platform failures keep it bound.
    if (!m_handle.IsValid()) return RecordPlatformFailure(ZSOCKETUDP_OPEN, true);
    // Address reuse affects the bind, so it has to be set before it.
    const int on = 1;
    if (::setsockopt(m_handle.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return RecordPlatformFailure(ZSOCKETUDP_OPEN, true);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_handle.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return RecordPlatformFailure(ZSOCKETUDP_OPEN, true);
    }
    return 0;
}

bool ZSocketUDP::IsMulticastAddress(const std::string& address)
{
    const long first = std::strtol(address.c_str(), nullptr, 10);
    return first >= 224 && first <= 239;
}

int ZSocketUDP::Send(const void* data, int length, const std::string& address, uint16_t port, int& sent)
{
    // Only the single-interface path can hand back a bare would-block. SendToAllInterfaces turns
    // it into 4310 with the cause already recorded, so the cause is not entered twice.
    const int result = IsMulticastAddress(address) ? SendToAllInterfaces(data, length, address, port, sent)
                                                        : SendToCurrentInterface(data, length, address, port, sent);
    if (result != 0) {
        // A would-block send has recorded nothing yet; give the tree its cause.
        if (result == Z740_EWOULDBLOCK) (void)SetRootErrorFromMap(Z740_EWOULDBLOCK, this);
        return AddCascadedError(ZSOCKETUDP_SEND, this);
    }
    return 0;
}

int ZSocketUDP::SendToCurrentInterface(const void* data, int length, const std::string& address,
                                            uint16_t port, int& sent)
{
    sent = 0;
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    if (!ParseIPv4(address, destination.sin_addr)) {
        return RecordBadAddress(ZSOCKETUDP_SENDTOCURRENTINTERFACE);
    }
    // A negative length counts as 0, which sends an empty datagram; converted directly to size_t
    // it would become a huge size.
    const ssize_t result = ::sendto(m_handle.Get(), data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    // Zero is a success too: it is the count for an empty datagram.
    if (result >= 0) {
        sent = static_cast<int>(result);
        return 0;
    }
    if (UpdateLastError() == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
    return RecordPlatformFailure(ZSOCKETUDP_SENDTOCURRENTINTERFACE, false);
}

int ZSocketUDP::ListLocalInterfaces(std::vector<std::string>& addresses)
{
    return GetLocalIpAddresses(addresses);
}

// The local address list leaves loopback out. On a host without any other
// IPv4 interface (a stand-alone measuring station, a container) nothing went
// out and clients on the same host never heard an answer.
int ZSocketUDP::MulticastInterfaces(std::vector<std::string>& addresses)
{
    // ListLocalInterfaces appends, so callers pass an empty list; with an entry already in it, the
    // loopback fallback below would not take effect.
    if (const int result = ListLocalInterfaces(addresses); result != 0) return result;
    if (addresses.empty()) addresses.emplace_back(kUdpLoopbackAddress);
    return 0;
}

int ZSocketUDP::SendToAllInterfaces(const void* data, int length, const std::string& address,
                                         uint16_t port, int& sent)
{
    // Cleared here because listing or setting an interface can fail before SendToCurrentInterface
    // gets to clear it.
    sent = 0;
    std::vector<std::string> interfaces;
    if (MulticastInterfaces(interfaces) != 0) return AddCascadedError(ZSOCKETUDP_SENDTOALLINTERFACES, this);
    for (const std::string& local : interfaces) {
        // The outgoing interface is a setting of the socket, so it must be set before each send.
        // The last one set stays in force after the loop.
        if (SetMulticastInterface(local) != 0) return AddCascadedError(ZSOCKETUDP_SENDTOALLINTERFACES, this);
        // Each pass overwrites the count: 5 bytes through two interfaces give sent 5, not 10. If
        // the second send fails, sent is 0 although the first datagram has gone out.
        const int result = SendToCurrentInterface(data, length, address, port, sent);
        if (result != 0) {
            // SendToCurrentInterface records nothing for would-block, so the cause is entered here
            // before 4310 is put above it.
            if (result == Z740_EWOULDBLOCK) (void)SetRootErrorFromMap(Z740_EWOULDBLOCK, this);
            return AddCascadedError(ZSOCKETUDP_SENDTOALLINTERFACES, this);
        }
    }
    return 0;
}

int ZSocketUDP::Receive(void* buffer, int length, std::string& senderAddress, uint32_t& senderPort,
                             int& received)
{
    received = 0;
    const size_t room = length > 0 ? static_cast<size_t>(length) : 0;
    for (;;) {
        sockaddr_in sender{};
        // recvfrom overwrites the size with the length of the address it stored, so it is set
        // again on each pass.
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC makes the platform tell the datagram's true length, so a
        // datagram that did not fit is recognised and never taken for a
        // shorter one.
        const ssize_t result = ::recvfrom(m_handle.Get(), buffer, room, MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (result >= 0) {
            // The sender is filled in before the length check, so the caller learns who sent a
            // datagram even when it is dropped as too long.
            senderAddress = FormatIPv4(sender.sin_addr);
            senderPort = ntohs(sender.sin_port);
            if (static_cast<size_t>(result) > room) {
                // recvfrom succeeded, so errno says nothing useful; setting it lets the common
                // failure path report the case. With room 64 and a datagram of 100, result is 100
                // and the caller gets 4010 under 4303 with received still 0.
                errno = EMSGSIZE;
                return RecordPlatformFailure(ZSOCKETUDP_RECEIVE, false);
            }
            received = static_cast<int>(result);
            return 0;
        }
        const int code = UpdateLastError();
        if (code == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
        // The platform reports a port-unreachable answer to an earlier send
        // here; it concerns no datagram of ours, so read on.
        if (code == Z740_ECONNRESET || code == Z740_ECONNREFUSED) continue;
        return RecordPlatformFailure(ZSOCKETUDP_RECEIVE, false);
    }
}

int ZSocketUDP::SetMulticastInterface(const std::string& localAddress)
{
    in_addr local{};
    // Failures carry the join code even when a send got here: the list then reads cause, 4304,
    // 4310, 4302.
    if (!ParseIPv4(localAddress, local)) return RecordBadAddress(ZSOCKETUDP_JOINMULTICASTGROUP);
    if (::setsockopt(m_handle.Get(), IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) != 0) {
        return RecordPlatformFailure(ZSOCKETUDP_JOINMULTICASTGROUP, false);
    }
    return 0;
}

int ZSocketUDP::ChangeMembership(int option, const std::string& groupAddress, const std::string& localAddress,
                                      int failureCode)
{
    ip_mreq request{};
    // Both texts must parse before the request goes out. The caller passes its own failure code,
    // so joining and leaving share this code but report 4304 and 4306.
    if (!ParseIPv4(groupAddress, request.imr_multiaddr) || !ParseIPv4(localAddress, request.imr_interface)) {
        return RecordBadAddress(failureCode);
    }
    if (::setsockopt(m_handle.Get(), IPPROTO_IP, option, &request, sizeof request) != 0) {
        return RecordPlatformFailure(failureCode, false);
    }
    return 0;
}

int ZSocketUDP::JoinMulticastGroup(const std::string& groupAddress, const std::string& interfaceAddress)
{
    // Tested before anything touches the socket, so a wrong group leaves it open, unlike the two
    // failures below that close it.
    if (!IsMulticastAddress(groupAddress)) {
        return SetRootErrorFromMap(ZSOCKETUDP_JOINMULTICASTGROUP_INVALIDADDRESS, this);
    }
    std::vector<std::string> interfaces;
    if (MulticastInterfaces(interfaces) != 0) {
        Close();
        return AddCascadedError(ZSOCKETUDP_JOINMULTICASTGROUP, this);
    }
    bool used = false;
    for (const std::string& local : interfaces) {
        // Interfaces are compared as text, so the name must be spelled exactly as in the list.
        if (!interfaceAddress.empty() && interfaceAddress != local) continue;
        used = true;
        if (ChangeMembership(IP_ADD_MEMBERSHIP, groupAddress, local, ZSOCKETUDP_JOINMULTICASTGROUP) != 0) {
            // ChangeMembership has already recorded 4304 above its cause, so the code is returned
            // without being added again. Memberships taken on earlier interfaces stay in place.
            return ZSOCKETUDP_JOINMULTICASTGROUP;
        }
    }
    // Only a named interface can go unused, because the list holds at least loopback once
    // MulticastInterfaces succeeds.
    if (!interfaceAddress.empty() && !used) {
        Close();
        return SetRootErrorFromMap(ZSOCKETUDP_JOINMULTICASTGROUP_GATEWAY, this);
    }
    return 0;
}

int ZSocketUDP::LeaveMulticastGroup(const std::string& groupAddress)
{
    if (!IsMulticastAddress(groupAddress)) {
        return SetRootErrorFromMap(ZSOCKETUDP_LEAVEMULTICASTGROUP_INVALIDADDRESS, this);
    }
    std::vector<std::string> interfaces;
    if (MulticastInterfaces(interfaces) != 0) return AddCascadedError(ZSOCKETUDP_LEAVEMULTICASTGROUP, this);
    // Walks the interfaces listed now, not a record of those joined, and stops at the first one
    // that refuses.
    for (const std::string& local : interfaces) {
        if (ChangeMembership(IP_DROP_MEMBERSHIP, groupAddress, local, ZSOCKETUDP_LEAVEMULTICASTGROUP) != 0) {
            return ZSOCKETUDP_LEAVEMULTICASTGROUP;
        }
    }
    return 0;
}

std::span<const ErrorText> SocketUDPErrorTexts()
{
    // Static storage keeps the returned span valid after the call. The rows marked true are the
    // codes this class raises through SetRootErrorFromMap; the others are recorded with a platform
    // failure or above another error. Numbers must match the enum in the header.
    static constexpr ErrorText kTexts[] = {
        {4300, false, "ZSocketUDP::Open() Error  \n\t (ZSOCKETUDP_OPEN)"},
        {4301, true, "ZSocketUDP::Open() Error  \n\t Socket is already open. (ZSOCKETUDP_OPEN_ALREADYOPEN)"},
        {4302, false, "ZSocketUDP::Send() Error  \n\t (ZSOCKETUDP_SEND)"},
        {4303, false, "ZSocketUDP::Receive() Error  \n\t (ZSOCKETUDP_RECEIVE)"},
        {4304, false, "ZSocketUDP::JoinMulticastGroup() Error  \n\t (ZSOCKETUDP_JOINMULTICASTGROUP)"},
        {4305, true, "ZSocketUDP::JoinMulticastGroup() Error  \n\t IP address must be a class D multicast address. (ZSOCKETUDP_JOINMULTICASTGROUP_INVALIDADDRESS)"},
        {4306, false, "ZSocketUDP::LeaveMulticastGroup() Error  \n\t (ZSOCKETUDP_LEAVEMULTICASTGROUP)"},
        {4307, true, "ZSocketUDP::LeaveMulticastGroup() Error  \n\t IP address must be a class D multicast address. (ZSOCKETUDP_LEAVEMULTICASTGROUP_INVALIDADDRESS)"},
        {4308, true, "ZSocketUDP::JoinMulticastGroup() Error  \n\t Gateway not found. (ZSOCKETUDP_JOINMULTICASTGROUP_GATEWAY)"},
        {4309, false, "ZSocketUDP::SendToCurrentInterface() Error  \n\t (ZSOCKETUDP_SENDTOCURRENTINTERFACE)"},
        {4310, false, "ZSocketUDP::SendToAllInterfaces() Error  \n\t (ZSOCKETUDP_SENDTOALLINTERFACES)"},
    };
    return kTexts;
}
