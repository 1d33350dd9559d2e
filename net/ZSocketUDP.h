#pragma once
// The datagram socket: bound to a local port on every local address, sends a
// datagram to an address and port, receives one datagram with its sender, and
// joins and leaves IPv4 multicast groups. A datagram to a multicast address
// goes out once through every local interface (ZSocket::GetLocalIpAddresses);
// on a host whose only IPv4 interface is loopback, through loopback.
//
//   ZSocketUDP socket;
//   socket.Open(0);                                     // any free port
//   int sent = 0;
//   socket.Send(bytes, size, "127.0.0.1", peerPort, sent);
//
// One thread at a time. Only Open, a join whose interface list cannot be made
// or whose interface is not local, and the closing options of ZSocket close
// the socket; every other failure leaves it bound.

#include <cstdint>
#include <string>
#include <vector>

#include "net/ZSocket.h"

enum : int {
    ZSOCKETUDP_OPEN = 4300,
    ZSOCKETUDP_OPEN_ALREADYOPEN = 4301,
    ZSOCKETUDP_SEND = 4302,
    ZSOCKETUDP_RECEIVE = 4303,
    ZSOCKETUDP_JOINMULTICASTGROUP = 4304,
    ZSOCKETUDP_JOINMULTICASTGROUP_INVALIDADDRESS = 4305,
    ZSOCKETUDP_LEAVEMULTICASTGROUP = 4306,
    ZSOCKETUDP_LEAVEMULTICASTGROUP_INVALIDADDRESS = 4307,
    ZSOCKETUDP_JOINMULTICASTGROUP_GATEWAY = 4308,
    ZSOCKETUDP_SENDTOCURRENTINTERFACE = 4309,
    ZSOCKETUDP_SENDTOALLINTERFACES = 4310,
};

class ZSocketUDP : public ZSocket {
public:
    ZSocketUDP();
    ~ZSocketUDP() override = default;

    // Creates the socket with address reuse and binds it to every local
    // address at the port (0: the system chooses). 4301 when already open.
    [[nodiscard]] int Open(uint16_t port);
    // One datagram; a multicast destination through every interface. Any
    // failure, would-block included, is 4302 above the cause.
    [[nodiscard]] int Send(const void* data, int length, const std::string& address, uint16_t port, int& sent);
    // One sendto through the interface that is set. Would-block: 4051 with
    // nothing recorded; a bad address text 4004 then 4309; others 4309.
    [[nodiscard]] int SendToCurrentInterface(const void* data, int length, const std::string& address, uint16_t port,
                                    int& sent);
    // One sendto per local address, each set as the outgoing multicast
    // interface first; sent holds the last count. No interface but loopback:
    // one sendto through loopback. Failure: 4310, the interfaces after it not
    // served.
    [[nodiscard]] int SendToAllInterfaces(const void* data, int length, const std::string& address, uint16_t port,
                                 int& sent);
    // Receives one datagram and its sender (dotted text, port in host order).
    // Would-block: 4051 unrecorded. An ICMP report of an unreachable earlier
    // destination is passed over. A datagram longer than length is dropped
    // whole and reported as 4010 then 4303, with received 0; the next call
    // reads the next datagram.
    [[nodiscard]] int Receive(void* buffer, int length, std::string& senderAddress, uint32_t& senderPort, int& received);
    // Joins the group on every local address (loopback when it is the only
    // one), or only on interfaceAddress when that is not empty. Not a multicast group: 4305 (socket stays); an
    // interface that is not local: 4308 and the socket is closed.
    [[nodiscard]] int JoinMulticastGroup(const std::string& groupAddress, const std::string& interfaceAddress);
    // Leaves the group on every local address; 4307 for a non-multicast group.
    [[nodiscard]] int LeaveMulticastGroup(const std::string& groupAddress);
    // Whether the first number of the text lies in 224..239.
    static bool IsMulticastAddress(const std::string& address);
    // Sets the outgoing interface of multicast datagrams; 4304 on failure.
    [[nodiscard]] int SetMulticastInterface(const std::string& localAddress);

protected:
    // The addresses of the interfaces multicast goes through, appended to the
    // list: the local addresses besides loopback. Tests stand in for a host
    // with other interfaces.
    [[nodiscard]] virtual int ListLocalInterfaces(std::vector<std::string>& addresses);

private:
    // ListLocalInterfaces, or loopback alone when it lists none.
    [[nodiscard]] int MulticastInterfaces(std::vector<std::string>& addresses);
    [[nodiscard]] int ChangeMembership(int option, const std::string& groupAddress, const std::string& localAddress,
                              int failureCode);
};
